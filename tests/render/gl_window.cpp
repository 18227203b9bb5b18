// Brings up a window with an OpenGL context and GLEW the way the program's entry does.
#include "gl_window.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

SDL_Window* open_gl_window(int w, int h, Uint32 extra_flags)
{
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) {
        ADD_FAILURE() << "SDL_Init: " << SDL_GetError();
        return nullptr;
    }
    SDL_Window* win = SDL_CreateWindow("Vireo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                       SDL_WINDOW_OPENGL | extra_flags);
    if (!win || !SDL_GL_CreateContext(win)) {
        ADD_FAILURE() << "no window or OpenGL context: " << SDL_GetError();
        return nullptr;
    }
    glewExperimental = 1;
    if (glewInit() != GLEW_OK) {
        ADD_FAILURE() << "glewInit failed";
        return nullptr;
    }
    return win;
}
