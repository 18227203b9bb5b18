// Starting the built program for the end-to-end tests.
#include "support/app_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <regex>

#include "support/screenshot.h"
#include "support/xwin.h"

// Starts the built program as a child process and judges what it draws and prints. A setup from
// vireo_setup goes through run_to_escape, which starts the child, has focus_and_press send Escape
// to its window, waits for the end and collects the exit code and both streams. The expect
// functions then check that record. The two frame functions poll screenshots of a window that is
// already open, so they need its id first.
const char device_error[] = "Error could not create device..\n";

child_setup vireo_setup(const std::vector<std::string>& extra_env, const std::vector<std::string>& args)
{
    child_setup setup;
    setup.argv = {VIREO_BIN_DIR "/vireo"};
    setup.argv.insert(setup.argv.end(), args.begin(), args.end());
    setup.cwd = VIREO_BIN_DIR;  // tex.bmp is read by its relative name
    setup.env = extra_env;
    return setup;
}

bool focus_and_press(const std::vector<std::string>& keys)
{
    std::string win = find_window("^Vireo$", 20);
    if (win.empty()) {
        ADD_FAILURE() << "the program's window did not appear";
        return false;
    }
    if (!focus_window(win)) {
        ADD_FAILURE() << "could not focus window " << win;
        return false;
    }
    if (!press_keys(keys)) {
        ADD_FAILURE() << "xdotool could not press the keys";
        return false;
    }
    return true;
}

bool first_frame_shown(const std::string& window, int panel_w, int panel_h)
{
    for (int tries = 0; tries < 400; tries++) {
        image im = screenshot(window);
        // The size is compared first, so a window not yet at the panel's size is passed over; at
        // the right size one non-zero channel byte is enough.
        if (im.w == panel_w && im.h == panel_h && std::any_of(im.rgb.begin(), im.rgb.end(), [](unsigned char v) { return v > 0; }))
            return true;
        usleep(25000);
    }
    return false;
}

bool frames_come(const std::string& window, int panel_w, int panel_h)
{
    image last;
    // The pause sits in the loop's increment so that the continue below waits too; 400 pauses of
    // 50 ms make the twenty seconds.
    for (int tries = 0; tries < 400; tries++, usleep(50000)) {
        image now = screenshot(window);
        if (now.w != panel_w || now.h != panel_h)
            continue;
        // The first picture of the right size has nothing to be compared with and only becomes
        // last.
        if (!last.empty() && now.rgb != last.rgb)
            return true;
        last = now;
    }
    return false;
}

run_result run_to_escape(const child_setup& setup)
{
    child c;
    run_result r = {-2000, false, "", ""};
    if (!child_start(c, setup)) {
        ADD_FAILURE() << "could not start the program";
        return r;
    }
    // A failed key press does not return early: the child must still be waited for and released.
    if (!focus_and_press({"Escape"}))
        ADD_FAILURE() << "stderr:\n" << child_stderr(c);
    child_wait(c, 20);
    // The streams and exit code are copied out before child_release gives the child up.
    r = {child_exit_code(c), c.timed_out, child_stdout(c), child_stderr(c)};
    child_release(c);
    return r;
}

void expect_normal_output(const std::string& out)
{
    std::vector<std::string> lines = split_lines(out);
    ASSERT_EQ(lines.size(), 4u) << out;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d+\.\d+\S*( .*)?)"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("initialized HMD: .+ - .+"))) << lines[1];
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[2], m, std::regex(R"(created render target: (\d+)x(\d+) \(texture size: (\d+)x(\d+)\))")))
        << lines[2];
    // Groups 1 and 2 are the asked width and height, and i + 2 picks the matching texture size.
    // Together the three checks accept only the smallest power of two that holds the asked size:
    // 1182 needs 2048, as 1024 is too small and 4096 is not below 2364.
    for (int i = 1; i <= 2; i++) {
        long asked = std::stol(m[i]), storage = std::stol(m[i + 2]);
        EXPECT_GE(storage, asked) << lines[2];
        EXPECT_LT(storage, 2 * asked) << lines[2];
        EXPECT_EQ(storage & (storage - 1), 0) << lines[2];
    }
    EXPECT_TRUE(lines[3] == "running in \"direct-hmd\" mode" || lines[3] == "running in \"extended desktop\" mode")
        << lines[3];
}

void expect_normal_start(const run_result& r)
{
    expect_normal_output(r.out);
    EXPECT_EQ(r.err, device_error);
}
