// An SDL window with a current OpenGL context and GLEW loaded, for tests of OpenGL code on the
// real driver: Mesa, under SDL's offscreen driver (EGL, no X server) or on the test's X display.
#ifndef VIREO_TEST_GL_WINDOW_H
#define VIREO_TEST_GL_WINDOW_H

#include <SDL.h>

#include <string>

struct gl_window {
    SDL_Window* win = nullptr;
    SDL_GLContext ctx = nullptr;
};

// Initialises SDL's video, opens a window of the size and flags (SDL_WINDOW_OPENGL is added) with
// SDL's default context, makes the context current and initialises GLEW as the program does.
// False, with the reason on standard error, when any of it fails. Under the offscreen driver GLEW
// finds no GLX display to list GLX extensions of; the OpenGL entry points load all the same.
bool gl_window_open(gl_window& w, int width = 64, int height = 64, Uint32 flags = SDL_WINDOW_HIDDEN,
                    const char* title = "gl test");

// Deletes the context and the window and quits SDL.
void gl_window_close(gl_window& w);

// The X window of an SDL window, as the xwin.h helpers take it; empty when it is not on X11.
std::string gl_window_x_id(SDL_Window* win);

// Takes SDL's events (and drops them) until SDL reports the window minimised, or no longer, as
// the window system took it off the screen or put it back; false after ten seconds without.
bool gl_window_wait_minimised(SDL_Window* win, bool minimised);

#endif
