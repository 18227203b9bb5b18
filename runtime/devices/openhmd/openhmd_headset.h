// A real headset opened through OpenHMD: its figures, lens and strings, and its orientation read
// on demand (OpenHMD's own update threads are off; each reading updates its context first).
#ifndef VIREO_RUNTIME_OPENHMD_HEADSET_H
#define VIREO_RUNTIME_OPENHMD_HEADSET_H

#include <string>
#include <vector>

#include "openhmd_api.h"
#include "openhmd_display.h"
#include "openhmd_lens.h"

struct openhmd_options {
    const char* library;      // the library to load; OPENHMD_LIBRARY when null
    const char* test_device;  // for tests: a product name of OpenHMD's own devices that counts as a headset
    bool print;               // writes the device's figures to standard output when it opens
};

struct openhmd_headset {
    openhmd_api api;
    ohmd_context* context;
    ohmd_device* device;
    std::string manufacturer, product, path;
    openhmd_figures figures;
    lens_model lens;
    unsigned replaced;        // openhmd_bad_* bits of the figures not used
    bool positional;          // the device tracks position too
    std::string display_name; // the headset's monitor, once found
    monitor_watch watch;      // while the frame fills that monitor
    SDL_Window* watched_window; // the window that fills it
};

// Opens the index-th headset OpenHMD lists (counting real headsets only). Null when OpenHMD or
// such a headset is missing (quietly), or after one line when the headset is there but cannot be
// opened, or the library is broken.
openhmd_headset* openhmd_open(int index, const openhmd_options& options);

void openhmd_close(openhmd_headset* h);

// Every device OpenHMD lists (up to the most believed), printable, each with whether it counts as
// a headset; none when OpenHMD cannot be loaded. For vireo-info.
std::vector<std::string> openhmd_listing(const openhmd_options& options);

// The device's pose now, in the world frame (y up, looking along -z); the position stays at the
// origin unless the device tracks it.
ovrPosef openhmd_read_pose(openhmd_headset& h);

#endif
