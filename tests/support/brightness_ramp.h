// Brings the brightness ramp, which only Filter itself holds, back to its start, so that a test
// of the frames' factors passes whatever ran before it in the same process.
#ifndef VIREO_TEST_BRIGHTNESS_RAMP_H
#define VIREO_TEST_BRIGHTNESS_RAMP_H

#include <SDL.h>
#include <stdint.h>
#include <string.h>

#include "texture/texture.h"

// Runs Filter on a scratch pair of surfaces until the call it made used the cycle's last factor
// (3.99..., the only one that turns bytes 1, 100 and 255 into 3, 143 and 251), so that the next
// Filter uses 1.0. At most one cycle of 301 calls; false if the ramp never got there. Leaves the
// program's surfaces as they were.
inline bool rewind_brightness_ramp()
{
    SDL_Surface* saved[2] = {texture1, surface};
    surface = SDL_CreateRGBSurfaceWithFormat(0, 3, 1, 32, SDL_PIXELFORMAT_BGRA32);
    texture1 = SDL_CreateRGBSurfaceWithFormat(0, 3, 1, 32, SDL_PIXELFORMAT_BGRA32);
    bool at_end = false;
    if (surface && texture1) {
        const uint8_t bytes[12] = {1, 100, 255, 255, 100, 255, 1, 255, 255, 1, 100, 255};
        memcpy(surface->pixels, bytes, sizeof bytes);
        const uint8_t* out = (const uint8_t*)texture1->pixels;
        for (int i = 0; i < 302 && !at_end; i++) {
            Filter();
            at_end = out[0] == 3 && out[1] == 143 && out[2] == 251;
        }
    }
    SDL_FreeSurface(texture1);
    SDL_FreeSurface(surface);
    texture1 = saved[0];
    surface = saved[1];
    return at_end;
}

#endif
