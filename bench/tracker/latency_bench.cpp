// Motion-to-photon error of the virtual head: for 1,000 frames of the scripted look around, the
// angle between the orientation a frame was drawn with (turned by time warp where it is on) and
// the head's true orientation while each eye's half of the panel is scanned out.
//
// The frame model, on the runtime's stepped clock: a 75 Hz panel; a frame begins 0.5 ms after
// the last one was shown, asks for its pose, renders for 5 to 10 ms (one frame in ten for 14 to
// 22 ms, which misses its refresh), then the frame end re-reads the head for time warp and
// distorts for 1.5 ms; the image is shown at the first refresh after that, the left eye a quarter
// into the scan-out and the right eye three quarters in. Prediction asks for the middle of the
// scan-out of the refresh after the frame began, as the runtime's frame timing gives it; without
// it the pose is the one at the frame's begin. The same motion is also replayed from a 500 Hz
// recording, where the tracker only knows the past and predicts from the recent turn rate.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "core/clock.h"
#include "core/hmd_record.h"
#include "core/settings.h"
#include "head/head.h"
#include "head/tracker.h"
#include "scripted_recording.h"

static const double period = 1.0 / 75;
static const double distortion_time = 0.0015;
static const double loop_time = 0.0005;  // from the swap to the next frame's begin: events, texture
static const int frames = 1000;

struct result {
    double mean, worst;
    int late;
};

static double next_refresh(double phase, double t) { return phase + (floor((t - phase) / period) + 1) * period; }

// Render times repeat from run to run: a fixed linear congruential sequence.
static double render_time(unsigned& seed)
{
    seed = seed * 1664525u + 1013904223u;
    double u = (seed >> 8) / 16777216.0;
    seed = seed * 1664525u + 1013904223u;
    bool slow = (seed >> 8) % 10 == 0;
    return slow ? 0.014 + 0.008 * u : 0.005 + 0.005 * u;
}

static double degrees(ovrQuatf a, ovrQuatf b) { return quat_angle(a, b) * 180 / M_PI; }

static result run(const std::string& source, bool predict, bool timewarp)
{
    setenv(settings_table[setting_head].name, source.c_str(), 1);
    clock_step(0);
    hmd_record r{};  // no kind of its own: the head follows the source the settings choose
    r.settings = settings_read();
    r.desc.TrackingCaps = ovrTrackingCap_Orientation | ovrTrackingCap_Position;  // as the default virtual HMD
    head_tracker h{};
    tracker_start(h, r, runtime_clock());
    double start = runtime_clock();
    double phase = start;   // a refresh of the panel
    double begin = start;
    unsigned seed = 12345;
    double sum = 0, worst = 0;
    int late = 0;
    for (int i = 0; i < frames; i++) {
        clock_step(begin - runtime_clock());
        double predicted = next_refresh(phase, begin) + period / 2;
        ovrPosef pose = tracker_pose(h, predict ? predicted : begin);
        ovrPosef rendered[2] = {pose, pose};

        double rendered_at = begin + render_time(seed);
        clock_step(rendered_at - runtime_clock());
        double shown = next_refresh(phase, rendered_at + distortion_time);
        if (shown > next_refresh(phase, begin) + period / 2)
            late++;
        ovrQuatf seen[2] = {pose.Orientation, pose.Orientation};
        ovrQuatf warp[2];
        if (timewarp && tracker_timewarp_at(h, rendered, shown + period / 2, warp))
            for (int eye = 0; eye < 2; eye++)
                seen[eye] = quat_mul(rendered[eye].Orientation, warp[eye]);

        for (int eye = 0; eye < 2; eye++) {
            double scanned = shown + (eye == 0 ? 0.25 : 0.75) * period;
            ovrQuatf truth = head_scripted_pose(scanned - start).Orientation;
            double e = degrees(seen[eye], truth);
            sum += e;
            worst = fmax(worst, e);
        }
        begin = shown + loop_time;
    }
    return result{sum / (2 * frames), worst, late};
}

int main()
{
    // 40 s, longer than the frames take.
    std::string recording = write_scripted_recording(40);
    if (recording.empty()) {
        fprintf(stderr, "tracker_latency_bench: cannot write the recording\n");
        return 1;
    }
    struct source {
        const char* name;
        std::string setting;
    } sources[] = {{"scripted", "scripted"}, {"replayed", "replay:" + recording}};
    printf("angle between the drawn and the true head orientation at scan-out, %d frames at 75 Hz\n", frames);
    printf("%-9s %-10s %-9s %10s %11s %12s\n", "head", "prediction", "time warp", "mean (deg)", "worst (deg)",
           "late frames");
    for (const source& s : sources)
        for (int predict = 0; predict < 2; predict++)
            for (int warp = 0; warp < 2; warp++) {
                result r = run(s.setting, predict, warp);
                printf("%-9s %-10s %-9s %10.3f %11.3f %12d\n", s.name, predict ? "yes" : "no", warp ? "yes" : "no", r.mean,
                       r.worst, r.late);
            }
    unlink(recording.c_str());
    return 0;
}
