// What a frame does while nobody can see its window.
#include "unseen.h"

#include <GL/glew.h>

// The wait of one frame end, in slices after each of which the window system's events are taken:
// the program's loop turns ten times a second, and an event ends the wait within a slice.
static const int wait_slices = 10;
static const Uint32 slice_ms = 10;

bool unseen_window(SDL_Window* win) { return win && (SDL_GetWindowFlags(win) & SDL_WINDOW_MINIMIZED); }

// Rasterizer discard came with OpenGL 3.0; without it the program draws as ever.
static bool can_discard() { return GLEW_VERSION_3_0 || GLEW_EXT_transform_feedback; }

void unseen_frame_begins(unseen_frame& u, SDL_Window* win)
{
    u.discarding = unseen_window(win) && SDL_GL_GetCurrentContext() && can_discard();
    if (!u.discarding)
        return;
    u.discarding_was = glIsEnabled(GL_RASTERIZER_DISCARD);
    glEnable(GL_RASTERIZER_DISCARD);
}

bool unseen_frame_ends(unseen_frame& u)
{
    if (!u.discarding)
        return true;
    u.discarding = false;
    if (!u.discarding_was)
        glDisable(GL_RASTERIZER_DISCARD);
    return false;
}

static bool event_waiting()
{
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

void unseen_wait(SDL_Window* win)
{
    for (int i = 0; i < wait_slices && unseen_window(win); i++) {
        SDL_Delay(slice_ms);
        if (event_waiting())
            break;
    }
}
