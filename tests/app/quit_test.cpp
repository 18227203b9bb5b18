// The built program ends with status 0 on a quit request: Escape, its window closed as a window
// manager closes it, SIGINT or SIGTERM, which SDL turns into a quit request (a second one too), or
// SIGHUP from a closed terminal, which the program hands to the same path; with either frame end, the
// asynchronous one's thread then still drawing into the window the program destroys. A runtime that
// hangs in a call cannot hold it against termination signals, also when it blocks them there: a
// second one, or the first after a few seconds, ends it at once with status 6 and a line naming the
// call.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <chrono>
#include <regex>
#include <thread>
#include <tuple>

#include "support/app_run.h"
#include "support/openhmd_standin.h"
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

// A second signal while the program ends after the first: still a quit request, as the runtime is
// in no call that hangs.
bool send_sigterm_twice(child& c)
{
    child_signal(c, SIGTERM);
    child_signal(c, SIGTERM);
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
                                                          quit_case{"SigtermTwice", send_sigterm_twice},
                                                          quit_case{"HangUp", send_signal<SIGHUP>}),
                                          testing::Values("off", "on")),
                         [](const testing::TestParamInfo<Quit::ParamType>& p) {
                             return std::string(std::get<0>(p.param).name) + "_Async" +
                                    (strcmp(std::get<1>(p.param), "on") == 0 ? "On" : "Off");
                         });

// A runtime hung in a call: OpenXR's xrWaitFrame that never returns, OpenHMD's update busy for good.
struct hung_case {
    const char* name;
    std::vector<std::string> env;
    const char* log_setting;  // the stand-in's log of its calls
    const char* hangs;        // its line once the call hangs
    const char* call;         // as the program's line names it
};

const hung_case hung_runtimes[] = {
    {"OpenXR", {"XR_RUNTIME_JSON=" VIREO_TEST_BIN "/openxr/standin_runtime.json", "STANDIN_XR_VARIANT=hang-wait-frame"},
     "STANDIN_XR_LOG", "wait hangs", "xrWaitFrame"},
    // A try at a runtime that went away is an outside call too.
    {"OpenXRTryingAgain",
     {"XR_RUNTIME_JSON=" VIREO_TEST_BIN "/openxr/standin_runtime.json", "STANDIN_XR_VARIANT=gone-then-hang"},
     "STANDIN_XR_LOG", "instance hangs", "xrCreateInstance"},
    {"OpenHMD",
     {"VIREO_DEVICES=openhmd", "VIREO_OPENHMD_LIBRARY=" OPENHMD_STANDIN, "VIREO_STANDIN_OPENHMD_VARIANT=hung-update"},
     "VIREO_STANDIN_OPENHMD_LOG", "ctx_update hangs", "ohmd_ctx_update"},
    // Every signal blocked on the program's thread, where every other thread blocks them already:
    // the runtime's own thread takes them.
    {"OpenXRMaskingSignals",
     {"XR_RUNTIME_JSON=" VIREO_TEST_BIN "/openxr/standin_runtime.json", "STANDIN_XR_VARIANT=hang-wait-frame-masked"},
     "STANDIN_XR_LOG", "wait hangs", "xrWaitFrame"},
    {"OpenHMDMaskingSignals",
     {"VIREO_DEVICES=openhmd", "VIREO_OPENHMD_LIBRARY=" OPENHMD_STANDIN,
      "VIREO_STANDIN_OPENHMD_VARIANT=hung-update-masked"},
     "VIREO_STANDIN_OPENHMD_LOG", "ctx_update hangs", "ohmd_ctx_update"},
};

class HungRuntime : public testing::TestWithParam<std::tuple<hung_case, int>> {};

TEST_P(HungRuntime, TerminationSignalsStillEndTheProgram)
{
    const hung_case& h = std::get<0>(GetParam());
    const int signals = std::get<1>(GetParam());
    std::string dir = make_temp_dir(), log = dir + "/calls";
    std::vector<std::string> env = h.env;
    env.push_back(std::string(h.log_setting) + "=" + log);
    child c;
    ASSERT_TRUE(child_start(c, vireo_setup(env)));
    bool hung = false;
    for (int waited = 0; waited < 400 && !hung && child_running(c); waited++) {
        hung = read_file(log).find(h.hangs) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(hung) << child_stderr(c);
    child_signal(c, SIGTERM);
    auto signalled = std::chrono::steady_clock::now();
    if (signals == 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        child_signal(c, SIGINT);
    }
    EXPECT_TRUE(child_wait(c, 20)) << "still running after the termination signals";
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    EXPECT_EQ(child_exit_code(c), 6) << "the status of a runtime that hung";
    // At once after the second; after the first, only once the runtime has had its few seconds.
    if (signals == 2) {
        EXPECT_LT(took, 3) << "a second signal ends the program at once";
    }
    std::string err = child_stderr(c);
    std::regex line(std::string("vireo: the HMD runtime has been in ") + h.call +
                    " for \\d+ s and does not return; ending at once\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(err.begin(), err.end(), line), std::sregex_iterator()), 1) << err;
    // Standard output is not lost with the shutdown that cannot run.
    EXPECT_NE(child_stdout(c).find("initialized HMD: "), std::string::npos) << child_stdout(c);
    child_release(c);
    remove_tree(dir);
}

INSTANTIATE_TEST_SUITE_P(Calls, HungRuntime, testing::Combine(testing::ValuesIn(hung_runtimes), testing::Values(1, 2)),
                         [](const testing::TestParamInfo<HungRuntime::ParamType>& p) {
                             return std::string(std::get<0>(p.param).name) +
                                    (std::get<1>(p.param) == 2 ? "TwoSignals" : "OneSignal");
                         });

}  // namespace
