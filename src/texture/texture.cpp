// Loads the room bitmap and recomputes its colours every frame.
#include "texture/texture.h"

#include <GL/glew.h>
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

SDL_Surface* texture1;
SDL_Surface* surface;
unsigned int texture_1_id;

static SDL_Surface* load_bitmap()
{
    SDL_Surface* s = SDL_LoadBMP_RW(SDL_RWFromFile("tex.bmp", "rb"), 1);
    if (!s) {
        fputs("Error loading bitmap.\n", stderr);
        exit(0);
    }
    return s;
}

void load_surfaces()
{
    texture1 = load_bitmap();
    glGenTextures(1, &texture_1_id);
    glBindTexture(GL_TEXTURE_2D, texture_1_id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture1->w, texture1->h, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 texture1->pixels);
    surface = load_bitmap();
}

void Filter()
{
    static float alpha = 1.0f;
    SDL_LockSurface(texture1);
    SDL_LockSurface(surface);
    unsigned char* dst = (unsigned char*)texture1->pixels;
    const unsigned char* src = (const unsigned char*)surface->pixels;
    for (int r = 0; r < texture1->h; r++)
        for (int c = 0; c < texture1->w; c++) {
            uint32_t p = (uint32_t)(r * texture1->w + c) * 4;
            for (int b = 0; b < 3; b++)
                dst[p + b] = (unsigned char)(int)((float)src[p + b] * alpha);
        }
    SDL_UnlockSurface(texture1);
    SDL_UnlockSurface(surface);
    float next = alpha + 0.01f;
    alpha = next > 4.0f ? 1.0f : next;
}

void update_surfaces()
{
    Filter();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_1_id);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture1->w, texture1->h, GL_RGBA, GL_UNSIGNED_BYTE,
                    texture1->pixels);
    glDisable(GL_TEXTURE_2D);
}
