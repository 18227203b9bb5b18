// BMP fields and headers.
#include "bmp_writer.h"

#include <stdio.h>

void put_le16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}

void put_le32(std::vector<uint8_t>& b, uint32_t v)
{
    put_le16(b, v & 0xffff);
    put_le16(b, v >> 16);
}

void set_le32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    if (b.size() < at + 4)
        b.resize(at + 4);
    for (int i = 0; i < 4; i++)
        b[at + i] = (v >> (8 * i)) & 0xff;
}

uint32_t bmp_row_bytes(int w, int bpp) { return ((uint32_t)w * (uint32_t)bpp + 31) / 32 * 4; }

void put_bmp_file_header(std::vector<uint8_t>& b, uint32_t offset, uint32_t data_size)
{
    put_le16(b, 0x4d42);  // "BM"
    put_le32(b, offset + data_size);
    put_le32(b, 0);
    put_le32(b, offset);
}

void put_bmp_headers(std::vector<uint8_t>& b, const bmp_headers& f)
{
    put_bmp_file_header(b, f.offset, f.data_size);
    put_le32(b, f.info_size);
    put_le32(b, (uint32_t)f.w);
    put_le32(b, (uint32_t)f.h);
    put_le16(b, 1);  // planes
    put_le16(b, (uint32_t)f.bpp);
    put_le32(b, f.compression);
    put_le32(b, f.data_size);
    put_le32(b, 2835);  // 72 dots per inch
    put_le32(b, 2835);
    put_le32(b, f.colours);
    put_le32(b, 0);  // every colour important
}

void put_bmp_colour_space(std::vector<uint8_t>& b, uint32_t info_size)
{
    if (info_size >= 108) {
        put_le32(b, 0x73524742);  // "sRGB" colour space
        b.resize(b.size() + 36 + 12);  // end points and gamma, unused for sRGB
    }
    if (info_size >= 124) {
        put_le32(b, 4);  // rendering intent
        b.resize(b.size() + 12);  // no colour profile
    }
}

bool write_file(const std::string& path, const void* bytes, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // Nothing to write may come with no pointer at all (an empty vector's data()).
    bool ok = size == 0 || fwrite(bytes, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return write_file(path, bytes.data(), bytes.size());
}
