// The OpenGL window fixture.
#include "support/gl_window.h"

#include <GL/glew.h>
#include <SDL_syswm.h>
#include <stdio.h>

// Builds the window, context and GLEW in that order, each needing the one before, and undoes them
// in reverse. gl_window_close copes with a half-opened window, so the failure paths after SDL_Init
// use it too. The other two functions work on any SDL window.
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
    // Catches a failed window as well, since ctx then stays null.
    if (!w.ctx) {
        fprintf(stderr, "gl_window: no OpenGL context: %s\n", SDL_GetError());
        gl_window_close(w);
        return false;
    }
    glewExperimental = GL_TRUE;
    GLenum status = glewInit();
    // The missing GLX display is forgiven only if glGenFramebuffers was loaded, which shows that
    // the entry points are there.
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

std::string gl_window_x_id(SDL_Window* win)
{
    SDL_SysWMinfo info;
    // SDL requires the caller's version in the record before it fills it in.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11)
        return "";
    return std::to_string((unsigned long)info.info.x11.window);
}

bool gl_window_wait_minimised(SDL_Window* win, bool minimised)
{
    for (int i = 0; i < 1000; i++, SDL_Delay(10)) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
        }
        // The flag test gives a bit mask, so both sides are negated to compare plain truth values.
        if (!(SDL_GetWindowFlags(win) & SDL_WINDOW_MINIMIZED) == !minimised)
            return true;
    }
    return false;
}
