// Loads the room bitmap and recomputes its colours every frame.
#include "texture/texture.h"

#include <GL/glew.h>
#include <SDL.h>
#include <assert.h>
#include <stdio.h>
#include <stdlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#define VIREO_FILTER_X86 1
#endif

SDL_Surface* texture1;
SDL_Surface* surface;
unsigned int texture_1_id;

// The largest side a texture may have on common desktop OpenGL implementations; it also keeps the
// byte count of a surface (at most 1 GiB) within an int, in which OpenGL and SDL count.
static const int max_bitmap_side = 16384;

static uint32_t le16(const uint8_t* p)
{
    return p[0] | p[1] << 8;
}

static uint32_t le32(const uint8_t* p)
{
    return le16(p) | le16(p + 2) << 16;
}

// Judges a bitmap by its header alone, because SDL's loader allocates and clears the whole surface
// before it finds the file too short: refused are sides beyond max_bitmap_side, and uncompressed
// rows or headers that the stream cannot hold. Streams that are not BMPs or cannot be looked at are
// left to the loader, which refuses them itself. The stream is left where it was.
static bool header_fits(SDL_RWops* rw)
{
    Sint64 start = SDL_RWtell(rw), size = SDL_RWsize(rw);
    if (start < 0)
        return true;
    uint8_t h[34];
    size_t got = SDL_RWread(rw, h, 1, sizeof h);
    if (SDL_RWseek(rw, start, RW_SEEK_SET) != start)
        return false;
    if (got < 2 || h[0] != 'B' || h[1] != 'M')
        return true;
    // A file that ends inside its headers has no rows, and the loader would take the zeros or torn
    // fields it reads past the end for sizes and allocate for them.
    if (got < 26)
        return false;
    int64_t width, height;
    uint32_t bpp, compression;
    if (le32(h + 14) == 12) {  // the oldest header: 16-bit sides, never compressed
        width = le16(h + 18);
        height = le16(h + 20);
        bpp = le16(h + 24);
        compression = 0;
    } else {
        if (got < 34)
            return false;
        width = (int32_t)le32(h + 18);
        height = (int32_t)le32(h + 22);  // negative for rows stored top-down
        bpp = le16(h + 28);
        compression = le32(h + 30);
    }
    if (height < 0)
        height = -height;
    if (width > max_bitmap_side || height > max_bitmap_side)
        return false;
    uint32_t offset = le32(h + 10);
    bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed || width <= 0 || offset == 0 || size < 0)
        return true;
    uint64_t row = ((uint64_t)width * bpp + 31) / 32 * 4;  // rows are padded to 4 bytes
    return offset + row * (uint64_t)height <= (uint64_t)(size - start);
}

static bool usable_size(const SDL_Surface* s)
{
    return s->w > 0 && s->h > 0 && s->w <= max_bitmap_side && s->h <= max_bitmap_side;
}

SDL_Surface* read_bitmap(SDL_RWops* rw)
{
    if (rw && !header_fits(rw)) {
        SDL_RWclose(rw);
        return nullptr;
    }
    SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
    if (!loaded)
        return nullptr;
    // Checked again on the surface, for streams whose header could not be looked at first; and
    // before converting, so a large bitmap of few bits per pixel is not followed by an allocation
    // four times its own.
    if (!usable_size(loaded)) {
        SDL_FreeSurface(loaded);
        return nullptr;
    }
    SDL_Surface* s = loaded;
    if (loaded->format->BytesPerPixel != 4) {
        s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_BGRA32, 0);
        SDL_FreeSurface(loaded);
        if (!s)
            return nullptr;
    }
    // Filter walks the pixels as one packed run; a padded row would put it out of step.
    if (s->pitch != 4 * s->w || !s->pixels) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

[[noreturn]] static void refuse_bitmap()
{
    fputs("Error loading bitmap.\n", stderr);
    exit(0);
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

// One colour byte: the product truncated toward zero, then its low 8 bits.
static inline uint8_t scaled(uint8_t v, float factor)
{
    return (uint8_t)(int32_t)((float)v * factor);
}

static void filter_tail(uint8_t* dst, const uint8_t* src, size_t pixels, float factor)
{
    for (size_t i = 0; i < pixels * 4; i += 4) {
        dst[i] = scaled(src[i], factor);
        dst[i + 1] = scaled(src[i + 1], factor);
        dst[i + 2] = scaled(src[i + 2], factor);
    }
}

// Each of the 256 byte values is multiplied once, then every colour byte is a lookup.
static void filter_portable(uint8_t* dst, const uint8_t* src, size_t pixels, float factor)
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

#ifdef VIREO_FILTER_X86
// The vector paths treat each pixel as a 32-bit lane. The SSE2 one, which every x86-64 has, takes
// each colour byte out of the lane by shift and mask, multiplies as single-precision floats and
// truncates (the same IEEE operations as the per-byte form, hence the same results), keeps the low
// 8 bits of each product and shifts them back into place beside dst's byte 3, which it writes back
// unchanged. Byte 3 is never multiplied.
static inline __m128i scaled_channel_sse2(__m128i px, int shift, __m128 f)
{
    const __m128i low8 = _mm_set1_epi32(0xff);
    __m128i v = _mm_and_si128(_mm_srli_epi32(px, shift), low8);
    __m128i p = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(v), f));
    return _mm_slli_epi32(_mm_and_si128(p, low8), shift);
}

static void filter_sse2(uint8_t* dst, const uint8_t* src, size_t pixels, float factor)
{
    const __m128i byte3 = _mm_set1_epi32((int)0xff000000u);
    const __m128 f = _mm_set1_ps(factor);
    size_t blocks = pixels / 4;
    for (size_t b = 0; b < blocks; b++, src += 16, dst += 16) {
        __m128i s = _mm_loadu_si128((const __m128i*)src);
        __m128i out = _mm_or_si128(scaled_channel_sse2(s, 0, f), scaled_channel_sse2(s, 8, f));
        out = _mm_or_si128(out, scaled_channel_sse2(s, 16, f));
        __m128i d = _mm_loadu_si128((const __m128i*)dst);
        _mm_storeu_si128((__m128i*)dst, _mm_or_si128(out, _mm_and_si128(d, byte3)));
    }
    filter_tail(dst, src, pixels % 4, factor);
}

// The AVX2 path spends as few instructions a pixel as it can, since that, not memory, is what
// bounds it. A colour byte becomes a float without a conversion: blended under the bits of 2^23,
// the lane reads as 2^23 + v, and the fused multiply-add (2^23 + v) * factor - 2^23 * factor
// rounds the exact v * factor once, as the plain multiply does. Byte blends then gather the low
// byte of each truncated product, and dst's byte 3, into place.
__attribute__((target("avx2,fma"))) static inline __m256i scaled_avx2(__m256i v, __m256 f, __m256 offset)
{
    const __m256i two23 = _mm256_set1_epi32(0x4b000000);
    const __m256i byte0 = _mm256_set1_epi32(0x80);
    __m256 x = _mm256_castsi256_ps(_mm256_blendv_epi8(two23, v, byte0));
    return _mm256_cvttps_epi32(_mm256_fmsub_ps(x, f, offset));
}

__attribute__((target("avx2,fma"))) static void filter_avx2(uint8_t* dst, const uint8_t* src, size_t pixels,
                                                            float factor)
{
    const __m256i byte1 = _mm256_set1_epi32(0x8000);
    const __m256i byte2 = _mm256_set1_epi32(0x800000);
    const __m256i byte3 = _mm256_set1_epi32((int)0x80000000u);
    const __m256 f = _mm256_set1_ps(factor);
    const __m256 offset = _mm256_set1_ps(8388608.0f * factor);  // exact: a power of two times factor
    size_t blocks = pixels / 8;
    for (size_t b = 0; b < blocks; b++, src += 32, dst += 32) {
        __m256i s = _mm256_loadu_si256((const __m256i*)src);
        __m256i p0 = scaled_avx2(s, f, offset);
        __m256i p1 = scaled_avx2(_mm256_srli_epi32(s, 8), f, offset);
        __m256i p2 = scaled_avx2(_mm256_srli_epi32(s, 16), f, offset);
        __m256i out = _mm256_blendv_epi8(p0, _mm256_slli_epi32(p1, 8), byte1);
        out = _mm256_blendv_epi8(out, _mm256_slli_epi32(p2, 16), byte2);
        out = _mm256_blendv_epi8(out, _mm256_loadu_si256((const __m256i*)dst), byte3);
        _mm256_storeu_si256((__m256i*)dst, out);
    }
    filter_tail(dst, src, pixels % 8, factor);
}
#endif

const char* filter_path_name(filter_path path)
{
    static const char* const names[FILTER_PATH_COUNT] = {"portable", "sse2", "avx2"};
    return path < FILTER_PATH_COUNT ? names[path] : "unknown";
}

bool filter_path_available(filter_path path)
{
#ifdef VIREO_FILTER_X86
    if (path == FILTER_SSE2)
        return true;
    if (path == FILTER_AVX2)
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
    return path == FILTER_PORTABLE;
}

void filter_pixels_by(filter_path path, uint8_t* dst, const uint8_t* src, size_t pixels, float factor)
{
    assert(filter_path_available(path) && "filter path not available on this processor");
    // The ramp stays between 1 and 4. The bound catches a wrong factor long before a product could
    // leave the 32-bit integer each path truncates it into (the per-byte conversion would then be
    // undefined, the vector ones give 0x80000000).
    assert(factor >= 0.0f && factor <= 64.0f && "brightness factor out of range");
    switch (path) {
#ifdef VIREO_FILTER_X86
    case FILTER_SSE2:
        filter_sse2(dst, src, pixels, factor);
        return;
    case FILTER_AVX2:
        filter_avx2(dst, src, pixels, factor);
        return;
#endif
    default:
        filter_portable(dst, src, pixels, factor);
        return;
    }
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

void Filter()
{
    static float alpha = 1.0f;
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
