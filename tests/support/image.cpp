// Pixels read back from OpenGL, and pictures written out for a look.
#include "support/image.h"

#include <GL/glew.h>
#include <stdio.h>

// Moves pictures between OpenGL, memory and PPM files, and measures how much of one is lit. An
// image's rows keep the order they were read in, with bottom_up telling which end comes first, so
// write_ppm turns them while lit_share takes y as the stored row.
bool black(const unsigned char* c) { return c[0] + c[1] + c[2] == 0; }

double lit_share(const image& img, int x0, int y0, int w, int h, int step)
{
    int lit = 0, seen = 0;
    for (int y = y0; y < y0 + h; y += step)
        for (int x = x0; x < x0 + w; x += step) {
            lit += !black(img.at(x, y));
            seen++;
        }
    // A box without pixels gives 0 rather than a division by zero.
    return seen ? (double)lit / seen : 0;
}

image read_gl_pixels(int x, int y, int w, int h)
{
    image img;
    if (w <= 0 || h <= 0)
        return img;
    img.w = w;
    img.h = h;
    img.bottom_up = true;
    img.rgb.resize((size_t)w * h * 3);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // The rows in rgb have no padding. With an alignment of 4, a row 5 pixels wide would take 16
    // bytes instead of 15 and overrun the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, img.rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return img;
}

bool write_ppm(const image& img, const std::string& path)
{
    if (img.empty())
        return false;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fprintf(f, "P6\n%d %d\n255\n", img.w, img.h) > 0;
    for (int row = 0; row < img.h && ok; row++) {
        // For a bottom_up picture of height 4, file row 0 is stored row 3.
        int y = img.bottom_up ? img.h - 1 - row : row;
        ok = fwrite(img.at(0, y), 3, img.w, f) == (size_t)img.w;
    }
    // fclose comes first so that the file is closed even after a failed write; it also reports
    // errors in the last buffered bytes.
    return fclose(f) == 0 && ok;
}

image read_ppm(const std::string& path)
{
    image img;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return img;
    int w = 0, h = 0, max = 0;
    // The fgetc takes the single whitespace byte after 255, where the pixels begin. The size limit
    // keeps a damaged header from asking for a huge buffer.
    if (fscanf(f, "P6 %d %d %d", &w, &h, &max) == 3 && max == 255 && w > 0 && h > 0 && w <= 16384 && h <= 16384 &&
        fgetc(f) != EOF) {
        img.rgb.resize((size_t)w * h * 3);
        if (fread(img.rgb.data(), 1, img.rgb.size(), f) == img.rgb.size()) {
            // The size is set only after all pixels were read, so a short file leaves the image
            // empty.
            img.w = w;
            img.h = h;
        } else {
            img.rgb.clear();
        }
    }
    fclose(f);
    return img;
}
