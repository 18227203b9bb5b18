// The program when its OpenXR runtime goes away under it, on the stand-in runtime whose fate the
// test writes: the runtime gone and back, gone while an eye image is being copied into its
// swapchain, a session lost with the instance kept, a loss pending, a runtime failure; the runtime
// back with another headset; quitting during the outage. One line when the runtime is lost, one
// when it is back, tries at most once a second, every handle destroyed once, and the window showing
// the room throughout.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

#include "standin_run.h"
#include "support/app_run.h"
#include "support/image.h"
#include "support/screenshot.h"
#include "support/xwin.h"

namespace {

std::string lost_line(const std::string& why)
{
    return "OpenXR: lost the headset's runtime (" + why + "); waiting for it, the window shows the room meanwhile\n";
}

const char back_line[] = "OpenXR: the headset's runtime is back; the headset shows the room again\n";

// Waits until the program has written `line` n times on standard error.
bool wait_for_line(standin_run& r, const std::string& line, size_t n)
{
    return child_wait_output(r.c, line, 20, true, n);
}

// Starts the program on the stand-in and, once it shows frames, takes the runtime away; true once
// the program has said it lost it.
bool start_and_take_away(standin_run& r)
{
    if (!standin_start(r, {}) || !standin_wait_frames(r, 10) || !standin_control(r, "gone") ||
        !wait_for_line(r, lost_line("XR_ERROR_INSTANCE_LOST"), 1)) {
        ADD_FAILURE() << child_stderr(r.c);
        return false;
    }
    return true;
}

size_t lines_matching(const standin_log& log, const std::string& pattern)
{
    std::regex re(pattern);
    return std::count_if(log.lines.begin(), log.lines.end(),
                         [&](const std::string& line) { return std::regex_match(line, re); });
}

// Every instance, session, space and swapchain the program made it destroyed itself, once: the
// stand-in logs a destruction only for a handle it made and still held, and says when a session
// was left for the instance to take with it.
void expect_nothing_left(const standin_log& log, size_t instances)
{
    EXPECT_EQ(lines_matching(log, "instance Vireo"), instances);
    EXPECT_EQ(lines_matching(log, "instance destroyed"), instances);
    EXPECT_EQ(lines_matching(log, "session created .*"), lines_matching(log, "session destroyed .*"));
    EXPECT_EQ(lines_matching(log, "session left to the instance"), 0u);
    EXPECT_EQ(lines_matching(log, "space \\d+ (local|view) .*"), lines_matching(log, "space \\d+ destroyed"));
    EXPECT_EQ(lines_matching(log, "swapchain \\d+ \\d+x\\d+ .*"), lines_matching(log, "swapchain \\d+ destroyed"));
}

// The room in both halves of the program's window.
void expect_room_in_window(const char* when)
{
    SCOPED_TRACE(when);
    image shot = screenshot(find_window("^Vireo$"));
    ASSERT_EQ(shot.w, 800);
    for (int eye = 0; eye < 2; eye++)
        EXPECT_GT(lit_share(shot, eye * 400, 0, 400, shot.h, 2), 0.9) << "eye " << eye;
}

struct loss {
    const char* name;
    const char* fate;   // written into the control file
    const char* why;    // as the program's line names it
    bool gone;          // the runtime is away until the test brings it back
};

const loss losses[] = {
    {"the runtime gone", "gone 1", "XR_ERROR_INSTANCE_LOST", true},
    // Its swapchains are destroyed while the copy into one may still be written: the stand-in ends
    // the program if it is.
    {"the runtime gone in an eye copy", "gone-at-release", "XR_ERROR_INSTANCE_LOST", true},
    {"the session lost, the instance kept", "session-lost", "XR_ERROR_SESSION_LOST", false},
    {"a loss pending", "loss-pending", "XR_SESSION_STATE_LOSS_PENDING", false},
    {"a runtime failure in the frame", "runtime-failure", "XR_ERROR_RUNTIME_FAILURE", false},
    {"the runtime gone again", "gone 2", "XR_ERROR_INSTANCE_LOST", true},
};

// One program through every kind of loss in turn: each is said once, waited out, and followed by
// frames that show the room on the headset again.
TEST(OpenXROutage, EachLossIsWaitedOutAndTheFramesGoToTheRuntimeAgain)
{
    standin_run r;
    ASSERT_TRUE(standin_start(r, {}));
    ASSERT_TRUE(standin_wait_frames(r, 10)) << child_stderr(r.c);
    std::string expected_err;
    size_t n = 0;
    for (const loss& l : losses) {
        SCOPED_TRACE(l.name);
        n++;
        ASSERT_TRUE(standin_control(r, l.fate));
        ASSERT_TRUE(wait_for_line(r, lost_line(l.why), occurrences(expected_err, lost_line(l.why)) + 1))
            << child_stderr(r.c);
        expected_err += lost_line(l.why);
        if (l.gone) {
            // Tries while it is away: some, and never more than one a second.
            auto since = std::chrono::steady_clock::now();
            size_t refused_before = lines_matching(standin_read(r), "instance refused.*");
            ASSERT_TRUE(standin_wait_lines(r, "instance refused", refused_before + 2)) << child_stderr(r.c);
            expect_room_in_window("while the runtime is gone");
            ASSERT_TRUE(standin_control(r, std::string("back ") + l.fate));
            ASSERT_TRUE(wait_for_line(r, back_line, n));
            double away = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
            size_t tries = lines_matching(standin_read(r), "instance refused.*") - refused_before;
            EXPECT_LE(tries, (size_t)away + 1) << "in " << away << " s";
        } else {
            ASSERT_TRUE(wait_for_line(r, back_line, n)) << child_stderr(r.c);
        }
        expected_err += back_line;
        size_t ended = standin_read(r).frames.size();
        ASSERT_TRUE(standin_wait_frames(r, ended + 10));
        const std::vector<xr_frame> frames = standin_read(r).frames;
        EXPECT_GE(frames.back().space, 0) << "the frames show the room on the headset again";
    }
    focus_and_press({"Escape"});
    ASSERT_TRUE(child_wait(r.c, 20));
    EXPECT_EQ(child_exit_code(r.c), 0);
    EXPECT_EQ(without_layer_lines(child_stderr(r.c)), expected_err);
    EXPECT_EQ(standin_validation(r), "");
    standin_log log = standin_read(r);
    expect_nothing_left(log, 1 + std::size(losses));
    // The last session's images, taken when it was destroyed, are of the room.
    image eye = read_ppm(r.dir + "/eye0.ppm");
    ASSERT_FALSE(eye.empty());
    EXPECT_GT(lit_share(eye, 0, 0, eye.w, eye.h, 2), 0.9);
    standin_release(r);
}

struct other_headset {
    const char* fate;
    const char* how;  // as the program's line says it
};

// A headset whose eye images or fields of view are not those the program's render target was made
// for: one line, no more tries, and the window keeps showing the room.
TEST(OpenXROutage, AnotherHeadsetIsSaidOnceAndTheProgramStaysOnItsWindow)
{
    const other_headset others[] = {
        {"other", "Other Stand-in Headset, eye images of 480x520 recommended, not 400x440"},
        {"other-fov", "Stand-in Headset, other fields of view"},
    };
    for (const other_headset& o : others) {
        SCOPED_TRACE(o.fate);
        standin_run r;
        ASSERT_TRUE(start_and_take_away(r));
        ASSERT_TRUE(standin_control(r, o.fate));
        const std::string line = std::string("OpenXR: the runtime came back with another headset (") + o.how +
                                 "); the program stays on its window\n";
        ASSERT_TRUE(wait_for_line(r, line, 1)) << child_stderr(r.c);
        size_t lines = standin_read(r).lines.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        EXPECT_EQ(standin_read(r).lines.size(), lines) << "no more tries";
        expect_room_in_window("after another headset");
        focus_and_press({"Escape"});
        ASSERT_TRUE(child_wait(r.c, 20));
        EXPECT_EQ(child_exit_code(r.c), 0);
        EXPECT_EQ(without_layer_lines(child_stderr(r.c)), lost_line("XR_ERROR_INSTANCE_LOST") + line);
        EXPECT_EQ(standin_validation(r), "");
        expect_nothing_left(standin_read(r), 2);
        standin_release(r);
    }
}

struct quit_request {
    const char* name;
    bool (*request)(child& c);
};

const quit_request quit_requests[] = {
    {"Escape", [](child&) { return focus_and_press({"Escape"}); }},
    {"window closed", [](child&) { return request_close(find_window("^Vireo$")); }},
    {"SIGTERM", [](child& c) {
         child_signal(c, SIGTERM);
         return true;
     }},
};

TEST(OpenXROutage, QuitRequestsEndTheProgramWithStatusZeroWhileItWaits)
{
    for (const quit_request& q : quit_requests) {
        SCOPED_TRACE(q.name);
        standin_run r;
        ASSERT_TRUE(start_and_take_away(r));
        ASSERT_TRUE(q.request(r.c));
        ASSERT_TRUE(child_wait(r.c, 20));
        EXPECT_EQ(child_exit_code(r.c), 0);
        EXPECT_EQ(without_layer_lines(child_stderr(r.c)), lost_line("XR_ERROR_INSTANCE_LOST"));
        expect_nothing_left(standin_read(r), 1);
        standin_release(r);
    }
}

}  // namespace
