// Starting the built program from its run folder for the end-to-end tests of this folder.
#ifndef VIREO_TEST_APP_RUN_H
#define VIREO_TEST_APP_RUN_H

#include <string>
#include <vector>

#include "support/process.h"

// The program in its run folder, with none of the runtime-choosing variables of the test's own
// environment; extra_env and args are added.
child_setup vireo_setup(const std::vector<std::string>& extra_env = {}, const std::vector<std::string>& args = {});

// Waits for the program's window, focuses it and presses the keys; false, with the reason in
// the test's failure output, when any step fails.
bool focus_and_press(const std::vector<std::string>& keys);

// Starts the program, presses Escape in its window, and gives how it ended. A key pressed before
// the loop runs waits in the queue for its first pass.
run_result run_to_escape(const child_setup& setup);

#endif
