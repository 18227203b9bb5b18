// Running the built program on the stand-in OpenXR runtime with the core validation layer on, and
// reading back what the stand-in logged: the display times it predicted, the views it located, the
// layers each frame submitted.
#ifndef VIREO_TESTS_OPENXR_STANDIN_RUN_H
#define VIREO_TESTS_OPENXR_STANDIN_RUN_H

#include <string>
#include <vector>

#include "support/process.h"

struct xr_pose {
    double q[4];  // x, y, z, w
    double p[3];
};

struct xr_view {
    xr_pose pose;
    double fov[4];  // angles left, right, up, down
};

struct xr_located {
    long long time;
    int space;
    int view;
    xr_view v;
};

// One xrEndFrame.
struct xr_frame {
    long long time;
    int layers;
    int space;  // of the projection layer; -1 without one
    xr_view views[2];
    bool quad;  // the warning's quad layer was there
};

struct standin_log {
    std::vector<std::string> lines;
    std::vector<long long> waits;  // predicted display times, in order
    std::vector<xr_located> located;
    std::vector<xr_frame> frames;
};

standin_log read_standin_log(const std::string& path);

struct standin_run {
    std::string dir;  // the stand-in's log and images and the validation layer's messages
    child c;
};

// Starts the program on the stand-in; `env` adds the stand-in's variant settings and others.
bool standin_start(standin_run& r, const std::vector<std::string>& env);

// Writes the runtime's fate into the stand-in's control file (STANDIN_XR_CONTROL): "gone", "other",
// "session-lost" and so on; false when it cannot.
bool standin_control(const standin_run& r, const std::string& fate);

// Waits until the stand-in has logged at least n lines starting with `prefix`; false on timeout or
// when the program ends.
bool standin_wait_lines(standin_run& r, const std::string& prefix, size_t n, double timeout_s = 20);

// Waits until the stand-in has ended at least n frames; false on timeout or when the program ends.
bool standin_wait_frames(standin_run& r, size_t n, double timeout_s = 20);

standin_log standin_read(const standin_run& r);

// What the validation layer reported: empty when every call was valid.
std::string standin_validation(const standin_run& r);

// Standard error without the lines the validation layer writes of itself: one when it starts, and
// an internal error at every xrCreateInstance the runtime fails (a runtime that is not back yet).
std::string without_layer_lines(const std::string& err);

// Ends the program if it still runs and removes the folder.
void standin_release(standin_run& r);

#endif
