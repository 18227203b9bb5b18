/*
 * Starts the program inside a benchmark's process: folder and environment first, then window and
 * OpenGL context, then device and surfaces, stopping with false at the first failed check.
 */
#include "program_start.h"

#include <GL/glew.h>
#include <SDL.h>
#include <stdlib.h>
#include <unistd.h>

#include "app/app.h"
#include "hmd/hmd.h"
#include "texture/texture.h"

bool bench_program_start(bool paced)
{
    if (chdir(VIREO_BIN_DIR) != 0 || SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0)
        return false;
    setenv("VIREO_RUNTIME", VIREO_BIN_DIR "/libvireo_runtime.so", 0);
    if (paced)
        unsetenv("VIREO_UNPACED");
    else
        setenv("VIREO_UNPACED", "1", 1);
    win_width = 1280, win_height = 720;
    SDL_Window* win = SDL_CreateWindow("Vireo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win_width, win_height,
                                       SDL_WINDOW_OPENGL);
    if (!win || !SDL_GL_CreateContext(win))
        return false;
    // GLEW looks up entry points through the current context made above; a null glGenFramebuffers
    // afterwards means framebuffer objects are unavailable.
    glewExperimental = 1;
    glewInit();
    if (!glGenFramebuffers)
        return false;
    init_device(win);
    load_surfaces();
    return true;
}
