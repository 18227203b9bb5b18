// Keys and quit requests as the runtime sees them, with the built program running on the
// recording stand-in: the warning query before every key-down and the dismissal only while the
// warning shows, recentring on `r` whatever the modifiers and on every auto-repeat, key-ups
// ignored, the queue drained after Escape with exactly one more frame, then destruction and
// shutdown once each, while the OpenGL context is still there.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>

#include "support/app_run.h"
#include "support/process.h"
#include "support/xwin.h"

namespace {

// The log's lines that keys and shutdown cause, shortened; frame calls become "frame" (at the
// frame end) so that the frames between two key events can be counted.
std::vector<std::string> events(const std::string& log)
{
    std::vector<std::string> ev;
    for (const std::string& line : split_lines(log)) {
        if (line == "ovrHmd_GetHSWDisplayState -> 1")
            ev.push_back("shown?yes");
        else if (line == "ovrHmd_GetHSWDisplayState -> 0")
            ev.push_back("shown?no");
        else if (line == "ovrHmd_DismissHSWDisplay")
            ev.push_back("dismiss");
        else if (line == "ovrHmd_RecenterPose")
            ev.push_back("recenter");
        else if (line == "ovrHmd_EndFrame")
            ev.push_back("frame");
        else if (line == "ovrHmd_Destroy")
            ev.push_back("destroy");
        else if (line == "ovr_Shutdown")
            ev.push_back("shutdown");
        else if (line == "  gl context: no")
            ev.push_back("(no context)");
    }
    return ev;
}

// What the keys did, in order, with the frames between them dropped; how many frames followed
// the last of them; and what followed the last frame.
struct split_events {
    std::vector<std::string> keys;  // everything but frames, destroy and shutdown
    int frames_after_last_key = 0;
    std::vector<std::string> tail;  // after the last frame
};

split_events split(const std::vector<std::string>& ev)
{
    split_events s;
    size_t last_key = 0, last_frame = 0;
    for (size_t i = 0; i < ev.size(); i++) {
        if (ev[i] == "frame")
            last_frame = i;
        else if (ev[i] != "destroy" && ev[i] != "shutdown") {
            s.keys.push_back(ev[i]);
            last_key = i;
        }
    }
    for (size_t i = last_key; i < ev.size(); i++)
        s.frames_after_last_key += ev[i] == "frame";
    s.tail.assign(ev.begin() + last_frame + 1, ev.end());
    return s;
}

void sleep_ms(int ms)
{
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// The program on the stand-in, its log in a folder of the test's own.
struct recorded {
    std::string dir, log;
    child c;
};

void start(recorded& r, const std::vector<std::string>& env)
{
    r.dir = make_temp_dir();
    r.log = r.dir + "/calls.log";
    // The stand-in notes whether a context is still current when the HMD and the runtime go.
    std::vector<std::string> all = {"VIREO_RUNTIME=" VIREO_TEST_BIN "/libvireo_recorder.so",
                                    "VIREO_RECORDER_LOG=" + r.log, "VIREO_RECORDER_GL_STATE=1"};
    all.insert(all.end(), env.begin(), env.end());
    ASSERT_TRUE(child_start(r.c, vireo_setup(all)));
}

// Waits until the log holds at least n frame ends (the loop is running), or fails.
void wait_frames(recorded& r, int n)
{
    for (int i = 0; i < 2000 && count(read_file(r.log), "ovrHmd_EndFrame\n") < n; i++) {
        ASSERT_TRUE(child_running(r.c)) << "ended early:\n" << child_stderr(r.c);
        sleep_ms(5);
    }
    ASSERT_GE(count(read_file(r.log), "ovrHmd_EndFrame\n"), n) << "the loop did not start";
}

std::vector<std::string> finish(recorded& r)
{
    EXPECT_TRUE(child_wait(r.c, 20)) << "still running";
    EXPECT_EQ(child_exit_code(r.c), 0) << child_stderr(r.c);
    std::string log = read_file(r.log);
    child_release(r.c);
    remove_tree(r.dir);
    return events(log);
}

struct key_case {
    const char* name;
    const char* hsw;                   // VIREO_RECORDER_HSW
    std::vector<std::string> keys;     // pressed one after the other, the last one ending the run
    std::vector<std::string> expected; // what they cause, in order
};

class Keys : public testing::TestWithParam<key_case> {};

// Each key is pressed and released; a release that queried the warning would show up as an
// extra query. The last key ends the program: exactly one frame, then destroy and shutdown, while
// the OpenGL context is still current (a "(no context)" event would say it was gone).
TEST_P(Keys, CauseTheirRuntimeCallsThenOneFrameAndShutdown)
{
    const key_case& k = GetParam();
    recorded r;
    start(r, {std::string("VIREO_RECORDER_HSW=") + k.hsw, "VIREO_RECORDER_DELAY_MS=5"});
    wait_frames(r, 1);
    ASSERT_TRUE(focus_and_press(k.keys));
    split_events s = split(finish(r));
    EXPECT_EQ(s.keys, k.expected);
    EXPECT_EQ(s.frames_after_last_key, 1);
    EXPECT_EQ(s.tail, (std::vector<std::string>{"destroy", "shutdown"}));
}

INSTANTIATE_TEST_SUITE_P(
    Presses, Keys,
    testing::Values(
        key_case{"EscapeWhileWarningShown", "1", {"Escape"}, {"shown?yes", "dismiss"}},
        key_case{"AnyKeyQueriesDismissOnlyWhileShown",
                 "1",
                 {"a", "F5", "Escape"},
                 {"shown?yes", "dismiss", "shown?no", "shown?no"}},
        key_case{"NoWarningNoDismissal", "0", {"r", "Escape"}, {"shown?no", "recenter", "shown?no"}},
        // A modifier is a key-down of its own (it queries), and does not stop `r` recentring.
        key_case{"ModifiersIgnored",
                 "0",
                 {"shift+r", "ctrl+r", "Escape"},
                 {"shown?no", "shown?no", "recenter", "shown?no", "shown?no", "recenter", "shown?no"}}),
    [](const testing::TestParamInfo<key_case>& p) { return std::string(p.param.name); });

// Runs request right after a frame end has been logged, while the stand-in sleeps in that frame
// end, so that everything it sends is in the queue when the next pass polls. Gives the number of
// frames ended by then.
template <class F> int during_frame(recorded& r, F request)
{
    int frames = count(read_file(r.log), "  tex1 ");
    for (int i = 0; i < 1000 && count(read_file(r.log), "  tex1 ") == frames; i++)
        sleep_ms(1);
    frames = count(read_file(r.log), "  tex1 ");
    EXPECT_TRUE(request());
    return frames;
}

// Escape and `r` arrive in one queue: both are handled in the same pass, then exactly one frame
// is rendered.
TEST(KeysInOneQueue, EscapeThenRBothActAndOneMoreFrameFollows)
{
    recorded r;
    start(r, {"VIREO_RECORDER_HSW=1", "VIREO_RECORDER_DELAY_MS=300"});
    wait_frames(r, 1);
    std::string win = find_window("^Vireo$");
    ASSERT_FALSE(win.empty());
    ASSERT_TRUE(focus_window(win));
    int frames = during_frame(r, [] { return xdotool({"key", "--delay", "0", "Escape", "r"}); });
    std::vector<std::string> ev = finish(r);

    EXPECT_EQ(std::count(ev.begin(), ev.end(), std::string("frame")), frames + 1);
    split_events s = split(ev);
    EXPECT_EQ(s.keys, (std::vector<std::string>{"shown?yes", "dismiss", "shown?no", "recenter"}));
    EXPECT_EQ(s.frames_after_last_key, 1);
    EXPECT_EQ(s.tail, (std::vector<std::string>{"destroy", "shutdown"}));
}

// Held down, `r` auto-repeats; every repeat is a fresh key-down that queries and recentres.
TEST(KeysHeld, RRecentresOnEveryRepeat)
{
    recorded r;
    start(r, {"VIREO_RECORDER_HSW=0", "VIREO_RECORDER_DELAY_MS=5"});
    wait_frames(r, 1);
    std::string win = find_window("^Vireo$");
    ASSERT_FALSE(win.empty());
    ASSERT_TRUE(focus_window(win));
    ASSERT_TRUE(xdotool({"keydown", "r", "sleep", "1.2", "keyup", "r", "key", "Escape"}));
    split_events s = split(finish(r));

    ASSERT_GE(s.keys.size(), 8u) << "expected the server's auto-repeat to give several key-downs";
    std::vector<std::string> expected;
    for (size_t i = 0; i + 1 < s.keys.size(); i += 2) {
        expected.push_back("shown?no");
        expected.push_back("recenter");
    }
    expected.push_back("shown?no");  // Escape
    EXPECT_EQ(s.keys, expected);
}

// A quit request behaves like Escape: exactly one more frame, then destroy and shutdown.
TEST(QuitRequest, RendersOneMoreFrameThenShutsDown)
{
    recorded r;
    start(r, {"VIREO_RECORDER_DELAY_MS=300"});
    wait_frames(r, 1);
    std::string win = find_window("^Vireo$");
    ASSERT_FALSE(win.empty());
    int frames = during_frame(r, [&] { return request_close(win); });
    std::vector<std::string> ev = finish(r);
    std::vector<std::string> expected(frames + 1, "frame");
    expected.push_back("destroy");
    expected.push_back("shutdown");
    EXPECT_EQ(ev, expected);
}

}  // namespace
