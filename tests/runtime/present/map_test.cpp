// The distortion mapping from panel pixels to eye-image points (lens, chromatic aberration, time
// warp, field of view) and the warning panel's image, without OpenGL.
#include <gtest/gtest.h>
#include <math.h>

#include <string>

#include "lens_fixture.h"
#include "present/distortion_map.h"
#include "present/hsw.h"
#include "support/process.h"

namespace {

const float no_warp[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The image point of a panel pixel given as an offset from the eye's lens centre.
bool uv_at(int eye, float dx, float dy, int channel, ovrVector2f* uv, const float* warp = no_warp)
{
    return distortion_uv(test_lens, fov_to_uv(test_fov[eye]), warp, eye, test_lens.center_px[eye][0] + dx,
                         test_lens.center_px[eye][1] + dy, channel, uv);
}

// Back from an image point to the view tangent, through the field of view alone.
ovrVector2f tangent_of(int eye, ovrVector2f uv)
{
    const ovrFovPort& f = test_fov[eye];
    return {uv.x * (f.LeftTan + f.RightTan) - f.LeftTan, uv.y * (f.UpTan + f.DownTan) - f.DownTan};
}

float scale_at(float r) { return 0.795f + 0.103f * r - 0.145f * r * r + 0.247f * r * r * r; }

TEST(DistortionMap, LensCentreShowsTheCentreOfTheFieldOfView)
{
    // The fields of view are asymmetric, so the straight-ahead point is not the middle of the image.
    const float centre_u[2] = {1.19f / 2.25f, 1.06f / 2.25f};
    for (int eye = 0; eye < 2; eye++)
        for (int ch = 0; ch < 3; ch++) {
            ovrVector2f uv;
            ASSERT_TRUE(uv_at(eye, 0, 0, ch, &uv));
            EXPECT_NEAR(uv.x, centre_u[eye], 1e-6) << "eye " << eye << " channel " << ch;
            EXPECT_NEAR(uv.y, 0.5f, 1e-6);
        }
}

TEST(DistortionMap, RadiusIsScaledByTheLensPolynomialAlongTheSameRay)
{
    struct { int eye; float dx, dy; } cases[] = {
        {0, 48, 0}, {0, 0, 240}, {0, -300, -200}, {0, 339.4f, 339.4f},
        {1, -400, 0}, {1, 100, -400}, {1, 5, 3},
    };
    for (auto& c : cases) {
        ovrVector2f uv;
        ASSERT_TRUE(uv_at(c.eye, c.dx, c.dy, 1, &uv)) << c.dx << "," << c.dy;
        ovrVector2f t = tangent_of(c.eye, uv);
        float r = hypotf(c.dx, c.dy) / 480;
        EXPECT_NEAR(hypotf(t.x, t.y), r * scale_at(r) * 1.0735f, 1e-4) << c.dx << "," << c.dy;
        EXPECT_NEAR(t.x * c.dy - t.y * c.dx, 0, 1e-3) << "left its ray: " << c.dx << "," << c.dy;
        EXPECT_GT(t.x * c.dx + t.y * c.dy, 0) << "turned round: " << c.dx << "," << c.dy;
    }
}

TEST(DistortionMap, RedLandsInsideGreenInsideBlueByTheirFactors)
{
    struct { int eye; float dx, dy; } cases[] = {{0, 400, 0}, {0, -200, 350}, {1, 300, -300}};
    for (auto& c : cases) {
        float radius[3];
        for (int ch = 0; ch < 3; ch++) {
            ovrVector2f uv;
            ASSERT_TRUE(uv_at(c.eye, c.dx, c.dy, ch, &uv));
            ovrVector2f t = tangent_of(c.eye, uv);
            radius[ch] = hypotf(t.x, t.y);
        }
        EXPECT_LT(radius[0], radius[1]);
        EXPECT_LT(radius[1], radius[2]);
        EXPECT_NEAR(radius[0] / radius[1], 0.985f, 1e-4);
        EXPECT_NEAR(radius[2] / radius[1], 1.015f, 1e-4);
    }
}

TEST(DistortionMap, OutsideTheFieldOfViewIsBlack)
{
    // The corners of each half look further out than the eye image reaches, in every channel.
    for (int eye = 0; eye < 2; eye++)
        for (float px : {0.5f, 959.5f})
            for (float py : {0.5f, 1079.5f})
                for (int ch = 0; ch < 3; ch++) {
                    ovrVector2f uv;
                    EXPECT_FALSE(distortion_uv(test_lens, fov_to_uv(test_fov[eye]), no_warp, eye, px, py, ch, &uv))
                        << "eye " << eye << " at " << px << "," << py;
                }
    ovrFovPort flat = {0, 0, 0, 0};
    ovrVector2f uv;
    EXPECT_FALSE(distortion_uv(test_lens, fov_to_uv(flat), no_warp, 0, 496, 540, 1, &uv));
}

TEST(DistortionMap, TimeWarpTurnsTheViewBeforeTheLookUp)
{
    const float deg = (float)M_PI / 180;
    struct { const char* what; ovrQuatf q; float tan_x, tan_y; bool visible; } cases[] = {
        {"identity", {0, 0, 0, 1}, 0, 0, true},
        {"yaw left 10 degrees", {0, sinf(5 * deg), 0, cosf(5 * deg)}, -tanf(10 * deg), 0, true},
        {"pitch up 10 degrees", {sinf(5 * deg), 0, 0, cosf(5 * deg)}, 0, tanf(10 * deg), true},
        {"not normalised", {0, 2 * sinf(5 * deg), 0, 2 * cosf(5 * deg)}, -tanf(10 * deg), 0, true},
        {"turned round", {0, sinf(60 * deg), 0, cosf(60 * deg)}, 0, 0, false},
    };
    for (auto& c : cases) {
        float m[9];
        quat_to_mat3(c.q, m);
        ovrVector2f uv;
        bool visible = uv_at(0, 0, 0, 1, &uv, m);
        ASSERT_EQ(visible, c.visible) << c.what;
        if (!visible)
            continue;
        ovrVector2f t = tangent_of(0, uv);
        EXPECT_NEAR(t.x, c.tan_x, 1e-5) << c.what;
        EXPECT_NEAR(t.y, c.tan_y, 1e-5) << c.what;
    }
}

// Counts pixels of a 32-bit ARGB surface that are neither the panel's background nor its border.
int text_pixels(SDL_Surface* s, int* bright)
{
    int n = 0;
    *bright = 0;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(((Uint32*)((Uint8*)s->pixels + y * s->pitch))[x], s->format, &r, &g, &b, &a);
            bool plain = (r == hsw_background.r && g == hsw_background.g && b == hsw_background.b) ||
                         (r == hsw_border.r && g == hsw_border.g && b == hsw_border.b);
            n += !plain;
            *bright += r > 200 && g > 200 && b > 200 && !plain;
        }
    return n;
}

Uint32 pixel(SDL_Surface* s, int x, int y) { return ((Uint32*)((Uint8*)s->pixels + y * s->pitch))[x]; }

TEST(WarningPanel, IsAnOpaqueBorderedPanelWithTheWarningText)
{
    testing::internal::CaptureStderr();
    SDL_Surface* s = hsw_render(HSW_FONT_PATH);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format->format, (Uint32)SDL_PIXELFORMAT_ARGB8888);
    EXPECT_GT(s->h, 150);
    EXPECT_EQ(pixel(s, 0, 0), SDL_MapRGBA(s->format, hsw_border.r, hsw_border.g, hsw_border.b, 255));
    EXPECT_EQ(pixel(s, 8, s->h / 2), SDL_MapRGBA(s->format, hsw_background.r, hsw_background.g, hsw_background.b, 255));
    int bright;
    EXPECT_GT(text_pixels(s, &bright), 2000);
    EXPECT_GT(bright, 500);
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++)
            ASSERT_EQ(pixel(s, x, y) >> 24, 255u) << "see-through at " << x << "," << y;
    SDL_FreeSurface(s);
}

// A font that cannot be had: missing, a FIFO (which a blocking open would wait on for good), a
// folder, or a file that is no font with control bytes in its name, which the line shows escaped.
TEST(WarningPanel, WithoutItsFontIsAPlainPanelAndOneLine)
{
    std::string dir = make_temp_dir();
    const std::string fifo = dir + "/fifo.ttf", not_font = dir + "/\x1b[2Jnot-a-font.ttf";
    ASSERT_TRUE(make_fifo(fifo));
    ASSERT_TRUE(put_file(not_font, "not a font\n"));
    const struct {
        std::string path;
        std::string says;
    } cases[] = {
        {"/nonexistent/warning-font.ttf", "/nonexistent/warning-font.ttf (No such file or directory)"},
        {fifo, fifo + " (not a regular file)"},
        {dir, dir + " (not a regular file)"},
        {not_font, dir + "/\\x1b[2Jnot-a-font.ttf ("},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        SDL_Surface* s = hsw_render(c.path.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("cannot open the warning font " + c.says), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
        ASSERT_NE(s, nullptr);
        int bright;
        EXPECT_EQ(text_pixels(s, &bright), 0);
        SDL_FreeSurface(s);
    }
    remove_tree(dir);
}

}  // namespace
