// One HMD as its kind opens it and the common parts read it: what the program is told, the
// settings and profile, the panel and its lenses, the panel's timing and the warning. The runtime's
// entry keeps it with the HMD's head tracking and presentation, and no HMD's state reaches another's.
#ifndef VIREO_RUNTIME_HMD_RECORD_H
#define VIREO_RUNTIME_HMD_RECORD_H

#include "frame.h"
#include "lens.h"
#include "ovr.h"
#include "profile.h"
#include "settings.h"

struct device_kind;

// The health-and-safety warning: shown from creation until dismissed, not before `dismissible`.
struct hsw_state {
    bool shown;
    double start;
    double dismissible;
};

struct hmd_record {
    ovrHmdDesc desc;                // what the program reads; Handle points back at the HMD
    const device_kind* kind;
    void* device;                   // the kind's own data
    hmd_settings settings;          // as read when the HMD was created
    user_profile profile;
    lens_model lens;                // the panel and lens geometry the kind opened
    double refresh_hz;              // the panel's refresh rate
    frame_state frame;
    hsw_state hsw;
};

// The records of the HMDs created and not yet destroyed, which every operation checks its handle
// against, so that a destroyed or foreign handle is harmless. Process-wide, as the handles the
// program holds are; the program's thread alone changes and reads them.
void hmd_record_live(hmd_record& r);    // from its creation on
void hmd_record_gone(hmd_record& r);    // from its destruction on
hmd_record* hmd_record_of(ovrHmd hmd);  // the live record whose descriptor the handle is; null for any other
hmd_record* hmd_record_last();          // the one created last of those live; null when none is

#endif
