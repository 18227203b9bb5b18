// Reading the room bitmap: its header judged before SDL's loader allocates, then the loaded
// surface brought to the layout the colour pass works on.
#include <SDL.h>

#include "texture/texture.h"

// The largest side a texture may have on common desktop OpenGL implementations; it also keeps the
// byte count of a surface (at most 1 GiB) within an int, in which OpenGL and SDL count.
static const int max_bitmap_side = 16384;

static uint32_t le16(const uint8_t* p)
{
    return p[0] | p[1] << 8;
}

static uint32_t le32(const uint8_t* p)
{
    return le16(p) | le16(p + 2) << 16;
}

// Compression kinds that SDL's loader expands from runs; every other kind must hold all its rows.
enum { BMP_RLE8 = 1, BMP_RLE4 = 2 };

// The most pixels that `bytes` of run-length data can give: each run takes 2 bytes and gives at
// most 255 pixels, at 8 or at 4 bits a pixel. The escapes that skip to the end of a row or of the
// bitmap, or jump ahead, fill nothing, so a file is judged by the runs it could hold.
static uint64_t most_run_pixels(uint64_t bytes)
{
    return bytes / 2 * 255;
}

// Whether `bytes` of pixel data can fill width by height pixels of bpp bits, compressed as said.
static bool data_fills(uint64_t bytes, int64_t width, int64_t height, uint32_t bpp, uint32_t compression)
{
    if (compression == BMP_RLE8 || compression == BMP_RLE4)
        return (uint64_t)width * (uint64_t)height <= most_run_pixels(bytes);
    uint64_t row = ((uint64_t)width * bpp + 31) / 32 * 4;  // rows are padded to 4 bytes
    return row * (uint64_t)height <= bytes;
}

// Judges a bitmap by its header alone, because SDL's loader allocates and clears the whole surface
// before it finds the file too short: refused are sides beyond max_bitmap_side, headers that the
// stream cannot hold, and pixel data that cannot fill the sides claimed, whether as rows or as
// runs. Streams that are not BMPs or cannot be looked at are left to the loader, which refuses them
// itself. The stream is left where it was.
static bool header_fits(SDL_RWops* rw)
{
    Sint64 start = SDL_RWtell(rw), size = SDL_RWsize(rw);
    if (start < 0)
        return true;
    uint8_t h[34];
    size_t got = SDL_RWread(rw, h, 1, sizeof h);
    if (SDL_RWseek(rw, start, RW_SEEK_SET) != start)
        return false;
    if (got < 2 || h[0] != 'B' || h[1] != 'M')
        return true;
    // A file that ends inside its headers has no rows, and the loader would take the zeros or torn
    // fields it reads past the end for sizes and allocate for them.
    if (got < 26)
        return false;
    uint32_t info_size = le32(h + 14);
    int64_t width, height;
    uint32_t bpp, compression;
    if (info_size == 12) {  // the oldest header: 16-bit sides, never compressed
        width = le16(h + 18);
        height = le16(h + 20);
        bpp = le16(h + 24);
        compression = 0;
    } else {
        if (got < 34)
            return false;
        width = (int32_t)le32(h + 18);
        height = (int32_t)le32(h + 22);  // negative for rows stored top-down
        bpp = le16(h + 28);
        compression = le32(h + 30);
    }
    if (height < 0)
        height = -height;
    if (width > max_bitmap_side || height > max_bitmap_side)
        return false;
    if (width <= 0 || size < 0)
        return true;
    // Without an offset the loader takes the pixels from after the headers; the info header's end
    // is the earliest they can start.
    uint64_t offset = le32(h + 10);
    if (offset == 0)
        offset = 14 + (uint64_t)info_size;
    uint64_t stream = (uint64_t)(size - start);
    return offset <= stream && data_fills(stream - offset, width, height, bpp, compression);
}

static bool usable_size(const SDL_Surface* s)
{
    return s->w > 0 && s->h > 0 && s->w <= max_bitmap_side && s->h <= max_bitmap_side;
}

SDL_Surface* read_bitmap(SDL_RWops* rw)
{
    if (rw && !header_fits(rw)) {
        SDL_RWclose(rw);
        return nullptr;
    }
    SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
    if (!loaded)
        return nullptr;
    // Checked again on the surface, for streams whose header could not be looked at first; and
    // before converting, so a large bitmap of few bits per pixel is not followed by an allocation
    // four times its own.
    if (!usable_size(loaded)) {
        SDL_FreeSurface(loaded);
        return nullptr;
    }
    // Every surface not already in blue, green, red, alpha byte order is converted to it: other
    // depths, and 32-bit files whose channel masks put the colours in another order or have no
    // alpha (which then becomes 255, as for a 24-bit file).
    SDL_Surface* s = loaded;
    if (loaded->format->format != SDL_PIXELFORMAT_BGRA32) {
        s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_BGRA32, 0);
        SDL_FreeSurface(loaded);
        if (!s)
            return nullptr;
    }
    // Filter walks the pixels as one packed run; a padded row would put it out of step.
    if (s->pitch != 4 * s->w || !s->pixels) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}
