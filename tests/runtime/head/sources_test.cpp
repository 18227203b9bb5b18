// The head sources chosen by VIREO_HEAD: the pose each gives after some frames on the stepped
// clock (the mouse dragged by real pointer events on the test's own display), and how replay files
// are read and refused.
#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/clock.h"
#include "head/head.h"
#include "head/tracker.h"
#include "support/process.h"
#include "support/xwin.h"
#include "tracker_fixture.h"

namespace {

// A plain SDL window on the test's display, the one the mouse source watches.
struct mouse_window {
    SDL_Window* win = nullptr;
    std::string xid;  // its X window, for xdotool
};

mouse_window& window_for_mouse()
{
    static mouse_window w;
    if (!w.win) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return w;
        w.win = SDL_CreateWindow("tracker mouse", 0, 0, 640, 480, SDL_WINDOW_SHOWN);
        if (!w.win)
            return w;
        w.xid = find_window("^tracker mouse$");
        // Lets SDL see the window mapped before any pointer event arrives.
        for (int i = 0; i < 20; i++) {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    return w;
}

// Runs xdotool against the window, then pumps SDL's events (as the program's loop does) until
// SDL's mouse state satisfies `seen`, or ten seconds have passed (a loaded machine's X server
// can lag that far behind).
bool pointer(const std::string& actions, const std::function<bool(int x, int y, Uint32 buttons)>& seen)
{
    mouse_window& w = window_for_mouse();
    std::vector<std::string> args;
    std::istringstream words(actions);
    for (std::string word; words >> word;)
        args.push_back(word == "WIN" ? w.xid : word);
    if (!xdotool(args))
        return false;
    int x = 0, y = 0;
    Uint32 b = 0;
    for (int i = 0; i < 2000; i++) {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        b = SDL_GetMouseState(&x, &y);
        if (seen(x, y, b))
            return true;
        usleep(5000);
    }
    ADD_FAILURE() << "after \"xdotool " << actions << "\" SDL's pointer is at " << x << ", " << y << " with buttons " << b
                  << (SDL_GetMouseFocus() ? "" : ", not over the window");
    return false;
}

// A drag from (100, 100) to (200, 60), then the button let go and the pointer moved on: 100 pixels
// right and 40 up at the default 0.25 degrees per pixel, and nothing after the release.
void drag_mouse(int step)
{
    bool ok = true;
    if (step == 0)
        // Apart, because SDL takes no click in the moment the pointer brings the window focus.
        ok = pointer("mousemove --window WIN 100 100", [](int x, int y, Uint32) { return x == 100 && y == 100; }) &&
             (SDL_Delay(50), pointer("mousedown 1", [](int, int, Uint32 b) { return b != 0; }));
    else if (step == 10)
        ok = pointer("mousemove --window WIN 200 60", [](int x, int y, Uint32) { return x == 200 && y == 60; });
    else if (step == 20)
        ok = pointer("mouseup 1", [](int, int, Uint32 b) { return b == 0; });
    else if (step == 25)
        ok = pointer("mousemove --window WIN 400 300", [](int x, int y, Uint32) { return x == 400 && y == 300; });
    EXPECT_TRUE(ok) << "the pointer did not do what xdotool was told at step " << step;
}

// Two turns of a second each and back: yaw 0 -> 90 -> 0 degrees while x goes 0 -> 1 -> 0 metres.
const char* turn_and_back = "0 0 0 0 1 0 0 0\n"
                            "1 0 0.70710678 0 0.70710678 1 0 0\n"
                            "2 0 0 0 1 0 0 0\n";

struct source_case {
    const char* name;
    const char* setting;        // VIREO_HEAD, or null for unset
    std::string replay;         // written to a file whose path replaces FILE in the setting
    int steps;
    double dt;
    void (*act)(int step);      // done before each step, or null
    angles want;                // degrees
    ovrVector3f position;
    const char* error;          // a piece of the one error line expected, or null for none
};

class HeadSource : public testing::TestWithParam<source_case> {};

TEST_P(HeadSource, PoseAfterSteps)
{
    const source_case& c = GetParam();
    std::string setting = c.setting ? c.setting : "";
    if (!c.replay.empty())
        setting.replace(setting.find("FILE"), 4, write_file(std::string(c.name) + ".txt", c.replay));
    if (c.act) {
        ASSERT_FALSE(window_for_mouse().xid.empty()) << SDL_GetError();
    }

    testing::internal::CaptureStderr();
    start_head(c.setting ? setting.c_str() : nullptr);
    ovrPosef pose = tracker_pose(head(), runtime_clock());
    for (int i = 0; i < c.steps; i++) {
        if (c.act)
            c.act(i);
        clock_step(c.dt);
        pose = tracker_pose(head(), runtime_clock());
    }
    std::string err = testing::internal::GetCapturedStderr();

    angles a = angles_of(pose.Orientation);
    EXPECT_NEAR(a.yaw, c.want.yaw, 0.01);
    EXPECT_NEAR(a.pitch, c.want.pitch, 0.01);
    EXPECT_NEAR(a.roll, c.want.roll, 0.01);
    EXPECT_NEAR(pose.Position.x, c.position.x, 1e-4);
    EXPECT_NEAR(pose.Position.y, c.position.y, 1e-4);
    EXPECT_NEAR(pose.Position.z, c.position.z, 1e-4);
    if (c.error) {
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
        EXPECT_EQ(err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tracker, HeadSource,
    testing::Values(
        source_case{"unset", nullptr, "", 50, frame_dt, nullptr, {0, 0, 0}, {0, 0, 0}, nullptr},
        source_case{"still", "still", "", 50, frame_dt, nullptr, {0, 0, 0}, {0, 0, 0}, nullptr},
        // Five seconds in: a quarter of the 20 s look around, so the yaw is at its 0.5 rad peak.
        source_case{"scripted", "scripted", "", 375, frame_dt, nullptr, {28.6479, -2.3516, 0.6457},
                    {-0.034641f, 0.015f, -0.029248f}, nullptr},
        source_case{"mouse", "mouse", "", 30, frame_dt, drag_mouse, {-25, 10, 0}, {0, 0, 0}, nullptr},
        // 2.5 s into a 2 s recording: looped, half way through the first turn.
        source_case{"replay_looped", "replay:FILE", turn_and_back, 375, 1.0 / 150, nullptr, {45, 0, 0},
                    {0.5f, 0, 0}, nullptr},
        source_case{"replay_second_turn", "replay:FILE", turn_and_back, 100, 0.0125, nullptr, {67.5, 0, 0},
                    {0.75f, 0, 0}, nullptr},
        source_case{"unknown", "spinning", "", 10, frame_dt, nullptr, {0, 0, 0}, {0, 0, 0},
                    "VIREO_HEAD: \"spinning\" is not a head source"},
        source_case{"replay_missing", "replay:/nonexistent/head.txt", "", 10, frame_dt, nullptr, {0, 0, 0}, {0, 0, 0},
                    "head replay /nonexistent/head.txt: cannot be opened (No such file or directory)"}),
    [](const testing::TestParamInfo<source_case>& info) { return std::string(info.param.name); });

// Loads `text` as a replay file and gives what was written to standard error.
std::string load_replay(const std::string& name, const std::string& text, std::string* path = nullptr)
{
    std::string p = write_file(name, text);
    if (path)
        *path = p;
    testing::internal::CaptureStderr();
    start_head(("replay:" + p).c_str());
    return testing::internal::GetCapturedStderr();
}

TEST(Replay, ReadsCommentsBlankLinesTabsAndWindowsLineEnds)
{
    std::string err = load_replay("valid.txt",
                                  "# recorded head: time qx qy qz qw px py pz\r\n"
                                  "\r\n"
                                  "0.5\t0 0 0 2   0.1 1.6 -0.2  # a unit quaternion is not required\r\n"
                                  "   \r\n"
                                  "1.5e0 0 0.38268343 0 0.92387953 0.1 1.6 -1.2\r\n");
    EXPECT_EQ(err, "");
    // Playback starts at the first sample, whatever its time.
    ovrPosef p = tracker_pose(head(), runtime_clock());
    EXPECT_NEAR(degrees_between(p.Orientation, {0, 0, 0, 1}), 0, 1e-4);
    EXPECT_NEAR(p.Position.y, 1.6, 1e-6);
    clock_step(0.5);
    p = tracker_pose(head(), runtime_clock());
    EXPECT_NEAR(angles_of(p.Orientation).yaw, 22.5, 1e-3);
    EXPECT_NEAR(p.Position.z, -0.7, 1e-6);
}

struct bad_line {
    const char* name;
    std::string text;
    int line;
    const char* why;
};

// A sample line made `length` characters long (line end not counted) by a trailing comment.
std::string sample_of_length(size_t length)
{
    std::string line = "1 0 0 0 1 0 0 0 #";
    return line + std::string(length - line.size(), 'x');
}

class MalformedReplay : public testing::TestWithParam<bad_line> {};

// Whatever came before the bad line, the head stays still, and the one line names file and line.
TEST_P(MalformedReplay, NamesFileAndLineAndStaysStill)
{
    const bad_line& c = GetParam();
    std::string path;
    std::string err = load_replay(std::string(c.name) + ".txt",
                                  "# header\n0 0 0.38268343 0 0.92387953 1 2 3\n" + c.text + "\n5 0 0 0 1 0 0 0\n",
                                  &path);
    std::string where = "virtual HMD: head replay " + path + " line " + std::to_string(c.line) + ": ";
    EXPECT_EQ(err.find(where), 0u) << err;
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
    EXPECT_NE(err.find("the head stays still"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    clock_step(0.5);
    ovrPosef p = tracker_pose(head(), runtime_clock());
    EXPECT_EQ(degrees_between(p.Orientation, {0, 0, 0, 1}), 0);
    EXPECT_EQ(p.Position.x, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tracker, MalformedReplay,
    testing::Values(
        bad_line{"too_few", "1 0 0 0 1 0 0", 3, "expected 8 numbers (time, quaternion x y z w, position x y z), found 7"},
        bad_line{"too_many", "1 0 0 0 1 0 0 0 9", 3, "found more than 8"},
        bad_line{"word", "1 0 0 0 one 0 0 0", 3, "\"one\" is not a finite decimal number"},
        bad_line{"nan", "1 nan 0 0 1 0 0 0", 3, "\"nan\" is not a finite"},
        bad_line{"infinity", "1 0 0 0 1 inf 0 0", 3, "\"inf\" is not a finite"},
        bad_line{"overflow", "1 0 0 0 1 1e999 0 0", 3, "\"1e999\" is not a finite"},
        bad_line{"hex", "0x1 0 0 0 1 0 0 0", 3, "\"0x1\" is not a finite"},
        bad_line{"same_time", "\n0 0 0 0 1 0 0 0", 4, "time 0 is not after the previous sample's 0"},
        bad_line{"earlier_time", "-1 0 0 0 1 0 0 0", 3, "time -1 is not after the previous sample's 0"},
        bad_line{"zero_quaternion", "1 0 0 0 0 0 0 0", 3, "the orientation quaternion has no length"},
        bad_line{"position_beyond_a_float", "1 0 0 0 1 0 1e39 0", 3, "\"1e39\" is beyond the range of a position"},
        bad_line{"line_of_1025_characters", sample_of_length(1025), 3, "longer than 1024 characters"},
        bad_line{"line_of_1025_characters_before_crlf", sample_of_length(1025) + "\r", 3,
                 "longer than 1024 characters"},
        bad_line{"zero_byte", std::string("1 0 0 0 1 0 0 0\0", 16) + "junk", 3, "holds a zero byte"}),
    [](const testing::TestParamInfo<bad_line>& info) { return std::string(info.param.name); });

// The longest line allowed, 1,024 characters, with each line end and as the file's last line.
TEST(Replay, ReadsLinesOfTheLongestLength)
{
    for (const char* end : {"\n", "\r\n", ""}) {
        std::string err = load_replay("longest.txt", "0 0 0 0 1 0 0 0\n" + sample_of_length(1024) + end);
        EXPECT_EQ(err, "") << "line end \"" << end << "\"";
    }
}

// Components far from 1, in either direction, still give the rotation they point at; positions up
// to the largest single-precision float are kept.
TEST(Replay, NormalisesQuaternionsOfAnyFiniteSize)
{
    struct quat_case {
        const char* components;
        ovrQuatf want;
    };
    const float h = 0.70710678f;
    const quat_case cases[] = {
        {"1e200 0 0 1e200", {h, 0, 0, h}},
        {"0 -1e300 0 1e300", {0, -h, 0, h}},
        {"1e-200 0 0 1e-200", {h, 0, 0, h}},
        {"0 0 4.9e-324 0", {0, 0, 1, 0}},
        {"3e38 0 0 3e38", {h, 0, 0, h}},
    };
    for (const quat_case& c : cases) {
        std::string err = load_replay("quaternion.txt", std::string("0 ") + c.components + " 3e38 -3e38 0\n");
        ASSERT_EQ(err, "") << c.components;
        ovrPosef p = tracker_pose(head(), runtime_clock());
        EXPECT_LT(degrees_between(p.Orientation, c.want), 1e-3) << c.components;
        EXPECT_FLOAT_EQ(p.Position.x, 3e38f) << c.components;
        EXPECT_FLOAT_EQ(p.Position.y, -3e38f) << c.components;
    }
}

TEST(Replay, RefusesFilesItCannotUse)
{
    struct file_case {
        const char* name;
        std::string path;
        const char* why;
    };
    std::string big = write_file("big.txt", "");
    ASSERT_EQ(truncate(big.c_str(), HEAD_REPLAY_MAX_BYTES + 1), 0);
    std::string many;
    for (int i = 0; i <= HEAD_REPLAY_MAX_SAMPLES; i++)
        many += std::to_string(i) + " 0 0 0 1 0 0 0\n";
    std::string fifo = write_file("fifo.txt", "");
    ASSERT_EQ(unlink(fifo.c_str()), 0);
    ASSERT_TRUE(make_fifo(fifo));
    file_case cases[] = {
        {"missing", "/nonexistent/head.txt", ": cannot be opened (No such file or directory)"},
        {"folder", "/", ": is not a regular file"},
        {"fifo", fifo, ": is not a regular file"},
        {"device", "/dev/zero", ": is not a regular file"},
        {"empty", write_file("empty.txt", ""), ": holds no samples"},
        {"comments", write_file("comments.txt", "# nothing\n\n   # here\n"), ": holds no samples"},
        {"too_large", big, ": is larger than 16777216 bytes"},
        {"too_many", write_file("many.txt", many), " line 200001: more than 200000 samples"},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        start_head(("replay:" + c.path).c_str());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "virtual HMD: head replay " + c.path + c.why + "; the head stays still\n");
        clock_step(1);
        EXPECT_EQ(degrees_between(tracker_pose(head(), runtime_clock()).Orientation, {0, 0, 0, 1}), 0);
    }
    unlink(fifo.c_str());
}

// The file's name swapped between a replay file and a FIFO while it is loaded again and again:
// whatever the name holds when it is opened, the load ends at once, with the samples or refusing
// the FIFO. A FIFO put in the file's place after its name was looked at would hold a blocking
// open for good; such a load is let go after a few seconds, by opening the FIFO's other end.
TEST(Replay, AFileSwappedForAFifoNeverHoldsTheLoad)
{
    std::string dir = make_temp_dir(), name = dir + "/head.txt", file = dir + "/file", fifo = dir + "/fifo";
    std::string next = dir + "/next";
    ASSERT_TRUE(put_file(file, "0 0 0 0 1 0 0 0\n"));
    ASSERT_TRUE(make_fifo(fifo));
    ASSERT_EQ(link(file.c_str(), name.c_str()), 0);
    std::atomic<bool> stop{false}, done{false};
    std::atomic<int> loads{0};
    testing::internal::CaptureStderr();
    std::thread loader([&] {
        head_recording r;
        while (!stop) {
            head_replay_load(r, name.c_str());
            loads++;
        }
        head_replay_clear(r);
        done = true;
    });
    // The name is replaced in one step, so it always names one of the two.
    for (int i = 0; loads < 2000 && i < 100000; i++) {
        ASSERT_EQ(link((i % 2 ? file : fifo).c_str(), next.c_str()), 0);
        ASSERT_EQ(rename(next.c_str(), name.c_str()), 0);
    }
    stop = true;
    for (int waited = 0; !done && waited < 500; waited++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bool held = !done;
    if (held)
        close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    loader.join();
    std::string err = testing::internal::GetCapturedStderr();
    remove_tree(dir);

    EXPECT_FALSE(held) << "a load waited on the FIFO";
    std::vector<std::string> lines = split_lines(err);
    EXPECT_GT(lines.size(), 0u) << "the FIFO was never met";
    for (const std::string& line : lines)
        ASSERT_EQ(line, "virtual HMD: head replay " + name + ": is not a regular file; the head stays still");
}

// The file's name and what it holds reach the message, but not as controls of the terminal.
TEST(Replay, EscapesControlBytesOfTheNameAndTheContent)
{
    testing::internal::CaptureStderr();
    start_head("replay:/nonexistent/\x1b[31mhead\n.txt");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "virtual HMD: head replay /nonexistent/\\x1b[31mhead\\x0a.txt: cannot be opened (No such file or "
              "directory); the head stays still\n");

    std::string path;
    std::string err = load_replay("escape.txt", "0 0 0 0 1 0 0 0\n1 0 0 \x1b[2J 1 0 0 0\n", &path);
    EXPECT_EQ(err, "virtual HMD: head replay " + path +
                       " line 2: \"\\x1b[2J\" is not a finite decimal number; the head stays still\n");
}

// A file within the size limit when the runtime looks at its size, grown past it before the
// runtime reads it: a permission listener holds the runtime's open until it has appended 4 MiB of
// comments. Listening needs the right to (root); the test is skipped without it.
TEST(Replay, StopsReadingAFileThatGrowsPastTheLimit)
{
    std::string comment = "#" + std::string(1022, 'x') + "\n";
    std::string text = "0 0 0 0 1 0 0 0\n";
    while (text.size() + comment.size() <= HEAD_REPLAY_MAX_BYTES)
        text += comment;
    std::string path = write_file("growing.txt", text);
    std::string growth;
    while (growth.size() < 4u << 20)
        growth += comment;

    int listener = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    if (listener < 0) {
        unlink(path.c_str());
        GTEST_SKIP() << "cannot listen for file opens: " << strerror(errno);
    }
    int appender = open(path.c_str(), O_WRONLY | O_APPEND);  // opened before the listening starts
    ASSERT_GE(appender, 0);
    ASSERT_EQ(fanotify_mark(listener, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, path.c_str()), 0) << strerror(errno);
    std::atomic<bool> done{false};
    bool grown = false;
    std::thread grow([&] {
        while (!done) {
            pollfd p = {listener, POLLIN, 0};
            fanotify_event_metadata ev;
            if (poll(&p, 1, 50) <= 0 || read(listener, &ev, sizeof ev) != (ssize_t)sizeof ev)
                continue;
            if (!grown)
                grown = write(appender, growth.data(), growth.size()) == (ssize_t)growth.size();
            fanotify_response allow = {ev.fd, FAN_ALLOW};
            (void)!write(listener, &allow, sizeof allow);
            close(ev.fd);
        }
    });
    testing::internal::CaptureStderr();
    start_head(("replay:" + path).c_str());
    std::string err = testing::internal::GetCapturedStderr();
    done = true;
    grow.join();
    close(appender);
    close(listener);
    unlink(path.c_str());

    ASSERT_TRUE(grown);
    EXPECT_EQ(err, "virtual HMD: head replay " + path + ": is larger than 16777216 bytes; the head stays still\n");
}

}  // namespace
