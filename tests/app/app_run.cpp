// Starting the built program for the end-to-end tests.
#include "app_run.h"

#include <gtest/gtest.h>

#include "support/xwin.h"

// Starts the program as a child, sends keys to its X window and gathers how it ended; a failing
// step is recorded with ADD_FAILURE, which lets the calling test go on.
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
    std::string win = find_window("^Vireo$");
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

run_result run_to_escape(const child_setup& setup)
{
    child c;
    // Returned as it stands when the start fails: -2000 lies outside the 0 to 255 of an exit
    // status.
    run_result r = {-2000, false, "", ""};
    if (!child_start(c, setup)) {
        ADD_FAILURE() << "could not start the program";
        return r;
    }
    // Without the key press the run still goes on to the wait and the release below.
    if (!focus_and_press({"Escape"}))
        ADD_FAILURE() << "stderr:\n" << child_stderr(c);
    child_wait(c, 20);
    // Status and both streams are taken from c before child_release.
    r = {child_exit_code(c), c.timed_out, child_stdout(c), child_stderr(c)};
    child_release(c);
    return r;
}

