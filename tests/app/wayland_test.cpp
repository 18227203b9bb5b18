// The built program on a Wayland compositor and no X display of its own (DISPLAY unset): weston,
// on the test's X display through its X11 backend. Its window shows the frame with the warning,
// a key dismisses the warning, Escape ends it with status 0; the compositor ending or killed under
// it ends it with status 2 and one line, as a lost X display does. No compositor outlives a case.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "present/hsw.h"
#include "support/app_run.h"
#include "support/process.h"
#include "support/screenshot.h"
#include "support/xwin.h"

namespace {

const char socket_name[] = "vireo-test";
const char lost_line[] = "vireo: the connection to the Wayland display was closed (the compositor went away); ending\n";

// weston in a runtime folder of its own, its output a 1920x1080 window of the test's X display.
// Released with the case, it takes its shell with it; should this test program die first, weston
// (which outlives its X server) ends within the time a test may take, under timeout.
const char compositor_seconds[] = "300";

struct compositor {
    std::string runtime_dir = make_temp_dir();
    child c;
    std::string output;  // its window on the X display

    compositor()
    {
        child_setup s;
        s.argv = {"/usr/bin/timeout", compositor_seconds, "/usr/bin/weston", "--backend=x11-backend.so",
                  std::string("--socket=") + socket_name, "--no-config", "--width=1920", "--height=1080"};
        s.env = {"XDG_RUNTIME_DIR=" + runtime_dir, "WAYLAND_DISPLAY"};
        if (!child_start(c, s))
            return;
        std::string socket = runtime_dir + "/" + socket_name;
        struct stat st;
        for (int i = 0; i < 300 && stat(socket.c_str(), &st) != 0 && child_running(c); i++)
            usleep(100000);
        output = find_window_of_class("^Weston Compositor$", 30);
    }
    ~compositor()
    {
        child_release(c);
        remove_tree(runtime_dir);
    }

    // The compositor and its shell, as one process group.
    void signal(int sig) const { kill(-c.pid, sig); }

    // The program as a client of this compositor only. Without libdecor's plugin (not installed
    // here) libdecor would print two lines of its own on weston, which draws no decorations.
    child_setup client() const
    {
        std::vector<std::string> env = {"DISPLAY", std::string("WAYLAND_DISPLAY=") + socket_name,
                                        "XDG_RUNTIME_DIR=" + runtime_dir, "SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR=0"};
        // In the sanitizer build: SDL 2.26 keeps past SDL_Quit what its Wayland event handlers
        // allocate while SDL_Init connects (773 bytes in two blocks). Without SDL's symbols
        // LeakSanitizer's stacks of them end in SDL itself, as those of the program's own SDL
        // allocations do, so no suppression could tell the two apart: on Wayland the program runs
        // without the leak check, which its runs on X11 keep.
        if (const char* asan = getenv("ASAN_OPTIONS"))
            env.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
        return vireo_setup(env);
    }
};

// Share of the compositor's output in the warning panel's background colour.
double warning_share(const image& shot)
{
    long n = 0;
    for (int y = 0; y < shot.h; y += 2)
        for (int x = 0; x < shot.w; x += 2) {
            const unsigned char* p = shot.at(x, y);
            n += std::abs(p[0] - hsw_background.r) <= 6 && std::abs(p[1] - hsw_background.g) <= 6 &&
                 std::abs(p[2] - hsw_background.b) <= 6;
        }
    return shot.empty() ? 0 : (double)n / ((shot.w / 2) * (shot.h / 2));
}

// Waits until the output shows the warning, or no longer; false after about twenty seconds.
bool warning_shows(const compositor& w, bool shows)
{
    for (int i = 0; i < 200; i++, usleep(100000)) {
        double share = warning_share(screenshot(w.output));
        if (shows ? share > 0.02 : share < 0.001)
            return true;
    }
    return false;
}

TEST(Wayland, TheFrameShowsAKeyDismissesTheWarningAndEscapeEndsWithStatusZero)
{
    compositor w;
    ASSERT_FALSE(w.output.empty()) << "weston did not start: " << child_stderr(w.c);
    child program;
    ASSERT_TRUE(child_start(program, w.client()));
    EXPECT_TRUE(warning_shows(w, true)) << "no frame with the warning: " << child_stderr(program);
    // The X display's focus follows the pointer, which is over weston's output: weston has the
    // keyboard already and gives it to the program's window. Focusing the output by hand would
    // make weston take the keyboard away from the window at times.
    ASSERT_TRUE(press_keys({"space"}));
    EXPECT_TRUE(warning_shows(w, false)) << "the warning stays";
    ASSERT_TRUE(press_keys({"Escape"}));
    EXPECT_TRUE(child_wait(program, 20)) << "still running after Escape";
    EXPECT_EQ(child_exit_code(program), 0) << child_stderr(program);
    EXPECT_EQ(child_stderr(program), std::string(device_error));
    expect_normal_output(child_stdout(program));
    child_release(program);
}

struct loss {
    const char* name;
    int signal;
};

class CompositorLost : public testing::TestWithParam<loss> {};

TEST_P(CompositorLost, EndsWithALineAndStatusTwo)
{
    compositor w;
    ASSERT_FALSE(w.output.empty()) << "weston did not start: " << child_stderr(w.c);
    child program;
    ASSERT_TRUE(child_start(program, w.client()));
    ASSERT_TRUE(warning_shows(w, true)) << child_stderr(program);
    w.signal(GetParam().signal);
    EXPECT_TRUE(child_wait(program, 20)) << "still running without its compositor";
    EXPECT_EQ(child_exit_code(program), 2) << child_stderr(program);
    EXPECT_EQ(child_stderr(program), std::string(device_error) + lost_line);
    expect_normal_output(child_stdout(program));
    child_release(program);
}

INSTANTIATE_TEST_SUITE_P(Compositor, CompositorLost,
                         testing::Values(loss{"Ended", SIGTERM}, loss{"Killed", SIGKILL}),
                         [](const testing::TestParamInfo<loss>& p) { return std::string(p.param.name); });

}  // namespace
