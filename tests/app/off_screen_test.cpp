// The built program's window taken off the screen by another X client, as a window manager
// minimises it: back on the screen, it shows new frames again; off it, the program still takes a
// quit request at once and ends as ever.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/app_run.h"
#include "support/process.h"
#include "support/xwin.h"

namespace {

TEST(OffScreen, FramesComeAgainOnceTheWindowIsBackAndAQuitRequestStillEndsTheProgram)
{
    child c;
    ASSERT_TRUE(child_start(c, vireo_setup()));
    std::string win = find_window("^Vireo$");
    ASSERT_FALSE(win.empty()) << child_stderr(c);
    ASSERT_TRUE(first_frame_shown(win)) << child_stderr(c);
    ASSERT_TRUE(frames_come(win));

    for (off_screen how : {off_screen::unmapped, off_screen::marked_hidden}) {
        ASSERT_TRUE(take_off_screen(win, how));
        // A while off the screen, many frame ends' worth.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_TRUE(put_back_on_screen(win, how));
        EXPECT_TRUE(frames_come(win)) << (how == off_screen::unmapped ? "mapped again" : "no longer marked hidden");
    }

    ASSERT_TRUE(take_off_screen(win, off_screen::unmapped));
    ASSERT_TRUE(request_close(win));
    EXPECT_TRUE(child_wait(c, 20)) << "still running after the quit request";
    EXPECT_EQ(child_exit_code(c), 0) << child_stderr(c);
    EXPECT_EQ(child_stderr(c), std::string(device_error));
    expect_normal_output(child_stdout(c));
    child_release(c);
}

}  // namespace
