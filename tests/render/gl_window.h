// A window with a current OpenGL context and GLEW loaded, as the program's entry brings them up.
#ifndef VIREO_TESTS_RENDER_GL_WINDOW_H
#define VIREO_TESTS_RENDER_GL_WINDOW_H

#include <SDL.h>

// Initialises SDL2's video, opens a window of w by h with a current context and runs glewInit with
// the experimental flag; null (with a gtest failure) when any of it fails.
SDL_Window* open_gl_window(int w, int h, Uint32 extra_flags);

#endif
