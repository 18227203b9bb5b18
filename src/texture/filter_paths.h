// What the colour pass shares with the file of processor-specific paths that the build picks
// (filter_x86.cpp on x86-64, filter_portable.cpp elsewhere). Internal to src/texture.
#ifndef VIREO_TEXTURE_FILTER_PATHS_H
#define VIREO_TEXTURE_FILTER_PATHS_H

#include <stddef.h>
#include <stdint.h>

#include "texture/texture.h"

// One colour byte: the product truncated toward zero, then its low 8 bits.
static inline uint8_t scaled(uint8_t v, float factor)
{
    return (uint8_t)(int32_t)((float)v * factor);
}

// The per-byte form over `pixels` pixels, for the few that a vector path leaves over.
void filter_tail(uint8_t* dst, const uint8_t* src, size_t pixels, float factor);

// The path that every processor has: a table of the 256 products, then a lookup a byte.
void filter_portable(uint8_t* dst, const uint8_t* src, size_t pixels, float factor);

// Provided by the processor-specific file: runs `path`, which is available.
void run_filter_path(filter_path path, uint8_t* dst, const uint8_t* src, size_t pixels, float factor);

#endif
