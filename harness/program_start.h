// The program's start-up inside another program's process, as its entry does it, for the tests and
// benchmarks that drive its frame there.
#ifndef VIREO_HARNESS_PROGRAM_START_H
#define VIREO_HARNESS_PROGRAM_START_H

#include <SDL.h>

#include <string>

struct program_start_options {
    const char* runtime = nullptr;  // the runtime library the client layer loads; null: as VIREO_RUNTIME says
    const char* run_dir = nullptr;  // the folder to change into first, where "tex.bmp" is read; null: stay
    bool room = true;               // load the room's bitmap and texture after the HMD set-up
    Uint32 window_flags = 0;        // beside SDL_WINDOW_OPENGL (SDL_WINDOW_HIDDEN for a window nobody sees)
};

// SDL with its timer and video, the program's 1280 by 720 window "Vireo" with its OpenGL context
// current and GLEW, init_device and, with `room`, load_surfaces. The window, or null with what
// failed in `why`. Once per process, as the program's set-up is.
SDL_Window* program_start(const program_start_options& o, std::string& why);

#endif
