// Cost of one unpaced frame of the program (scene for both eyes, distortion, swap) with the real
// runtime and virtual HMD, and of the distortion pass alone through the lens of the HMD the program
// opened, in milliseconds and as a share of the 13.3 ms of a 75 Hz refresh. Needs a display: run it
// as tests/with_display bench/distortion_bench.
#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>

#include "app/app.h"
#include "bench_start.h"
#include "hmd/hmd.h"
#include "opened_lens.h"
#include "present/distortion.h"
#include "render/render.h"

namespace {

const double refresh_ms = 1000.0 / 75;
bool ready;

// The program's own start-up, once, with the warning dismissed.
bool start_program()
{
    if (!ready && bench_program_start()) {
        ovrHmd_DismissHSWDisplay(hmd);
        ready = true;
    }
    return ready;
}

void report(benchmark::State& state, double total_ms)
{
    double ms = total_ms / (double)state.iterations();
    state.counters["ms"] = ms;
    state.counters["pct_of_13.3ms"] = 100 * ms / refresh_ms;
}

void BM_Frame(benchmark::State& state)
{
    if (!start_program()) {
        state.SkipWithError("no display or OpenGL");
        return;
    }
    double total_ms = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        render();
        glFinish();
        std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - t0;
        total_ms += d.count();
        state.SetIterationTime(d.count() / 1000);
    }
    report(state, total_ms);
    state.SetLabel("the program's whole frame, warning dismissed");
}
BENCHMARK(BM_Frame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The pass alone, on the program's eye render target as the last frame left it. Argument 1 draws the
// warning panel over it.
void BM_DistortionPass(benchmark::State& state)
{
    if (!start_program()) {
        state.SkipWithError("no display or OpenGL");
        return;
    }
    const lens_model* lens = bench_opened_lens(hmd);
    if (!lens) {
        state.SkipWithError("the runtime does not tell the lens of its HMD");
        return;
    }
    render();
    distortion_config cfg = {{win_width, win_height}, distort_caps, {hmd->DefaultEyeFov[0], hmd->DefaultEyeFov[1]},
                             lens, false};
    distortion_state renderer = {};
    distortion_configure(renderer, cfg);
    const ovrTexture tex[2] = {fb_ovr_tex[0].Texture, fb_ovr_tex[1].Texture};
    distortion_present(renderer, tex, nullptr, state.range(0) != 0);  // the one-time set-up is not part of the cost
    double total_ms = 0;
    for (auto _ : state) {
        glFinish();
        auto t0 = std::chrono::steady_clock::now();
        distortion_present(renderer, tex, nullptr, state.range(0) != 0);
        glFinish();
        std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - t0;
        total_ms += d.count();
        state.SetIterationTime(d.count() / 1000);
    }
    distortion_shutdown(renderer);
    report(state, total_ms);
    state.SetLabel(std::string(state.range(0) ? "warning shown, " : "no warning, ") + std::to_string(fb_width) +
                   "x" + std::to_string(fb_height) + " eye images into " + std::to_string(win_width) + "x" +
                   std::to_string(win_height));
}
BENCHMARK(BM_DistortionPass)->ArgName("warning")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
