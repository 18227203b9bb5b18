// An SDL window with a current OpenGL context and GLEW loaded, for tests of OpenGL code on the
// real driver (Mesa under the test's virtual display).
#ifndef VIREO_TEST_GL_WINDOW_H
#define VIREO_TEST_GL_WINDOW_H

#include <SDL.h>

struct gl_window {
    SDL_Window* win = nullptr;
    SDL_GLContext ctx = nullptr;
};

// Initialises SDL's video, opens a hidden window of the size with SDL's default context, makes
// the context current and initialises GLEW as the program does. False, with SDL's error on
// standard error, when any of it fails.
bool gl_window_open(gl_window& w, int width = 64, int height = 64);

// Deletes the context and the window and quits SDL.
void gl_window_close(gl_window& w);

#endif
