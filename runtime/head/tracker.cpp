// Head tracking of an HMD: the head source (the settings' choice, or the headset), recentring,
// prediction to the time a frame is shown, and the time-warp correction.
#include "tracker.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/clock.h"
#include "core/device.h"
#include "core/hmd_record.h"
#include "head.h"

// A measured source (mouse, replay, a headset) is only known up to now; it is predicted forwards by
// at most this much, from its rotation over about the last velocity_window seconds. A turn faster
// than max_turn_speed is a jump (the replay looping, the pointer warped), not motion to carry on.
static const double max_prediction = 0.1;
static const double velocity_window = 0.05;
static const double min_sample_gap = 0.002;
static const double max_turn_speed = 20.0;  // radians per second, between two readings
static const double default_mouse_speed = 0.25;  // degrees per pixel

static head_kind choose_source(head_tracker& t, const hmd_settings& s)
{
    const char* v = setting_text(s, setting_head);
    if (!v || strcmp(v, "still") == 0)
        return head_still;
    if (strcmp(v, "mouse") == 0) {
        double speed = default_mouse_speed;
        setting_number(s, setting_mouse_speed, &speed);
        head_mouse_start(t.mouse, speed);
        return head_mouse;
    }
    if (strcmp(v, "scripted") == 0)
        return head_scripted;
    return head_replay_load(t.recording, v + strlen("replay:")) ? head_replay : head_still;
}

void tracker_start(head_tracker& t, hmd_record& h, double now)
{
    head_replay_clear(t.recording);
    t.hmd = &h;
    t.kind = h.kind && h.kind->read_pose ? head_device : choose_source(t, h.settings);
    t.started = t.last_pose_time = now;
    t.center_turn = ovrQuatf{0, 0, 0, 1};
    t.center_pos = ovrVector3f{0, 0, 0};
    t.history_count = 0;
}

// A headset is read once a frame (a reading may update its library, a USB transfer): a pose asked
// for within a frame takes the reading made since the frame before ended, when there is one.
// Readings outside frames (the frame end's time warp, recentring) are always made.
static bool device_read_this_frame(const head_tracker& t)
{
    const frame_state& f = t.hmd->frame;
    return f.in_frame && t.history_count > 0 && t.device_read_at == f.ended;
}

// Reads a measured source now and keeps the reading; readings closer together than
// min_sample_gap replace the newest, so that the ring spans the velocity window at any frame rate.
static const head_sample& measure(head_tracker& t, double now)
{
    if (t.kind == head_device && device_read_this_frame(t))
        return t.history[t.history_newest];
    head_sample s = {now, {{0, 0, 0, 1}, {0, 0, 0}}};
    if (t.kind == head_mouse)
        s.pose = head_mouse_read(t.mouse);
    else if (t.kind == head_replay)
        s.pose = head_replay_pose(t.recording, now - t.started);
    else if (t.kind == head_device) {
        s.pose = t.hmd->kind->read_pose(*t.hmd, now);
        t.device_read_at = t.hmd->frame.ended;
    }
    bool replace = t.history_count > 0 && now - t.history[t.history_newest].t < min_sample_gap;
    if (!replace) {
        t.history_newest = (t.history_newest + 1) % head_history_size;
        if (t.history_count < head_history_size)
            t.history_count++;
    }
    t.history[t.history_newest] = s;
    return t.history[t.history_newest];
}

static double turn_speed(const head_sample& newer, const head_sample& older)
{
    ovrVector3f r = quat_to_rotvec(quat_mul(newer.pose.Orientation, quat_conj(older.pose.Orientation)));
    return sqrt((double)r.x * r.x + (double)r.y * r.y + (double)r.z * r.z) / (newer.t - older.t);
}

// World-frame rotation vector per second, from the newest reading and the oldest one within the
// velocity window that no jump separates from it; zero without two such readings.
static ovrVector3f turn_rate(const head_tracker& t)
{
    const head_sample& n = t.history[t.history_newest];
    const head_sample* o = nullptr;
    const head_sample* newer = &n;
    for (int i = 1; i < t.history_count; i++) {
        const head_sample& s = t.history[(t.history_newest - i + head_history_size) % head_history_size];
        if (n.t - s.t > velocity_window || !(s.t < newer->t) || turn_speed(*newer, s) > max_turn_speed)
            break;
        o = newer = &s;
    }
    if (!o)
        return ovrVector3f{0, 0, 0};
    double dt = n.t - o->t;
    ovrVector3f r = quat_to_rotvec(quat_mul(n.pose.Orientation, quat_conj(o->pose.Orientation)));
    return ovrVector3f{(float)(r.x / dt), (float)(r.y / dt), (float)(r.z / dt)};
}

static ovrPosef placed(const head_tracker& t, ovrPosef p)
{
    if (!(t.hmd->desc.TrackingCaps & ovrTrackingCap_Position))
        p.Position = ovrVector3f{0, 0, 0};
    return p;
}

// The raw head pose for `time`: a pure function of time for the scripted motion, otherwise the
// latest reading turned on at its recent rate from the time it was made. Positions are not
// extrapolated, and stay at the origin for an HMD that tracks orientation only.
static ovrPosef raw_pose(head_tracker& t, double time)
{
    if (t.kind == head_scripted)
        return placed(t, head_scripted_pose(time - t.started));
    const head_sample& s = measure(t, runtime_clock());
    ovrPosef p = s.pose;
    double ahead = fmin(max_prediction, fmax(0.0, time - s.t));
    if (ahead > 0) {
        ovrVector3f w = turn_rate(t);
        ovrQuatf turn = quat_from_rotvec(ovrVector3f{(float)(w.x * ahead), (float)(w.y * ahead), (float)(w.z * ahead)});
        p.Orientation = quat_normalize(quat_mul(turn, p.Orientation));
    }
    return placed(t, p);
}

void tracker_recenter(head_tracker& t)
{
    ovrPosef p = raw_pose(t, runtime_clock());
    t.center_turn = quat_axis_angle(ovrVector3f{0, 1, 0}, quat_yaw(p.Orientation));
    t.center_pos = p.Position;
}

ovrPosef tracker_pose(head_tracker& t, double time)
{
    if (!isfinite(time))
        time = runtime_clock();
    t.last_pose_time = time;
    ovrPosef raw = raw_pose(t, time);
    ovrQuatf back = quat_conj(t.center_turn);
    const ovrVector3f& c = t.center_pos;
    ovrVector3f d = {raw.Position.x - c.x, raw.Position.y - c.y, raw.Position.z - c.z};
    return ovrPosef{quat_normalize(quat_mul(back, raw.Orientation)), quat_rotate(back, d)};
}

bool tracker_timewarp_at(head_tracker& t, const ovrPosef rendered[2], double time, ovrQuatf warp[2])
{
    ovrQuatf latest = tracker_pose(t, time).Orientation;
    bool turned = false;
    for (int eye = 0; eye < 2; eye++) {
        ovrQuatf w = quat_normalize(quat_mul(quat_conj(quat_normalize(rendered[eye].Orientation)), latest));
        if (w.w < 0)
            w = ovrQuatf{-w.x, -w.y, -w.z, -w.w};
        warp[eye] = w;
        turned = turned || fabsf(w.x) > 1e-7f || fabsf(w.y) > 1e-7f || fabsf(w.z) > 1e-7f;
    }
    return turned;
}

bool tracker_timewarp(head_tracker& t, const ovrPosef rendered[2], ovrQuatf warp[2])
{
    return tracker_timewarp_at(t, rendered, fmax(t.last_pose_time, runtime_clock()), warp);
}
