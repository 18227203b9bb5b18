// The room texture: the bitmap loaded twice, and the working surface uploaded every frame.
#include "texture/texture.h"

#include <GL/glew.h>
#include <SDL.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "app/exit_status.h"
#include "regular_file.h"
#include "runtime_file.h"

SDL_Surface* texture1;
SDL_Surface* surface;
unsigned int texture_1_id;

[[noreturn]] static void refuse_bitmap()
{
    fputs("Error loading bitmap.\n", stderr);
    exit(exit_bitmap_unusable);
}

// tex.bmp in the current folder; when there is none, the one installed with the program (in
// ../share/vireo from its bin folder), so that the demo runs from any folder. Chosen once, so that
// both reads are of the same file.
static std::string tex_bmp_path()
{
    struct stat st;
    if (lstat("tex.bmp", &st) == 0 || errno != ENOENT)
        return "tex.bmp";
    std::string why, exe = own_program_path(why);
    if (exe.empty())
        return "tex.bmp";
    return file_in(folder_from(folder_of(exe), VIREO_DATA_FROM_PROGRAM), "tex.bmp");
}

// Opened without blocking, and only when it is a regular file: a FIFO in its place would hold the
// program in the open for good.
static SDL_Surface* load_tex_bmp(const std::string& path)
{
    int open_error;
    FILE* f = open_regular_stream(path.c_str(), open_error);
    SDL_Surface* s = f ? read_bitmap(SDL_RWFromFP(f, SDL_TRUE)) : nullptr;
    if (!s)
        refuse_bitmap();
    return s;
}

void load_surfaces()
{
    const std::string path = tex_bmp_path();
    texture1 = load_tex_bmp(path);
    glGenTextures(1, &texture_1_id);
    glBindTexture(GL_TEXTURE_2D, texture_1_id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture1->w, texture1->h, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 texture1->pixels);
    surface = load_tex_bmp(path);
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
