// read_bitmap on SDL's own loader: every depth comes out as packed blue, green, red, alpha, and
// files that are short, not bitmaps, or claim huge sizes are refused without a large allocation.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "texture/bmp_fixture.h"
#include "texture/texture.h"

static SDL_Surface* read_bytes(const std::vector<uint8_t>& bytes)
{
    return read_bitmap(SDL_RWFromConstMem(bytes.data(), (int)bytes.size()));
}

struct depth_case {
    int bpp;
    bool top_down;
};

class ReadBitmapDepth : public testing::TestWithParam<depth_case> {};

// An odd width, so that 24- and 8-bit rows are padded in the file and in SDL's own surface.
TEST_P(ReadBitmapDepth, GivesPackedBlueGreenRedAlpha)
{
    const int w = 5, h = 3;
    const depth_case dc = GetParam();
    SDL_Surface* s = read_bytes(make_bmp(w, h, dc.bpp, dc.top_down));
    ASSERT_NE(s, nullptr) << SDL_GetError();
    EXPECT_EQ(s->w, w);
    EXPECT_EQ(s->h, h);
    EXPECT_EQ(s->format->BytesPerPixel, 4);
    EXPECT_EQ(s->pitch, 4 * w);
    const uint8_t* p = (const uint8_t*)s->pixels;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint8_t* px = p + (y * w + x) * 4;
            fixture_rgb c = fixture_colour(x, y, dc.bpp);
            uint8_t a = dc.bpp == 32 ? fixture_alpha(x, y) : 255;
            EXPECT_EQ(px[0], c.b) << "blue at " << x << "," << y;
            EXPECT_EQ(px[1], c.g) << "green at " << x << "," << y;
            EXPECT_EQ(px[2], c.r) << "red at " << x << "," << y;
            EXPECT_EQ(px[3], a) << "alpha at " << x << "," << y;
        }
    SDL_FreeSurface(s);
}

INSTANTIATE_TEST_SUITE_P(Depths, ReadBitmapDepth,
                         testing::Values(depth_case{32, false}, depth_case{32, true}, depth_case{24, false},
                                         depth_case{24, true}, depth_case{16, false}, depth_case{8, false}),
                         [](const testing::TestParamInfo<depth_case>& i) {
                             return std::to_string(i.param.bpp) + (i.param.top_down ? "bit_top_down" : "bit");
                         });

// A 32-bit bitmap claiming w by h pixels over the few bytes of a 4 by 4 one.
static std::vector<uint8_t> claiming(int32_t w, int32_t h, int bpp = 32)
{
    std::vector<uint8_t> b = make_bmp(4, 4, bpp);
    set_le32(b, BMP_WIDTH_AT, (uint32_t)w);
    set_le32(b, BMP_HEIGHT_AT, (uint32_t)h);
    return b;
}

// One bit a pixel: the most pixels a header can claim for the bytes a file holds.
static std::vector<uint8_t> one_bit(std::vector<uint8_t> b)
{
    b[BMP_BPP_AT] = 1;
    return b;
}

static std::vector<uint8_t> cut(std::vector<uint8_t> b, size_t size)
{
    b.resize(size);
    return b;
}

static std::vector<uint8_t> with_le32(std::vector<uint8_t> b, size_t at, uint32_t v)
{
    set_le32(b, at, v);
    return b;
}

enum { BMP_OFFSET_AT = 10, BMP_COMPRESSION_AT = 30 };

// n runs of 255 pixels, then the end-of-bitmap escape: 2 * (n + 1) bytes of run-length data,
// which can give at most (n + 1) * 255 pixels.
static std::vector<uint8_t> runs_then_end(int n)
{
    std::vector<uint8_t> d;
    for (int i = 0; i < n; i++)
        d.insert(d.end(), {255, 1});
    d.insert(d.end(), {0, 1});
    return d;
}

struct refused_case {
    const char* name;
    std::vector<uint8_t> bytes;
};

static std::vector<refused_case> refused_cases()
{
    std::vector<uint8_t> full = make_bmp(5, 3, 24);
    const char text[] = "P3\n2 2\n255\n0 0 0 255 255 255\n";
    return {
        {"empty", {}},
        {"not_a_bitmap", std::vector<uint8_t>(text, text + sizeof text - 1)},
        {"ends_inside_its_header", cut(full, 30)},
        {"header_only", cut(full, BMP_PIXELS_AT)},
        {"half_the_rows", cut(full, BMP_PIXELS_AT + (full.size() - BMP_PIXELS_AT) / 2)},
        {"last_byte_missing", cut(full, full.size() - 1)},
        {"wider_than_a_texture", claiming(16385, 1)},
        {"taller_than_a_texture", claiming(1, 16385)},
        {"huge_top_down", claiming(30000, -30000)},
        {"byte_count_beyond_32_bits", claiming(65536, 65536)},
        {"largest_side_without_its_rows", claiming(16384, 16384)},
        {"one_bit_without_its_rows", one_bit(claiming(16384, 16384))},
        {"bitfields_without_its_rows", with_le32(claiming(16384, 16384), BMP_COMPRESSION_AT, 3)},
        {"unknown_compression_without_its_rows", with_le32(claiming(16384, 16384), BMP_COMPRESSION_AT, 9)},
        {"no_pixel_offset_without_its_rows", with_le32(claiming(16384, 16384), BMP_OFFSET_AT, 0)},
        // Run-length files claiming more pixels than their runs can give.
        {"rle4_largest_side_of_120_bytes", make_rle_bmp(16384, 16384, 4, {0, 1}, 16)},
        {"rle8_largest_side_of_a_few_runs", make_rle_bmp(16384, 16384, 8, runs_then_end(20), 2)},
        {"rle8_largest_side_without_pixel_data", make_rle_bmp(16384, 16384, 8, {}, 2)},
        {"rle8_one_pixel_beyond_its_runs", make_rle_bmp(766, 1, 8, runs_then_end(2), 256)},
        {"rle4_one_pixel_beyond_its_runs", make_rle_bmp(766, 1, 4, runs_then_end(2), 16)},
    };
}

// 32-bit files with their channels in other orders, with and without alpha, must give the same
// colour bytes as the picture saved at 24 bits, and alpha from the file or 255.
TEST(ReadBitmap, ChannelMasksInAnyOrderGiveTheUsualLayout)
{
    struct mask_case {
        const char* name;
        uint32_t header;
        fixture_masks masks;
    };
    const mask_case cases[] = {
        {"bgra_v4", 108, {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}},
        {"rgba_v4", 108, {0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000}},
        {"abgr_v4", 108, {0xff000000, 0x00ff0000, 0x0000ff00, 0x000000ff}},
        {"argb_v5", 124, {0x0000ff00, 0x00ff0000, 0xff000000, 0x000000ff}},
        {"rgba_v5", 124, {0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000}},
        {"rgbx_v4_without_alpha", 108, {0xff000000, 0x00ff0000, 0x0000ff00, 0}},
        {"xrgb_masks_after_40_byte_header", 40, {0x00ff0000, 0x0000ff00, 0x000000ff, 0}},
        {"xbgr_masks_after_40_byte_header", 40, {0x000000ff, 0x0000ff00, 0x00ff0000, 0}},
    };
    const int w = 5, h = 3;
    SDL_Surface* saved24 = read_bytes(make_bmp(w, h, 24));
    ASSERT_NE(saved24, nullptr) << SDL_GetError();
    const uint8_t* want = (const uint8_t*)saved24->pixels;
    for (const mask_case& c : cases) {
        SDL_Surface* s = read_bytes(make_masked_bmp(w, h, c.header, c.masks));
        ASSERT_NE(s, nullptr) << c.name << ": " << SDL_GetError();
        ASSERT_EQ(s->pitch, 4 * w) << c.name;
        const uint8_t* p = (const uint8_t*)s->pixels;
        for (int i = 0; i < w * h; i++) {
            int alpha = c.masks.a ? fixture_alpha(i % w, i / w) : 255;
            EXPECT_EQ((std::vector<int>{p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3]}),
                      (std::vector<int>{want[4 * i], want[4 * i + 1], want[4 * i + 2], alpha}))
                << c.name << " pixel " << i;
        }
        SDL_FreeSurface(s);
    }
    SDL_FreeSurface(saved24);
}

// Run-length files that SDL's loader expands; the header check must let through files whose runs
// can fill the sides they claim, down to runs that exactly fill them.
TEST(ReadBitmap, ReadsRunLengthFilesWhoseRunsFillThem)
{
    struct rle_case {
        const char* name;
        int w, h, bpp;
    };
    for (const rle_case& c : {rle_case{"rle8", 5, 3, 8}, rle_case{"rle4", 5, 3, 4}}) {
        SDL_Surface* s = read_bytes(make_rle_bmp(c.w, c.h, c.bpp, fixture_rle_data(c.w, c.h, c.bpp), 1 << c.bpp));
        ASSERT_NE(s, nullptr) << c.name << ": " << SDL_GetError();
        ASSERT_EQ(s->w, c.w);
        ASSERT_EQ(s->h, c.h);
        const uint8_t* p = (const uint8_t*)s->pixels;
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) {
                const uint8_t* px = p + (y * c.w + x) * 4;
                fixture_rgb want = fixture_palette_colour(fixture_rle_index(x, y, c.w, c.bpp));
                EXPECT_EQ((std::vector<int>{px[0], px[1], px[2]}), (std::vector<int>{want.b, want.g, want.r}))
                    << c.name << " at " << x << "," << y;
            }
        SDL_FreeSurface(s);
    }
    // 6 bytes of runs claiming the 765 pixels they can at most give; one more is refused below.
    for (int bpp : {8, 4}) {
        SDL_Surface* exact = read_bytes(make_rle_bmp(255, 3, bpp, runs_then_end(2), 1 << bpp));
        EXPECT_NE(exact, nullptr) << bpp << " bits: " << SDL_GetError();
        SDL_FreeSurface(exact);
    }
}

TEST(ReadBitmap, RefusesWhatItCannotUse)
{
    for (const refused_case& c : refused_cases()) {
        SDL_Surface* s = read_bytes(c.bytes);
        EXPECT_EQ(s, nullptr) << c.name;
        SDL_FreeSurface(s);
    }
    EXPECT_EQ(read_bitmap(nullptr), nullptr);
}

// SDL's loader allocates and clears the whole surface before it finds the rows missing; a
// header claiming a huge size must be turned away before that. Measured in a child process, whose
// peak resident size starts low and belongs to this check alone.
TEST(ReadBitmap, HugeClaimsAllocateNothingLarge)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rusage before, after;
        getrusage(RUSAGE_SELF, &before);
        for (const refused_case& c : refused_cases())
            SDL_FreeSurface(read_bytes(c.bytes));
        getrusage(RUSAGE_SELF, &after);
        long grown_mib = (after.ru_maxrss - before.ru_maxrss) / 1024;
        _exit(grown_mib < 64 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "peak resident size grew by 64 MiB or more";
}

// The header is looked at before the loader reads the stream, which must still start where the
// caller left it.
TEST(ReadBitmap, ReadsFromTheStreamsCurrentPosition)
{
    std::vector<uint8_t> b(7, 0xee);
    std::vector<uint8_t> bmp = make_bmp(5, 3, 32);
    b.insert(b.end(), bmp.begin(), bmp.end());
    SDL_RWops* rw = SDL_RWFromConstMem(b.data(), (int)b.size());
    SDL_RWseek(rw, 7, RW_SEEK_SET);
    SDL_Surface* s = read_bitmap(rw);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    EXPECT_EQ(((const uint8_t*)s->pixels)[2], fixture_colour(0, 0, 32).r);
    SDL_FreeSurface(s);
}
