// Head tracking of an HMD: where the head is, from the source the settings choose (VIREO_HEAD) or
// the headset's own readings, relative to the pose captured by the last recentring.
#ifndef VIREO_RUNTIME_TRACKER_H
#define VIREO_RUNTIME_TRACKER_H

#include "head.h"
#include "ovr.h"

struct hmd_record;

enum head_kind { head_still, head_mouse, head_scripted, head_replay, head_device };

struct head_sample {
    double t;
    ovrPosef pose;
};

static const int head_history_size = 16;

// One HMD's head: its source and that source's state, the readings kept for prediction, and the
// recentring.
struct head_tracker {
    head_kind kind;
    double started;                          // clock when the head was started
    ovrQuatf center_turn;                    // the heading captured by the last recentring
    ovrVector3f center_pos;                  // the position captured then
    head_sample history[head_history_size];  // a measured source's latest readings, a ring
    int history_count, history_newest;
    double last_pose_time;                   // the time of the last pose asked for
    mouse_look mouse;
    head_recording recording;
    hmd_record* hmd;                         // whose kind reads the head (head_device)
    unsigned long device_read_at;            // the frames ended when the headset was last read
};

// Chooses the pose source of h (the headset's when its kind reads poses, else the settings' choice)
// and faces it straight ahead at `now`; called when the HMD is created, whose record outlives the
// tracker. A replay file it cannot use gets one line on standard error and the still head.
void tracker_start(head_tracker& t, hmd_record& h, double now);

// Zeroes the yaw and the position of the head as it is now, keeping its pitch and roll.
void tracker_recenter(head_tracker& t);

// The head pose (not per eye) predicted for `time`, relative to the last recentring; called for
// each eye with the time the frame will be shown.
ovrPosef tracker_pose(head_tracker& t, double time);

// For time warp, at the frame end: per eye, the rotation (eye space) from the orientation the eye
// was rendered with to the head's pose re-read for `time`, the time the frame will now be shown.
// Both are unit quaternions q with rendered * q = latest, so a view direction d of the latest head
// is the direction q d of the rendered image. False when neither eye needs turning.
bool tracker_timewarp_at(head_tracker& t, const ovrPosef rendered[2], double time, ovrQuatf warp[2]);

// As tracker_timewarp_at, for the time of the last pose asked for, or now when that has passed.
bool tracker_timewarp(head_tracker& t, const ovrPosef rendered[2], ovrQuatf warp[2]);

#endif
