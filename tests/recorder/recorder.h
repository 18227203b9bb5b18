// Control of the recording stand-in runtime. A test that links the stand-in and points
// VIREO_RUNTIME at the same file shares its state with the client layer; an end-to-end test
// sets it through the environment (see recorder.cpp) and reads the log file.
#ifndef VIREO_RECORDER_H
#define VIREO_RECORDER_H

#include "ovr.h"

#define RECORDER_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

struct recorder_settings {
    ovrBool real_hmd;          // ovrHmd_Create gives an HMD (default no)
    ovrBool debug_hmd;         // ovrHmd_CreateDebug gives one (default yes)
    ovrSizei eyeres[2];        // recommended texture sizes (default 1000x1200, 1010x1190)
    ovrSizei resolution;       // display size (default 1920x1080)
    unsigned int hmd_caps;     // descriptor capability bits (default 0: direct-HMD mode)
    ovrEyeType order[2];       // eye render order (default 0, 1)
    ovrBool configure_ok;      // ovrHmd_ConfigureRendering's answer (default yes)
    ovrVector3f view_offset[2]; // filled into eye_rdesc (default +-0.032 on x)
    ovrPosef pose[2];          // per-eye pose (default identity)
    ovrBool has_eye_height;    // whether "EyeHeight" is set (default no: caller's default)
    float eye_height;
    ovrBool hsw_displayed;     // warning shown until dismissed (default yes)
    int frame_delay_ms;        // sleep in the frame end, so key presses can pile up in one queue
    ovrFovPort fov[2];         // default field of view per eye (default all tangents 1; an all-zero entry keeps that)
    // Called with each log line as it is recorded, before the call answers (default none): lets an
    // in-process test look at the program's OpenGL state at that moment of the frame.
    void (*on_call)(const char* line, void* user);
    void* on_call_user;
    ovrBool initialize_fails;  // ovr_Initialize answers false (default no)
};

// The live settings; changes apply to later calls.
RECORDER_EXPORT struct recorder_settings* recorder_settings_get(void);
// Back to defaults; clears the log.
RECORDER_EXPORT void recorder_reset(void);
// Every call so far, one line each: the operation's name and its arguments.
RECORDER_EXPORT const char* recorder_log(void);

#ifdef __cplusplus
}
#endif

#endif
