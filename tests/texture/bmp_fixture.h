// Small BMP files written by the texture tests themselves: 32, 24, 16 and 8 bits per pixel, rows
// bottom-up or top-down, run-length files at 8 and 4 bits, and helpers to make a header lie or a
// file end early.
#ifndef VIREO_TESTS_BMP_FIXTURE_H
#define VIREO_TESTS_BMP_FIXTURE_H

#include <stdint.h>

#include <vector>

#include "bmp_writer.h"

struct fixture_rgb {
    uint8_t r, g, b;
};

// Distinct per pixel and channel, so that exchanged channels or rows read in the wrong order show.
// A 16-bit file holds 5 bits a channel, so there each channel is 0 or 255, which every reading of
// 5 bits gives back exactly.
inline fixture_rgb fixture_colour(int x, int y, int bpp)
{
    fixture_rgb c = {(uint8_t)(40 * x + 7 * y + 1), (uint8_t)(90 + 13 * x + 29 * y), (uint8_t)(200 - 17 * x + 5 * y)};
    if (bpp == 16) {
        int i = x + 3 * y;
        c = {(uint8_t)(i & 1 ? 255 : 0), (uint8_t)(i & 2 ? 255 : 0), (uint8_t)(i & 4 ? 255 : 0)};
    }
    return c;
}

// Byte 3 of a 32-bit file: varied and never all zero (SDL's loader treats an all-zero alpha
// channel as absent).
inline uint8_t fixture_alpha(int x, int y)
{
    return (uint8_t)(31 * x + 57 * y + 3);
}

// Header field offsets that tests rewrite.
enum { BMP_WIDTH_AT = 18, BMP_HEIGHT_AT = 22, BMP_BPP_AT = 28 };
inline const size_t BMP_PIXELS_AT = 54;  // for every depth but 8, which has a palette first

// An uncompressed BMP of w by h pixels (w * h at most 256 for 8 bits: one palette entry a pixel).
inline std::vector<uint8_t> make_bmp(int w, int h, int bpp, bool top_down = false)
{
    const int colours = bpp == 8 ? 256 : 0;
    const uint32_t row = bmp_row_bytes(w, bpp);
    const uint32_t offset = 54 + colours * 4;
    std::vector<uint8_t> b;
    put_bmp_headers(b, {w, top_down ? -h : h, bpp, 0, 40, offset, row * h, (uint32_t)colours});
    for (int i = 0; i < colours; i++) {
        fixture_rgb c = i < w * h ? fixture_colour(i % w, i / w, bpp) : fixture_rgb{0, 0, 0};
        b.insert(b.end(), {c.b, c.g, c.r, 0});
    }
    for (int file_row = 0; file_row < h; file_row++) {
        int y = top_down ? file_row : h - 1 - file_row;
        size_t start = b.size();
        for (int x = 0; x < w; x++) {
            fixture_rgb c = fixture_colour(x, y, bpp);
            if (bpp == 32)
                b.insert(b.end(), {c.b, c.g, c.r, fixture_alpha(x, y)});
            else if (bpp == 24)
                b.insert(b.end(), {c.b, c.g, c.r});
            else if (bpp == 16)
                put_le16(b, (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
            else
                b.push_back((uint8_t)(y * w + x));
        }
        b.resize(start + row, 0);
    }
    return b;
}

// The channel masks of a 32-bit file: red, green, blue, alpha (0 for none).
struct fixture_masks {
    uint32_t r, g, b, a;
};

inline int mask_shift(uint32_t mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        s++;
    }
    return s;
}

// A 32-bit BMP of the fixture picture with its colours where `m` puts them: compression 3 (channel
// masks) after an info header of `header` bytes (40, 108 or 124). With an alpha mask the pixels
// carry fixture_alpha; without one the byte left over holds 0x5a, which a reader must not take for
// alpha.
inline std::vector<uint8_t> make_masked_bmp(int w, int h, uint32_t header, fixture_masks m)
{
    const uint32_t offset = 14 + header + (header == 40 ? 12 : 0);
    std::vector<uint8_t> b;
    put_bmp_headers(b, {w, h, 32, 3, header, offset, (uint32_t)(4 * w * h), 0});  // 3: channel masks
    for (uint32_t mask : {m.r, m.g, m.b})
        put_le32(b, mask);
    if (header >= 108)
        put_le32(b, m.a);
    put_bmp_colour_space(b, header);
    const uint32_t unused = ~(m.r | m.g | m.b | m.a);
    for (int y = h - 1; y >= 0; y--)
        for (int x = 0; x < w; x++) {
            fixture_rgb c = fixture_colour(x, y, 32);
            uint32_t px = (uint32_t)c.r << mask_shift(m.r) | (uint32_t)c.g << mask_shift(m.g) |
                          (uint32_t)c.b << mask_shift(m.b);
            px |= m.a ? (uint32_t)fixture_alpha(x, y) << mask_shift(m.a) : 0x5au << mask_shift(unused);
            put_le32(b, px);
        }
    return b;
}

// Run-length data of the fixture picture, rows bottom-up: at 8 bits one run a pixel of index
// y * w + x, at 4 bits one run a pixel pair of indices (x + 3 * y) % 16, an end-of-line escape after
// each row and an end-of-bitmap escape at the end.
inline int fixture_rle_index(int x, int y, int w, int bpp)
{
    return bpp == 8 ? y * w + x : (x + 3 * y) % 16;
}

inline std::vector<uint8_t> fixture_rle_data(int w, int h, int bpp)
{
    std::vector<uint8_t> d;
    for (int y = h - 1; y >= 0; y--) {
        for (int x = 0; x < w; x += bpp == 8 ? 1 : 2) {
            int pair = x + 1 < w ? 2 : 1;
            d.push_back(bpp == 8 ? 1 : (uint8_t)pair);
            d.push_back(bpp == 8 ? (uint8_t)fixture_rle_index(x, y, w, 8)
                                 : (uint8_t)(fixture_rle_index(x, y, w, 4) << 4 |
                                             (pair == 2 ? fixture_rle_index(x + 1, y, w, 4) : 0)));
        }
        d.insert(d.end(), {0, 0});
    }
    d.insert(d.end(), {0, 1});
    return d;
}

// The colour of palette entry i in a run-length fixture.
inline fixture_rgb fixture_palette_colour(int i)
{
    return fixture_colour(i % 16, i / 16, 8);
}

// A run-length BMP (compression 1 at 8 bits a pixel, 2 at 4) of w by h pixels: `colours` palette
// entries, then `data` as given, so that tests can make the runs fall short of the sides claimed.
inline std::vector<uint8_t> make_rle_bmp(int w, int h, int bpp, const std::vector<uint8_t>& data, int colours)
{
    const uint32_t offset = 54 + colours * 4;
    std::vector<uint8_t> b;
    put_bmp_headers(b, {w, h, bpp, bpp == 8 ? 1u : 2u, 40, offset, (uint32_t)data.size(), (uint32_t)colours});
    for (int i = 0; i < colours; i++) {
        fixture_rgb c = fixture_palette_colour(i);
        b.insert(b.end(), {c.b, c.g, c.r, 0});
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

#endif
