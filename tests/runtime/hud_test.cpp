// The frame-timing overlay (VIREO_HUD): off by default, when it draws nothing and leaves every
// frame as it was; on, its text in each eye, below the lens centre, and the rest of the frame
// untouched. Its figures from given frame times.
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "present/hud.h"
#include "runtime_fixture.h"
#include "support/image.h"

namespace {

const int win_w = 960, win_h = 540;  // the fixture's window: half the panel, the lens scaled to it

// An eye image and frames read back after each frame end (Mesa's software swap keeps the back
// buffer), over the lower-left win_w by win_h of the fixture's window.
struct hud_window {
    GLuint tex_name = make_texture(256);
    ovrGLTexture tex[2];
    hud_window() { eye_textures(tex_name, 256, tex); }
    ~hud_window() { glDeleteTextures(1, &tex_name); }

    // Rendering configured, then `frames` frames at 75 a second on the stepped clock (by default over
    // half a second's worth, so that the overlay's text is made), the warning dismissed; the last
    // one's pixels, rows bottom-up.
    image run_frames(ovrHmd hmd, int frames = 45)
    {
        ovrGLConfig config = gl_config(win_w, win_h);
        const ovrFovPort fov[2] = {hmd->DefaultEyeFov[0], hmd->DefaultEyeFov[1]};
        ovrEyeRenderDesc desc[2];
        EXPECT_TRUE(ovrHmd_ConfigureRendering(hmd, &config.Config, ovrDistortionCap_TimeWarp, fov, desc));
        ovrHmd_DismissHSWDisplay(hmd);
        for (int i = 0; i < frames; i++) {
            ovrHmd_BeginFrame(hmd, 0);
            step_clock(1.0 / 75);
            ovrHmd_EndFrame(hmd, nullptr, &tex[0].Texture);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        return read_gl_pixels(0, 0, win_w, win_h);
    }
};

image frames_with(std::initializer_list<std::pair<const char*, const char*>> settings)
{
    hud_window w;
    ovrHmd hmd = create_hmd(settings).hmd;
    EXPECT_NE(hmd, nullptr);
    if (!hmd)
        return {};
    image px = w.run_frames(hmd);
    ovrHmd_Destroy(hmd);
    return px;
}

// The overlay's text is green; the grey images and the black around them have none.
bool text_pixel(const unsigned char* p) { return p[1] > 150 && p[1] > p[0] + 60 && p[1] > p[2] + 60; }

TEST(FrameTimingOverlay, OffByDefaultDrawsNothing)
{
    image unset = frames_with({}), off = frames_with({{"VIREO_HUD", "0"}});
    ASSERT_EQ(unset.rgb.size(), (size_t)win_w * win_h * 3);
    EXPECT_TRUE(unset.rgb == off.rgb) << "VIREO_HUD=0 should give the frames of no setting";
    int text = 0;
    for (size_t i = 0; i < unset.rgb.size(); i += 3)
        text += text_pixel(&unset.rgb[i]);
    EXPECT_EQ(text, 0);
}

TEST(FrameTimingOverlay, OnShowsTextInEachEyeBelowTheCentreAndLeavesTheRest)
{
    image off = frames_with({}), on = frames_with({{"VIREO_HUD", "1"}});
    ASSERT_EQ(on.rgb.size(), off.rgb.size());
    int text[2] = {0, 0}, changed_above_centre = 0;
    for (int y = 0; y < win_h; y++)
        for (int x = 0; x < win_w; x++) {
            if (y >= win_h / 2)
                changed_above_centre += memcmp(on.at(x, y), off.at(x, y), 3) != 0;
            else if (text_pixel(on.at(x, y)))
                text[x < win_w / 2 ? 0 : 1]++;
        }
    EXPECT_GT(text[0], 300) << "no overlay text in the left eye";
    EXPECT_GT(text[1], 300) << "no overlay text in the right eye";
    EXPECT_EQ(changed_above_centre, 0) << "the overlay drew beyond its place below the centre";
}

TEST(FrameTimingOverlay, StillShowsOnTheFirstFrameAfterRenderingIsConfiguredAgain)
{
    hud_window w;
    ovrHmd hmd = create_hmd({{"VIREO_HUD", "1"}}).hmd;
    ASSERT_NE(hmd, nullptr);
    w.run_frames(hmd);
    // One frame, well before the text is renewed: the overlay shows the text it has.
    image again = w.run_frames(hmd, 1);
    ovrHmd_Destroy(hmd);
    ASSERT_EQ(again.rgb.size(), (size_t)win_w * win_h * 3);
    int text[2] = {0, 0};
    for (int y = 0; y < win_h / 2; y++)
        for (int x = 0; x < win_w; x++)
            text[x < win_w / 2 ? 0 : 1] += text_pixel(again.at(x, y));
    EXPECT_GT(text[0], 300) << "no overlay text in the left eye";
    EXPECT_GT(text[1], 300) << "no overlay text in the right eye";
}

TEST(FrameTimingOverlay, FiguresAreAveragesOfTheFramesAndTheRefreshesMissed)
{
    // 12 frames on a 75 Hz panel, less than half a second's worth, so that they make one average.
    struct {
        double period, program, end;
        const char* text;
    } cases[] = {
        {1.0 / 75, 0.005, 0.003,
         "frame 13.3 ms, 75 per second\nprogram 5.0 ms, frame end 3.0 ms\n0 refreshes missed, 0 per second"},
        {0.020, 0.008, 0.012,
         "frame 20.0 ms, 50 per second\nprogram 8.0 ms, frame end 12.0 ms\n12 refreshes missed, 50 per second"},
        {0.021, 0.009, 0.012,
         "frame 21.0 ms, 48 per second\nprogram 9.0 ms, frame end 12.0 ms\n12 refreshes missed, 48 per second"},
        {0.040, 0.030, 0.010,
         "frame 40.0 ms, 25 per second\nprogram 30.0 ms, frame end 10.0 ms\n24 refreshes missed, 50 per second"},
    };
    for (auto& c : cases) {
        hud_state h = {};
        h.on = true;
        double t = 1;
        hud_frame_returned(h, t, 75);
        for (int i = 0; i < 12; i++) {
            hud_frame_began(h, t);
            hud_frame_end_began(h, t + c.program);
            hud_frame_end_done(h, t + c.program + c.end);
            t += c.period;
            hud_frame_returned(h, t, 75);
        }
        EXPECT_EQ(h.image, nullptr) << "no text before half a second has passed";
        char text[256];
        hud_text(h, text, sizeof text);
        EXPECT_STREQ(text, c.text);
        hud_frame_returned(h, t + 0.5, 75);
        EXPECT_NE(h.image, nullptr) << "the text is set once half a second has passed";
        hud_free(h);
    }
}

// The total only grows; the rate beside it is over about the last second, so it falls back to 0 a
// second after the frames are on time again, and rises as soon as they are late.
TEST(FrameTimingOverlay, MissedRateIsOverTheLastSecond)
{
    hud_state h = {};
    h.on = true;
    double t = 1;
    hud_frame_returned(h, t, 75);
    auto run = [&](double seconds, double period) {
        for (double end = t + seconds - 1e-9; t < end;) {
            t += period;
            hud_frame_returned(h, t, 75);
        }
    };
    auto missed_line = [&] {
        char text[256];
        hud_text(h, text, sizeof text);
        return std::string(strrchr(text, '\n') + 1);
    };
    run(2, 0.040);  // two refreshes missed a frame: 50 per second
    EXPECT_EQ(missed_line(), "100 refreshes missed, 50 per second");
    run(0.3, 1.0 / 75);
    std::string half_on_time = missed_line();
    EXPECT_NE(half_on_time, "100 refreshes missed, 50 per second") << "the rate kept a second of late frames";
    EXPECT_NE(half_on_time, "100 refreshes missed, 0 per second") << "the rate forgot the late frames at once";
    run(1.2, 1.0 / 75);
    EXPECT_EQ(missed_line(), "100 refreshes missed, 0 per second");
    run(1.2, 0.030);  // one refresh missed a frame
    EXPECT_EQ(missed_line(), "140 refreshes missed, 33 per second");
    hud_free(h);
}

}  // namespace
