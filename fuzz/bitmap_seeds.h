// Small BMP files made in code, the starting corpus of the bitmap fuzzer: well-formed files of
// every depth the loader knows, and the ways a file goes wrong (cut short, lying headers).
#ifndef VIREO_FUZZ_BITMAP_SEEDS_H
#define VIREO_FUZZ_BITMAP_SEEDS_H

#include <stdint.h>

#include <string>
#include <vector>

struct bitmap_seed {
    std::string name;           // also the seed's file name in the corpus
    std::vector<uint8_t> bytes;
};

std::vector<bitmap_seed> bitmap_seeds();

#endif
