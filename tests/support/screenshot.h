// Screenshots on the test's X display, read straight from the X server (no shell, no helper
// program): what a window shows right now, as an image with its top row first.
#ifndef VIREO_TEST_SCREENSHOT_H
#define VIREO_TEST_SCREENSHOT_H

#include <string>

#include "support/image.h"

// The contents of the window with this id (as find_window gives it, decimal or 0x hex), or of the
// whole screen for "root". Empty when there is no display, no such window, or it is not mapped.
image screenshot(const std::string& window_id);

#endif
