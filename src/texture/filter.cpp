// The colour pass: every frame the working surface is recomputed from the pristine one with a
// rising brightness factor whose products wrap around.
#include <SDL.h>
#include <assert.h>

#include "texture/filter_paths.h"

void filter_tail(uint8_t* dst, const uint8_t* src, size_t pixels, float factor)
{
    for (size_t i = 0; i < pixels * 4; i += 4) {
        dst[i] = scaled(src[i], factor);
        dst[i + 1] = scaled(src[i + 1], factor);
        dst[i + 2] = scaled(src[i + 2], factor);
    }
}

// Each of the 256 byte values is multiplied once, then every colour byte is a lookup.
void filter_portable(uint8_t* dst, const uint8_t* src, size_t pixels, float factor)
{
    uint8_t table[256];
    for (int v = 0; v < 256; v++)
        table[v] = scaled((uint8_t)v, factor);
    for (size_t i = 0; i < pixels * 4; i += 4) {
        dst[i] = table[src[i]];
        dst[i + 1] = table[src[i + 1]];
        dst[i + 2] = table[src[i + 2]];
    }
}

const char* filter_path_name(filter_path path)
{
    static const char* const names[FILTER_PATH_COUNT] = {"portable", "sse2", "avx2"};
    return path < FILTER_PATH_COUNT ? names[path] : "unknown";
}

void filter_pixels_by(filter_path path, uint8_t* dst, const uint8_t* src, size_t pixels, float factor)
{
    assert(filter_path_available(path) && "filter path not available on this processor");
    // The ramp stays between 1 and 4. The bound catches a wrong factor long before a product could
    // leave the 32-bit integer each path truncates it into (the per-byte conversion would then be
    // undefined, the vector ones give 0x80000000).
    assert(factor >= 0.0f && factor <= 64.0f && "brightness factor out of range");
    run_filter_path(path, dst, src, pixels, factor);
}

static filter_path fastest_filter_path()
{
    for (int p = FILTER_PATH_COUNT - 1; p > FILTER_PORTABLE; p--)
        if (filter_path_available((filter_path)p))
            return (filter_path)p;
    return FILTER_PORTABLE;
}

void filter_pixels(uint8_t* dst, const uint8_t* src, size_t pixels, float factor)
{
    static const filter_path path = fastest_filter_path();
    filter_pixels_by(path, dst, src, pixels, factor);
}

float alpha = 1.0f;

void Filter()
{
    assert(texture1->w == surface->w && texture1->h == surface->h && "surfaces differ in size");
    SDL_LockSurface(texture1);
    SDL_LockSurface(surface);
    filter_pixels((uint8_t*)texture1->pixels, (const uint8_t*)surface->pixels,
                  (size_t)texture1->w * (size_t)texture1->h, alpha);
    SDL_UnlockSurface(texture1);
    SDL_UnlockSurface(surface);
    // Accumulated, never recomputed from a frame count: the drift below the decimal steps is
    // part of the ramp's look and of its 301-frame cycle.
    float next = alpha + 0.01f;
    alpha = next > 4.0f ? 1.0f : next;
}
