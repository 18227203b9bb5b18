// Writes the room bitmap: an uncompressed 32-bit BMP of 8 by 8 tiles, each a smooth gradient in
// its own hue and direction (across, down, diagonal, from the centre), so that the wrap-around of
// the brightness ramp shows as dark bands sweeping across each tile as the factor climbs.
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "bmp_writer.h"

// Brightness 0 to 1 within a tile, by the tile's gradient direction; u and v run 0 to 1.
static double gradient(int direction, double u, double v)
{
    switch (direction) {
    case 0:
        return u;
    case 1:
        return v;
    case 2:
        return (u + v) / 2;
    default:
        return fmax(0.0, 1.0 - hypot(u - 0.5, v - 0.5) * 1.4);
    }
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_tex_bmp OUTPUT.bmp\n");
        return 2;
    }
    const int size = 512, tile = 64;
    const uint32_t pixel_bytes = (uint32_t)size * size * 4;
    std::vector<uint8_t> bmp;
    put_bmp_headers(bmp, {size, size, 32, 0, 40, 54, pixel_bytes, 0});  // uncompressed, rows bottom-up

    // Neighbouring tiles differ in hue and direction; a black line parts the tiles.
    static const uint8_t hue[8][3] = {{255, 90, 60},   {80, 200, 255},  {255, 220, 80}, {120, 255, 120},
                                      {200, 120, 255}, {255, 150, 200}, {90, 255, 220}, {230, 230, 230}};
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            int tx = x / tile, ty = y / tile;
            const uint8_t* h = hue[(tx + ty * 3) % 8];
            double level = gradient((tx + 2 * ty) % 4, (x % tile) / (tile - 1.0), (y % tile) / (tile - 1.0));
            bool line = x % tile == 0 || y % tile == 0;
            for (int c = 2; c >= 0; c--)  // blue, green, red
                bmp.push_back(line ? 0 : (uint8_t)lround(h[c] * level));
            bmp.push_back(255);
        }

    if (!write_file(argv[1], bmp)) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
