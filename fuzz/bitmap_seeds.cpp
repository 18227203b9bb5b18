// Builds the bitmap fuzzer's seed files: each depth and header kind the loader reads, and the
// damaged files that show where its checks and the program's must hold.
#include "bitmap_seeds.h"

#include "bmp_writer.h"

namespace {

enum : uint32_t { RGB = 0, RLE8 = 1, RLE4 = 2, BITFIELDS = 3 };

struct layout {
    layout(int w, int h, int bpp, uint32_t compression = RGB, uint32_t header = 40, int colours = 0)
        : w(w), h(h), bpp(bpp), compression(compression), header(header), colours(colours)
    {
    }
    int w, h, bpp;
    uint32_t compression;
    uint32_t header;                // 12 (oldest), 40, 108 or 124 bytes
    int colours;                    // palette entries written
    std::vector<uint32_t> masks;    // red, green, blue (and alpha) for BITFIELDS
    bool top_down = false;
};

// Uncompressed rows with padding, each byte distinct enough that a misplaced row shows.
std::vector<uint8_t> plain_rows(int w, int h, int bpp)
{
    std::vector<uint8_t> rows;
    uint32_t used = (uint32_t)(w * bpp + 7) / 8, row = bmp_row_bytes(w, bpp);
    for (int y = 0; y < h; y++)
        for (uint32_t i = 0; i < row; i++)
            rows.push_back(i < used ? (uint8_t)(37 * y + 11 * i + 5) : 0);
    return rows;
}

// The file and info headers, masks and palette for `l`, then `data`.
std::vector<uint8_t> bmp(const layout& l, const std::vector<uint8_t>& data)
{
    bool core = l.header == 12;
    bool masks_after_header = l.compression == BITFIELDS && l.header == 40;
    uint32_t palette = (uint32_t)l.colours * (core ? 3 : 4);
    uint32_t offset = 14 + l.header + (masks_after_header ? 12 : 0) + palette;

    std::vector<uint8_t> b;
    if (core) {
        put_bmp_file_header(b, offset, (uint32_t)data.size());
        put_le32(b, l.header);
        put_le16(b, l.w);
        put_le16(b, l.h);
        put_le16(b, 1);
        put_le16(b, l.bpp);
    } else {
        put_bmp_headers(b, {l.w, l.top_down ? -l.h : l.h, l.bpp, l.compression, l.header, offset,
                            (uint32_t)data.size(), (uint32_t)l.colours});
        if (masks_after_header)
            for (int i = 0; i < 3; i++)
                put_le32(b, l.masks[i]);
        if (l.header >= 108)
            for (int i = 0; i < 4; i++)
                put_le32(b, i < (int)l.masks.size() ? l.masks[i] : 0);
        put_bmp_colour_space(b, l.header);
    }
    for (int i = 0; i < l.colours; i++) {
        b.push_back((uint8_t)(i * 7));
        b.push_back((uint8_t)(255 - i * 3));
        b.push_back((uint8_t)(i * 13));
        if (!core)
            b.push_back(0);
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

std::vector<uint8_t> plain(const layout& l) { return bmp(l, plain_rows(l.w, l.h, l.bpp)); }

std::vector<uint8_t> cut(std::vector<uint8_t> b, size_t size)
{
    b.resize(size);
    return b;
}

// Runs of 2 pixels per pair, an end-of-line after every row and an end-of-bitmap at the end.
std::vector<uint8_t> rle_rows(int w, int h, bool four_bit)
{
    std::vector<uint8_t> d;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x += 2) {
            d.push_back(2);
            d.push_back(four_bit ? (uint8_t)((y << 4) | (x & 15)) : (uint8_t)(y * 16 + x));
        }
        d.push_back(0);
        d.push_back(0);
    }
    d.push_back(0);
    d.push_back(1);
    return d;
}

}  // namespace

std::vector<bitmap_seed> bitmap_seeds()
{
    const layout bgra32 = {4, 3, 32};
    const layout bgr24 = {5, 3, 24};
    const layout pal8 = {3, 2, 8, RGB, 40, 256};
    std::vector<uint8_t> good32 = plain(bgra32), good24 = plain(bgr24), good8 = plain(pal8);

    layout top_down = {3, 2, 32};
    top_down.top_down = true;
    layout rgba_v4 = {2, 2, 32, BITFIELDS, 108};
    rgba_v4.masks = {0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000};
    layout bgra_v5 = {3, 3, 32, RGB, 124};
    layout rgb565 = {3, 3, 16, BITFIELDS};
    rgb565.masks = {0xf800, 0x07e0, 0x001f};
    layout small_palette = {4, 2, 8, RGB, 40, 4};
    layout rle8 = {4, 3, 8, RLE8, 40, 256};
    layout rle4 = {4, 2, 4, RLE4, 40, 16};
    // Runs cannot fill what these claim: the loader would expand them into a full-size surface.
    layout rle4_huge = {16384, 16384, 4, RLE4, 40, 16};
    layout rle8_huge = {16384, 16384, 8, RLE8, 40, 2};

    // A run longer than the row, then a jump below the last row: the reader must stay inside.
    std::vector<uint8_t> rle_overrun = {200, 7, 0, 2, 100, 100, 3, 9, 0, 1};

    std::vector<uint8_t> huge = cut(good32, 54), too_wide = huge, negative_width = huge, zero_height = huge;
    set_le32(huge, 18, 16384);
    set_le32(huge, 22, 16384);
    set_le32(too_wide, 18, 70000);
    set_le32(too_wide, 22, 1);
    set_le32(negative_width, 18, (uint32_t)-4);
    set_le32(zero_height, 22, 0);
    std::vector<uint8_t> header_beyond_file = good32, offset_beyond_file = good32, no_depth = good32;
    set_le32(header_beyond_file, 14, 0x7fffffff);
    set_le32(offset_beyond_file, 10, 1u << 30);
    no_depth[28] = 0;

    // A 200-byte info header of which the loader knows the first 40: the rest must be skipped.
    std::vector<uint8_t> long_header = cut(good32, 54);
    set_le32(long_header, 14, 200);
    long_header.resize(14 + 200);
    set_le32(long_header, 10, 14 + 200);
    std::vector<uint8_t> rows32 = plain_rows(4, 3, 32);
    long_header.insert(long_header.end(), rows32.begin(), rows32.end());

    return {
        {"bgra32", good32},
        {"bgra32_top_down", plain(top_down)},
        {"rgba32_bitfields_v4_header", plain(rgba_v4)},
        {"bgra32_v5_header", plain(bgra_v5)},
        {"bgr24_padded_rows", good24},
        {"rgb565_bitfields", plain(rgb565)},
        {"rgb555", plain({3, 2, 16})},
        {"pal8", good8},
        {"pal8_four_colours", plain(small_palette)},
        {"pal4", plain({5, 2, 4, RGB, 40, 16})},
        {"pal1", plain({9, 2, 1, RGB, 40, 2})},
        {"rle8", bmp(rle8, rle_rows(4, 3, false))},
        {"rle4", bmp(rle4, rle_rows(4, 2, true))},
        {"rle8_overrun", bmp(rle8, rle_overrun)},
        {"rle4_claims_16384_square", bmp(rle4_huge, {0, 1})},
        {"rle8_claims_16384_square_without_runs", bmp(rle8_huge, {})},
        {"oldest_header_bgr24", plain({3, 2, 24, RGB, 12})},
        {"oldest_header_pal8", plain({3, 2, 8, RGB, 12, 256})},
        {"cut_in_file_header", cut(good32, 10)},
        {"cut_in_info_header", cut(good32, 30)},
        {"cut_in_palette", cut(good8, 54 + 100)},
        {"cut_in_rows", cut(good24, good24.size() - 7)},
        {"info_header_beyond_file", header_beyond_file},
        {"info_header_200_bytes", long_header},
        {"claims_16384_square", huge},
        {"claims_70000_wide", too_wide},
        {"claims_negative_width", negative_width},
        {"claims_zero_height", zero_height},
        {"pixel_offset_beyond_file", offset_beyond_file},
        {"zero_bits_per_pixel", no_depth},
    };
}
