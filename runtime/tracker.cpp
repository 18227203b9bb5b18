// The still head: identity orientation at the origin.
#include "tracker.h"

#include <SDL.h>

static bool stepped;
static double stepped_now;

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

void tracker_start() {}

void tracker_recenter() {}

ovrPosef tracker_pose(double) { return ovrPosef{{0, 0, 0, 1}, {0, 0, 0}}; }

bool tracker_timewarp(const ovrPosef[2], ovrQuatf[2]) { return false; }
