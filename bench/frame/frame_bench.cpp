// The real program's frame on the real runtime, stage by stage: the program's texture ramp and
// upload, its clear and scene for both eyes, then the runtime's frame end (distortion, buffer swap,
// the rest), with glFinish at every stage boundary; and the same frames without those boundaries,
// as the program runs them; and after each staged frame, the floor of an exact lens pass
// (lens_floor.h) over the same eye images, so that the runtime's pass is seen against it in the
// same run. Warning shown and dismissed, in interleaved rounds (the HMD is opened
// anew for each round, so that its warning shows again), on whatever OpenGL the display gives.
// Then, in the same rounds, the whole frame with the synchronous and the asynchronous frame end
// (VIREO_ASYNC off and on), frames as the program runs them, the two in alternating order. The
// staged frames end synchronously, as their stages are timed on the program's thread.
//
//   frame_bench [--rounds R] [--frames N] [--threads T] [--head SOURCE]
//
// R rounds (default 10) of N frames (default 30) per kind of frame; --threads sets LP_NUM_THREADS
// for Mesa's llvmpipe before the context is made; --head sets the virtual head's source
// (VIREO_HEAD): `scripted` turns the head, which the runtime predicts exactly, so that time warp
// turns only the frames that end after the middle of their scan-out; `replayed` plays the same
// motion from a 500 Hz recording, which the runtime only measures, so that time warp turns every
// frame. VIREO_RUNTIME, when set, names the runtime to measure (the build's own otherwise);
// VIREO_VIRTUAL_HMD the model of the virtual HMD, whose panel and refresh rate the benchmark takes
// from the HMD it opened. Needs a display as large as the model's panel: bench/frame/run does it all.
#include <GL/glew.h>
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "bench_start.h"
#include "core/settings.h"
#include "hmd/hmd.h"
#include "hmd/rtarg.h"
#include "lens_floor.h"
#include "opened_lens.h"
#include "ovr.h"
#include "printable.h"
#include "render/render.h"
#include "runtime_hooks.h"
#include "scripted_recording.h"

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t0)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

// The processor time of the whole process, every llvmpipe thread included, in milliseconds: what a
// stage costs whatever else the machine runs meanwhile.
double process_cpu_ms()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

// The moments of the frame in progress, in milliseconds from its start on the wall clock (at) and
// in processor time (cpu); set by the hooks below while `staged` is on. The program and the runtime
// run on this one thread.
enum mark { after_ramp, scene_done, distortion_done, swap_done, frame_end_done, mark_count };
struct frame_marks {
    bool staged = false;
    clock_type::time_point start;
    double cpu_start = 0;
    double at[mark_count] = {}, cpu[mark_count] = {};
};
frame_marks marks;

void set_mark(mark m)
{
    if (!marks.staged)
        return;
    glFinish();
    marks.at[m] = ms_since(marks.start);
    marks.cpu[m] = process_cpu_ms() - marks.cpu_start;
}

}  // namespace

// The frame timing the runtime gave the program's last frame.
ovrFrameTiming last_timing;

// The program's own steps, reached through the linker's --wrap, and the runtime's buffer swap,
// which this executable exports in place of SDL's so that the runtime library calls it.
extern "C" {
void __real__Z15update_surfacesv();
ovrFrameTiming __real_ovrHmd_BeginFrame(ovrHmd, unsigned int);
void __real_ovrHmd_EndFrame(ovrHmd, const ovrPosef*, const ovrTexture*);

void __wrap__Z15update_surfacesv()
{
    __real__Z15update_surfacesv();
    set_mark(after_ramp);
}

ovrFrameTiming __wrap_ovrHmd_BeginFrame(ovrHmd h, unsigned int frame_index)
{
    return last_timing = __real_ovrHmd_BeginFrame(h, frame_index);
}

void __wrap_ovrHmd_EndFrame(ovrHmd h, const ovrPosef* pose, const ovrTexture* tex)
{
    set_mark(scene_done);
    __real_ovrHmd_EndFrame(h, pose, tex);
    set_mark(frame_end_done);
}

void SDL_GL_SwapWindow(SDL_Window* win)
{
    static auto real = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    set_mark(distortion_done);
    real(win);
    set_mark(swap_done);
}
}

namespace {

struct options {
    int rounds = 10, frames = 30;
    const char* threads = nullptr;
    const char* head = nullptr;
};

bool parse(int argc, char** argv, options& o)
{
    for (int i = 1; i < argc; i++) {
        bool has_value = i + 1 < argc;
        if (has_value && strcmp(argv[i], "--rounds") == 0)
            o.rounds = atoi(argv[++i]);
        else if (has_value && strcmp(argv[i], "--frames") == 0)
            o.frames = atoi(argv[++i]);
        else if (has_value && strcmp(argv[i], "--threads") == 0)
            o.threads = argv[++i];
        else if (has_value && strcmp(argv[i], "--head") == 0)
            o.head = argv[++i];
        else
            return false;
    }
    return o.rounds > 0 && o.frames > 0 && o.rounds * o.frames <= 100000;
}

// Opens the HMD again the way the program set it up, so that its warning shows from the next frame.
bool reopen_hmd()
{
    ovrHmd_Destroy(hmd);
    hmd = ovrHmd_CreateDebug(ovrHmd_PositionTracked);
    if (!hmd)
        return false;
    ovrHmd_ConfigureTracking(hmd, ovrTrackingCap_Orientation | ovrTrackingCap_MagYawCorrection |
                                      ovrTrackingCap_Position, 0);
    if (hmd_caps)
        ovrHmd_SetEnabledCaps(hmd, hmd_caps);
    return ovrHmd_ConfigureRendering(hmd, &glcfg.Config, distort_caps, hmd->DefaultEyeFov, eye_rdesc);
}

// The exact lens floor is drawn through the lens of the HMD the program opened.
bool lens_told()
{
    if (bench_opened_lens(hmd))
        return true;
    fprintf(stderr, "frame_bench: the runtime does not tell the lens of its HMD (%s), which the exact lens "
                    "floor is drawn with\n", VIREO_RUNTIME_LENS);
    return false;
}

// The refresh rate of the HMD the program opened, from its last frame's timing: the middle of the
// next refresh's scan-out is half a refresh after its start.
double opened_refresh_hz()
{
    double half = last_timing.ScanoutMidpointSeconds - last_timing.NextFrameSeconds;
    return half > 0 ? 1 / (2 * half) : 0;
}

// The HMD the program opened, named as the virtual HMD's models are: its panel and refresh rate.
std::string opened_model()
{
    char name[64];
    snprintf(name, sizeof name, "%dx%d-%ghz", hmd->Resolution.w, hmd->Resolution.h, opened_refresh_hz());
    return name;
}

// The settings the benchmark sets, by their names in the runtime's settings table.
const char* const async_setting = settings_table[setting_async].name;
const char* const head_setting = settings_table[setting_head].name;
const char* const runtime_setting = settings_table[setting_runtime].name;

// One row of samples per measured quantity.
enum row {
    ramp, scene, distortion, swap, rest, program_pass, frame_end, ratio, staged_frame, plain_frame, lens_floor,
    pass_over_floor, floor_ratio, row_count
};
const char* const row_names[row_count] = {
    "texture ramp + upload (program)", "clear + scene, both eyes (program)", "distortion pass (runtime)",
    "buffer swap (runtime)", "rest of the frame end (runtime)", "program's stereo pass", "runtime's frame end",
    "frame end / program's pass", "whole frame, stage by stage", "whole frame, unpaced as run",
    "exact lens floor (minimal pass)", "distortion pass / exact floor", "(floor + swap) / program's pass",
};

struct samples {
    std::vector<double> v[row_count];
    std::vector<double> cpu[row_count];  // the same in processor time, for the staged rows
};

void stages_into(std::vector<double> v[row_count], const double at[mark_count], double total)
{
    double pass = at[scene_done], end = at[frame_end_done] - at[scene_done];
    v[ramp].push_back(at[after_ramp]);
    v[scene].push_back(at[scene_done] - at[after_ramp]);
    v[distortion].push_back(at[distortion_done] - at[scene_done]);
    v[swap].push_back(at[swap_done] - at[distortion_done]);
    v[rest].push_back(at[frame_end_done] - at[swap_done]);
    v[program_pass].push_back(pass);
    v[frame_end].push_back(end);
    v[ratio].push_back(end / pass);
    v[staged_frame].push_back(total);
}

void staged_frame_into(samples& s)
{
    glFinish();
    marks.staged = true;
    marks.start = clock_type::now();
    marks.cpu_start = process_cpu_ms();
    render();
    glFinish();
    double total = ms_since(marks.start), cpu_total = process_cpu_ms() - marks.cpu_start;
    marks.staged = false;
    stages_into(s.v, marks.at, total);
    stages_into(s.cpu, marks.cpu, cpu_total);
    const lens_model& lens = *bench_opened_lens(hmd);
    double cpu_before = process_cpu_ms();
    double floor_ms = lens_floor_draw(lens, fb_ovr_tex, hmd->DefaultEyeFov, win_width, win_height);
    double floor_cpu = process_cpu_ms() - cpu_before;
    s.v[lens_floor].push_back(floor_ms);
    s.cpu[lens_floor].push_back(floor_cpu);
    s.v[pass_over_floor].push_back(s.v[distortion].back() / floor_ms);
    s.cpu[pass_over_floor].push_back(s.cpu[distortion].back() / floor_cpu);
    s.v[floor_ratio].push_back((floor_ms + s.v[swap].back()) / s.v[program_pass].back());
}

// Frames back to back as the program's loop runs them: the time from one frame's end to the next's.
void plain_frames_into(std::vector<double>& v, int n)
{
    glFinish();
    clock_type::time_point t0 = clock_type::now();
    for (int i = 0; i < n; i++) {
        render();
        clock_type::time_point t1 = clock_type::now();
        v.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        t0 = t1;
    }
}

// A round of one kind: a few frames to settle (the first after opening makes the runtime's
// objects), then staged and plain frames in alternating runs.
void round_into(samples& s, int frames)
{
    for (int i = 0; i < 3; i++)
        render();
    for (int done = 0; done < frames; done += 5) {
        int n = std::min(5, frames - done);
        for (int i = 0; i < n; i++)
            staged_frame_into(s);
        plain_frames_into(s.v[plain_frame], n);
    }
}

// The whole frame with each frame end, [VIREO_ASYNC off, on][warning dismissed, shown].
struct frame_end_modes {
    std::vector<double> frame[2][2];
};

// The HMD opened anew with the frame end asked for.
bool reopen_with_frame_end(bool async)
{
    setenv(async_setting, async ? "on" : "off", 1);
    return reopen_hmd();
}

// One round of each frame end, the warning shown and then dismissed, a few frames to settle first
// (the first of an asynchronous end starts its thread and makes its objects).
bool modes_round_into(frame_end_modes& m, int frames, bool async_first)
{
    for (bool async : {async_first, !async_first}) {
        if (!reopen_with_frame_end(async))
            return false;
        for (int kind : {1, 0}) {
            if (kind == 0)
                ovrHmd_DismissHSWDisplay(hmd);
            for (int i = 0; i < 3; i++)
                render();
            plain_frames_into(m.frame[async][kind], frames);
        }
    }
    return reopen_with_frame_end(false);
}

struct stats {
    double median, p10, p90;
};

stats stats_of(std::vector<double> v)
{
    if (v.empty())
        return {0, 0, 0};
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[(size_t)(q * (double)(v.size() - 1) + 0.5)]; };
    return {at(0.5), at(0.1), at(0.9)};
}

std::string thread_note()
{
    const char* t = getenv("LP_NUM_THREADS");
    unsigned cores = std::thread::hardware_concurrency();
    if (t && *t)
        return std::string("LP_NUM_THREADS=") + t + " on " + std::to_string(cores) + " cores";
    return "llvmpipe's default threads on " + std::to_string(cores) + " cores";
}

void print_rows(const samples kinds[2], bool cpu)
{
    printf("%-36s %-24s %-24s\n", "", "warning dismissed", "warning shown");
    for (int r = 0; r < row_count; r++) {
        // Processor time is taken for the staged frame's rows and the exact floor.
        if (cpu && kinds[0].cpu[r].empty())
            continue;
        printf("%-36s", row_names[r]);
        for (int k = 0; k < 2; k++) {
            stats st = stats_of(cpu ? kinds[k].cpu[r] : kinds[k].v[r]);
            char cell[64];
            bool is_ratio = r == ratio || r == floor_ratio || r == pass_over_floor;
            snprintf(cell, sizeof cell, is_ratio ? "%6.3fx [%.3f %.3f]" : "%7.2f [%.2f %.2f]", st.median, st.p10,
                     st.p90);
            printf(" %-24s", cell);
        }
        printf("\n");
    }
}

void print_table(const samples kinds[2], const options& o)
{
    const char* head = getenv(head_setting);
    printf("vireo frame bench: %s, %s, %s head\n", (const char*)glGetString(GL_RENDERER), thread_note().c_str(),
           head && *head ? head : "still");
    const char* runtime = getenv(runtime_setting);
    printf("runtime %s\n", runtime ? printable(runtime).c_str() : "(unset)");
    printf("window %dx%d, eye images %dx%d in a %dx%d texture; %d rounds of %d frames per kind\n", win_width,
           win_height, fb_width, fb_height, fb_tex_width, fb_tex_height, o.rounds, o.frames);
    printf("milliseconds, median [p10 p90]; stages end in glFinish\n\n");
    print_rows(kinds, false);
    printf("\nprocessor time of the whole process, every llvmpipe thread included (milliseconds)\n\n");
    print_rows(kinds, true);
}

void print_modes(const frame_end_modes& m)
{
    double refresh_hz = opened_refresh_hz(), refresh_ms = 1000 / refresh_hz;
    printf("\nwhole frame, unpaced as run, by frame end (milliseconds, median [p10 p90]; and the median and 90th "
           "percentile over a %g Hz refresh, %.2f ms)\n\n", refresh_hz, refresh_ms);
    printf("%-36s %-38s %-38s\n", "", "warning dismissed", "warning shown");
    const char* const names[2] = {"synchronous (VIREO_ASYNC=off)", "asynchronous (VIREO_ASYNC=on)"};
    for (int async = 0; async < 2; async++) {
        printf("%-36s", names[async]);
        for (int kind = 0; kind < 2; kind++) {
            stats st = stats_of(m.frame[async][kind]);
            char cell[96];
            snprintf(cell, sizeof cell, "%7.2f [%.2f %.2f] %.2fx %.2fx", st.median, st.p10, st.p90,
                     st.median / refresh_ms, st.p90 / refresh_ms);
            printf(" %-38s", cell);
        }
        printf("\n");
    }
    printf("%-36s", "asynchronous / synchronous");
    for (int kind = 0; kind < 2; kind++) {
        stats on = stats_of(m.frame[1][kind]), off = stats_of(m.frame[0][kind]);
        char cell[96];
        snprintf(cell, sizeof cell, "%6.3fx median, %.3fx p90", on.median / off.median, on.p90 / off.p90);
        printf(" %-38s", cell);
    }
    printf("\n");
}

void print_summary(const samples kinds[2], const frame_end_modes& modes)
{
    stats frame[2], ratio_of[2], dist[2], floor_of[2];
    for (int k = 0; k < 2; k++) {
        frame[k] = stats_of(kinds[k].v[plain_frame]);
        floor_of[k] = stats_of(kinds[k].v[floor_ratio]);
        ratio_of[k] = stats_of(kinds[k].v[ratio]);
        dist[k] = stats_of(kinds[k].v[distortion]);
    }
    double warning_pct = 100 * (frame[1].median / frame[0].median - 1);
    printf("\nwarning panel: distortion pass %+.2f ms, whole frame %+.1f %%\n", dist[1].median - dist[0].median,
           warning_pct);
    const char* t = getenv("LP_NUM_THREADS");
    double refresh_hz = opened_refresh_hz();
    printf("summary: %s, threads %s, frame %.2f ms dismissed / %.2f ms shown (%g Hz: %.2f ms), frame end %.2fx / "
           "%.2fx of the program's pass (exact lens floor + swap %.2fx), warning %+.1f %%\n",
           opened_model().c_str(), t && *t ? t : "default", frame[0].median, frame[1].median, refresh_hz,
           1000 / refresh_hz, ratio_of[0].median, ratio_of[1].median, floor_of[0].median, warning_pct);
    printf("lens pass: %.3fx of the exact floor (processor time %.3fx), warning dismissed\n",
           stats_of(kinds[0].v[pass_over_floor]).median, stats_of(kinds[0].cpu[pass_over_floor]).median);
    stats on = stats_of(modes.frame[1][0]), off = stats_of(modes.frame[0][0]);
    printf("frame end: asynchronous %.2f ms (p90 %.2f), synchronous %.2f ms (p90 %.2f), warning dismissed: %+.1f %%\n",
           on.median, on.p90, off.median, off.p90, 100 * (on.median / off.median - 1));
}

}  // namespace

int main(int argc, char** argv)
{
    options o;
    if (!parse(argc, argv, o)) {
        fputs("usage: frame_bench [--rounds R] [--frames N] [--threads T] [--head SOURCE]\n", stderr);
        return 2;
    }
    if (o.threads)
        setenv("LP_NUM_THREADS", o.threads, 1);
    std::string recording;
    if (o.head && strcmp(o.head, "replayed") == 0) {
        recording = write_scripted_recording(120);
        if (recording.empty()) {
            fputs("frame_bench: cannot write the recording of the scripted head\n", stderr);
            return 1;
        }
        setenv(head_setting, ("replay:" + recording).c_str(), 1);
    } else if (o.head) {
        setenv(head_setting, o.head, 1);
    }
    setenv(async_setting, "off", 1);
    if (!bench_program_start()) {
        fprintf(stderr, "frame_bench: no display or OpenGL (%s)\n", SDL_GetError());
        return 1;
    }
    if (!lens_told() || !lens_floor_start())
        return 1;
    samples kinds[2];  // 0: warning dismissed, 1: shown
    frame_end_modes modes;
    for (int r = 0; r < o.rounds; r++) {
        if (r > 0 && !reopen_hmd()) {
            fputs("frame_bench: the virtual HMD could not be opened again\n", stderr);
            return 1;
        }
        round_into(kinds[1], o.frames);
        ovrHmd_DismissHSWDisplay(hmd);
        round_into(kinds[0], o.frames);
        if (!modes_round_into(modes, o.frames, r % 2 == 1)) {
            fputs("frame_bench: the virtual HMD could not be opened again\n", stderr);
            return 1;
        }
    }
    print_table(kinds, o);
    print_modes(modes);
    print_summary(kinds, modes);
    lens_floor_stop();
    if (!recording.empty())
        unlink(recording.c_str());
    clean();
    SDL_Quit();
    return 0;
}
