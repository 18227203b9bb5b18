// Process entry: brings up SDL2, the window, OpenGL and GLEW, hands over to HMD set-up and bitmap
// loading, renders one stereo frame per loop pass and shuts down in a fixed order.
#include "app/app.h"

#include <GL/glew.h>
#include <SDL.h>
#include <stdio.h>

#include "hmd/hmd.h"
#include "ovr.h"
#include "render/render.h"
#include "texture/texture.h"

// Every key-down first takes down the health-and-safety warning if it is shown.
static void handle_key(SDL_Event& ev, bool& running)
{
    ovrHSWDisplayState hsw;
    ovrHmd_GetHSWDisplayState(hmd, &hsw);
    if (hsw.Displayed)
        ovrHmd_DismissHSWDisplay(hmd);
    int key = ev.key.keysym.sym;
    if (key == SDLK_ESCAPE)
        running = false;
    else
        keyEvent(ev, key, 1);
}

int main(int, char**)
{
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) {
        fputs("Error initailizing..\n", stderr);
        return -1;
    }
    win_width = 1280;
    win_height = 720;
    SDL_Window* win = SDL_CreateWindow("Vireo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win_width,
                                       win_height, SDL_WINDOW_OPENGL);
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    glewExperimental = 1;
    glewInit();

    // Without a current context there is no version to print and nothing to draw with.
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        fprintf(stderr, "vireo: could not create an OpenGL context (%s); is a display available?\n",
                SDL_GetError());
        if (ctx)
            SDL_GL_DeleteContext(ctx);
        if (win)
            SDL_DestroyWindow(win);
        SDL_Quit();
        return 1;
    }
    printf("%s\n", (const char*)version);

    init_device(win);
    load_surfaces();

    bool running = true;
    SDL_Event ev;
    while (running) {
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_KEYDOWN)
                handle_key(ev, running);
            else if (ev.type == SDL_QUIT)
                running = false;
        }
        render();
    }

    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(win);
    clean();
    SDL_Quit();
    return 0;
}
