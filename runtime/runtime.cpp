// The runtime's entry: its table of operations over the HMDs it has created, each handed the
// record of its handle. Every operation checks its handle against the live HMDs, so a destroyed or
// foreign handle is harmless.
#include <GL/glew.h>
#include <SDL.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "clock.h"
#include "device.h"
#include "distortion.h"
#include "frame.h"
#include "hmd_record.h"
#include "openhmd_headset.h"
#include "ovr_runtime.h"
#include "profile.h"
#include "settings.h"
#include "tracker.h"
#include "virtual_hmd.h"

// Process-wide, as the handles the program holds are checked against them.
static bool initialized;                 // between initialize and shutdown
static std::vector<hmd_record*> live;    // every HMD created and not yet destroyed

static hmd_record* record_of(ovrHmd hmd)
{
    for (hmd_record* h : live)
        if (&h->desc == hmd)
            return h;
    return nullptr;
}

static ovrBool rt_initialize(const ovrInitParams*)
{
    initialized = true;
    return ovrTrue;
}

static void destroy_record(hmd_record* h)
{
    live.erase(std::remove(live.begin(), live.end(), h), live.end());
    distortion_shutdown(h->distortion);
    hud_free(h->hud);
    if (h->kind && h->kind->close)
        h->kind->close(*h);
    delete h;
}

static void rt_shutdown(void)
{
    while (!live.empty())
        destroy_record(live.back());
    initialized = false;
}

static hsw_state hsw_start(const hmd_settings& s, double now)
{
    double least = 0;
    setting_number(s, setting_hsw_seconds, &least);
    return hsw_state{true, now, now + least};
}

// What every HMD starts with, whatever its kind, once the kind has opened it.
static ovrHmd start_record(hmd_record* h)
{
    h->desc.Handle = h;
    h->profile = profile_read(h->settings);
    if (h->settings.value[setting_clock_step].set)
        clock_step(0);
    double now = runtime_clock();
    h->hsw = hsw_start(h->settings, now);
    h->frame = frame_start(now, h->refresh_hz, setting_on(h->settings, setting_unpaced));
    h->hud.on = setting_on(h->settings, setting_hud);
    tracker_start(*h, now);
    live.push_back(h);
    return &h->desc;
}

// The settings are read quietly for the search, so that a program falling back to the virtual
// HMD sees each refusal once; for the HMD found they are read once more only to say what they
// refuse (the record keeps the first reading, which the kind may point into).
static ovrHmd rt_create(int index)
{
    if (!initialized)
        return nullptr;
    hmd_record* h = new hmd_record();
    h->settings = settings_read(false);
    if (!device_open_real(*h, index)) {
        delete h;
        return nullptr;
    }
    settings_read(true);
    return start_record(h);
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
    hmd_record* h = new hmd_record();
    h->settings = settings_read(true);
    virtual_device.open(*h, 0);
    h->kind = &virtual_device;
    return start_record(h);
}

static void rt_destroy(ovrHmd hmd)
{
    if (hmd_record* h = record_of(hmd))
        destroy_record(h);
}

static ovrBool rt_configure_tracking(ovrHmd hmd, unsigned int, unsigned int) { return record_of(hmd) != nullptr; }

static void rt_recenter_pose(ovrHmd hmd)
{
    hmd_record* h = record_of(hmd);
    if (h && h->kind->recenter)
        h->kind->recenter(*h);
    else if (h)
        tracker_recenter(*h);
}

// The extended-desktop bit describes the display and stays as it is; the rest is the program's.
static void rt_set_enabled_caps(ovrHmd hmd, unsigned int caps)
{
    if (hmd_record* h = record_of(hmd))
        h->desc.HmdCaps = (h->desc.HmdCaps & ovrHmdCap_ExtendDesktop) | (caps & VHMD_SETTABLE_CAPS);
}

static ovrSizei rt_get_fov_texture_size(ovrHmd hmd, ovrEyeType eye, ovrFovPort fov, float density)
{
    hmd_record* h = record_of(hmd);
    if (!h || (eye != ovrEye_Left && eye != ovrEye_Right))
        return ovrSizei{0, 0};
    return vhmd_fov_texture_size(h->lens, fov, density);
}

// How the runtime's lines name an HMD: a real headset by its product name.
static const char* hmd_name(const hmd_record& h)
{
    return h.kind == &virtual_device || !h.desc.ProductName ? "virtual HMD" : h.desc.ProductName;
}

static ovrBool rt_configure_rendering(ovrHmd hmd, const ovrRenderAPIConfig* cfg, unsigned int caps,
                                      const ovrFovPort* fov, ovrEyeRenderDesc* desc)
{
    hmd_record* h = record_of(hmd);
    if (!h)
        return ovrFalse;
    if (const char* problem = vhmd_config_problem(cfg, fov, desc)) {
        fprintf(stderr, "%s: cannot configure rendering: %s\n", hmd_name(*h), problem);
        return ovrFalse;
    }
    ovrSizei back_buffer = cfg->Header.BackBufferSize;
    double distort = 1;
    setting_number(h->settings, setting_distortion, &distort);
    distortion_config dc = {back_buffer, caps, {fov[0], fov[1]}, &h->lens, distort == 0};
    h->configured = distortion_configure(h->distortion, dc);
    if (!h->configured) {
        fprintf(stderr, "%s: cannot configure rendering: the distortion renderer cannot present into a %dx%d "
                        "back buffer\n", hmd_name(*h), back_buffer.w, back_buffer.h);
        return ovrFalse;
    }
    if (h->kind->configure && !h->kind->configure(*h, *cfg, fov)) {
        h->configured = false;
        return ovrFalse;
    }
    h->distortion_caps = caps;
    float ipd = profile_ipd(h->profile);
    for (int eye = 0; eye < 2; eye++)
        desc[eye] = vhmd_eye_desc(h->lens, eye, fov[eye], back_buffer, ipd);
    return ovrTrue;
}

static ovrFrameTiming rt_begin_frame(ovrHmd hmd, unsigned int)
{
    hmd_record* h = record_of(hmd);
    if (!h)
        return ovrFrameTiming{};
    if (h->kind->begin_frame)
        return h->kind->begin_frame(*h, runtime_clock());
    ovrFrameTiming t = frame_begin(h->frame, runtime_clock());
    if (h->hud.on)
        hud_frame_began(h->hud, runtime_clock());
    return t;
}

static ovrPosef rt_get_hmd_pose_per_eye(ovrHmd hmd, ovrEyeType eye)
{
    hmd_record* h = record_of(hmd);
    if (!h)
        return ovrPosef{{0, 0, 0, 1}, {0, 0, 0}};
    if (h->kind->eye_pose)
        return h->kind->eye_pose(*h, eye == ovrEye_Right ? 1 : 0);
    return tracker_pose(*h, frame_pose_time(h->frame, runtime_clock()));
}

static bool presentable(const ovrTexture* tex)
{
    return tex && vhmd_api_number(tex[0].Header.API) == ovrRenderAPI_OpenGL &&
           vhmd_api_number(tex[1].Header.API) == ovrRenderAPI_OpenGL;
}

static void present(hmd_record* h, const ovrPosef* pose, const ovrTexture* tex)
{
    ovrQuatf warp[2];
    bool warped = pose && (h->distortion_caps & ovrDistortionCap_TimeWarp) && tracker_timewarp(*h, pose, warp);
    if (h->hud.changed) {
        distortion_set_overlay(h->distortion, h->hud.image);
        h->hud.changed = false;
    }
    distortion_present(h->distortion, tex, warped ? warp : nullptr, h->hsw.shown);
    if (SDL_Window* win = SDL_GL_GetCurrentWindow())
        SDL_GL_SwapWindow(win);
}

// With the overlay on, the program's OpenGL work is finished before the frame end is timed, so that
// each share holds its own work.
static void hud_end_begins(hud_state& hud)
{
    if (!hud.on)
        return;
    glFinish();
    hud_frame_end_began(hud, runtime_clock());
}

static void pace(hmd_record* h)
{
    double wait = frame_pace(h->frame, runtime_clock());
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    frame_returned(h->frame, runtime_clock());
}

// Without a begun frame, or without images it can show, the frame end shows nothing; it still
// paces, so a loop that only ends frames does not spin. With VIREO_CLOCK_STEP each frame end moves
// the clock on by that step.
static void rt_end_frame(ovrHmd hmd, const ovrPosef* pose, const ovrTexture* tex)
{
    hmd_record* h = record_of(hmd);
    if (!h)
        return;
    double step = 0;
    bool stepping = setting_number(h->settings, setting_clock_step, &step);
    if (h->kind->end_frame) {
        h->kind->end_frame(*h, pose, tex);
        if (stepping)
            clock_step(step);
        return;
    }
    hud_end_begins(h->hud);
    if (frame_end(h->frame) && h->configured && presentable(tex))
        present(h, pose, tex);
    if (h->hud.on)
        hud_frame_end_done(h->hud, runtime_clock());
    if (stepping)
        clock_step(step);
    pace(h);
    if (h->hud.on)
        hud_frame_returned(h->hud, runtime_clock(), h->refresh_hz);
}

static float rt_get_float(ovrHmd hmd, const char* name, float default_value)
{
    hmd_record* h = record_of(hmd);
    return h ? profile_float(h->profile, name, default_value) : default_value;
}

static void rt_get_hsw_display_state(ovrHmd hmd, ovrHSWDisplayState* state)
{
    if (!state)
        return;
    memset(state, 0, sizeof *state);
    if (hmd_record* h = record_of(hmd)) {
        state->Displayed = h->hsw.shown;
        state->StartTime = h->hsw.start;
        state->DismissibleTime = h->hsw.dismissible;
    }
}

static ovrBool rt_dismiss_hsw_display(ovrHmd hmd)
{
    hmd_record* h = record_of(hmd);
    if (!h || !h->hsw.shown || runtime_clock() < h->hsw.dismissible)
        return ovrFalse;
    h->hsw.shown = false;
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

void vireo_runtime_clock_step(double dt) { clock_step(dt); }

void* vireo_runtime_openhmd_device(ovrHmd hmd)
{
    hmd_record* h = record_of(hmd);
    return h ? openhmd_device_of(*h) : nullptr;
}
}
