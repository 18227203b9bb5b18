// Everything of one HMD, in one record: the runtime's operations are handed the record of the
// handle they are called with, and no HMD's state reaches another's.
#ifndef VIREO_RUNTIME_HMD_RECORD_H
#define VIREO_RUNTIME_HMD_RECORD_H

#include "distortion.h"
#include "frame.h"
#include "hud.h"
#include "lens.h"
#include "ovr.h"
#include "profile.h"
#include "settings.h"
#include "tracker.h"

struct device_kind;

// The health-and-safety warning: shown from creation until dismissed, not before `dismissible`.
struct hsw_state {
    bool shown;
    double start;
    double dismissible;
};

struct hmd_record {
    ovrHmdDesc desc;                // what the program reads; Handle points back at this record
    const device_kind* kind;
    void* device;                   // the kind's own data
    hmd_settings settings;          // as read when the HMD was created
    user_profile profile;
    lens_model lens;                // the panel and lens geometry the kind opened
    double refresh_hz;              // the panel's refresh rate
    frame_state frame;
    hsw_state hsw;
    head_tracker head;
    distortion_state distortion;    // the distortion renderer's configuration and OpenGL objects
    hud_state hud;                  // the frame-timing overlay (VIREO_HUD)
    unsigned int distortion_caps;   // as last configured
    bool configured;                // ovrHmd_ConfigureRendering succeeded
};

#endif
