// Writing BMP files byte by byte: little-endian fields, the file header with the common part of
// the info header, the colour space of the longer info headers, and the file itself. Shared by the tex.bmp generator, the bitmap fuzzer's seeds
// and the tests' bitmap fixtures, which each lay out their own pixels (and lies) after it.
#ifndef VIREO_TOOLS_BMP_WRITER_H
#define VIREO_TOOLS_BMP_WRITER_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

void put_le16(std::vector<uint8_t>& b, uint32_t v);
void put_le32(std::vector<uint8_t>& b, uint32_t v);

// Overwrites the 4 bytes at `at`; a field past the end grows the file with zeros first.
void set_le32(std::vector<uint8_t>& b, size_t at, uint32_t v);

// Bytes of one row of w pixels of bpp bits, padded to a multiple of 4 as BMP rows are.
uint32_t bmp_row_bytes(int w, int bpp);

// The 14-byte file header, for pixel data of data_size bytes starting at byte `offset`.
void put_bmp_file_header(std::vector<uint8_t>& b, uint32_t offset, uint32_t data_size);

// The 14-byte file header and the first 40 bytes of an info header of `info_size` bytes, for
// pixel data of data_size bytes starting at byte `offset`. A negative h stores rows top-down.
struct bmp_headers {
    int w, h, bpp;
    uint32_t compression, info_size, offset, data_size, colours;
};
void put_bmp_headers(std::vector<uint8_t>& b, const bmp_headers& f);

// What an info header of `info_size` bytes holds after its four channel masks: from 108 bytes the
// sRGB colour space, from 124 the rendering intent and no colour profile; nothing below 108.
void put_bmp_colour_space(std::vector<uint8_t>& b, uint32_t info_size);

// Writes the bytes as the whole file; false when it cannot be written completely.
bool write_file(const std::string& path, const void* bytes, size_t size);
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

#endif
