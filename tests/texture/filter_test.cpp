// The brightness pass: each way of doing it against the plain per-byte reading over a whole ramp
// cycle, and Filter's own factor at the frames where single precision shows.
#include <SDL.h>
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "texture/texture.h"

// The pass as the per-byte loop reads: float, multiply in single precision, truncate, low 8 bits.
static void filter_plain(uint8_t* dst, const uint8_t* src, size_t pixels, float factor)
{
    for (size_t i = 0; i < pixels; i++)
        for (int b = 0; b < 3; b++)
            dst[i * 4 + b] = (uint8_t)(int)((float)src[i * 4 + b] * factor);
}

// The factors of one cycle, accumulated by repeated single-precision addition.
static std::vector<float> ramp_cycle()
{
    std::vector<float> factors;
    float a = 1.0f;
    do {
        factors.push_back(a);
        float next = a + 0.01f;
        a = next > 4.0f ? 1.0f : next;
    } while (a != 1.0f);
    return factors;
}

TEST(FilterPixels, EveryPathMatchesThePlainPassOverACycle)
{
    const std::vector<float> factors = ramp_cycle();
    ASSERT_EQ(factors.size(), 301u);

    // 263 pixels: every byte value in each colour position (odd steps run through all 256), and
    // a length that leaves a tail after 4- and 8-pixel blocks. dst's byte 3 differs from src's.
    const size_t most = 263, guard = 16;
    std::vector<uint8_t> src(most * 4), dst0(4 + most * 4 + guard);
    for (size_t i = 0; i < most; i++) {
        src[i * 4] = (uint8_t)i;
        src[i * 4 + 1] = (uint8_t)(i * 7 + 3);
        src[i * 4 + 2] = (uint8_t)(i * 13 + 5);
        src[i * 4 + 3] = (uint8_t)(i * 29 + 11);
    }
    for (size_t i = 0; i < dst0.size(); i++)
        dst0[i] = (uint8_t)(i * 37 + 101);

    // Lengths: all, shorter than any block, around block edges. dst starts 4 bytes into its
    // buffer, so the vector paths also meet a pointer not aligned to their width.
    const size_t lengths[] = {most, 0, 1, 3, 4, 7, 8, 9, 17, 31};
    for (int p = 0; p < FILTER_PATH_COUNT; p++) {
        filter_path path = (filter_path)p;
        if (!filter_path_available(path))
            continue;
        for (float f : factors)
            for (size_t n : lengths) {
                std::vector<uint8_t> want = dst0, got = dst0;
                filter_plain(want.data() + 4, src.data(), n, f);
                filter_pixels_by(path, got.data() + 4, src.data(), n, f);
                ASSERT_EQ(got, want) << filter_path_name(path) << " factor " << f << " length " << n;
            }
    }
}

TEST(FilterPixels, WorksInPlace)
{
    std::vector<uint8_t> buf(4 * 41);
    for (size_t i = 0; i < buf.size(); i++)
        buf[i] = (uint8_t)(i * 11);
    for (int p = 0; p < FILTER_PATH_COUNT; p++) {
        if (!filter_path_available((filter_path)p))
            continue;
        std::vector<uint8_t> want = buf, got = buf;
        filter_plain(want.data(), buf.data(), 41, 2.37f);
        filter_pixels_by((filter_path)p, got.data(), got.data(), 41, 2.37f);
        EXPECT_EQ(got, want) << filter_path_name((filter_path)p);
    }
}

// Filter through one whole cycle of its factor, from the ramp's start (where the test first brings
// it: the factor is Filter's own and cannot be set).
TEST(Filter, FactorAtTheFramesWhereSinglePrecisionShows)
{
    struct frame_case {
        int frame;
        std::vector<std::pair<uint8_t, uint8_t>> bytes;  // pristine byte, working byte after
    };
    const std::vector<frame_case> cases = {
        {1, {{0, 0}, {100, 100}, {253, 253}, {254, 254}, {255, 255}}},        // factor 1.0
        {2, {{0, 0}, {100, 101}, {253, 255}, {254, 0}, {255, 1}}},             // 1.01; 256, 257 wrap
        {101, {{0, 0}, {100, 199}, {1, 1}}},                                  // 1.9999990
        {301, {{0, 0}, {64, 255}, {65, 3}, {1, 3}, {255, 251}}},              // 3.9999971; 259 wraps
        {302, {{0, 0}, {100, 100}, {255, 255}}},                              // back to 1.0
    };

    // One pixel a byte value, the value in each colour position by turns; an odd width.
    std::vector<uint8_t> values;
    for (const frame_case& c : cases)
        for (auto& b : c.bytes)
            values.push_back(b.first);
    const int w = (int)values.size() | 1;
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, 1, 32, SDL_PIXELFORMAT_BGRA32);
    texture1 = SDL_CreateRGBSurfaceWithFormat(0, w, 1, 32, SDL_PIXELFORMAT_BGRA32);
    ASSERT_TRUE(surface && texture1);
    uint8_t* pristine = (uint8_t*)surface->pixels;
    uint8_t* working = (uint8_t*)texture1->pixels;
    for (int i = 0; i < w; i++) {
        for (int b = 0; b < 3; b++)
            pristine[i * 4 + b] = values[(i + b) % values.size()];
        pristine[i * 4 + 3] = (uint8_t)(i + 1);
        working[i * 4 + 3] = (uint8_t)(200 + i);  // the loader's value, kept through every frame
    }

    alpha = 1.0f;  // the start of a brightness cycle, whatever ran before
    int frame = 0;
    for (const frame_case& c : cases) {
        while (frame < c.frame) {
            Filter();
            frame++;
        }
        for (int i = 0; i < w; i++) {
            EXPECT_EQ(working[i * 4 + 3], (uint8_t)(200 + i)) << "byte 3, frame " << frame;
            for (int b = 0; b < 3; b++)
                for (auto& pair : c.bytes) {
                    if (pristine[i * 4 + b] != pair.first)
                        continue;
                    EXPECT_EQ(working[i * 4 + b], pair.second) << "byte " << (int)pair.first << " at frame " << frame;
                }
        }
    }
    SDL_FreeSurface(texture1);
    SDL_FreeSurface(surface);
    texture1 = surface = nullptr;
}
