// The program's window resized from outside (by a window manager or the user) while it runs: the
// 1920 by 1080 panel then shows scaled into the window, its aspect kept and centred, with black
// bars beside or above and below it, instead of a corner of the panel cropped by the window.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/app_run.h"
#include "support/image.h"
#include "support/process.h"
#include "support/screenshot.h"
#include "support/xwin.h"

namespace {

struct box {
    int x, y, w, h;
};

// Where a 16:9 panel fits in a window of w by h, centred.
box fitted(int w, int h)
{
    if (w * 1080 <= h * 1920) {
        int fh = w * 1080 / 1920;
        return {0, (h - fh) / 2, w, fh};
    }
    int fw = h * 1920 / 1080;
    return {(w - fw) / 2, 0, fw, h};
}

bool dark(const image& im, int x, int y)
{
    const unsigned char* p = im.at(x, y);
    return p[0] + p[1] + p[2] < 24;
}

// Why the screenshot does not show the panel fitted at b, or empty when it does: everything outside
// b (two pixels of rounding aside) is black, and along the middle row of each eye's half the
// picture reaches close to both sides of that half, as the lens image does on the panel.
std::string misfit(const image& im, const box& b)
{
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++) {
            bool inside = x >= b.x - 2 && x < b.x + b.w + 2 && y >= b.y - 2 && y < b.y + b.h + 2;
            if (!inside && !dark(im, x, y))
                return "picture at (" + std::to_string(x) + ", " + std::to_string(y) + ") outside the fitted panel";
        }
    int mid = b.y + b.h / 2, margin = b.w / 20;
    for (int eye = 0; eye < 2; eye++) {
        int left = b.x + eye * b.w / 2, right = left + b.w / 2;
        bool near_left = false, near_right = false;
        for (int x = left; x < left + margin; x++)
            near_left = near_left || !dark(im, x, mid);
        for (int x = right - margin; x < right; x++)
            near_right = near_right || !dark(im, x, mid);
        if (!near_left || !near_right)
            return "eye " + std::to_string(eye) + " does not fill its half of the fitted panel";
    }
    return "";
}

struct window_size {
    const char* name;
    int w, h;
    std::vector<std::string> env;
};

class Resized : public testing::TestWithParam<window_size> {};

TEST_P(Resized, ShowsBothEyesFittedWithTheirAspect)
{
    const window_size& size = GetParam();
    child c;
    ASSERT_TRUE(child_start(c, vireo_setup(size.env)));
    std::string win = find_window("^Vireo$");
    ASSERT_FALSE(win.empty()) << child_stderr(c);
    ASSERT_TRUE(first_frame_shown(win)) << child_stderr(c);
    ASSERT_TRUE(xdotool({"windowsize", win, std::to_string(size.w), std::to_string(size.h)}));

    // The new size reaches the program with its next events; a frame or two may still be drawn for
    // the old one.
    box b = fitted(size.w, size.h);
    std::string why = "no screenshot of the resized window";
    image im;
    for (int tries = 0; tries < 200 && !why.empty(); tries++) {
        usleep(50000);
        im = screenshot(win);
        if (im.w == size.w && im.h == size.h)
            why = misfit(im, b);
    }
    EXPECT_EQ(why, "");
    if (!why.empty())
        write_ppm(im, std::string("resized-") + size.name + ".ppm");
    child_signal(c, SIGINT);
    EXPECT_TRUE(child_wait(c, 20));
    EXPECT_EQ(child_exit_code(c), 0) << child_stderr(c);
    child_release(c);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resized,
                         testing::Values(window_size{"NarrowAndTall", 960, 800, {}},
                                         window_size{"WideAndLow", 1600, 600, {}}, window_size{"Small", 480, 270, {}},
                                         // The copy without the lens places its eyes the same way.
                                         window_size{"UndistortedNarrowAndTall", 960, 800, {"VIREO_DISTORTION=off"}}),
                         [](const testing::TestParamInfo<window_size>& p) { return std::string(p.param.name); });

}  // namespace
