// One HMD as the runtime's entry keeps it: the record its kind opened, with its head tracking and
// presentation. Shared by the entry's files: the entry and its handles (runtime.cpp), the frame
// end (frame_end.cpp) and the hooks for tests (test_hooks.cpp).
#ifndef VIREO_RUNTIME_LIVE_HMD_H
#define VIREO_RUNTIME_LIVE_HMD_H

#include <mutex>

#include "core/hmd_record.h"
#include "head/tracker.h"
#include "ovr.h"
#include "present/async_end.h"
#include "present/distortion.h"
#include "present/hud.h"
#include "present/unseen.h"

struct live_hmd {
    hmd_record r;
    head_tracker head;
    distortion_state distortion;    // the distortion renderer's configuration and OpenGL objects
    hud_state hud;                  // the frame-timing overlay (VIREO_HUD)
    unsigned int distortion_caps;   // as last configured
    bool configured;                // ovrHmd_ConfigureRendering succeeded
    bool async;                     // VIREO_ASYNC: the common renderer presents on a thread of its own
    async_end end;                  // that thread
    std::mutex head_lock;           // the head tracker, read for time warp on that thread too
    unseen_frame unseen;            // the program's drawing discarded while nobody sees the window
    bool said_eyes_too_large;       // the line on a texture size cut down to fit has been written
};

// The HMD of a live handle, which its record's descriptor points back at; null for any other.
live_hmd* live_hmd_of(ovrHmd hmd);

// The frame end's part of starting an HMD, once its kind has opened it: whether its frames end on
// a thread of their own.
void rt_start_frame_end(live_hmd* h);

// ovrHmd_EndFrame.
void rt_end_frame(ovrHmd hmd, const ovrPosef* pose, const ovrTexture* tex);

#endif
