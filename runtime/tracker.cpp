// Head tracking of the virtual HMD: the runtime's clock, the head source the settings choose,
// recentring, prediction to the time a frame is shown, and the time-warp correction.
#include "tracker.h"

#include <SDL.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "head.h"
#include "settings.h"

enum head_kind { head_still, head_mouse, head_scripted, head_replay };

struct head_sample {
    double t;
    ovrPosef pose;
};

// A measured source (mouse, replay) is only known up to now; it is predicted forwards by at most
// this much, from its rotation over about the last velocity_window seconds. A turn faster than
// max_turn_speed is a jump (the replay looping, the pointer warped), not motion to carry on.
static const double max_prediction = 0.1;
static const double velocity_window = 0.05;
static const double min_sample_gap = 0.002;
static const double max_turn_speed = 20.0;  // radians per second, between two readings
static const double default_mouse_speed = 0.25;  // degrees per pixel
static const int history_size = 16;

static bool stepped;
static double stepped_now;

static head_kind kind;
static double started;                          // clock when the head was started
static ovrQuatf center_turn = {0, 0, 0, 1};     // the heading captured by the last recentring
static ovrVector3f center_pos;                  // the position captured then
static head_sample history[history_size];       // a measured source's latest readings, a ring
static int history_count, history_newest;
static double last_pose_time;                   // the time of the last pose asked for

double runtime_clock()
{
    if (stepped)
        return stepped_now;
    return (double)SDL_GetPerformanceCounter() / (double)SDL_GetPerformanceFrequency();
}

void clock_step(double dt)
{
    if (!stepped) {
        stepped_now = runtime_clock();
        stepped = true;
    }
    stepped_now += dt;
}

static head_kind choose_source()
{
    const char* v = getenv(HEAD_ENV);
    if (!v || !*v || strcmp(v, "still") == 0)
        return head_still;
    if (strcmp(v, "mouse") == 0) {
        double speed = default_mouse_speed;
        setting_number(HEAD_MOUSE_SPEED_ENV, "mouse turn", "degrees per pixel", 0.01, 10, &speed);
        head_mouse_start(speed);
        return head_mouse;
    }
    if (strcmp(v, "scripted") == 0)
        return head_scripted;
    if (strncmp(v, "replay:", 7) == 0)
        return head_replay_load(v + 7) ? head_replay : head_still;
    fprintf(stderr, "%s: \"%s\" is not a head source (still, mouse, scripted or replay:FILE); the head stays still\n",
            HEAD_ENV, v);
    return head_still;
}

void tracker_start()
{
    head_replay_clear();
    kind = choose_source();
    started = last_pose_time = runtime_clock();
    center_turn = ovrQuatf{0, 0, 0, 1};
    center_pos = ovrVector3f{0, 0, 0};
    history_count = 0;
}

// Reads a measured source now and keeps the reading; readings closer together than
// min_sample_gap replace the newest, so that the ring spans the velocity window at any frame rate.
static const head_sample& measure(double now)
{
    head_sample s = {now, {{0, 0, 0, 1}, {0, 0, 0}}};
    if (kind == head_mouse)
        s.pose = head_mouse_read();
    else if (kind == head_replay)
        s.pose = head_replay_pose(now - started);
    bool replace = history_count > 0 && now - history[history_newest].t < min_sample_gap;
    if (!replace) {
        history_newest = (history_newest + 1) % history_size;
        if (history_count < history_size)
            history_count++;
    }
    history[history_newest] = s;
    return history[history_newest];
}

static double turn_speed(const head_sample& newer, const head_sample& older)
{
    ovrVector3f r = quat_to_rotvec(quat_mul(newer.pose.Orientation, quat_conj(older.pose.Orientation)));
    return sqrt((double)r.x * r.x + (double)r.y * r.y + (double)r.z * r.z) / (newer.t - older.t);
}

// World-frame rotation vector per second, from the newest reading and the oldest one within the
// velocity window that no jump separates from it; zero without two such readings.
static ovrVector3f turn_rate()
{
    const head_sample& n = history[history_newest];
    const head_sample* o = nullptr;
    const head_sample* newer = &n;
    for (int i = 1; i < history_count; i++) {
        const head_sample& s = history[(history_newest - i + history_size) % history_size];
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

// The raw head pose for time t: a pure function of time for the scripted motion, otherwise the
// reading now turned on at its recent rate. Positions are not extrapolated.
static ovrPosef raw_pose(double t)
{
    if (kind == head_scripted)
        return head_scripted_pose(t - started);
    double now = runtime_clock();
    ovrPosef p = measure(now).pose;
    double ahead = fmin(max_prediction, fmax(0.0, t - now));
    if (ahead > 0) {
        ovrVector3f w = turn_rate();
        ovrQuatf turn = quat_from_rotvec(ovrVector3f{(float)(w.x * ahead), (float)(w.y * ahead), (float)(w.z * ahead)});
        p.Orientation = quat_normalize(quat_mul(turn, p.Orientation));
    }
    return p;
}

void tracker_recenter()
{
    ovrPosef p = raw_pose(runtime_clock());
    center_turn = quat_axis_angle(ovrVector3f{0, 1, 0}, quat_yaw(p.Orientation));
    center_pos = p.Position;
}

ovrPosef tracker_pose(double t)
{
    if (!isfinite(t))
        t = runtime_clock();
    last_pose_time = t;
    ovrPosef raw = raw_pose(t);
    ovrQuatf back = quat_conj(center_turn);
    ovrVector3f d = {raw.Position.x - center_pos.x, raw.Position.y - center_pos.y, raw.Position.z - center_pos.z};
    return ovrPosef{quat_normalize(quat_mul(back, raw.Orientation)), quat_rotate(back, d)};
}

bool tracker_timewarp_at(const ovrPosef rendered[2], double t, ovrQuatf warp[2])
{
    ovrQuatf latest = tracker_pose(t).Orientation;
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

bool tracker_timewarp(const ovrPosef rendered[2], ovrQuatf warp[2])
{
    return tracker_timewarp_at(rendered, fmax(last_pose_time, runtime_clock()), warp);
}
