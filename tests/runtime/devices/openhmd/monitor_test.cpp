// The built program with the stand-in headset on an X server with two monitors (with_two_monitors:
// the desk's 1920x1080 at the left, the headset's 2160x1200 to its right): the frame covers the
// headset's monitor at its full size, both eyes through the lens with black corners, and leaves the
// desk's monitor alone, with either frame end; VIREO_OPENHMD_DISPLAY names the monitor, and a name
// no display has keeps the frame in the program's window on the desk. When the headset's monitor
// goes while the program runs (switched off, the screen shrunk, another mode), the window comes back
// to the desk. The window taken off the screen and put back, new frames fill the headset's monitor
// again.
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/app_run.h"
#include "support/process.h"
#include "support/screenshot.h"
#include "support/xwin.h"

namespace {

const int desk_w = 1920, desk_h = 1080, headset_x = 1920, headset_w = 2160, headset_h = 1200;

// The headset's monitor shows both eyes through the lens: the room above and below each lens
// centre (518 and 562 px into the halves, at mid-height), black in the corners of the halves.
bool eyes_on_headset(const image& s)
{
    const int centre[2] = {headset_x + 518, headset_x + 1080 + 562};
    for (int eye = 0; eye < 2; eye++) {
        if (lit_share(s, centre[eye] - 100, 150, 200, 100, 2) < 0.95 ||
            lit_share(s, centre[eye] - 100, 950, 200, 100, 2) < 0.95)
            return false;
        int x0 = headset_x + eye * 1080;
        for (int x : {x0, x0 + 1079})
            for (int y : {0, headset_h - 1})
                if (!black(s.at(x, y)))
                    return false;
    }
    return true;
}

bool desk_lit(const image& s) { return lit_share(s, 0, 0, desk_w, desk_h, 2) > 0.3; }

// The layout with_two_monitors starts with, so that each case begins from it.
bool restore_layout()
{
    return xrandr({"--fb", "4080x1200", "--output", "DUMMY1", "--mode", "headset", "--pos", "1920x0"});
}

struct placement_case {
    const char* name;
    const char* display;  // VIREO_OPENHMD_DISPLAY, or null
    bool on_headset;
    std::string err;
    bool async = false;  // VIREO_ASYNC=on
};

TEST(OpenhmdMonitor, FrameFillsTheHeadsetsMonitor)
{
    const placement_case cases[] = {
        {"found by its size", nullptr, true, ""},
        {"found by its size, the frame ended on a thread of its own", nullptr, true, "", true},
        {"named by its output", "DUMMY1", true, ""},
        {"a name no display has", "HDMI-9", false,
         "OpenHMD: no display is \"HDMI-9\" (the displays: 0 DUMMY0 1920x1080, 1 DUMMY1 2160x1200); the headset's "
         "frame shows in the program's window (VIREO_OPENHMD_DISPLAY names the headset's display)\n"},
    };
    for (const placement_case& c : cases) {
        ASSERT_TRUE(restore_layout()) << c.name;
        std::vector<std::string> env = {"VIREO_OPENHMD_LIBRARY=" VIREO_TEST_BIN "/openhmd_standin/libopenhmd.so.0"};
        if (c.display)
            env.push_back(std::string("VIREO_OPENHMD_DISPLAY=") + c.display);
        if (c.async)
            env.push_back("VIREO_ASYNC=on");
        child program;
        ASSERT_TRUE(child_start(program, vireo_setup(env)));
        std::string win = find_window("^Vireo$");
        ASSERT_FALSE(win.empty()) << c.name << ": no window";

        // Screenshots of the whole desktop until the expected monitor shows a whole frame.
        image root;
        bool shown = false;
        for (int i = 0; i < 100 && !shown; i++, usleep(100000)) {
            root = screenshot("root");
            ASSERT_EQ(root.w, headset_x + headset_w) << c.name;
            shown = c.on_headset ? eyes_on_headset(root) : desk_lit(root);
        }
        EXPECT_TRUE(shown) << c.name << ": " << (c.on_headset ? "no frame on the headset's monitor" : "none on the desk");
        if (c.on_headset) {
            EXPECT_LT(lit_share(root, 0, 0, desk_w, desk_h, 2), 0.001) << c.name << ": the desk shows something";
            image w = screenshot(win);
            EXPECT_EQ(w.w, headset_w) << c.name << ": the window does not fill the monitor";
            EXPECT_EQ(w.h, headset_h) << c.name;
        } else {
            // The program centres its window, larger than the desk, on the desk: a strip spills over.
            EXPECT_LT(lit_share(root, headset_x + 200, 0, headset_w - 200, headset_h, 2), 0.001) << c.name;
        }
        EXPECT_TRUE(focus_window(win) && press_keys({"Escape"})) << c.name;
        EXPECT_TRUE(child_wait(program, 20)) << c.name;
        EXPECT_EQ(child_exit_code(program), 0) << c.name;
        EXPECT_EQ(child_stderr(program), c.err) << c.name;
        EXPECT_NE(child_stdout(program).find("running in \"extended desktop\" mode\n"), std::string::npos) << c.name;
        if (!shown)
            write_ppm(root, VIREO_TEST_BIN "/openhmd_monitor_failed.ppm");
        child_release(program);
    }
}

struct change_case {
    const char* name;
    std::vector<std::string> xrandr;
    int screen_w;        // the screen's width afterwards
    const char* became;  // what the line says of the monitor
};

// One line, then the window at the panel's size in the middle of the desk (larger than the desk,
// it reaches beyond its edges), where the frame shows on.
TEST(OpenhmdMonitor, WindowComesBackToTheDeskWhenTheMonitorGoes)
{
    const change_case cases[] = {
        {"switched off", {"--output", "DUMMY1", "--off"}, desk_w, "is switched off"},
        {"switched off, the screen shrunk", {"--output", "DUMMY1", "--off", "--fb", "1920x1080"}, desk_w,
         "is switched off"},
        {"another mode", {"--output", "DUMMY1", "--mode", "1024x768"}, desk_w + 1024,
         "is now 1024x768, not the headset's 2160x1200"},
    };
    for (const change_case& c : cases) {
        ASSERT_TRUE(restore_layout()) << c.name;
        child program;
        ASSERT_TRUE(child_start(program, vireo_setup({"VIREO_OPENHMD_LIBRARY=" VIREO_TEST_BIN
                                                      "/openhmd_standin/libopenhmd.so.0"})));
        std::string win = find_window("^Vireo$");
        ASSERT_FALSE(win.empty()) << c.name << ": no window";
        bool shown = false;
        for (int i = 0; i < 100 && !shown; i++, usleep(100000))
            shown = eyes_on_headset(screenshot("root"));
        EXPECT_TRUE(shown) << c.name << ": no frame on the headset's monitor";

        ASSERT_TRUE(xrandr(c.xrandr)) << c.name;
        window_place p;
        for (int i = 0; i < 100 && p.x != (desk_w - headset_w) / 2; i++, usleep(100000))
            p = window_geometry(win);
        EXPECT_EQ(p.x, (desk_w - headset_w) / 2) << c.name;
        EXPECT_EQ(p.y, (desk_h - headset_h) / 2) << c.name;
        EXPECT_EQ(p.w, headset_w) << c.name;
        EXPECT_EQ(p.h, headset_h) << c.name;
        image root;
        bool on_desk = false;
        for (int i = 0; i < 50 && !on_desk; i++, usleep(100000)) {
            root = screenshot("root");
            on_desk = root.w == c.screen_w && desk_lit(root);
        }
        EXPECT_TRUE(on_desk) << c.name << ": no frame on the desk";

        EXPECT_TRUE(focus_window(win) && press_keys({"Escape"})) << c.name;
        EXPECT_TRUE(child_wait(program, 20)) << c.name;
        EXPECT_EQ(child_exit_code(program), 0) << c.name;
        EXPECT_EQ(child_stderr(program), std::string("OpenHMD: the headset's display DUMMY1 ") + c.became +
                                             "; the headset's frame shows in the program's window on the desktop\n")
            << c.name;
        if (!on_desk)
            write_ppm(root, VIREO_TEST_BIN "/openhmd_monitor_change_failed.ppm");
        child_release(program);
    }
    EXPECT_TRUE(restore_layout());
}

// Taken off the screen by another client, as a window manager minimises it, the window shows
// nothing there; put back, new frames fill the headset's monitor again.
TEST(OpenhmdMonitor, FramesFillTheHeadsetAgainOnceItsWindowIsBack)
{
    ASSERT_TRUE(restore_layout());
    child program;
    ASSERT_TRUE(child_start(program, vireo_setup({"VIREO_OPENHMD_LIBRARY=" VIREO_TEST_BIN
                                                  "/openhmd_standin/libopenhmd.so.0"})));
    std::string win = find_window("^Vireo$");
    ASSERT_FALSE(win.empty()) << "no window";
    bool shown = false;
    for (int i = 0; i < 100 && !shown; i++, usleep(100000))
        shown = eyes_on_headset(screenshot("root"));
    ASSERT_TRUE(shown) << "no frame on the headset's monitor";

    ASSERT_TRUE(take_off_screen(win, off_screen::unmapped));
    for (int i = 0; i < 100 && shown; i++, usleep(100000))
        shown = eyes_on_headset(screenshot("root"));
    EXPECT_FALSE(shown) << "the headset's monitor still shows a frame";
    ASSERT_TRUE(put_back_on_screen(win, off_screen::unmapped));
    for (int i = 0; i < 100 && !shown; i++, usleep(100000))
        shown = eyes_on_headset(screenshot("root"));
    EXPECT_TRUE(shown) << "no frame on the headset's monitor after the window is back";
    EXPECT_TRUE(frames_come(win, headset_w, headset_h)) << "the frame on the headset's monitor stands still";

    EXPECT_TRUE(focus_window(win) && press_keys({"Escape"}));
    EXPECT_TRUE(child_wait(program, 20));
    EXPECT_EQ(child_exit_code(program), 0);
    EXPECT_EQ(child_stderr(program), "");
    child_release(program);
}

}  // namespace
