// The runtime's entry: its table of operations and the virtual debug HMD it offers.
#include <SDL.h>
#include <string.h>

#include "distortion.h"
#include "ovr_runtime.h"
#include "tracker.h"

struct virtual_hmd {
    ovrHmdDesc desc;
    bool hsw_shown;
};

static bool initialized;

const lens_model vhmd_lens = {
    {0.795f, 0.103f, -0.145f, 0.247f}, {0.985f, 1.0f, 1.015f}, 480, 1.0735f, {{496, 540}, {464, 540}}, {960, 1080},
};

static ovrBool rt_initialize(const ovrInitParams*)
{
    initialized = true;
    return ovrTrue;
}

static void rt_shutdown(void) { initialized = false; }

static ovrHmd rt_create(int) { return nullptr; }

static virtual_hmd* vhmd(ovrHmd hmd) { return (virtual_hmd*)hmd->Handle; }

static ovrHmd rt_create_debug(ovrHmdType type)
{
    if (!initialized)
        return nullptr;
    virtual_hmd* v = new virtual_hmd();
    ovrHmdDesc& d = v->desc;
    d.Handle = v;
    d.Type = type;
    d.ProductName = "Vireo Virtual HMD";
    d.Manufacturer = "Vireo";
    d.Resolution = {1920, 1080};
    for (int eye = 0; eye < 2; eye++) {
        d.DefaultEyeFov[eye] = {1.33f, 1.33f, eye == 0 ? 1.19f : 1.06f, eye == 0 ? 1.06f : 1.19f};
        d.MaxEyeFov[eye] = d.DefaultEyeFov[eye];
        d.EyeRenderOrder[eye] = (ovrEyeType)eye;
    }
    v->hsw_shown = true;
    tracker_start();
    return &v->desc;
}

static void rt_destroy(ovrHmd hmd) { delete vhmd(hmd); }

static ovrBool rt_configure_tracking(ovrHmd, unsigned int, unsigned int) { return ovrTrue; }
static void rt_recenter_pose(ovrHmd) { tracker_recenter(); }
static void rt_set_enabled_caps(ovrHmd, unsigned int) {}

static ovrSizei rt_get_fov_texture_size(ovrHmd, ovrEyeType, ovrFovPort, float) { return {1182, 1464}; }

static ovrBool rt_configure_rendering(ovrHmd, const ovrRenderAPIConfig* cfg, unsigned int caps,
                                      const ovrFovPort* fov, ovrEyeRenderDesc* desc)
{
    distortion_config dc = {cfg->Header.BackBufferSize, caps, {fov[0], fov[1]}, &vhmd_lens};
    if (!distortion_configure(dc))
        return ovrFalse;
    for (int eye = 0; eye < 2; eye++)
        desc[eye].HmdToEyeViewOffset = {eye == 0 ? 0.032f : -0.032f, 0, 0};
    return ovrTrue;
}

static ovrFrameTiming rt_begin_frame(ovrHmd, unsigned int) { return ovrFrameTiming{}; }

static ovrPosef rt_get_hmd_pose_per_eye(ovrHmd, ovrEyeType) { return tracker_pose(runtime_clock()); }

static void rt_end_frame(ovrHmd hmd, const ovrPosef* pose, const ovrTexture* tex)
{
    ovrQuatf warp[2];
    bool warped = tracker_timewarp(pose, warp);
    distortion_present(tex, warped ? warp : nullptr, vhmd(hmd)->hsw_shown);
    if (SDL_Window* win = SDL_GL_GetCurrentWindow())
        SDL_GL_SwapWindow(win);
}

static float rt_get_float(ovrHmd, const char*, float default_value) { return default_value; }

static void rt_get_hsw_display_state(ovrHmd hmd, ovrHSWDisplayState* state)
{
    memset(state, 0, sizeof *state);
    state->Displayed = vhmd(hmd)->hsw_shown;
}

static ovrBool rt_dismiss_hsw_display(ovrHmd hmd)
{
    bool was = vhmd(hmd)->hsw_shown;
    vhmd(hmd)->hsw_shown = false;
    return was;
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
}
