// The room texture: a bitmap loaded twice, its colours recomputed every frame with a rising
// brightness factor whose products wrap around.
#ifndef VIREO_TEXTURE_H
#define VIREO_TEXTURE_H

#include <stddef.h>
#include <stdint.h>

struct SDL_Surface;
struct SDL_RWops;

// Written by load_surfaces; Filter rewrites texture1 every frame; clean frees both at shutdown.
extern SDL_Surface* texture1;      // working surface, the source of every texture upload
extern SDL_Surface* surface;       // pristine surface, never written after loading
extern unsigned int texture_1_id;  // the room texture; draw_scene binds it

// The brightness factor of the next Filter: 1.0 at start, advanced by each Filter.
extern float alpha;

// Called once by main after HMD set-up, with the OpenGL context current. Loads "tex.bmp" twice, from
// the current folder or, when it has none, from the installed program's data folder, and creates
// the texture; writes "Error loading bitmap.\n" and ends the process with
// exit_bitmap_unusable (5) when either load fails or the two loads differ in size.
void load_surfaces();

// Called by update_surfaces every frame. Recomputes the working surface from the pristine one with
// the current factor, then advances the factor (1.0 up in steps of 0.01, back to 1.0 past 4.0).
void Filter();

// Called by render as its first step. Filter, then uploads the whole working surface.
void update_surfaces();

// Reads a BMP from rw (always closed, may be null) with SDL's loader and gives a surface that
// Filter can work on: 4 bytes per pixel in blue, green, red, alpha order, rows packed, 1 to 16384
// pixels on a side. A 32-bit bitmap in that order is kept as the loader gave it; every other depth
// or channel order is converted, with alpha 255 where the file has none.
// Null, with nothing written to the console, when the bitmap cannot be read or used, including a
// file whose data cannot fill the sides its header claims, as rows or as run-length runs of at
// most 255 pixels for 2 bytes (refused before anything is allocated for them).
SDL_Surface* read_bitmap(SDL_RWops* rw);

// The per-frame pass over `pixels` pixels of 4 bytes: bytes 0, 1 and 2 of each dst pixel become
// the low 8 bits of the truncated single-precision product of the src byte and factor; byte 3 of
// dst keeps its value. dst and src may be the same buffer but must not otherwise overlap.
void filter_pixels(uint8_t* dst, const uint8_t* src, size_t pixels, float factor);

// The ways filter_pixels can do its pass, all with the same result; it takes the fastest this
// processor has. Exposed so that each one can be checked and measured on its own.
enum filter_path { FILTER_PORTABLE, FILTER_SSE2, FILTER_AVX2, FILTER_PATH_COUNT };
const char* filter_path_name(filter_path path);
bool filter_path_available(filter_path path);
// Requires filter_path_available(path).
void filter_pixels_by(filter_path path, uint8_t* dst, const uint8_t* src, size_t pixels, float factor);

#endif
