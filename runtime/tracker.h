// Head tracking of the virtual HMD: where the head is, from the source the settings choose
// (VIREO_HEAD), relative to the pose captured by the last recentring; and the runtime's clock.
#ifndef VIREO_RUNTIME_TRACKER_H
#define VIREO_RUNTIME_TRACKER_H

#include "ovr.h"

// Seconds on the runtime's clock: real time, unless a test has taken it over with clock_step.
double runtime_clock();

// Takes the clock over from real time and advances it by dt seconds; every later reading is stepped.
void clock_step(double dt);

// Chooses the pose source from the settings and faces it straight ahead; called when the HMD is
// created. A setting it cannot use gets one line on standard error and the still head.
void tracker_start();

// Zeroes the yaw and the position of the head as it is now, keeping its pitch and roll.
void tracker_recenter();

// The head pose (not per eye) predicted for time t, relative to the last recentring; called for
// each eye with the time the frame will be shown.
ovrPosef tracker_pose(double t);

// For time warp, at the frame end: per eye, the rotation (eye space) from the orientation the eye
// was rendered with to the head's pose re-read for time t, the time the frame will now be shown.
// Both are unit quaternions q with rendered * q = latest, so a view direction d of the latest head
// is the direction q d of the rendered image. False when neither eye needs turning.
bool tracker_timewarp_at(const ovrPosef rendered[2], double t, ovrQuatf warp[2]);

// As tracker_timewarp_at, for the time of the last pose asked for, or now when that has passed.
bool tracker_timewarp(const ovrPosef rendered[2], ovrQuatf warp[2]);

#endif
