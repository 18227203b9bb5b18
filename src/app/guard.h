// What the program does so that a hostile start or a lost display ends with one clear line and a
// status of its own, never a hang, a crash, an X error dump or a silent success.
#ifndef VIREO_APP_GUARD_H
#define VIREO_APP_GUARD_H

#include "app/exit_status.h"

struct SDL_Window;

// First thing in main: standard input, output or error closed by the starter is opened on
// /dev/null, so that the display connection or a file cannot take its number and receive the
// console lines. A write to a closed pipe becomes an error to report, not a death by SIGPIPE.
void guard_standard_streams();

// Before SDL_Init: unless the user chose a video driver with SDL_VIDEODRIVER, only drivers that
// show a window may start, so that an unreachable display fails SDL_Init instead of running on
// SDL2's window-less fallback.
void choose_video_driver();

// After the documented line of a failed SDL_Init: one line with the reason, naming the display.
void report_sdl_failure();

// After SDL_Init: SIGHUP (a closed terminal) ends the program as SIGINT and SIGTERM do, through
// SDL2's quit request; a runtime that never returns from a call into the headset's runtime or
// library cannot hold the program against them: a second termination signal while it is in such a
// call, or the first once the call has gone on for a few seconds since it came, ends the process at
// once with a line naming the call and exit_runtime_hung. X errors of the start-up are kept for
// the messages below instead of ending the process.
void guard_session();

// After the window and its OpenGL context exist: the window destroyed by another X client, the X
// connection closed, or the Wayland compositor gone, ends the program with a line and
// exit_display_lost.
void watch_window(SDL_Window* win);

// After the window is destroyed: the errors that destroying a window already gone causes are
// taken now, before SDL_Quit gives X errors back to Xlib's default handler, which would end the
// process with an error dump.
void settle_window_errors();

// True once the watched window is gone; the main loop then ends without another frame. On
// Wayland, where SDL2 turns a lost compositor into a quit request, the first call that finds the
// connection failed says so.
bool window_lost();

// The X error, if any, that start-up met, as text for a line; empty when none.
const char* startup_x_error();

// At the end of a run that would give status: flushes standard output; when it could not be
// written, says so on standard error and gives exit_output_failed instead.
int finish_standard_output(int status);

#endif
