// The program's window taken away by another X client while it runs, destroyed or with the
// program's whole connection killed: one line and status 2, not an X error dump.
#include <gtest/gtest.h>

#include "support/app_run.h"
#include "support/process.h"
#include "support/xwin.h"

namespace {

struct loss {
    const char* name;
    bool (*take)(const std::string& window);
    const char* says;
};

bool kill_client(const std::string& window) { return xdotool({"windowkill", window}); }

class WindowLost : public testing::TestWithParam<loss> {};

TEST_P(WindowLost, EndsWithALineAndStatusTwo)
{
    child c;
    ASSERT_TRUE(child_start(c, vireo_setup()));
    std::string win = find_window("^Vireo$");
    ASSERT_FALSE(win.empty()) << child_stderr(c);
    ASSERT_TRUE(first_frame_shown(win)) << child_stderr(c);
    ASSERT_TRUE(GetParam().take(win));
    EXPECT_TRUE(child_wait(c, 20)) << "still running without its window";
    EXPECT_EQ(child_exit_code(c), 2) << child_stderr(c);
    EXPECT_EQ(child_stderr(c), std::string(device_error) + GetParam().says + "\n");
    expect_normal_output(child_stdout(c));
    child_release(c);
}

INSTANTIATE_TEST_SUITE_P(
    ByAnotherClient, WindowLost,
    testing::Values(loss{"Destroyed", destroy_window, "vireo: the window was destroyed by another program; ending"},
                    loss{"ConnectionKilled", kill_client,
                         "vireo: the connection to the X display was closed (the window was closed from "
                         "outside); ending"}),
    [](const testing::TestParamInfo<loss>& p) { return std::string(p.param.name); });

}  // namespace
