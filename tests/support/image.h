// The one picture record of the tests: a screenshot of a window or pixels read back from OpenGL,
// as 8-bit red, green and blue, and a way to write it out when a test that judged it failed.
#ifndef VIREO_TEST_IMAGE_H
#define VIREO_TEST_IMAGE_H

#include <string>
#include <vector>

struct image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;  // w * h pixels of three bytes, row by row
    bool bottom_up = false;          // row 0 is the bottom one, as OpenGL reads; screenshots: the top one

    bool empty() const { return w <= 0 || h <= 0; }
    const unsigned char* at(int x, int y) const { return &rgb[((size_t)y * w + x) * 3]; }
};

// True when all three channels of the pixel are 0.
bool black(const unsigned char* c);

// Share of pixels that are not black in the w by h box at (x0, y0) of img, for "this part shows the
// scene", judged on every step-th pixel across and down.
double lit_share(const image& img, int x0, int y0, int w, int h, int step = 1);

// The w by h pixels at (x, y) of the current read framebuffer and buffer (bottom_up set). Leaves
// the pack alignment as it found it.
image read_gl_pixels(int x, int y, int w, int h);

// Writes img as a binary PPM, top row first, so a failure can be looked at; false when it cannot.
bool write_ppm(const image& img, const std::string& path);

// Reads a binary PPM of 8-bit channels as write_ppm writes it (top row first); empty when the file
// is missing or not such a picture.
image read_ppm(const std::string& path);

#endif
