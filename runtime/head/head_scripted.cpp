// The scripted head: a slow look around the room with a small sway of the body, the same for every
// run, so that a test or a recording of the screen repeats exactly.
#include <math.h>

#include "head.h"

static const double two_pi = 6.283185307179586;

static double wave(double amplitude, double period, double phase, double t)
{
    return amplitude * sin(two_pi * t / period + phase);
}

// The periods do not divide one another, so the motion does not fall into a short cycle; at t = 0
// the head faces straight ahead, upright, at the origin.
ovrPosef head_scripted_pose(double t)
{
    double yaw = wave(0.5, 20.0, 0, t);
    double pitch = wave(0.12, 9.0, 0, t);
    double roll = wave(0.04, 11.0, 0, t);
    ovrPosef p;
    p.Orientation = quat_yaw_pitch_roll(yaw, pitch, roll);
    p.Position = ovrVector3f{(float)wave(0.04, 6.0, 0, t), (float)wave(0.015, 4.0, 0, t), (float)wave(0.03, 7.0, 0, t)};
    return p;
}
