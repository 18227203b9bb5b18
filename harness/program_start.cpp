// The program's start-up in this process.
#include "program_start.h"

#include <GL/glew.h>
#include <stdlib.h>
#include <unistd.h>

#include "app/app.h"
#include "hmd/hmd.h"
#include "texture/texture.h"

// The window as the program's entry opens it, with its context current and GLEW loaded. Under SDL's
// offscreen driver GLEW finds no GLX display to list GLX extensions of; the OpenGL entry points
// load all the same.
static SDL_Window* open_window(Uint32 flags, std::string& why)
{
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
        why = std::string("SDL_Init: ") + SDL_GetError();
        return nullptr;
    }
    SDL_Window* win = SDL_CreateWindow("Vireo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win_width,
                                       win_height, SDL_WINDOW_OPENGL | flags);
    if (!win || !SDL_GL_CreateContext(win)) {
        why = std::string("no window with an OpenGL context: ") + SDL_GetError();
        return nullptr;
    }
    glewExperimental = GL_TRUE;
    GLenum status = glewInit();
    if (!glGenFramebuffers) {
        why = std::string("GLEW: ") + (const char*)glewGetErrorString(status);
        return nullptr;
    }
    return win;
}

SDL_Window* program_start(const program_start_options& o, std::string& why)
{
    if (o.runtime)
        setenv("VIREO_RUNTIME", o.runtime, 1);
    if (o.run_dir && chdir(o.run_dir) != 0) {
        why = std::string("cannot change into ") + o.run_dir;
        return nullptr;
    }
    win_width = 1280;  // as main sets them
    win_height = 720;
    SDL_Window* win = open_window(o.window_flags, why);
    if (!win)
        return nullptr;
    init_device(win);
    if (o.room)
        load_surfaces();
    return win;
}
