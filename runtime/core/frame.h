// Frame timing and pacing of an HMD's panel: refreshes at its rate on the runtime clock (every
// 1/75 s for the virtual HMD's), a frame's image shown at the refresh after it began, the frame
// end held to that refresh.
#ifndef VIREO_RUNTIME_FRAME_H
#define VIREO_RUNTIME_FRAME_H

#include "ovr.h"

struct frame_state {
    double period;           // seconds between two refreshes of the panel
    double phase;            // a refresh of the panel: the others fall a period apart from it
    bool unpaced;            // VIREO_UNPACED
    bool in_frame;           // between BeginFrame and EndFrame
    bool begun_once;         // some frame has begun (DeltaSeconds has a previous frame)
    bool ended_once;         // some frame has ended (last_end holds its time)
    bool warned_unbegun;     // the EndFrame-without-BeginFrame line has been written
    unsigned long ended;     // frames ended so far
    double last_begin;
    double last_end;         // clock when the last frame end returned
    ovrFrameTiming timing;   // of the frame in progress, or of the last one
};

// A new panel refreshing `refresh_hz` times a second, whose schedule starts at `now`.
frame_state frame_start(double now, double refresh_hz, bool unpaced);

// The first refresh strictly after t.
double frame_next_refresh(const frame_state& f, double t);

// Begins a frame at `now` and gives its timing: the delta since the previous frame began (a period
// for the first), now, the refresh that will show it, the time-warp point 3 ms before that
// refresh (not before now), the middle of its scan-out, and each eye's middle (left half first).
ovrFrameTiming frame_begin(frame_state& f, double now);

// The time to predict a head pose for: the middle of the scan-out of the frame in progress, or
// `now` outside a frame.
double frame_pose_time(const frame_state& f, double now);

// Ends the frame in progress; false when none was, after one line on standard error the first time
// that names the HMD as `hmd_name`.
bool frame_end(frame_state& f, const char* hmd_name);

// After the buffer swap at `now`: how long to sleep to reach the next refresh. Nothing when
// unpaced, on a stepped clock, or when the frame took a refresh period or more (a slow frame, or a
// display whose vertical sync already held the swap); the schedule then restarts at `now`.
double frame_pace(frame_state& f, double now);

// Records that the frame end returned at `now`.
void frame_returned(frame_state& f, double now);

#endif
