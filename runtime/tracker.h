// Head tracking of the virtual HMD: where the head is, from the source the settings choose,
// relative to the pose captured by the last recentring; and the runtime's clock.
#ifndef VIREO_RUNTIME_TRACKER_H
#define VIREO_RUNTIME_TRACKER_H

#include "ovr.h"

// Seconds on the runtime's clock: real time, unless a test has taken it over with clock_step.
double runtime_clock();

// Takes the clock over from real time and advances it by dt seconds; every later reading is stepped.
void clock_step(double dt);

// Chooses the pose source from the settings; called when the HMD is created.
void tracker_start();

// Zeroes the yaw and the position of the head as it is now, keeping its pitch and roll.
void tracker_recenter();

// The head pose (not per eye) predicted for time t, relative to the last recentring.
ovrPosef tracker_pose(double t);

// For time warp: per eye, the rotation (eye space) from the orientation an eye was rendered with to
// the head's latest one. False when there is nothing to turn.
bool tracker_timewarp(const ovrPosef rendered[2], ovrQuatf warp[2]);

#endif
