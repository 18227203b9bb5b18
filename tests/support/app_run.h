// Starting the built program from its run folder for the end-to-end tests.
#ifndef VIREO_TEST_APP_RUN_H
#define VIREO_TEST_APP_RUN_H

#include <string>
#include <vector>

#include "support/process.h"

// The line of a start without a real HMD, on standard error.
extern const char device_error[];

// The program in its run folder; extra_env and args are added.
child_setup vireo_setup(const std::vector<std::string>& extra_env = {}, const std::vector<std::string>& args = {});

// Waits for the program's window, focuses it and presses the keys; false, with the reason in
// the test's failure output, when any step fails.
bool focus_and_press(const std::vector<std::string>& keys);

// Waits until the window has the panel's size (the default virtual HMD's unless given) and shows
// something: set-up is done and the loop runs. False after about ten seconds without.
bool first_frame_shown(const std::string& window, int panel_w = 1920, int panel_h = 1080);

// Waits until the window shows frames being drawn: two screenshots of it at the panel's size
// differ, as the room's colours change from frame to frame, which a picture left from before
// cannot. False after about twenty seconds without.
bool frames_come(const std::string& window, int panel_w = 1920, int panel_h = 1080);

// Starts the program as setup says, presses Escape in its window, and gives how it ended. A key
// pressed before the loop runs waits in the queue for its first pass.
run_result run_to_escape(const child_setup& setup);

// The four standard output lines of a normal start, in order, and nothing else.
void expect_normal_output(const std::string& out);

// A normal start: its four lines and, on standard error, the device line alone.
void expect_normal_start(const run_result& r);

#endif
