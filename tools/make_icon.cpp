// Writes the desktop icon at one size: four by four tiles of the room bitmap, coloured as the room
// shows them (red and blue exchanged), averaged down to SIZE by SIZE pixels with rounded corners,
// as an RGBA PNG.
//   make_icon TEX.bmp SIZE OUTPUT.png
#include <SDL.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <zlib.h>

#include <vector>

#include "bmp_writer.h"

namespace {

// The tiles of tex.bmp the icon shows: a square from (64, 64) to (320, 320), a radial tile among them.
const int crop_x = 64, crop_y = 64, crop_size = 256;

struct rgba_image {
    int size;
    std::vector<double> px;  // size * size * 4 channels, 0 to 255
};

// The cropped square averaged over each target pixel's footprint, so that every size down to 16
// keeps the tiles' colours rather than the few pixels a sampler would hit.
rgba_image average_down(SDL_Surface* tex, int size)
{
    rgba_image out{size, std::vector<double>((size_t)size * size * 4, 0.0)};
    const double step = (double)crop_size / size;
    const uint8_t* pixels = (const uint8_t*)tex->pixels;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double sum[3] = {0, 0, 0}, weight = 0;
            for (int sy = (int)floor(y * step); sy < (int)ceil((y + 1) * step); sy++)
                for (int sx = (int)floor(x * step); sx < (int)ceil((x + 1) * step); sx++) {
                    double wx = fmin(sx + 1, (x + 1) * step) - fmax(sx, x * step);
                    double wy = fmin(sy + 1, (y + 1) * step) - fmax(sy, y * step);
                    const uint8_t* p = pixels + (size_t)(crop_y + sy) * tex->pitch + (size_t)(crop_x + sx) * 4;
                    for (int c = 0; c < 3; c++) sum[c] += p[c] * wx * wy;  // blue, green, red: red and blue exchanged
                    weight += wx * wy;
                }
            double* o = &out.px[((size_t)y * size + x) * 4];
            for (int c = 0; c < 3; c++) o[c] = sum[c] / weight;
            o[3] = 255;
        }
    return out;
}

// Corners rounded to an eighth of the side, their edge smoothed over one pixel.
void round_corners(rgba_image& img)
{
    const double r = img.size / 8.0;
    for (int y = 0; y < img.size; y++)
        for (int x = 0; x < img.size; x++) {
            double cx = fmin(fmax(x + 0.5, r), img.size - r), cy = fmin(fmax(y + 0.5, r), img.size - r);
            double outside = hypot(x + 0.5 - cx, y + 0.5 - cy) - r + 0.5;
            img.px[((size_t)y * img.size + x) * 4 + 3] *= fmin(1.0, fmax(0.0, 1.0 - outside));
        }
}

uint32_t crc32(const uint8_t* bytes, size_t n, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < n; i++) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void put_be32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back((uint8_t)(v >> shift));
}

void put_chunk(std::vector<uint8_t>& png, const char type[4], const std::vector<uint8_t>& data)
{
    put_be32(png, (uint32_t)data.size());
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put_be32(png, crc32(&png[start], png.size() - start));
}

std::vector<uint8_t> png_of(const rgba_image& img)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    put_be32(header, img.size);
    put_be32(header, img.size);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    put_chunk(png, "IHDR", header);
    std::vector<uint8_t> rows;
    for (int y = 0; y < img.size; y++) {
        rows.push_back(0);  // each row unfiltered
        for (int i = 0; i < img.size * 4; i++) rows.push_back((uint8_t)lround(img.px[(size_t)y * img.size * 4 + i]));
    }
    std::vector<uint8_t> packed(compressBound(rows.size()));
    uLongf packed_size = packed.size();
    if (compress2(packed.data(), &packed_size, rows.data(), rows.size(), Z_BEST_COMPRESSION) != Z_OK) return {};
    packed.resize(packed_size);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", {});
    return png;
}

}  // namespace

int main(int argc, char** argv)
{
    int size = argc == 4 ? atoi(argv[2]) : 0;
    if (size < 1 || size > crop_size) {
        fprintf(stderr, "usage: make_icon TEX.bmp SIZE OUTPUT.png (SIZE 1 to %d)\n", crop_size);
        return 2;
    }
    SDL_Surface* loaded = SDL_LoadBMP(argv[1]);
    SDL_Surface* tex = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_BGRA32, 0) : nullptr;
    SDL_FreeSurface(loaded);
    if (!tex || tex->w < crop_x + crop_size || tex->h < crop_y + crop_size) {
        fprintf(stderr, "make_icon: %s is no bitmap of at least %dx%d: %s\n", argv[1], crop_x + crop_size,
                crop_y + crop_size, SDL_GetError());
        SDL_FreeSurface(tex);
        return 1;
    }
    rgba_image icon = average_down(tex, size);
    SDL_FreeSurface(tex);
    round_corners(icon);
    std::vector<uint8_t> png = png_of(icon);
    if (png.empty() || !write_file(argv[3], png)) {
        perror(argv[3]);
        return 1;
    }
    return 0;
}
