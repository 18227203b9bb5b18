// The program's window size, its key handling and its shutdown: part of the core library, so that
// tests and benchmarks that drive the core without the program's entry use these same definitions.
#include "app/app.h"

#include <SDL.h>

#include "hmd/hmd.h"
#include "ovr.h"
#include "texture/texture.h"

int win_width, win_height;

void keyEvent(SDL_Event&, int key, int)
{
    if (key == SDLK_r)
        ovrHmd_RecenterPose(hmd);
}

void clean()
{
    if (hmd)
        ovrHmd_Destroy(hmd);
    ovr_Shutdown();
    if (texture1)
        SDL_FreeSurface(texture1);
    if (surface)
        SDL_FreeSurface(surface);
}
