// The room texture: the bitmap loaded twice, and the working surface uploaded every frame.
#include "texture/texture.h"

#include <GL/glew.h>
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

#include "app/exit_status.h"

SDL_Surface* texture1;
SDL_Surface* surface;
unsigned int texture_1_id;

[[noreturn]] static void refuse_bitmap()
{
    fputs("Error loading bitmap.\n", stderr);
    exit(exit_bitmap_unusable);
}

static SDL_Surface* load_tex_bmp()
{
    SDL_Surface* s = read_bitmap(SDL_RWFromFile("tex.bmp", "rb"));
    if (!s)
        refuse_bitmap();
    return s;
}

void load_surfaces()
{
    texture1 = load_tex_bmp();
    glGenTextures(1, &texture_1_id);
    glBindTexture(GL_TEXTURE_2D, texture_1_id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture1->w, texture1->h, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 texture1->pixels);
    surface = load_tex_bmp();
    // The file may have been replaced between the reads; Filter needs both the same size.
    if (surface->w != texture1->w || surface->h != texture1->h)
        refuse_bitmap();
}

void update_surfaces()
{
    Filter();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_1_id);
    // GL_RGBA here, unlike the GL_BGRA of the creation: byte 0 goes to red, so the room shows the
    // bitmap with red and blue exchanged.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture1->w, texture1->h, GL_RGBA, GL_UNSIGNED_BYTE,
                    texture1->pixels);
    glDisable(GL_TEXTURE_2D);
}
