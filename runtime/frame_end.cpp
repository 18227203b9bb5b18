// The frame end of an HMD the common renderer presents: synchronous, or handed to the asynchronous
// frame end's thread; the overlay's timing of it, and the pacing to the panel. A kind that ends
// frames itself (OpenXR) is handed the frame.
#include <GL/glew.h>
#include <SDL.h>
#include <math.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "core/clock.h"
#include "core/device.h"
#include "core/eye_layout.h"
#include "core/frame.h"
#include "core/settings.h"
#include "live_hmd.h"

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
void rt_start_frame_end(live_hmd* h)
{
    hmd_record& r = h->r;
    h->async = !r.kind->end_frame && setting_on(r.settings, setting_async);
    h->end.renderer = &h->distortion;
    h->end.warp = async_warp;
    h->end.warp_user = h;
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
    if (unseen_frame_ends(h->unseen) && !unseen_window(win))
        return false;
    unseen_wait(win);
    frame_returned(h->r.frame, runtime_clock());
    return true;
}

// Without a begun frame, or without images it can show, the frame end shows nothing; it still
// paces, so a loop that only ends frames does not spin. With VIREO_CLOCK_STEP each frame end moves
// the clock on by that step.
void rt_end_frame(ovrHmd hmd, const ovrPosef* pose, const ovrTexture* tex)
{
    live_hmd* h = live_hmd_of(hmd);
    if (!h)
        return;
    hmd_record& r = h->r;
    double step = 0;
    bool stepping = setting_number(r.settings, setting_clock_step, &step);
    if (r.kind->end_frame) {
        r.kind->end_frame(r, pose, tex, !unseen_window(SDL_GL_GetCurrentWindow()));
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
