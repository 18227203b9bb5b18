// The real program's window under its own X display: while the health-and-safety warning is shown
// and after a key press takes it down, screenshots show both eyes through the lens, black corners,
// the panel and the colour fringes of the lens.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <math.h>
#include <string>

#include "present/hsw.h"
#include "support/process.h"
#include "support/screenshot.h"
#include "support/xwin.h"

namespace {

using shot = image;

// Pixels of one eye half in the warning panel's background colour.
int panel_pixels(const shot& s, int eye)
{
    int n = 0;
    for (int y = 0; y < s.h; y += 2)
        for (int x = eye * s.w / 2; x < (eye + 1) * s.w / 2; x += 2) {
            const unsigned char* c = s.at(x, y);
            n += abs(c[0] - hsw_background.r) <= 3 && abs(c[1] - hsw_background.g) <= 3 &&
                 abs(c[2] - hsw_background.b) <= 3;
        }
    return n;
}

// Rays from the middle of each half out through the edge of the eye image: on how many does the
// red channel reach further out than green, and green further than blue.
int fringed_rays(const shot& s, int eye, int* rays)
{
    int fringed = 0;
    *rays = 0;
    for (int quadrant = 0; quadrant < 4; quadrant++)
        for (double deg : {30.0, 40.0, 50.0, 60.0}) {
            double a = (quadrant * 90 + deg) * M_PI / 180;
            double cx = eye * s.w / 2 + s.w / 4, cy = s.h / 2;
            int last[3] = {0, 0, 0};
            for (int r = 0;; r++) {
                int x = (int)lround(cx + r * cos(a)), y = (int)lround(cy + r * sin(a));
                if (x < eye * s.w / 2 || x >= (eye + 1) * s.w / 2 || y < 0 || y >= s.h)
                    break;
                for (int ch = 0; ch < 3; ch++)
                    if (s.at(x, y)[ch] >= 8)
                        last[ch] = r;
            }
            (*rays)++;
            fringed += last[0] > last[1] && last[1] > last[2];
        }
    return fringed;
}

class ProgramWindow : public testing::Test {
  protected:
    child program;
    std::string win;

    void SetUp() override
    {
        child_setup setup;
        setup.argv = {VIREO_BIN_DIR "/vireo"};
        setup.cwd = VIREO_BIN_DIR;
        ASSERT_TRUE(child_start(program, setup));
        win = find_window("^Vireo$");
        ASSERT_FALSE(win.empty()) << "no window";
    }

    void TearDown() override { child_release(program); }

    // Screenshots until `ready` holds for one, at most for 30 seconds: a loaded machine, or the
    // sanitizer build, can take that long for the first frames.
    bool shoot_until(shot* s, bool (*ready)(const shot&))
    {
        for (int i = 0; i < 300; i++) {
            *s = screenshot(win);
            if (s->w == 1920 && s->h == 1080 && ready(*s))
                return true;
            usleep(100000);
        }
        return false;
    }

    void key(const char* name) { EXPECT_TRUE(focus_window(win) && press_keys({name})) << name; }

    // The process ends by itself after Escape; its status, or -1 if it had to be killed.
    int wait_for_exit() { return child_wait(program, 20) ? child_exit_code(program) : -1; }
};

void expect_through_the_lens(const shot& s, const char* when)
{
    for (int eye = 0; eye < 2; eye++) {
        int x0 = eye * 960;
        for (int x : {x0, x0 + 959})
            for (int y : {0, 1079})
                EXPECT_TRUE(black(s.at(x, y))) << when << ": corner " << x << "," << y << " not black";
        // Above and below the middle, where the panel never is, the lens shows the room.
        EXPECT_GT(lit_share(s, x0 + 380, 100, 200, 100), 0.95) << when << ", eye " << eye;
        EXPECT_GT(lit_share(s, x0 + 380, 880, 200, 100), 0.95) << when << ", eye " << eye;
        int rays, fringed = fringed_rays(s, eye, &rays);
        EXPECT_GE(fringed * 4, rays * 3) << when << ", eye " << eye << ": " << fringed << " of " << rays
                                         << " rays with red outside green outside blue";
    }
}

// Both eye halves show the room above and below the middle. A loaded machine can show a frame or two
// drawn before the window took the panel's size, or catch a frame half copied, so the checks wait
// for a whole one.
bool whole_frame(const shot& s)
{
    for (int eye = 0; eye < 2; eye++)
        for (int y : {100, 880})
            if (lit_share(s, eye * 960 + 380, y, 200, 100) <= 0.95)
                return false;
    return true;
}

TEST_F(ProgramWindow, ShowsTheWarningThroughTheLensUntilAKeyIsPressed)
{
    shot warned, clear;
    ASSERT_TRUE(shoot_until(&warned, [](const shot& s) {
        return whole_frame(s) && panel_pixels(s, 0) > 5000 && panel_pixels(s, 1) > 5000;
    })) << "no whole frame with the warning panel over both eyes";
    expect_through_the_lens(warned, "warning shown");
    EXPECT_GT(panel_pixels(warned, 1), 5000) << "no panel over the right eye";

    key("space");
    ASSERT_TRUE(shoot_until(&clear, [](const shot& s) {
        return whole_frame(s) && panel_pixels(s, 0) < 200 && panel_pixels(s, 1) < 200;
    })) << "no whole frame without the warning";
    expect_through_the_lens(clear, "warning dismissed");
    EXPECT_LT(panel_pixels(clear, 1), 200);
    EXPECT_GT(lit_share(clear, 380, 490, 200, 100), 0.95) << "the middle shows the room once the panel is gone";

    key("Escape");
    EXPECT_EQ(wait_for_exit(), 0);
}

}  // namespace
