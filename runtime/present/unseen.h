// While nobody can see the window the frames are presented in, a frame costs next to nothing: the
// program's drawing into the eye images is discarded, the frame end draws nothing and waits a
// little, so the program's loop neither spins nor keeps the processor busy; drawing starts again
// with the first frame after the window shows.
//
// Nobody sees the window when SDL reports it minimised, as it does whenever the window system
// takes it off the screen: unmapped (iconified by a window manager that unmaps, or by another
// client) or marked hidden by a compositing window manager (_NET_WM_STATE_HIDDEN). A window the
// program hides itself, or never showed, is only hidden: a program that draws into it (an
// off-screen tool, a test reading the back buffer) does so on purpose.
#ifndef VIREO_RUNTIME_UNSEEN_H
#define VIREO_RUNTIME_UNSEEN_H

#include <SDL.h>

// One HMD's frame in progress; value-initialised ({}) it discards nothing.
struct unseen_frame {
    bool discarding;      // the program's drawing of the frame is discarded
    bool discarding_was;  // rasterizer discard as the program had it when the frame began
};

// True while SDL reports `win` minimised; false for no window.
bool unseen_window(SDL_Window* win);

// When a frame begins, with the program's context current: while nobody sees `win`, the
// program's drawing is discarded until the frame ends (nothing would show it).
void unseen_frame_begins(unseen_frame& u, SDL_Window* win);

// When the frame ends: discarding ends, the program's rasterizer discard as it was. True when the
// program drew the frame, false when its drawing was discarded.
bool unseen_frame_ends(unseen_frame& u);

// The frame end's wait while nobody sees `win`: a tenth of a second at most, over sooner once an
// event waits for the program (a key, a quit request) or the window shows again, so that the
// program handles them at once. Real time, whatever the runtime clock; nothing while `win` is seen.
void unseen_wait(SDL_Window* win);

#endif
