// The runtime's entry: its table of operations over the HMDs it has created, each handed the
// record of its handle. Every operation checks its handle against the live HMDs, so a destroyed or
// foreign handle is harmless.
#include <GL/glew.h>
#include <SDL.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/device.h"
#include "core/eye_layout.h"
#include "core/frame.h"
#include "core/hmd_record.h"
#include "core/outside_call.h"
#include "core/panel.h"
#include "core/profile.h"
#include "core/render_config.h"
#include "core/say.h"
#include "core/settings.h"
#include "head/tracker.h"
#include "ovr_runtime.h"
#include "present/async_end.h"
#include "present/distortion.h"
#include "present/gl_limits.h"
#include "present/hud.h"
#include "present/unseen.h"
#include "runtime_hooks.h"

// The capability bits a program may enable with ovrHmd_SetEnabledCaps.
static const unsigned int settable_caps = ovrHmdCap_LowPersistence | ovrHmdCap_DynamicPrediction;

// Everything of one HMD: the record its kind opened, with its head tracking and presentation.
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

// Process-wide, as the handles the program holds are checked against the live records.
static bool initialized;  // between initialize and shutdown

// The HMD of a live handle, which its record's descriptor points back at; null for any other.
static live_hmd* record_of(ovrHmd hmd)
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
        destroy_record(static_cast<live_hmd*>(r->desc.Handle));
    initialized = false;
}

static hsw_state hsw_start(const hmd_settings& s, double now)
{
    double least = 0;
    setting_number(s, setting_hsw_seconds, &least);
    return hsw_state{true, now, now + least};
}

// The time warp of the asynchronous frame end, read on its thread when the lens pass starts: for the
// time the frame will be shown, or now when that has passed.
static bool async_warp(void* user, const ovrPosef rendered[2], double pose_time, ovrQuatf warp[2])
{
    live_hmd* h = (live_hmd*)user;
    std::lock_guard<std::mutex> hold(h->head_lock);
    return tracker_timewarp_at(h->head, rendered, fmax(pose_time, runtime_clock()), warp);
}

// VIREO_ASYNC applies where the common renderer presents, not to a kind that ends frames itself
// (OpenXR, whose compositor presents, says so when it opens).
static void start_async_end(live_hmd* h)
{
    hmd_record& r = h->r;
    h->async = !r.kind->end_frame && setting_on(r.settings, setting_async);
    h->end.renderer = &h->distortion;
    h->end.warp = async_warp;
    h->end.warp_user = h;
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
    start_async_end(h);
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
    if (live_hmd* h = record_of(hmd))
        destroy_record(h);
}

static ovrBool rt_configure_tracking(ovrHmd hmd, unsigned int, unsigned int) { return record_of(hmd) != nullptr; }

static void rt_recenter_pose(ovrHmd hmd)
{
    live_hmd* h = record_of(hmd);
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
    if (live_hmd* h = record_of(hmd))
        h->r.desc.HmdCaps = (h->r.desc.HmdCaps & ovrHmdCap_ExtendDesktop) | (caps & settable_caps);
}

// A program draws both eyes side by side into one texture, each side rounded up to a power of two:
// the sizes recommended fit that within max_target_side and what the current OpenGL context can
// make, so that no recommendation leads to an incomplete framebuffer or gigabytes of one. The
// first size cut down gets a line.
static ovrSizei fit_program_target(live_hmd* h, ovrSizei size)
{
    int gl = gl_largest_target_side(), largest = gl > 0 && gl < max_target_side ? gl : max_target_side;
    ovrSizei fit = fit_side_by_side(size, largest);
    if ((fit.w != size.w || fit.h != size.h) && !h->said_eyes_too_large) {
        h->said_eyes_too_large = true;
        say_line("%s: eye images of %dx%d do not fit side by side in a render target of %dx%d%s; recommending %dx%d",
                 device_hmd_name(h->r), size.w, size.h, largest, largest,
                 largest < max_target_side ? " (OpenGL's largest here)" : "", fit.w, fit.h);
    }
    return fit;
}

static ovrSizei rt_get_fov_texture_size(ovrHmd hmd, ovrEyeType eye, ovrFovPort fov, float density)
{
    live_hmd* h = record_of(hmd);
    if (!h || (eye != ovrEye_Left && eye != ovrEye_Right))
        return ovrSizei{0, 0};
    if (h->r.kind->fov_texture_size)
        return fit_program_target(h, h->r.kind->fov_texture_size(h->r, fov, density));
    return fit_program_target(h, fov_texture_size(panel_pixels_per_tan(h->r.lens), fov, density));
}

static ovrEyeRenderDesc eye_desc(const hmd_record& r, int eye, ovrFovPort fov, ovrSizei back_buffer, float ipd)
{
    if (r.kind->eye_desc)
        return r.kind->eye_desc(r, eye, fov, back_buffer, ipd);
    ovrSizei eye_px = {r.lens.eye_px[0], r.lens.eye_px[1]};
    return eye_render_desc(eye_px, panel_pixels_per_tan(r.lens), eye, fov, back_buffer, ipd);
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
    live_hmd* h = record_of(hmd);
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
    live_hmd* h = record_of(hmd);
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
    live_hmd* h = record_of(hmd);
    if (!h)
        return ovrPosef{{0, 0, 0, 1}, {0, 0, 0}};
    if (h->r.kind->eye_pose)
        return h->r.kind->eye_pose(h->r, eye == ovrEye_Right ? 1 : 0);
    std::lock_guard<std::mutex> hold(h->head_lock);
    return tracker_pose(h->head, frame_pose_time(h->r.frame, runtime_clock()));
}

static bool presentable(const ovrTexture* tex)
{
    return tex && (eye_image_usable(tex[0]) || eye_image_usable(tex[1]));
}

static bool timewarped(const live_hmd* h, const ovrPosef* pose)
{
    return pose && (h->distortion_caps & ovrDistortionCap_TimeWarp);
}

// The time warp as the frame end takes it, for the time of the last pose asked for or now.
static bool warp_now(live_hmd* h, const ovrPosef* pose, ovrQuatf warp[2])
{
    std::lock_guard<std::mutex> hold(h->head_lock);
    return tracker_timewarp(h->head, pose, warp);
}

// A new overlay image to the renderer, while nothing else draws with it.
static void take_overlay(live_hmd* h)
{
    if (h->hud.changed) {
        distortion_set_overlay(h->distortion, h->hud.image);
        h->hud.changed = false;
    }
}

static void present(live_hmd* h, const ovrPosef* pose, const ovrTexture* tex)
{
    ovrQuatf warp[2];
    bool warped = timewarped(h, pose) && warp_now(h, pose, warp);
    take_overlay(h);
    distortion_present(h->distortion, tex, warped ? warp : nullptr, h->r.hsw.shown);
    if (SDL_Window* win = SDL_GL_GetCurrentWindow())
        SDL_GL_SwapWindow(win);
}

// The asynchronous frame end: the frame handed to its thread once that has swapped the frame
// before. The thread takes the time warp when its lens pass starts; on a stepped clock that moment
// has no time of its own, so the warp is the frame end's, as the synchronous end takes it.
static void hand_over(live_hmd* h, const ovrPosef* pose, const ovrTexture* tex)
{
    void* program_done = async_end_program_done();
    async_times t = async_end_wait_idle(h->end);
    if (t.valid && h->hud.on)
        hud_frame_shares(h->hud, t.began, t.program_done, t.swapped);
    take_overlay(h);
    async_job job = {};
    job.tex[0] = tex[0], job.tex[1] = tex[1];
    if (timewarped(h, pose)) {
        job.pose[0] = pose[0], job.pose[1] = pose[1];
        if (clock_stepped()) {
            job.warped = warp_now(h, pose, job.warp);
        } else {
            std::lock_guard<std::mutex> hold(h->head_lock);
            job.warp_at_start = true;
            job.pose_time = h->head.last_pose_time;
        }
    }
    job.show_warning = h->r.hsw.shown;
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &job.drawable.w, &job.drawable.h);
    job.timed = h->hud.on;
    job.began = h->hud.began;
    job.program_done = program_done;
    async_end_hand(h->end, job);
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

static void pace(frame_state& frame)
{
    double wait = frame_pace(frame, runtime_clock());
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    frame_returned(frame, runtime_clock());
}

// A frame nobody sees, as its window is off the screen (or has just come back, and the program's
// drawing of it was discarded): nothing drawn, and a short wait instead of the pacing.
static bool end_unseen(live_hmd* h)
{
    SDL_Window* win = SDL_GL_GetCurrentWindow();
    if (unseen_frame_ends(h->unseen) && !window_unseen(win))
        return false;
    unseen_wait(win);
    frame_returned(h->r.frame, runtime_clock());
    return true;
}

// Without a begun frame, or without images it can show, the frame end shows nothing; it still
// paces, so a loop that only ends frames does not spin. With VIREO_CLOCK_STEP each frame end moves
// the clock on by that step.
static void rt_end_frame(ovrHmd hmd, const ovrPosef* pose, const ovrTexture* tex)
{
    live_hmd* h = record_of(hmd);
    if (!h)
        return;
    hmd_record& r = h->r;
    double step = 0;
    bool stepping = setting_number(r.settings, setting_clock_step, &step);
    if (r.kind->end_frame) {
        r.kind->end_frame(r, pose, tex, !window_unseen(SDL_GL_GetCurrentWindow()));
        if (stepping)
            clock_step(step);
        return;
    }
    bool shown = frame_end(r.frame, device_hmd_name(r)) && h->configured && presentable(tex);
    if (end_unseen(h)) {
        if (stepping)
            clock_step(step);
        return;
    }
    if (shown && h->async && async_end_ready(h->end)) {
        hand_over(h, pose, tex);
    } else {
        hud_end_begins(h->hud);
        if (shown)
            present(h, pose, tex);
        if (h->hud.on)
            hud_frame_end_done(h->hud, runtime_clock());
    }
    if (stepping)
        clock_step(step);
    pace(r.frame);
    if (h->hud.on)
        hud_frame_returned(h->hud, runtime_clock(), r.refresh_hz);
}

static float rt_get_float(ovrHmd hmd, const char* name, float default_value)
{
    live_hmd* h = record_of(hmd);
    return h ? profile_float(h->r.profile, name, default_value) : default_value;
}

static void rt_get_hsw_display_state(ovrHmd hmd, ovrHSWDisplayState* state)
{
    if (!state)
        return;
    memset(state, 0, sizeof *state);
    if (live_hmd* h = record_of(hmd)) {
        state->Displayed = h->r.hsw.shown;
        state->StartTime = h->r.hsw.start;
        state->DismissibleTime = h->r.hsw.dismissible;
    }
}

static ovrBool rt_dismiss_hsw_display(ovrHmd hmd)
{
    live_hmd* h = record_of(hmd);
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

void vireo_runtime_clock_step(double dt) { clock_step(dt); }

const void* vireo_runtime_lens(ovrHmd hmd)
{
    live_hmd* h = record_of(hmd);
    return h && h->r.lens.eye_px[0] > 0 ? &h->r.lens : nullptr;
}
}
