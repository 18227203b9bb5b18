// The colour pass's vector paths on x86-64, and which of them this processor can run. SSE2 is
// part of every x86-64; AVX2 with FMA is asked of the processor at run time.
#include <immintrin.h>

#include "texture/filter_paths.h"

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

bool filter_path_available(filter_path path)
{
    if (path == FILTER_SSE2)
        return true;
    if (path == FILTER_AVX2)
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return path == FILTER_PORTABLE;
}

void run_filter_path(filter_path path, uint8_t* dst, const uint8_t* src, size_t pixels, float factor)
{
    switch (path) {
    case FILTER_SSE2:
        filter_sse2(dst, src, pixels, factor);
        return;
    case FILTER_AVX2:
        filter_avx2(dst, src, pixels, factor);
        return;
    default:
        filter_portable(dst, src, pixels, factor);
        return;
    }
}
