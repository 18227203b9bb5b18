// Runs bytes through read_bitmap, filter_pixels on each path and Filter itself, and checks the
// surfaces against what the brightness pass promises.
#include "bitmap_check.h"

#include <SDL.h>
#include <string.h>

#include <vector>

#include "texture/texture.h"

namespace {

struct surfaces {
    SDL_Surface* work = nullptr;
    SDL_Surface* pristine = nullptr;
    ~surfaces()
    {
        SDL_FreeSurface(work);
        SDL_FreeSurface(pristine);
    }
};

size_t pixel_count(const SDL_Surface* s) { return (size_t)s->w * (size_t)s->h; }

// What Filter must leave: the truncated single-precision product's low 8 bits in bytes 0 to 2,
// byte 3 as it was in dst.
std::vector<uint8_t> expected_pass(const uint8_t* dst, const uint8_t* src, size_t pixels, float factor)
{
    std::vector<uint8_t> out(dst, dst + pixels * 4);
    for (size_t i = 0; i < pixels * 4; i++)
        if (i % 4 != 3)
            out[i] = (uint8_t)(int)((float)src[i] * factor);
    return out;
}

// Each path writes the working surface in place, as Filter does, and must give the same bytes.
const char* check_paths(surfaces& s, float factor)
{
    uint8_t* dst = (uint8_t*)s.work->pixels;
    const uint8_t* src = (const uint8_t*)s.pristine->pixels;
    size_t n = pixel_count(s.work);
    std::vector<uint8_t> before(dst, dst + n * 4);
    std::vector<uint8_t> want = expected_pass(dst, src, n, factor);
    for (int p = 0; p < FILTER_PATH_COUNT; p++) {
        if (!filter_path_available((filter_path)p))
            continue;
        memcpy(dst, before.data(), before.size());
        filter_pixels_by((filter_path)p, dst, src, n, factor);
        if (memcmp(dst, want.data(), want.size()) != 0)
            return "a filter path differs from the per-byte brightness pass";
    }
    return nullptr;
}

// Filter itself on the process-wide surfaces, as one frame would run it: byte 3 never changes.
const char* check_frame(surfaces& s)
{
    texture1 = s.work;
    surface = s.pristine;
    Filter();
    texture1 = surface = nullptr;
    const uint8_t* dst = (const uint8_t*)s.work->pixels;
    const uint8_t* src = (const uint8_t*)s.pristine->pixels;
    for (size_t i = 3; i < pixel_count(s.work) * 4; i += 4)
        if (dst[i] != src[i])
            return "Filter changed byte 3 of a pixel";
    return nullptr;
}

}  // namespace

const char* bitmap_fault(const uint8_t* data, size_t size)
{
    surfaces s;
    s.work = read_bitmap(SDL_RWFromConstMem(data, (int)size));
    s.pristine = read_bitmap(SDL_RWFromConstMem(data, (int)size));
    if (!s.work != !s.pristine)
        return "two reads of the same bytes disagree on whether they are a bitmap";
    if (!s.work)
        return nullptr;

    for (SDL_Surface* one : {s.work, s.pristine})
        if (one->format->BytesPerPixel != 4 || one->w <= 0 || one->h <= 0 || one->pitch != 4 * one->w ||
            !one->pixels)
            return "read_bitmap gave a surface that is not 4 bytes a pixel with packed rows";
    if (s.work->w != s.pristine->w || s.work->h != s.pristine->h ||
        s.work->format->format != s.pristine->format->format ||
        memcmp(s.work->pixels, s.pristine->pixels, pixel_count(s.work) * 4) != 0)
        return "two reads of the same bytes gave different surfaces";

    // A factor from the input, within the ramp's range of 1 to 4, so that the fuzzer varies it too.
    float factor = 1.0f + 3.0f * (float)data[size / 2] / 255.0f;
    if (const char* fault = check_paths(s, factor))
        return fault;
    if (const char* fault = check_paths(s, 1.0f))
        return fault;
    return check_frame(s);
}
