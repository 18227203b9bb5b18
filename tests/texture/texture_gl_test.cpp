// The room texture on Mesa: load_surfaces creates it from tex.bmp read as blue, green, red, alpha,
// and every update_surfaces replaces it with the working surface read as red, green, blue, alpha.
#include <GL/glew.h>
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/gl_environment.h"
#include "support/process.h"
#include "texture/bmp_fixture.h"
#include "texture/texture.h"

// When set, tex.bmp is rewritten in place with these bytes just after it is opened the second time,
// before a byte of it is read: a file replaced by its user between the two reads of load_surfaces.
// The program's own call reaches this definition first; SDL's real one does the reading.
static const std::vector<uint8_t>* replacement;
static int opens;

extern "C" SDL_RWops* SDL_RWFromFP(FILE* fp, SDL_bool autoclose)
{
    using open_fn = SDL_RWops* (*)(FILE*, SDL_bool);
    static const open_fn sdl_open = (open_fn)dlsym(RTLD_NEXT, "SDL_RWFromFP");
    if (++opens == 2 && replacement && !write_file("tex.bmp", *replacement))
        ADD_FAILURE() << "cannot replace tex.bmp";
    return sdl_open(fp, autoclose);
}

static std::string folder, start_folder;

static const testing::Environment* const gl_env = testing::AddGlobalTestEnvironment(new gl_environment);

class TextureGL : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = make_temp_dir();
        ASSERT_FALSE(folder.empty());
        char* cwd = getcwd(nullptr, 0);
        start_folder = cwd;
        free(cwd);
        ASSERT_EQ(chdir(folder.c_str()), 0);  // load_surfaces reads tex.bmp by its relative name
    }

    static void TearDownTestSuite()
    {
        if (chdir(start_folder.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << start_folder;
        remove_tree(folder);
    }

    void TearDown() override
    {
        SDL_FreeSurface(texture1);
        SDL_FreeSurface(surface);
        texture1 = surface = nullptr;
        glDeleteTextures(1, &texture_1_id);
        texture_1_id = 0;
    }
};

// The texture's level 0 as red, green, blue, alpha bytes, row 0 first.
static std::vector<uint8_t> texels(int w, int h)
{
    std::vector<uint8_t> t((size_t)w * h * 4);
    glBindTexture(GL_TEXTURE_2D, texture_1_id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
    return t;
}

static GLint level0(GLenum what)
{
    GLint v = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &v);
    return v;
}

class TextureCreation : public TextureGL, public testing::WithParamInterface<int> {};

// Whatever the depth of the file, the texture made at load time shows its colours as they are.
TEST_P(TextureCreation, HoldsTheBitmapAsLoaded)
{
    const int w = 5, h = 3, bpp = GetParam();
    ASSERT_TRUE(write_file("tex.bmp", make_bmp(w, h, bpp)));
    load_surfaces();
    ASSERT_TRUE(texture1 && surface);
    EXPECT_NE(texture1, surface);
    ASSERT_TRUE(glIsTexture(texture_1_id));

    std::vector<uint8_t> t = texels(w, h);
    EXPECT_EQ(level0(GL_TEXTURE_WIDTH), w);  // not enlarged to a power of two
    EXPECT_EQ(level0(GL_TEXTURE_HEIGHT), h);
    GLint min_filter = 0, mag_filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag_filter);
    EXPECT_EQ(min_filter, GL_LINEAR);
    EXPECT_EQ(mag_filter, GL_LINEAR);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint8_t* px = &t[(y * w + x) * 4];
            fixture_rgb c = fixture_colour(x, y, bpp);
            EXPECT_EQ(px[0], c.r) << "red at " << x << "," << y;
            EXPECT_EQ(px[1], c.g) << "green at " << x << "," << y;
            EXPECT_EQ(px[2], c.b) << "blue at " << x << "," << y;
        }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

INSTANTIATE_TEST_SUITE_P(Depths, TextureCreation, testing::Values(32, 24, 8),
                         [](const testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "bit"; });

// The first two frames of a brightness cycle, factors 1.0 and 1.01: red and blue exchanged, and
// from the second frame on the brightness ramp in the uploaded bytes.
TEST_F(TextureGL, EachFrameUploadsTheWorkingSurfaceRedBlueExchanged)
{
    const int w = 5, h = 3;
    ASSERT_TRUE(write_file("tex.bmp", make_bmp(w, h, 32)));
    load_surfaces();
    ASSERT_TRUE(texture1 && surface);
    alpha = 1.0f;  // the start of a brightness cycle, whatever ran before

    for (float factor : {1.0f, 1.01f}) {
        update_surfaces();
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "factor " << factor;
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((GLuint)bound, texture_1_id) << "the texture stays bound";

        std::vector<uint8_t> t = texels(w, h);
        EXPECT_EQ(level0(GL_TEXTURE_WIDTH), w);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint8_t* px = &t[(y * w + x) * 4];
                fixture_rgb c = fixture_colour(x, y, 32);
                auto ramp = [factor](uint8_t v) { return (uint8_t)(int)((float)v * factor); };
                EXPECT_EQ(px[0], ramp(c.b)) << "red at " << x << "," << y << ", factor " << factor;
                EXPECT_EQ(px[1], ramp(c.g)) << "green at " << x << "," << y << ", factor " << factor;
                EXPECT_EQ(px[2], ramp(c.r)) << "blue at " << x << "," << y << ", factor " << factor;
                EXPECT_EQ(px[3], fixture_alpha(x, y)) << "alpha at " << x << "," << y;
            }
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Filter walks both surfaces by the working one's size, so a second read of another size must
// end the program; one of the same size but other content is taken.
TEST_F(TextureGL, FileReplacedBetweenTheReadsMustKeepItsSize)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process with its own OpenGL context
    struct replaced {
        int w, h;
    };
    for (replaced r : {replaced{6, 3}, replaced{5, 4}, replaced{3, 5}}) {
        std::vector<uint8_t> second = make_bmp(r.w, r.h, 32);
        ASSERT_TRUE(write_file("tex.bmp", make_bmp(5, 3, 32)));
        replacement = &second;
        opens = 0;
        EXPECT_EXIT(load_surfaces(), testing::ExitedWithCode(5), "Error loading bitmap\\.\n")
            << "replaced by " << r.w << "x" << r.h;
        replacement = nullptr;
    }

    std::vector<uint8_t> same_size = make_bmp(5, 3, 24);
    ASSERT_TRUE(write_file("tex.bmp", make_bmp(5, 3, 32)));
    replacement = &same_size;
    opens = 0;
    load_surfaces();
    replacement = nullptr;
    EXPECT_EQ(opens, 2);
    ASSERT_TRUE(texture1 && surface);
    EXPECT_EQ(surface->w, 5);
    EXPECT_EQ(surface->h, 3);
}
