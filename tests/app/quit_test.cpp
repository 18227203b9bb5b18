// The built program ends with status 0 on a quit request: Escape, its window closed as a window
// manager closes it, SIGINT or SIGTERM, which SDL turns into a quit request, or SIGHUP from a closed
// terminal, which the program hands to the same path; with either frame end, the asynchronous one's
// thread then still drawing into the window the program destroys.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <tuple>

#include "support/app_run.h"
#include "support/process.h"
#include "support/xwin.h"

namespace {

struct quit_case {
    const char* name;
    bool (*request)(child& c);
};

bool press_escape(child&) { return focus_and_press({"Escape"}); }

bool close_window(child&)
{
    std::string win = find_window("^Vireo$");
    return !win.empty() && request_close(win);
}

template <int sig>
bool send_signal(child& c)
{
    child_signal(c, sig);
    return true;
}

class Quit : public testing::TestWithParam<std::tuple<quit_case, const char*>> {};

TEST_P(Quit, EndsWithStatusZeroAfterANormalStart)
{
    child c;
    ASSERT_TRUE(child_start(c, vireo_setup({std::string("VIREO_ASYNC=") + std::get<1>(GetParam())})));
    // The window shows once SDL2 is up, and with it SDL's own SIGINT handler.
    ASSERT_FALSE(find_window("^Vireo$").empty()) << child_stderr(c);
    ASSERT_TRUE(std::get<0>(GetParam()).request(c));
    EXPECT_TRUE(child_wait(c, 20)) << "still running after the quit request";
    EXPECT_EQ(child_exit_code(c), 0) << child_stderr(c);
    EXPECT_EQ(split_lines(child_stdout(c)).size(), 4u) << child_stdout(c);
    EXPECT_EQ(child_stderr(c), "Error could not create device..\n");
    child_release(c);
}

INSTANTIATE_TEST_SUITE_P(Requests, Quit,
                         testing::Combine(testing::Values(quit_case{"Escape", press_escape},
                                                          quit_case{"WindowClosed", close_window},
                                                          quit_case{"Sigint", send_signal<SIGINT>},
                                                          quit_case{"Sigterm", send_signal<SIGTERM>},
                                                          quit_case{"HangUp", send_signal<SIGHUP>}),
                                          testing::Values("off", "on")),
                         [](const testing::TestParamInfo<Quit::ParamType>& p) {
                             return std::string(std::get<0>(p.param).name) + "_Async" +
                                    (strcmp(std::get<1>(p.param), "on") == 0 ? "On" : "Off");
                         });

}  // namespace
