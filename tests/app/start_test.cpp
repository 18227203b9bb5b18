// Hostile starts of the built program: no display, or one it cannot reach, a video driver or an
// X server without OpenGL, missing OpenGL drivers, standard streams closed by the starter, and a
// start through the dynamic loader or from memory. Each ends with lines that say why and a status
// of its own, or runs as usual.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <regex>

#include "support/app_run.h"
#include "support/process.h"

namespace {

struct early_end {
    const char* name;
    std::vector<std::string> env;
    int code;
    std::vector<std::string> err;  // regular expressions for the last lines of standard error
};

class EarlyEnd : public testing::TestWithParam<early_end> {};

TEST_P(EarlyEnd, SaysWhyAndEndsWithItsStatus)
{
    const early_end& e = GetParam();
    run_result r = run_child(vireo_setup(e.env), 20);
    EXPECT_FALSE(r.timed_out) << "the program ran on without a window";
    EXPECT_EQ(r.code, e.code) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("X Error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a raw escape byte reached the terminal";
    std::vector<std::string> lines = split_lines(r.err);
    ASSERT_GE(lines.size(), e.err.size()) << r.err;
    size_t first = lines.size() - e.err.size();
    for (size_t i = 0; i < e.err.size(); i++)
        EXPECT_TRUE(std::regex_match(lines[first + i], std::regex(e.err[i]))) << lines[first + i];
    if (e.code == 255) {
        EXPECT_EQ(lines.size(), e.err.size()) << "only the two lines:\n" << r.err;
    }
}

const char sdl_line[] = "Error initailizing\\.\\.";
const char no_display[] = R"(vireo: no display: DISPLAY is not set \(SDL_VIDEODRIVER=offscreen .*\))";

INSTANTIATE_TEST_SUITE_P(
    Starts, EarlyEnd,
    testing::Values(
        early_end{"NoDisplay", {"DISPLAY", "WAYLAND_DISPLAY"}, 255, {sdl_line, no_display}},
        early_end{"EmptyDriverCountsAsUnset", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER="}, 255,
                  {sdl_line, no_display}},
        early_end{"DisplayThatDoesNotExist",
                  {"DISPLAY=:9999", "WAYLAND_DISPLAY"},
                  255,
                  {sdl_line, R"(vireo: cannot open display ":9999" \(SDL2: .+\))"}},
        early_end{"DisplayNameWithControlBytes",
                  {"DISPLAY=\x1b]0;owned\x07\x1b[2J:9999", "WAYLAND_DISPLAY"},
                  255,
                  {sdl_line, R"(vireo: cannot open display "\\x1b\]0;owned\\x07\\x1b\[2J:9999" \(SDL2: .+\))"}},
        early_end{"X11AskedForWithoutDisplay",
                  {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11"},
                  255,
                  {sdl_line, no_display}},
        early_end{"UnknownDriver",
                  {"SDL_VIDEODRIVER=nonexistent"},
                  255,
                  {sdl_line, "vireo: SDL2 could not start: nonexistent not available"}},
        early_end{"DriverWithoutOpenGL",
                  {"SDL_VIDEODRIVER=dummy"},
                  1,
                  {"vireo: could not create the OpenGL window: .*OpenGL.*\\(dummy\\).*"}},
        // Mesa says what it could not load in lines of its own; the program's line gives SDL2's reason.
        early_end{"MissingOpenGLDrivers",
                  {"LIBGL_DRIVERS_PATH=/nonexistent", "LIBGL_ALWAYS_SOFTWARE=1"},
                  1,
                  {"vireo: could not create an OpenGL (context|window): .+"}}),
    [](const testing::TestParamInfo<early_end>& p) { return std::string(p.param.name); });

// An X server whose only visual has 8 bits offers no OpenGL visual: the reason is SDL2's.
TEST(EightBitDisplay, EndsWithSdlsReasonAndStatusOne)
{
    child xvfb;
    child_setup server;
    server.argv = {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "640x480x8", "-nolisten", "tcp"};
    ASSERT_TRUE(child_start(xvfb, server));
    ASSERT_TRUE(child_wait_output(xvfb, "\n", 20)) << child_stderr(xvfb);
    std::string number = split_lines(child_stdout(xvfb))[0];

    run_result r = run_child(vireo_setup({"DISPLAY=:" + number}), 20);
    child_release(xvfb);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::regex_match(r.err, std::regex("vireo: could not create the OpenGL window: .+\n"))) << r.err;
}

// A user who asks for the window-less driver gets it: the program runs until asked to end.
TEST(HeadlessDriver, AskedForByTheUserRunsWithoutADisplay)
{
    child c;
    ASSERT_TRUE(child_start(c, vireo_setup({"DISPLAY", "SDL_VIDEODRIVER=offscreen"})));
    ASSERT_TRUE(child_wait_output(c, device_error, 20, true)) << child_stderr(c);
    child_signal(c, SIGTERM);
    EXPECT_TRUE(child_wait(c, 20));
    EXPECT_EQ(child_exit_code(c), 0) << child_stderr(c);
    expect_normal_output(child_stdout(c));
    child_release(c);
}

// With a standard stream closed, the display connection would take its number and the console
// lines would go into the X protocol stream: the program would hang or fail.
struct closed_streams {
    const char* name;
    std::vector<int> fds;
};

class ClosedAtStart : public testing::TestWithParam<closed_streams> {};

TEST_P(ClosedAtStart, RunsAndEndsAsUsual)
{
    const std::vector<int>& fds = GetParam().fds;
    auto closed = [&](int fd) { return std::find(fds.begin(), fds.end(), fd) != fds.end(); };
    child_setup setup = vireo_setup();
    setup.closed_fds = fds;
    run_result r = run_to_escape(setup);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, 0) << r.err;
    if (closed(1))
        EXPECT_EQ(r.out, "");
    else
        expect_normal_output(r.out);
    EXPECT_EQ(r.err, closed(2) ? "" : device_error);
}

INSTANTIATE_TEST_SUITE_P(Streams, ClosedAtStart,
                         testing::Values(closed_streams{"Input", {0}}, closed_streams{"Output", {1}},
                                         closed_streams{"Error", {2}}, closed_streams{"AllThree", {0, 1, 2}}),
                         [](const testing::TestParamInfo<closed_streams>& p) { return std::string(p.param.name); });

// Started through the dynamic loader by hand or from memory, the program's own file is not what
// /proc/self/exe names: the runtime must not be looked for beside the loader or in the root folder.
struct launch {
    const char* name;
    std::vector<std::string> (*line)(const std::vector<std::string>& argv);
    bool runtime_named;  // VIREO_RUNTIME gives the runtime's absolute path
    const char* says;    // the client layer's reason, when no runtime is named
};

class Launched : public testing::TestWithParam<launch> {};

TEST_P(Launched, FindsNoRuntimeUnlessOneIsNamed)
{
    const launch& l = GetParam();
    child_setup setup = vireo_setup();
    setup.argv = l.line(setup.argv);
    ASSERT_FALSE(setup.argv[0].empty()) << "no interpreter named in the program's file";
    if (l.runtime_named) {
        setup.env = {"VIREO_RUNTIME=" VIREO_BIN_DIR "/libvireo_runtime.so"};
        run_result r = run_to_escape(setup);
        EXPECT_EQ(r.code, 0) << r.err;
        expect_normal_start(r);
        return;
    }
    run_result r = run_child(setup, 20);
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_EQ(split_lines(r.out).size(), 1u) << "the version line alone:\n" << r.out;
    std::vector<std::string> err = split_lines(r.err);
    ASSERT_EQ(err.size(), 3u) << r.err;
    EXPECT_EQ(err[0].rfind("HMD runtime not loaded: ", 0), 0u) << err[0];
    EXPECT_NE(err[0].find(l.says), std::string::npos) << err[0];
    EXPECT_NE(err[0].find("set VIREO_RUNTIME to the runtime's absolute path"), std::string::npos) << err[0];
    EXPECT_EQ(err[1], "Error could not create device..");
    EXPECT_EQ(err[2], "failed to create virtual debug device");
}

INSTANTIATE_TEST_SUITE_P(
    Starters, Launched,
    testing::Values(launch{"ThroughTheLoader", through_loader, false, "started through another program, /"},
                    launch{"FromMemory", from_memory, false, "is in no folder (started from memory"},
                    launch{"ThroughTheLoaderWithRuntimeNamed", through_loader, true, nullptr},
                    launch{"FromMemoryWithRuntimeNamed", from_memory, true, nullptr}),
    [](const testing::TestParamInfo<launch>& p) { return std::string(p.param.name); });

}  // namespace
