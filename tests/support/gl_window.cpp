// The OpenGL window fixture.
#include "support/gl_window.h"

#include <GL/glew.h>
#include <stdio.h>

bool gl_window_open(gl_window& w, int width, int height, Uint32 flags, const char* title)
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "gl_window: SDL_Init: %s\n", SDL_GetError());
        return false;
    }
    w.win = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_OPENGL | flags);
    if (w.win)
        w.ctx = SDL_GL_CreateContext(w.win);
    if (!w.ctx) {
        fprintf(stderr, "gl_window: no OpenGL context: %s\n", SDL_GetError());
        gl_window_close(w);
        return false;
    }
    glewExperimental = GL_TRUE;
    GLenum status = glewInit();
    if (status != GLEW_OK && !(status == GLEW_ERROR_NO_GLX_DISPLAY && glGenFramebuffers)) {
        fprintf(stderr, "gl_window: glewInit: %s\n", (const char*)glewGetErrorString(status));
        gl_window_close(w);
        return false;
    }
    return true;
}

void gl_window_close(gl_window& w)
{
    if (w.ctx)
        SDL_GL_DeleteContext(w.ctx);
    if (w.win)
        SDL_DestroyWindow(w.win);
    w = gl_window();
    SDL_Quit();
}
