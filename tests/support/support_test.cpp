// The test-support layer itself, where a fault would make other tests pass or fail for the wrong
// reason: the environment a child gets, its exit status and streams, the kill of its whole process
// group on timeout, and screenshots of windows with known contents.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "support/gl_state.h"
#include "support/gl_window.h"
#include "support/image.h"
#include "support/process.h"
#include "support/screenshot.h"

// After gtest: Xlib defines names such as None and Bool as macros.
#include <X11/Xlib.h>

namespace {

bool has_line(const std::string& text, const std::string& line)
{
    for (const std::string& l : split_lines(text))
        if (l == line)
            return true;
    return false;
}

// Children are kept from the settings by their prefix: every name in the runtime's table has it.
TEST(ChildEnvironment, EverySettingOfTheTableHasThePrefixThatIsDropped)
{
#define SETTING(id, name, ...) name,
    const char* const names[] = {
#include "core/settings_table.h"
    };
#undef SETTING
    ASSERT_GT(sizeof names / sizeof *names, 5u);
    for (const char* name : names)
        EXPECT_EQ(std::string(name).compare(0, 6, "VIREO_"), 0) << name;
}

// A setting in the developer's shell must not reach the program under test unless the test sets it.
TEST(ChildEnvironment, DropsSettingsKeepsTheRestAndAppliesChanges)
{
    setenv("VIREO_IPD", "0.07", 1);
    setenv("VIREO_SOMETHING_NEW", "1", 1);
    setenv("VIREO_TEST_KEPT_VAR", "kept", 1);
    setenv("VIREOX_NOT_A_SETTING", "kept", 1);
    setenv("TSUP_REMOVED", "gone", 1);
    child_setup setup;
    setup.argv = {"/usr/bin/env"};
    setup.env = {"VIREO_HEAD=scripted", "TSUP_REMOVED", "TSUP_ADDED=a=b"};
    run_result r = run_child(setup, 10);
    for (const char* name : {"VIREO_IPD", "VIREO_SOMETHING_NEW", "VIREO_TEST_KEPT_VAR", "VIREOX_NOT_A_SETTING",
                             "TSUP_REMOVED"})
        unsetenv(name);

    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out, "VIREO_HEAD=scripted")) << r.out;
    EXPECT_TRUE(has_line(r.out, "TSUP_ADDED=a=b")) << r.out;
    EXPECT_TRUE(has_line(r.out, "VIREOX_NOT_A_SETTING=kept")) << r.out;
    EXPECT_TRUE(has_line(r.out, std::string("PATH=") + getenv("PATH"))) << r.out;
    for (const char* gone : {"VIREO_IPD=", "VIREO_SOMETHING_NEW=", "VIREO_TEST_KEPT_VAR=", "TSUP_REMOVED="})
        EXPECT_EQ(("\n" + r.out).find(std::string("\n") + gone), std::string::npos) << gone << " reached the child";
}

TEST(ChildRun, GivesExitStatusAndBothStreams)
{
    const struct {
        const char* script;
        int code;
        const char* out;
        const char* err;
    } cases[] = {
        {"echo out; echo err >&2", 0, "out\n", "err\n"},
        {"printf 'no newline'; exit 3", 3, "no newline", ""},
        {"echo before >&2; kill -TERM $$", -1000 - SIGTERM, "", "before\n"},
        {"read line; echo \"[$line]\"", 0, "[]\n", ""},  // standard input is empty
    };
    for (auto& c : cases) {
        child_setup setup;
        setup.argv = {"/bin/sh", "-c", c.script};
        run_result r = run_child(setup, 10);
        EXPECT_EQ(r.code, c.code) << c.script;
        EXPECT_FALSE(r.timed_out) << c.script;
        EXPECT_EQ(r.out, c.out) << c.script;
        EXPECT_EQ(r.err, c.err) << c.script;
    }

    child_setup missing;
    missing.argv = {"/nonexistent/program"};
    EXPECT_EQ(run_child(missing, 10).code, 127);
    child_setup no_folder;
    no_folder.argv = {"/bin/true"};
    no_folder.cwd = "/nonexistent/folder";
    EXPECT_EQ(run_child(no_folder, 10).code, 126);
    child none;
    EXPECT_FALSE(child_start(none, child_setup())) << "an empty command line starts nothing";
}

// A zombie counts as ended: the process that inherits it may not reap it at once.
bool ended(pid_t pid)
{
    for (int i = 0; i < 200; i++) {
        std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        size_t paren = stat.rfind(')');
        if (stat.empty() || (paren != std::string::npos && stat.compare(paren, 3, ") Z") == 0))
            return true;
        usleep(10000);
    }
    return false;
}

// A program that hangs is killed with everything it started, so a test's timeout leaves nothing
// running behind it.
TEST(ChildRun, TimeoutKillsTheWholeProcessGroup)
{
    child_setup setup;
    setup.argv = {"/bin/sh", "-c", "sleep 60 & echo $!; wait"};
    child c;
    ASSERT_TRUE(child_start(c, setup));
    ASSERT_TRUE(child_wait_output(c, "\n", 10));
    pid_t grandchild = atoi(child_stdout(c).c_str());
    ASSERT_GT(grandchild, 0);
    EXPECT_EQ(getpgid(grandchild), c.pid) << "the child leads a process group of its own";

    EXPECT_FALSE(child_wait(c, 0.2));
    EXPECT_TRUE(c.timed_out);
    EXPECT_EQ(child_exit_code(c), -1000 - SIGKILL);
    EXPECT_TRUE(ended(grandchild)) << "what the child started still runs";
    child_release(c);
}

// Released by hand or by going out of scope (a test that stops at a failed assertion), a running
// child is killed; one moved to another owner runs on until that owner lets it go.
TEST(ChildRun, ReleaseKillsARunningChild)
{
    child_setup setup;
    setup.argv = {"/bin/sleep", "60"};
    child c;
    ASSERT_TRUE(child_start(c, setup));
    pid_t pid = c.pid;
    EXPECT_TRUE(child_running(c));
    child_release(c);
    EXPECT_TRUE(ended(pid));

    pid_t scoped = -1;
    {
        child in_scope;
        ASSERT_TRUE(child_start(in_scope, setup));
        scoped = in_scope.pid;
    }
    EXPECT_TRUE(ended(scoped)) << "a child that went out of scope still runs";

    child owner;
    {
        child first;
        ASSERT_TRUE(child_start(first, setup));
        owner = std::move(first);
    }
    EXPECT_TRUE(child_running(owner)) << "the moved child was killed with its first owner";
    pid_t moved = owner.pid;
    owner = child();
    EXPECT_TRUE(ended(moved));
}

// A plain X window filled with one colour: what the screenshot reads back, channel by channel.
TEST(Screenshot, ReadsAWindowsPixelsAsRedGreenBlue)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        GTEST_SKIP() << "no X display";
    Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 10, 20, 64, 48, 0, 0, 0x123456);
    XSelectInput(dpy, win, ExposureMask);
    XMapWindow(dpy, win);
    XEvent ev;
    XWindowEvent(dpy, win, ExposureMask, &ev);  // mapped and painted with its background
    std::string id = std::to_string(win);

    image img = screenshot(id);
    ASSERT_EQ(img.w, 64);
    ASSERT_EQ(img.h, 48);
    EXPECT_FALSE(img.bottom_up);
    for (auto [x, y] : {std::pair{0, 0}, {63, 47}, {30, 20}}) {
        EXPECT_EQ(img.at(x, y)[0], 0x12) << x << "," << y;
        EXPECT_EQ(img.at(x, y)[1], 0x34) << x << "," << y;
        EXPECT_EQ(img.at(x, y)[2], 0x56) << x << "," << y;
    }

    XUnmapWindow(dpy, win);
    XSync(dpy, False);
    EXPECT_TRUE(screenshot(id).empty()) << "an unmapped window has nothing to show";
    XDestroyWindow(dpy, win);
    XSync(dpy, False);
    EXPECT_TRUE(screenshot(id).empty()) << "a window that is gone";
    EXPECT_TRUE(screenshot("not a window").empty());
    EXPECT_FALSE(screenshot("root").empty());
    XCloseDisplay(dpy);
}

// A picture read back from OpenGL is written top row first, so it reads back upside up; a cut or
// hostile file reads as no picture.
TEST(Ppm, WritesTopRowFirstAndRefusesBrokenFiles)
{
    image gl;
    gl.w = 2;
    gl.h = 3;
    gl.bottom_up = true;
    for (int i = 0; i < 6; i++)
        gl.rgb.insert(gl.rgb.end(), {(unsigned char)i, (unsigned char)(10 * i), (unsigned char)(255 - i)});
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_ppm(gl, dir + "/a.ppm"));
    image back = read_ppm(dir + "/a.ppm");
    ASSERT_EQ(back.w, 2);
    ASSERT_EQ(back.h, 3);
    EXPECT_FALSE(back.bottom_up);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 2; x++)
            EXPECT_EQ(memcmp(back.at(x, y), gl.at(x, 2 - y), 3), 0) << x << "," << y;

    std::string whole = read_file(dir + "/a.ppm");
    const std::string broken[] = {whole.substr(0, whole.size() - 1), "P6 2 3 65535\n" + std::string(36, 0),
                                  "P6 100000 100000 255\n", "P3 2 3 255\n", ""};
    for (const std::string& bytes : broken) {
        FILE* f = fopen((dir + "/b.ppm").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        EXPECT_TRUE(read_ppm(dir + "/b.ppm").empty()) << bytes.substr(0, 20);
    }
    EXPECT_TRUE(read_ppm(dir + "/missing.ppm").empty());
    EXPECT_FALSE(write_ppm(image(), dir + "/c.ppm"));
    remove_tree(dir);
}

// Each change shows as the one piece it is, the units' texture state included, and taking the
// record does not itself change the active unit.
TEST(GlState, NamesExactlyWhatChanged)
{
    gl_window gl;
    ASSERT_TRUE(gl_window_open(gl));
    const struct {
        const char* change;
        void (*apply)();
    } cases[] = {
        {"viewport", [] { glViewport(1, 2, 3, 4); }},
        {"2D texture, unit 1", [] {
             static GLuint t;
             glGenTextures(1, &t);
             glActiveTexture(GL_TEXTURE1);
             glBindTexture(GL_TEXTURE_2D, t);
             glActiveTexture(GL_TEXTURE0);
         }},
        {"2D texturing enabled, unit 2", [] {
             glActiveTexture(GL_TEXTURE2);
             glEnable(GL_TEXTURE_2D);
             glActiveTexture(GL_TEXTURE0);
         }},
        {"active texture unit", [] { glActiveTexture(GL_TEXTURE1); }},
        {"current colour", [] { glColor4f(0.5f, 0.25f, 1, 1); }},
        {"pack alignment", [] { glPixelStorei(GL_PACK_ALIGNMENT, 8); }},
        {"alpha test", [] { glEnable(GL_ALPHA_TEST); }},
        {"shade model", [] { glShadeModel(GL_FLAT); }},
    };
    for (auto& c : cases) {
        gl_state before = gl_state_snapshot();
        EXPECT_EQ(gl_state_changes(before, gl_state_snapshot()), "") << "reading the state changed it";
        c.apply();
        std::string changes = gl_state_changes(before, gl_state_snapshot());
        EXPECT_EQ(changes.substr(0, changes.find(':')), c.change) << changes;
        EXPECT_EQ(std::count(changes.begin(), changes.end(), '\n'), 1) << changes;
    }
    gl_window_close(gl);
}

}  // namespace
