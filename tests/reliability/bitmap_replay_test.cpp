// The bitmap fuzzer's checks replayed over its seed corpus and over the inputs it once found
// faults with: each one is refused cleanly or filtered correctly, and a refused file costs no
// allocation for the pixels its header claims.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "bitmap_check.h"
#include "bitmap_seeds.h"
#include "texture/texture.h"

namespace {

// Inputs the fuzzer found faults with, each kept as the bytes it reported.
std::vector<bitmap_seed> fuzz_finds()
{
    return {
        // Ends at byte 30, inside its info header; the loader read the fields past the end as
        // zeros and allocated 103 GB for the 196608 by 131112 pixels it claims.
        {"ends_inside_info_header",
         {0x42, 0x4d, 0x66, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x28, 0x00, 0x00,
          0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x28, 0x00, 0x02, 0x00, 0x01, 0x00, 0x20, 0x00}},
    };
}

std::vector<bitmap_seed> all_inputs()
{
    std::vector<bitmap_seed> in = bitmap_seeds(), finds = fuzz_finds();
    in.insert(in.end(), finds.begin(), finds.end());
    return in;
}

TEST(BitmapReplay, EveryInputIsRefusedOrFilteredCorrectly)
{
    for (const bitmap_seed& in : all_inputs()) {
        const char* fault = bitmap_fault(in.bytes.data(), in.bytes.size());
        EXPECT_EQ(fault, nullptr) << in.name << ": " << fault;
    }
}

// SDL's allocations pass through here so that the largest single request can be told.
SDL_malloc_func sdl_malloc;
SDL_calloc_func sdl_calloc;
SDL_realloc_func sdl_realloc;
SDL_free_func sdl_free;
size_t largest_request;

void* counting_malloc(size_t n)
{
    largest_request = std::max(largest_request, n);
    return sdl_malloc(n);
}

void* counting_calloc(size_t count, size_t n)
{
    largest_request = std::max(largest_request, count * n);
    return sdl_calloc(count, n);
}

void* counting_realloc(void* p, size_t n)
{
    largest_request = std::max(largest_request, n);
    return sdl_realloc(p, n);
}

TEST(BitmapReplay, RefusedInputsAllocateNothingLarge)
{
    SDL_GetMemoryFunctions(&sdl_malloc, &sdl_calloc, &sdl_realloc, &sdl_free);
    ASSERT_EQ(SDL_SetMemoryFunctions(counting_malloc, counting_calloc, counting_realloc, sdl_free), 0);
    int refused = 0;
    for (const bitmap_seed& in : all_inputs()) {
        largest_request = 0;
        SDL_Surface* s = read_bitmap(SDL_RWFromConstMem(in.bytes.data(), (int)in.bytes.size()));
        if (s) {
            SDL_FreeSurface(s);
            continue;
        }
        refused++;
        EXPECT_LT(largest_request, 1u << 20) << in.name << " was refused after a large allocation";
    }
    SDL_SetMemoryFunctions(sdl_malloc, sdl_calloc, sdl_realloc, sdl_free);
    EXPECT_GT(refused, 5) << "the damaged seeds should be refused";
}

}  // namespace
