// The distortion pass on Mesa: what lands in the back buffer for known eye images (the mapping per
// channel, the eye halves, black corners, colour fringes, the warning panel), the undistorted
// fallback, and the program's OpenGL state left exactly as it was.
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "lens_fixture.h"
#include "present/distortion.h"
#include "present/distortion_map.h"
#include "present/hsw.h"
#include "support/gl_environment.h"
#include "support/gl_state.h"
#include "support/image.h"

namespace {

const int win_w = 1920, win_h = 1080;
const int tex_w = 1024, tex_h = 512;  // both eye images side by side, as the program keeps them
const int vp_w = 500, vp_h = 400;

GLuint eye_tex;
distortion_state renderer;

struct rgb { int r, g, b; };

// The window of the panel's size, and the eye images' texture.
class Window : public gl_environment {
  public:
    Window() : gl_environment(win_w, win_h, 0, "distortion test") {}
    void SetUp() override
    {
        gl_environment::SetUp();
        if (!window())
            return;
        glGenTextures(1, &eye_tex);
        glBindTexture(GL_TEXTURE_2D, eye_tex);
        // Left at the default, mipmapped, minification: the pass must not depend on the program's filters.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex_w, tex_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
};
testing::Environment* const env = testing::AddGlobalTestEnvironment(new Window);

// Fills each eye's viewport with colour(eye, u, v), u and v from 0 to 1 across it at texel centres.
void paint(const std::function<rgb(int, float, float)>& colour)
{
    std::vector<unsigned char> px(tex_w * tex_h * 4, 0);
    for (int eye = 0; eye < 2; eye++)
        for (int y = 0; y < vp_h; y++)
            for (int x = 0; x < vp_w; x++) {
                rgb c = colour(eye, (x + 0.5f) / vp_w, (y + 0.5f) / vp_h);
                unsigned char* p = &px[((size_t)y * tex_w + eye * vp_w + x) * 4];
                p[0] = (unsigned char)c.r, p[1] = (unsigned char)c.g, p[2] = (unsigned char)c.b, p[3] = 255;
            }
    glBindTexture(GL_TEXTURE_2D, eye_tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex_w, tex_h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
}

void eye_records(ovrTexture out[2]) { side_by_side_eye_records(eye_tex, tex_w, tex_h, vp_w, vp_h, out); }

// The undistorted copy instead of the lens pass, as VIREO_DISTORTION=off asks for.
bool undistorted_copy = false;

// Configured for a back buffer as wide as the window, or narrower (the pass draws into its bottom left).
bool configure(int back_buffer_w = win_w)
{
    distortion_config cfg = {{back_buffer_w, win_h}, ovrDistortionCap_TimeWarp | ovrDistortionCap_Overdrive,
                             {test_fov[0], test_fov[1]}, &test_lens, undistorted_copy};
    return distortion_configure(renderer, cfg);
}

// The back buffer read back, its pixels as numbers.
struct frame : image {
    struct rgb at(int x, int y) const
    {
        const unsigned char* p = image::at(x, y);
        return {p[0], p[1], p[2]};
    }
    int channel(int x, int y, int ch) const { return image::at(x, y)[ch]; }
};

// Presents into the back buffer and reads it back before any swap.
frame present(const ovrQuatf* warp, bool show_warning)
{
    ovrTexture tex[2];
    eye_records(tex);
    distortion_present(renderer, tex, warp, show_warning);
    frame f;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    static_cast<image&>(f) = read_gl_pixels(0, 0, win_w, win_h);
    return f;
}

class DistortionPass : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(configure()); }
};

TEST_F(DistortionPass, EveryChannelShowsWhereTheMappingSays)
{
    const float deg = (float)M_PI / 180;
    // Yaw and pitch together, so that a transposed rotation would turn the wrong way.
    ovrQuatf turn = {sinf(4 * deg), sinf(6 * deg), 0, 0};
    turn.w = sqrtf(1 - turn.x * turn.x - turn.y * turn.y);
    const ovrQuatf turns[2] = {turn, turn};
    struct { const char* what; bool along_v; const ovrQuatf* warp; } cases[] = {
        {"u ramp", false, nullptr}, {"v ramp", true, nullptr}, {"u ramp, warped", false, turns},
        {"v ramp, warped", true, turns},
    };
    for (auto& c : cases) {
        paint([&](int, float u, float v) {
            int level = (int)lroundf((c.along_v ? v : u) * 255);
            return rgb{level, level, level};
        });
        frame f = present(c.warp, false);
        float m[9];
        if (c.warp)
            quat_to_mat3(c.warp[0], m);
        else
            mat3_identity(m);
        int checked = 0, black = 0;
        for (int y = 3; y < win_h; y += 41)
            for (int x = 5; x < win_w; x += 37) {
                int eye = x < win_w / 2 ? 0 : 1;
                for (int ch = 0; ch < 3; ch++) {
                    ovrVector2f uv = {-1, -1};
                    bool shown = distortion_uv(test_lens, fov_to_uv(test_fov[eye]), m, eye, x + 0.5f - eye * 960,
                                               y + 0.5f, ch, &uv);
                    float want = c.along_v ? uv.y : uv.x;
                    bool near_edge = fabsf(uv.x) < 0.01f || fabsf(uv.x - 1) < 0.01f || fabsf(uv.y) < 0.01f ||
                                     fabsf(uv.y - 1) < 0.01f;
                    if (near_edge)
                        continue;
                    int got = f.channel(x, y, ch);
                    if (shown) {
                        ASSERT_NEAR(got, want * 255, 3) << c.what << " at " << x << "," << y << " channel " << ch;
                        checked++;
                    } else {
                        ASSERT_EQ(got, 0) << c.what << " at " << x << "," << y << " channel " << ch;
                        black++;
                    }
                }
            }
        EXPECT_GT(checked, 1500) << c.what;
        EXPECT_GT(black, 100) << c.what;
    }
}

TEST_F(DistortionPass, EachEyeInItsOwnHalfWithBlackCorners)
{
    paint([](int eye, float, float) { return eye == 0 ? rgb{0, 200, 0} : rgb{200, 0, 0}; });
    frame f = present(nullptr, false);
    rgb left = f.at(496, 540), right = f.at(960 + 464, 540);
    EXPECT_EQ(left.g, 200);
    EXPECT_EQ(left.r, 0);
    EXPECT_EQ(right.r, 200);
    EXPECT_EQ(right.g, 0);
    for (int x : {0, 959, 960, 1919})
        for (int y : {0, 1079}) {
            rgb c = f.at(x, y);
            EXPECT_EQ(c.r + c.g + c.b, 0) << "corner " << x << "," << y;
        }
}

// The first column right of the lens centre where a channel falls below half of the white.
int edge_column(const frame& f, int eye, int ch)
{
    int x0 = (int)test_lens.center_px[eye][0] + eye * 960, y = (int)test_lens.center_px[eye][1];
    for (int x = x0; x < (eye + 1) * 960; x++)
        if (f.channel(x, y, ch) < 128)
            return x;
    return -1;
}

TEST_F(DistortionPass, RedAndBlueOfAnEdgeNearTheBorderFringeToOppositeSides)
{
    // White up to a sharp vertical edge near the right border of each eye image, black beyond.
    paint([](int, float u, float) { return u < 0.85f ? rgb{255, 255, 255} : rgb{0, 0, 0}; });
    frame f = present(nullptr, false);
    for (int eye = 0; eye < 2; eye++) {
        int red = edge_column(f, eye, 0), green = edge_column(f, eye, 1), blue = edge_column(f, eye, 2);
        ASSERT_GT(green, 0) << "eye " << eye;
        EXPECT_GE(red - green, 2) << "eye " << eye << ": red should reach further out";
        EXPECT_GE(green - blue, 2) << "eye " << eye << ": blue should stop nearer in";
    }
}

// Pixels of one half in the panel's background colour, and bright (text) pixels.
void count_panel(const frame& f, int eye, int* background, int* bright)
{
    *background = *bright = 0;
    for (int y = 0; y < win_h; y++)
        for (int x = eye * 960; x < eye * 960 + 960; x++) {
            rgb c = f.at(x, y);
            *background += abs(c.r - hsw_background.r) <= 2 && abs(c.g - hsw_background.g) <= 2 &&
                           abs(c.b - hsw_background.b) <= 2;
            *bright += c.r > 200 && c.g > 200 && c.b > 200;
        }
}

TEST_F(DistortionPass, WarningPanelOverBothEyesOnlyWhileShown)
{
    paint([](int, float, float) { return rgb{128, 128, 128}; });
    frame shown = present(nullptr, true);
    frame gone = present(nullptr, false);
    for (int eye = 0; eye < 2; eye++) {
        int background, bright;
        count_panel(shown, eye, &background, &bright);
        EXPECT_GT(background, 60000) << "eye " << eye;
        EXPECT_GT(bright, 1000) << "no text on the panel of eye " << eye;
        // Head-locked: the panel is straight ahead, around the lens centre.
        int cx = (int)test_lens.center_px[eye][0] + eye * 960;
        EXPECT_NE(shown.at(cx - 200, 540).r, 128) << "eye " << eye;
        EXPECT_EQ(shown.at(cx - 400, 540).r, 128) << "eye " << eye;
        count_panel(gone, eye, &background, &bright);
        EXPECT_EQ(background, 0) << "eye " << eye;
        EXPECT_EQ(bright, 0) << "eye " << eye;
    }
}

TEST_F(DistortionPass, WarningPanelStaysPutWhenTimeWarpTurnsTheImage)
{
    // Left half of each image black, right half white: a turn moves the boundary, not the panel.
    paint([](int, float u, float) { return u < 0.5f ? rgb{0, 0, 0} : rgb{255, 255, 255}; });
    const float a = 5 * (float)M_PI / 180;
    const ovrQuatf yaw[2] = {{0, sinf(a), 0, cosf(a)}, {0, sinf(a), 0, cosf(a)}};
    frame still = present(nullptr, true), turned = present(yaw, true);
    int image_moved = 0, panel_moved = 0, panel = 0;
    for (size_t i = 0; i < still.rgb.size(); i += 3) {
        const unsigned char *s = &still.rgb[i], *t = &turned.rgb[i];
        bool in_panel = abs(s[0] - hsw_background.r) <= 2 && abs(s[1] - hsw_background.g) <= 2 &&
                        abs(s[2] - hsw_background.b) <= 2;
        panel += in_panel;
        if (s[1] != t[1])
            (in_panel ? panel_moved : image_moved)++;
    }
    EXPECT_GT(panel, 100000);
    EXPECT_GT(image_moved, 20000) << "the warp did not turn the image";
    EXPECT_EQ(panel_moved, 0);
}

// The state of a program in mid-frame, everything away from its defaults.
void set_program_like_state(GLuint objects[8])
{
    objects[0] = distortion_build_program("#version 120\nvoid main() { gl_Position = gl_Vertex; }\n",
                                          "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    glUseProgram(objects[0]);
    glGenTextures(3, &objects[1]);
    for (int u = 0; u < 3; u++) {
        glActiveTexture(GL_TEXTURE0 + u);
        glBindTexture(GL_TEXTURE_2D, objects[1 + u]);
        glEnable(GL_TEXTURE_2D);
    }
    glGenSamplers(1, &objects[4]);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, objects[4]);
    glActiveTexture(GL_TEXTURE2);
    glGenFramebuffers(2, &objects[5]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, objects[5]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, objects[6]);
    GLuint vao, buffers[3];
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(3, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[2]);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 64, nullptr, GL_STREAM_DRAW);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glViewport(3, 5, 640, 480);
    glScissor(1, 2, 30, 40);
    glPolygonMode(GL_FRONT, GL_LINE);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glColor4f(0.5f, 0.25f, 0.75f, 1);
    glTexCoord4f(0.1f, 0.2f, 0.3f, 0.4f);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
    glMatrixMode(GL_PROJECTION);
    glOrtho(-2, 2, -1, 1, 0.5, 9);
    glMatrixMode(GL_TEXTURE);
    glScalef(2, 3, 4);
    for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_NORMALIZE, GL_BLEND,
                       GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_FRAMEBUFFER_SRGB})
        glEnable(cap);
}

TEST_F(DistortionPass, LeavesTheProgramsStateAsItWasAndDrawsDespiteIt)
{
    paint([](int eye, float, float) { return eye == 0 ? rgb{0, 200, 0} : rgb{200, 0, 0}; });
    // Made anew under this state, so that the first present's set-up is covered too.
    distortion_shutdown(renderer);
    ASSERT_TRUE(configure());
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    GLuint objects[8];
    set_program_like_state(objects);
    gl_state before = gl_state_snapshot();
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    ovrTexture tex[2];
    eye_records(tex);
    const ovrQuatf still[2] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
    for (int frame_no = 0; frame_no < 2; frame_no++) {
        distortion_present(renderer, tex, frame_no ? still : nullptr, frame_no == 0);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << "frame " << frame_no;
        EXPECT_EQ(gl_state_changes(before, gl_state_snapshot()), "") << "changed by frame " << frame_no;
    }

    // The picture came out whole although the program had masks, tests and line mode on.
    glUseProgram(0);
    glPopClientAttrib();
    glPopAttrib();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    unsigned char px[3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(496, 540, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 200);
    glReadPixels(960 + 200, 200, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 200);
    EXPECT_EQ(px[1], 0);
}

TEST_F(DistortionPass, UnusableRecordsAreSkippedAndBadConfigurationsRefused)
{
    paint([](int, float, float) { return rgb{255, 255, 255}; });
    ovrTexture tex[2];
    eye_records(tex);
    tex[1].Header.RenderViewport.Size.w = 0;  // no right image this frame
    distortion_present(renderer, tex, nullptr, false);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    unsigned char px[6];
    glReadPixels(496, 540, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    glReadPixels(960 + 464, 540, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px + 3);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[3], 0);
    distortion_present(renderer, nullptr, nullptr, true);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    distortion_config cfg = {{win_w, win_h}, 0, {test_fov[0], test_fov[1]}, nullptr, false};
    EXPECT_FALSE(distortion_configure(renderer, cfg));
    cfg.lens = &test_lens;
    cfg.back_buffer = {0, win_h};
    EXPECT_FALSE(distortion_configure(renderer, cfg));
}

// The lens pass or, as with VIREO_DISTORTION=off, the undistorted copy, for the rest of a test.
struct distortion_setting {
    explicit distortion_setting(bool lens)
    {
        undistorted_copy = !lens;
        distortion_shutdown(renderer);
    }
    ~distortion_setting()
    {
        undistorted_copy = false;
        distortion_shutdown(renderer);
    }
};

bool within_one(rgb a, rgb b) { return abs(a.r - b.r) <= 1 && abs(a.g - b.g) <= 1 && abs(a.b - b.b) <= 1; }

// With an odd width the right eye takes the odd column: its half is as wide as in a back buffer one
// column wider, so it shows the same picture one column further left (to a level of rounding), and
// no column is left black. Green climbs steeply across the image, so that a half drawn one column
// narrower shows.
TEST(DistortionOddWidth, TheRightEyeTakesTheOddColumn)
{
    paint([](int eye, float u, float v) { return rgb{eye ? 200 : 0, (int)(u * vp_w * 29) % 256, (int)(v * 255)}; });
    for (bool lens : {true, false}) {
        SCOPED_TRACE(lens ? "through the lens" : "undistorted copy");
        distortion_setting setting(lens);
        ASSERT_TRUE(configure(win_w));
        frame even = present(nullptr, true);
        ASSERT_TRUE(configure(win_w - 1));
        frame odd = present(nullptr, true);
        int differ = 0;
        for (int y = 0; y < win_h; y++)
            for (int x = win_w / 2 - 1; x < win_w - 1; x++)
                differ += !within_one(odd.at(x, y), even.at(x + 1, y));
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(odd.at(win_w - 2, 540).r, 200) << "the odd column shows the right eye";
        EXPECT_EQ(odd.at(100, 540).r, 0) << "the left eye keeps its half";
        EXPECT_GT(odd.at(100, 540).b, 0) << "the left eye keeps its half";
    }
}

// The driver's log is outside text: an #error line reaches it as written, control bytes and all.
TEST(DistortionFallback, AShaderThatDoesNotBuildIsOneLine)
{
    const struct {
        const char* fragment;
        const char* says;
    } cases[] = {
        {"#version 120\nvoid main() { this is not a shader }\n", "distortion shader failed to build ("},
        {"#version 120\n#error \x1b[2Jcleared\x1b]0;title\x07\nvoid main() {}\n", "\\x1b[2Jcleared\\x1b]0;title\\x07"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        GLuint p = distortion_build_program("#version 120\nvoid main() { gl_Position = gl_Vertex; }\n", c.fragment);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p, 0u);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_TRUE(std::none_of(err.begin(), err.end() - 1, [](char b) { return (unsigned char)b < 0x20; })) << err;
    }
}

TEST(DistortionFallback, UndistortedCopyWithAPlainPanelWhenAskedFor)
{
    distortion_setting copy(false);
    ASSERT_TRUE(configure());
    paint([](int eye, float, float) { return eye == 0 ? rgb{0, 200, 0} : rgb{200, 0, 0}; });
    testing::internal::CaptureStderr();
    frame plain = present(nullptr, false);
    frame warned = present(nullptr, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The whole half shows its eye's image, corners included: nothing went through the lens.
    for (int y : {0, 540, 1079}) {
        EXPECT_EQ(plain.at(0, y).g, 200);
        EXPECT_EQ(plain.at(959, y).g, 200);
        EXPECT_EQ(plain.at(960, y).r, 200);
        EXPECT_EQ(plain.at(1919, y).r, 200);
    }
    rgb panel = warned.at(480, 540);
    EXPECT_EQ(panel.r, hsw_background.r);
    EXPECT_EQ(panel.g, hsw_background.g);
    EXPECT_EQ(panel.b, hsw_background.b);
    EXPECT_EQ(warned.at(1440, 540).b, hsw_background.b);
}

}  // namespace
