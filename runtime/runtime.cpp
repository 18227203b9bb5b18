// The runtime's entry: its table of operations over the virtual debug HMDs it has created. Every
// operation checks its handle against the live HMDs, so a destroyed or foreign handle is harmless.
#include <SDL.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "distortion.h"
#include "frame.h"
#include "ovr_runtime.h"
#include "profile.h"
#include "settings.h"
#include "tracker.h"
#include "virtual_hmd.h"

// Setting for the least time, in seconds, the health-and-safety warning shows before a key
// press can dismiss it.
#define HSW_SECONDS_ENV "VIREO_HSW_SECONDS"

struct hsw_state {
    bool shown;
    double start;
    double dismissible;
};

struct vhmd_state {
    ovrHmdDesc desc;
    user_profile profile;
    hsw_state hsw;
    frame_state frame;
    unsigned int distortion_caps;  // as last configured
    bool configured;               // ovrHmd_ConfigureRendering succeeded
    distortion_state distortion;
};

static bool initialized;                 // between initialize and shutdown
static std::vector<vhmd_state*> live;    // every HMD created and not yet destroyed

static vhmd_state* state_of(ovrHmd hmd)
{
    for (vhmd_state* v : live)
        if (&v->desc == hmd)
            return v;
    return nullptr;
}

static ovrBool rt_initialize(const ovrInitParams*)
{
    initialized = true;
    return ovrTrue;
}

static void destroy_state(vhmd_state* v)
{
    live.erase(std::remove(live.begin(), live.end(), v), live.end());
    distortion_shutdown(v->distortion);
    delete v;
}

static void rt_shutdown(void)
{
    while (!live.empty())
        destroy_state(live.back());
    initialized = false;
}

// There is no headset to find: only the virtual one is offered.
static ovrHmd rt_create(int) { return nullptr; }

static hsw_state hsw_start(double now)
{
    double least = 0;
    setting_number(HSW_SECONDS_ENV, "warning time", "seconds", 0, 30, &least);
    return hsw_state{true, now, now + least};
}

static ovrHmd rt_create_debug(ovrHmdType type)
{
    if (!initialized)
        return nullptr;
    if (type != ovrHmd_PositionTracked) {
        fprintf(stderr, "virtual HMD: type %d is not offered; ask for type %d\n", (int)type,
                (int)ovrHmd_PositionTracked);
        return nullptr;
    }
    vhmd_state* v = new vhmd_state();
    vhmd_describe(&v->desc, setting_flag(VHMD_EXTENDED_ENV));
    v->desc.Handle = v;
    v->profile = profile_read();
    double now = runtime_clock();
    v->hsw = hsw_start(now);
    v->frame = frame_start(now, setting_flag(FRAME_UNPACED_ENV));
    live.push_back(v);
    tracker_start();
    return &v->desc;
}

static void rt_destroy(ovrHmd hmd)
{
    if (vhmd_state* v = state_of(hmd))
        destroy_state(v);
}

static ovrBool rt_configure_tracking(ovrHmd hmd, unsigned int, unsigned int) { return state_of(hmd) != nullptr; }

static void rt_recenter_pose(ovrHmd hmd)
{
    if (state_of(hmd))
        tracker_recenter();
}

// The extended-desktop bit describes the display and stays as it is; the rest is the program's.
static void rt_set_enabled_caps(ovrHmd hmd, unsigned int caps)
{
    if (vhmd_state* v = state_of(hmd))
        v->desc.HmdCaps = (v->desc.HmdCaps & ovrHmdCap_ExtendDesktop) | (caps & VHMD_SETTABLE_CAPS);
}

static ovrSizei rt_get_fov_texture_size(ovrHmd hmd, ovrEyeType eye, ovrFovPort fov, float density)
{
    if (!state_of(hmd) || (eye != ovrEye_Left && eye != ovrEye_Right))
        return ovrSizei{0, 0};
    return vhmd_fov_texture_size(fov, density);
}

static ovrBool rt_configure_rendering(ovrHmd hmd, const ovrRenderAPIConfig* cfg, unsigned int caps,
                                      const ovrFovPort* fov, ovrEyeRenderDesc* desc)
{
    vhmd_state* v = state_of(hmd);
    if (!v)
        return ovrFalse;
    if (const char* problem = vhmd_config_problem(cfg, fov, desc)) {
        fprintf(stderr, "virtual HMD: cannot configure rendering: %s\n", problem);
        return ovrFalse;
    }
    ovrSizei back_buffer = cfg->Header.BackBufferSize;
    distortion_config dc = {back_buffer, caps, {fov[0], fov[1]}, &vhmd_lens};
    v->configured = distortion_configure(v->distortion, dc);
    if (!v->configured) {
        fprintf(stderr, "virtual HMD: cannot configure rendering: the distortion renderer cannot present into a "
                        "%dx%d back buffer\n", back_buffer.w, back_buffer.h);
        return ovrFalse;
    }
    v->distortion_caps = caps;
    float ipd = profile_ipd(v->profile);
    for (int eye = 0; eye < 2; eye++)
        desc[eye] = vhmd_eye_desc(eye, fov[eye], back_buffer, ipd);
    return ovrTrue;
}

static ovrFrameTiming rt_begin_frame(ovrHmd hmd, unsigned int)
{
    vhmd_state* v = state_of(hmd);
    return v ? frame_begin(v->frame, runtime_clock()) : ovrFrameTiming{};
}

static ovrPosef rt_get_hmd_pose_per_eye(ovrHmd hmd, ovrEyeType)
{
    vhmd_state* v = state_of(hmd);
    double now = runtime_clock();
    return tracker_pose(v ? frame_pose_time(v->frame, now) : now);
}

static bool presentable(const ovrTexture* tex)
{
    return tex && vhmd_api_number(tex[0].Header.API) == ovrRenderAPI_OpenGL &&
           vhmd_api_number(tex[1].Header.API) == ovrRenderAPI_OpenGL;
}

static void present(vhmd_state* v, const ovrPosef* pose, const ovrTexture* tex)
{
    ovrQuatf warp[2];
    bool warped = pose && (v->distortion_caps & ovrDistortionCap_TimeWarp) && tracker_timewarp(pose, warp);
    distortion_present(v->distortion, tex, warped ? warp : nullptr, v->hsw.shown);
    if (SDL_Window* win = SDL_GL_GetCurrentWindow())
        SDL_GL_SwapWindow(win);
}

static void pace(vhmd_state* v)
{
    double wait = frame_pace(v->frame, runtime_clock());
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    frame_returned(v->frame, runtime_clock());
}

// Without a begun frame, or without images it can show, the frame end shows nothing; it still
// paces, so a loop that only ends frames does not spin.
static void rt_end_frame(ovrHmd hmd, const ovrPosef* pose, const ovrTexture* tex)
{
    vhmd_state* v = state_of(hmd);
    if (!v)
        return;
    if (frame_end(v->frame) && v->configured && presentable(tex))
        present(v, pose, tex);
    pace(v);
}

static float rt_get_float(ovrHmd hmd, const char* name, float default_value)
{
    vhmd_state* v = state_of(hmd);
    return v ? profile_float(v->profile, name, default_value) : default_value;
}

static void rt_get_hsw_display_state(ovrHmd hmd, ovrHSWDisplayState* state)
{
    if (!state)
        return;
    memset(state, 0, sizeof *state);
    if (vhmd_state* v = state_of(hmd)) {
        state->Displayed = v->hsw.shown;
        state->StartTime = v->hsw.start;
        state->DismissibleTime = v->hsw.dismissible;
    }
}

static ovrBool rt_dismiss_hsw_display(ovrHmd hmd)
{
    vhmd_state* v = state_of(hmd);
    if (!v || !v->hsw.shown || runtime_clock() < v->hsw.dismissible)
        return ovrFalse;
    v->hsw.shown = false;
    return ovrTrue;
}

static const vireo_runtime table = {
    rt_initialize, rt_shutdown, rt_create, rt_create_debug, rt_destroy, rt_configure_tracking,
    rt_recenter_pose, rt_set_enabled_caps, rt_get_fov_texture_size, rt_configure_rendering, rt_begin_frame,
    rt_get_hmd_pose_per_eye, rt_end_frame, rt_get_float, rt_get_hsw_display_state, rt_dismiss_hsw_display,
};

extern "C" {
const unsigned int vireo_runtime_version = VIREO_RUNTIME_VERSION;

const vireo_runtime* vireo_runtime_get(unsigned int version)
{
    return version == VIREO_RUNTIME_VERSION ? &table : nullptr;
}

// For tests: takes the runtime clock over from real time and advances it by dt seconds, so frame
// timing, the warning's times and head motion repeat exactly. Frame ends no longer sleep.
VIREO_RUNTIME_EXPORT void vireo_runtime_clock_step(double dt)
{
    clock_step(dt);
    frame_clock_stepped = true;
}
}
