// The runtime's entry and its handles: its table of operations over the HMDs it has created, each
// handed the record of its handle. Every operation checks its handle against the live HMDs, so a
// destroyed or foreign handle is harmless. The frame end is frame_end.cpp's, the hooks for tests
// test_hooks.cpp's.
#include <SDL.h>
#include <string.h>

#include <mutex>

#include "core/clock.h"
#include "core/device.h"
#include "core/frame.h"
#include "core/hmd_record.h"
#include "core/outside_call.h"
#include "core/panel.h"
#include "core/profile.h"
#include "core/render_config.h"
#include "core/say.h"
#include "core/settings.h"
#include "live_hmd.h"
#include "ovr_runtime.h"
#include "present/gl_limits.h"

// The capability bits a program may enable with ovrHmd_SetEnabledCaps.
static const unsigned int settable_caps = ovrHmdCap_LowPersistence | ovrHmdCap_DynamicPrediction;

// Process-wide, as the handles the program holds are checked against the live records.
static bool initialized;  // between initialize and shutdown

live_hmd* live_hmd_of(ovrHmd hmd)
{
    hmd_record* r = hmd_record_of(hmd);
    return r ? static_cast<live_hmd*>(r->desc.Handle) : nullptr;
}

static ovrBool rt_initialize(const ovrInitParams*)
{
    initialized = true;
    return ovrTrue;
}

static void destroy_record(live_hmd* h)
{
    hmd_record_gone(h->r);
    async_end_stop(h->end);
    distortion_shutdown(h->distortion);
    hud_free(h->hud);
    if (h->r.kind && h->r.kind->close)
        h->r.kind->close(h->r);
    delete h;
}

static void rt_shutdown(void)
{
    while (hmd_record* r = hmd_record_last())
        destroy_record(live_hmd_of(&r->desc));
    initialized = false;
}

static hsw_state hsw_start(const hmd_settings& s, double now)
{
    double least = 0;
    setting_number(s, setting_hsw_seconds, &least);
    return hsw_state{true, now, now + least};
}

// What every HMD starts with, whatever its kind, once the kind has opened it.
static ovrHmd start_record(live_hmd* h)
{
    hmd_record& r = h->r;
    r.desc.Handle = h;
    r.profile = profile_read(r.settings);
    if (r.settings.value[setting_clock_step].set)
        clock_step(0);
    double now = runtime_clock();
    r.hsw = hsw_start(r.settings, now);
    r.frame = frame_start(now, r.refresh_hz, setting_on(r.settings, setting_unpaced));
    h->hud.on = setting_on(r.settings, setting_hud);
    rt_start_frame_end(h);
    tracker_start(h->head, r, now);
    hmd_record_live(r);
    return &r.desc;
}

// The settings are read quietly for the search, so that a program falling back to the virtual
// HMD sees each refusal once; for the HMD found they are read once more only to say what they
// refuse (the record keeps the first reading, which the kind may point into).
static ovrHmd rt_create(int index)
{
    if (!initialized)
        return nullptr;
    live_hmd* h = new live_hmd();
    h->r.settings = settings_read(false);
    if (!device_open_real(h->r, index)) {
        delete h;
        return nullptr;
    }
    settings_read(true);
    return start_record(h);
}

static ovrHmd rt_create_debug(ovrHmdType type)
{
    if (!initialized || !device_debug_offers(type))
        return nullptr;
    live_hmd* h = new live_hmd();
    h->r.settings = settings_read(true);
    device_open_debug(h->r);
    return start_record(h);
}

static void rt_destroy(ovrHmd hmd)
{
    if (live_hmd* h = live_hmd_of(hmd))
        destroy_record(h);
}

static ovrBool rt_configure_tracking(ovrHmd hmd, unsigned int, unsigned int) { return live_hmd_of(hmd) != nullptr; }

static void rt_recenter_pose(ovrHmd hmd)
{
    live_hmd* h = live_hmd_of(hmd);
    if (h && h->r.kind->recenter) {
        h->r.kind->recenter(h->r);
    } else if (h) {
        std::lock_guard<std::mutex> hold(h->head_lock);
        tracker_recenter(h->head);
    }
}

// The extended-desktop bit describes the display and stays as it is; the rest is the program's.
static void rt_set_enabled_caps(ovrHmd hmd, unsigned int caps)
{
    if (live_hmd* h = live_hmd_of(hmd))
        h->r.desc.HmdCaps = (h->r.desc.HmdCaps & ovrHmdCap_ExtendDesktop) | (caps & settable_caps);
}

static ovrSizei rt_get_fov_texture_size(ovrHmd hmd, ovrEyeType eye, ovrFovPort fov, float density)
{
    live_hmd* h = live_hmd_of(hmd);
    if (!h || (eye != ovrEye_Left && eye != ovrEye_Right))
        return ovrSizei{0, 0};
    hmd_record& r = h->r;
    return panel_fit_program_target(device_fov_texture_size(r, fov, density), gl_largest_target_side(),
                                    device_hmd_name(r), h->said_eyes_too_large);
}

static ovrEyeRenderDesc eye_desc(const hmd_record& r, int eye, ovrFovPort fov, ovrSizei back_buffer, float ipd)
{
    if (r.kind->eye_desc)
        return r.kind->eye_desc(r, eye, fov, back_buffer, ipd);
    ovrSizei eye_px = {r.lens.eye_px[0], r.lens.eye_px[1]};
    return panel_eye_render_desc(eye_px, panel_pixels_per_tan(r.lens), eye, fov, back_buffer, ipd);
}

// The common distortion renderer presents the frame unless the kind ends frames itself.
static bool configure_presenting(live_hmd* h, ovrSizei back_buffer, unsigned int caps, const ovrFovPort* fov)
{
    if (h->r.kind->end_frame)
        return true;
    double distort = 1;
    setting_number(h->r.settings, setting_distortion, &distort);
    distortion_config dc = {back_buffer, caps, {fov[0], fov[1]}, &h->r.lens, distort == 0};
    if (distortion_configure(h->distortion, dc))
        return true;
    say_line("%s: cannot configure rendering: the distortion renderer cannot present into a %dx%d "
             "back buffer", device_hmd_name(h->r), back_buffer.w, back_buffer.h);
    return false;
}

static ovrBool rt_configure_rendering(ovrHmd hmd, const ovrRenderAPIConfig* cfg, unsigned int caps,
                                      const ovrFovPort* fov, ovrEyeRenderDesc* desc)
{
    live_hmd* h = live_hmd_of(hmd);
    if (!h)
        return ovrFalse;
    hmd_record& r = h->r;
    if (const char* problem = render_config_problem(cfg, fov, desc)) {
        say_line("%s: cannot configure rendering: %s", device_hmd_name(r), problem);
        return ovrFalse;
    }
    ovrSizei back_buffer = cfg->Header.BackBufferSize;
    // The renderer is configured anew with its objects in the program's context.
    async_end_stop(h->end);
    h->configured = configure_presenting(h, back_buffer, caps, fov);
    if (!h->configured)
        return ovrFalse;
    if (r.kind->configure && !r.kind->configure(r, *cfg, fov)) {
        h->configured = false;
        return ovrFalse;
    }
    h->distortion_caps = caps;
    float ipd = profile_ipd(r.profile);
    for (int eye = 0; eye < 2; eye++)
        desc[eye] = eye_desc(r, eye, fov[eye], back_buffer, ipd);
    return ovrTrue;
}

static ovrFrameTiming rt_begin_frame(ovrHmd hmd, unsigned int)
{
    live_hmd* h = live_hmd_of(hmd);
    if (!h)
        return ovrFrameTiming{};
    if (h->r.kind->begin_frame)
        return h->r.kind->begin_frame(h->r, runtime_clock());
    // The program draws into the eye images from here on: not before the last frame's lens pass read them.
    async_end_frame_begins(h->end);
    if (h->r.kind->frame_begins)
        h->r.kind->frame_begins(h->r);
    unseen_frame_begins(h->unseen, SDL_GL_GetCurrentWindow());
    ovrFrameTiming t = frame_begin(h->r.frame, runtime_clock());
    if (h->hud.on)
        hud_frame_began(h->hud, runtime_clock());
    return t;
}

static ovrPosef rt_get_hmd_pose_per_eye(ovrHmd hmd, ovrEyeType eye)
{
    live_hmd* h = live_hmd_of(hmd);
    if (!h)
        return ovrPosef{{0, 0, 0, 1}, {0, 0, 0}};
    if (h->r.kind->eye_pose)
        return h->r.kind->eye_pose(h->r, eye == ovrEye_Right ? 1 : 0);
    std::lock_guard<std::mutex> hold(h->head_lock);
    return tracker_pose(h->head, frame_pose_time(h->r.frame, runtime_clock()));
}

static float rt_get_float(ovrHmd hmd, const char* name, float default_value)
{
    live_hmd* h = live_hmd_of(hmd);
    return h ? profile_float(h->r.profile, name, default_value) : default_value;
}

static void rt_get_hsw_display_state(ovrHmd hmd, ovrHSWDisplayState* state)
{
    if (!state)
        return;
    memset(state, 0, sizeof *state);
    if (live_hmd* h = live_hmd_of(hmd)) {
        state->Displayed = h->r.hsw.shown;
        state->StartTime = h->r.hsw.start;
        state->DismissibleTime = h->r.hsw.dismissible;
    }
}

static ovrBool rt_dismiss_hsw_display(ovrHmd hmd)
{
    live_hmd* h = live_hmd_of(hmd);
    if (!h || !h->r.hsw.shown || runtime_clock() < h->r.hsw.dismissible)
        return ovrFalse;
    h->r.hsw.shown = false;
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

const char* vireo_runtime_call(double* seconds) { return outside_call_now(seconds); }
}
