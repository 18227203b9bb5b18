// The head sources the tracker reads (still, mouse, scripted, replay) and the quaternion arithmetic
// they share. Poses here are raw: in the world frame, before recentring.
#ifndef VIREO_RUNTIME_HEAD_H
#define VIREO_RUNTIME_HEAD_H

#include <vector>

#include "ovr.h"

// A replay file is refused beyond these, so that a wrong path (a log, a device) cannot hold up
// the HMD's creation or take the memory.
#define HEAD_REPLAY_MAX_BYTES (16 * 1024 * 1024)
#define HEAD_REPLAY_MAX_SAMPLES 200000
#define HEAD_REPLAY_MAX_LINE 1024

// Quaternions are (x, y, z, w), w the scalar part, rotating head directions into the world.
ovrQuatf quat_mul(ovrQuatf a, ovrQuatf b);
ovrQuatf quat_conj(ovrQuatf q);
// The unit quaternion of q; the identity when q has no length or is not finite.
ovrQuatf quat_normalize(ovrQuatf q);
// Turning by `angle` radians about the unit `axis`.
ovrQuatf quat_axis_angle(ovrVector3f axis, double angle);
// Turning by the rotation vector v (axis times angle in radians).
ovrQuatf quat_from_rotvec(ovrVector3f v);
// The rotation vector of a unit quaternion, by the shorter way round.
ovrVector3f quat_to_rotvec(ovrQuatf q);
ovrVector3f quat_rotate(ovrQuatf q, ovrVector3f v);
// The angle in radians between two orientations, 0 to pi.
double quat_angle(ovrQuatf a, ovrQuatf b);
// Interpolation from a (u = 0) to b (u = 1) along the shorter arc.
ovrQuatf quat_slerp(ovrQuatf a, ovrQuatf b, double u);
// Yaw, then pitch (about the turned x axis), then roll (about the turned z axis).
ovrQuatf quat_yaw_pitch_roll(double yaw, double pitch, double roll);
// The heading of the head's view (0 looking along -z, positive turning left, towards -x).
double quat_yaw(ovrQuatf q);

// The scripted motion: a slow look around with a small sway of the position, `t` seconds after the
// head was started.
ovrPosef head_scripted_pose(double t);

// Mouse look of one HMD: the drag so far, and where the pointer was at the last reading.
struct mouse_look {
    double yaw, pitch;  // radians, as dragged so far
    double speed;       // radians per pixel
    bool dragging;      // a button was held over the window at the last reading
    int x, y;           // where the pointer was then
};
// Forgets any drag in progress and faces straight ahead.
void head_mouse_start(mouse_look& m, double degrees_per_pixel);
// Reads SDL's mouse state and turns the head by the drag since the last reading.
ovrPosef head_mouse_read(mouse_look& m);

struct replay_sample {
    double t;
    ovrPosef pose;
};
// A recording of one HMD's head, times strictly increasing.
struct head_recording {
    std::vector<replay_sample> samples;
};
// Reads a recording; false after one line on standard error naming the file (and the line).
bool head_replay_load(head_recording& r, const char* path);
// The recorded pose `t` seconds after the start of playback, looping at the recording's end.
ovrPosef head_replay_pose(const head_recording& r, double t);
// Drops the recording.
void head_replay_clear(head_recording& r);

#endif
