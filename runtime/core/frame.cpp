// Frame timing and pacing of an HMD's panel.
#include "frame.h"

#include <math.h>
#include <string.h>

#include "clock.h"
#include "say.h"

// Keeps a schedule of panel refreshes as a phase and a period, and derives from it a frame's
// predicted times and the sleep that holds its end to a refresh. One frame_state carries this from
// frame_begin through frame_end and frame_pace to frame_returned. The last must follow frame_pace,
// which compares the current time with the previous frame's end.
static const double timewarp_lead = 0.003;

frame_state frame_start(double now, double refresh_hz, bool unpaced)
{
    frame_state f;
    memset(&f, 0, sizeof f);
    f.period = 1.0 / refresh_hz;
    f.phase = now;
    f.unpaced = unpaced;
    return f;
}

double frame_next_refresh(const frame_state& f, double t)
{
    // Adding 1 after the floor keeps the result later than t even on a refresh: with phase 10 and
    // period 0.5, t = 11 gives 11.5 and t = 10.7 gives 11.
    return f.phase + (floor((t - f.phase) / f.period) + 1) * f.period;
}

ovrFrameTiming frame_begin(frame_state& f, double now)
{
    const double period = f.period;
    ovrFrameTiming& t = f.timing;
    memset(&t, 0, sizeof t);
    // A clock stepped backwards gives no negative delta.
    t.DeltaSeconds = f.begun_once ? (float)fmax(0.0, now - f.last_begin) : (float)period;
    t.ThisFrameSeconds = now;
    t.NextFrameSeconds = frame_next_refresh(f, now);
    t.TimewarpPointSeconds = fmax(now, t.NextFrameSeconds - timewarp_lead);
    t.ScanoutMidpointSeconds = t.NextFrameSeconds + period / 2;
    // The panel scans from left to right: the left eye's half first.
    t.EyeScanoutSeconds[0] = t.NextFrameSeconds + period / 4;
    t.EyeScanoutSeconds[1] = t.NextFrameSeconds + 3 * period / 4;
    f.last_begin = now;
    f.begun_once = true;
    f.in_frame = true;
    return t;
}

double frame_pose_time(const frame_state& f, double now)
{
    return f.in_frame ? f.timing.ScanoutMidpointSeconds : now;
}

bool frame_end(frame_state& f, const char* hmd_name)
{
    if (f.in_frame) {
        f.in_frame = false;
        f.ended++;
        return true;
    }
    if (!f.warned_unbegun)
        say_line("%s: ovrHmd_EndFrame without ovrHmd_BeginFrame; nothing is shown until a frame is begun",
                 hmd_name);
    f.warned_unbegun = true;
    return false;
}

double frame_pace(frame_state& f, double now)
{
    if (f.unpaced || clock_stepped())
        return 0;
    // Without ended_once, the zeroed last_end would make the first frame look slow.
    if (f.ended_once && now - f.last_end >= f.period) {
        f.phase = now;
        return 0;
    }
    return frame_next_refresh(f, now) - now;
}

void frame_returned(frame_state& f, double now)
{
    f.last_end = now;
    f.ended_once = true;
}
