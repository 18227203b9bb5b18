// Writes the room bitmap: an uncompressed 32-bit BMP of 8 by 8 tiles, each a smooth gradient in
// its own hue, so that the wrap-around of the brightness ramp shows as moving dark bands.
#include <stdint.h>
#include <stdio.h>

#include <vector>

static void put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(v & 0xff);
    b.push_back(v >> 8);
}

static void put32(std::vector<uint8_t>& b, uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_tex_bmp OUTPUT.bmp\n");
        return 2;
    }
    const int size = 512, tile = 64;
    std::vector<uint8_t> bmp;
    put16(bmp, 0x4d42);                  // "BM"
    put32(bmp, 54 + size * size * 4);    // file size
    put32(bmp, 0);
    put32(bmp, 54);                      // pixel data offset
    put32(bmp, 40);                      // info header size
    put32(bmp, size);
    put32(bmp, size);                    // positive height: rows bottom-up
    put16(bmp, 1);
    put16(bmp, 32);
    put32(bmp, 0);                       // uncompressed
    put32(bmp, size * size * 4);
    put32(bmp, 2835);
    put32(bmp, 2835);
    put32(bmp, 0);
    put32(bmp, 0);

    // Per tile a base hue; within the tile brightness rises along x and y.
    static const uint8_t hue[8][3] = {{255, 90, 60}, {80, 200, 255}, {255, 220, 80}, {120, 255, 120},
                                      {200, 120, 255}, {255, 150, 200}, {90, 255, 220}, {230, 230, 230}};
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const uint8_t* h = hue[((x / tile) + (y / tile) * 3) % 8];
            int ramp = ((x % tile) + (y % tile)) * 255 / (2 * (tile - 1));
            int border = (x % tile == 0 || y % tile == 0) ? 0 : 1;
            for (int c = 2; c >= 0; c--)  // blue, green, red
                bmp.push_back((uint8_t)(h[c] * ramp / 255 * border));
            bmp.push_back(255);
        }

    FILE* f = fopen(argv[1], "wb");
    if (!f || fwrite(bmp.data(), 1, bmp.size(), f) != bmp.size() || fclose(f) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
