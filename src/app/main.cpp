// Process entry: brings up SDL2, the window, OpenGL and GLEW, hands over to HMD set-up and bitmap
// loading, renders one stereo frame per loop pass and shuts down in a fixed order.
#include "app/app.h"

#include <GL/glew.h>
#include <SDL.h>
#include <stdio.h>

#include "app/guard.h"
#include "hmd/hmd.h"
#include "ovr.h"
#include "printable.h"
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

// The window, its OpenGL context and GLEW; false, with a line naming SDL2's reason, when there is
// nothing to draw with.
static bool open_window(SDL_Window*& win, SDL_GLContext& ctx)
{
    win = SDL_CreateWindow("Vireo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win_width, win_height,
                           SDL_WINDOW_OPENGL);
    if (!win) {
        fprintf(stderr, "vireo: could not create the OpenGL window: %s%s%s\n", printable(SDL_GetError()).c_str(),
                *startup_x_error() ? "; " : "", startup_x_error());
        return false;
    }
    ctx = SDL_GL_CreateContext(win);
    if (!ctx) {
        fprintf(stderr, "vireo: could not create an OpenGL context: %s\n", printable(SDL_GetError()).c_str());
        return false;
    }
    glewExperimental = 1;
    glewInit();
    return true;
}

#ifndef NDEBUG
// Debug builds only: an OpenGL error anywhere in the frame, the runtime's distortion pass included,
// is named after the frame; release builds never look, as the program never has. A window destroyed
// from outside fails the frame's drawing before its X error is read: once read, the errors are the
// loss's, which has its own line. Bounded, since a lost context may report its loss on every query.
static void report_frame_errors()
{
    GLenum err = glGetError();
    if (err == GL_NO_ERROR)
        return;
    settle_window_errors();
    if (window_lost())
        return;
    for (int n = 0; n < 8 && err != GL_NO_ERROR; n++, err = glGetError())
        fprintf(stderr, "vireo: OpenGL error 0x%04x in a frame\n", err);
}
#else
static void report_frame_errors() {}
#endif

static void close_window(SDL_Window* win, SDL_GLContext ctx)
{
    if (ctx)
        SDL_GL_DeleteContext(ctx);
    if (win)
        SDL_DestroyWindow(win);
}

int main(int, char**)
{
    guard_standard_streams();
    choose_video_driver();
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) {
        fputs("Error initailizing..\n", stderr);
        report_sdl_failure();
        return -1;
    }
    guard_session();
    win_width = 1280;
    win_height = 720;
    SDL_Window* win = nullptr;
    SDL_GLContext ctx = nullptr;
    // Without a current context there is no version to print and nothing to draw with.
    const GLubyte* version = open_window(win, ctx) ? glGetString(GL_VERSION) : nullptr;
    if (!version) {
        if (ctx)
            fprintf(stderr, "vireo: the OpenGL context gives no version (%s)\n", printable(SDL_GetError()).c_str());
        close_window(win, ctx);
        SDL_Quit();
        return exit_no_opengl;
    }
    printf("%s\n", (const char*)version);
    watch_window(win);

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
        report_frame_errors();
        if (window_lost())
            running = false;
    }

    // The HMD goes while the context it presents with still exists: an OpenXR runtime makes that
    // context current to free its swapchain images.
    clean();
    close_window(win, ctx);
    settle_window_errors();
    SDL_Quit();
    return finish_standard_output(window_lost() ? exit_display_lost : 0);
}
