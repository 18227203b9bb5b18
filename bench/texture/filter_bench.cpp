// Filter's pass over a 1024 by 1024 surface and over the shipped tex.bmp, each beside a memcpy of
// the same bytes, and each way of doing the pass on its own; ends with Filter's time over memcpy's.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "texture/texture.h"

// A bitmap with every byte value in every position, unlike any cache-friendly constant.
static SDL_Surface* noise_surface(int w, int h)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_BGRA32);
    uint32_t x = 12345;
    uint8_t* p = (uint8_t*)s->pixels;
    for (size_t i = 0; i < (size_t)w * h * 4; i++) {
        x = x * 1664525u + 1013904223u;
        p[i] = (uint8_t)(x >> 24);
    }
    return s;
}

static SDL_Surface* shipped_surface()
{
    return read_bitmap(SDL_RWFromFile(VIREO_BIN_DIR "/tex.bmp", "rb"));
}

static SDL_Surface* bench_surface(int which)
{
    return which == 0 ? noise_surface(1024, 1024) : shipped_surface();
}

static const char* const surface_names[] = {"1024x1024", "tex.bmp"};

// Filter itself, on the program's own variables, with the factor running through its cycle.
static void BM_Filter(benchmark::State& state)
{
    surface = bench_surface((int)state.range(0));
    texture1 = bench_surface((int)state.range(0));
    if (!surface || !texture1) {
        state.SkipWithError("no bitmap (is tex.bmp in the run folder?)");
        return;
    }
    for (auto _ : state) {
        Filter();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)surface->w * surface->h * 4);
    state.SetLabel(state.range(0) == 0 ? std::string(surface_names[0])
                                       : std::string(surface_names[1]) + " " + std::to_string(surface->w) + "x" +
                                             std::to_string(surface->h));
    SDL_FreeSurface(texture1);
    SDL_FreeSurface(surface);
    texture1 = surface = nullptr;
}

static void BM_Memcpy(benchmark::State& state)
{
    SDL_Surface* src = bench_surface((int)state.range(0));
    SDL_Surface* dst = bench_surface((int)state.range(0));
    if (!src || !dst) {
        state.SkipWithError("no bitmap (is tex.bmp in the run folder?)");
        return;
    }
    size_t bytes = (size_t)src->w * src->h * 4;
    for (auto _ : state) {
        memcpy(dst->pixels, src->pixels, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes);
    state.SetLabel(surface_names[state.range(0)]);
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
}

// One way of doing the pass on 1024 by 1024, at a factor in the middle of the cycle; path
// FILTER_PATH_COUNT is the straightforward per-byte loop, for comparison.
static void BM_FilterPath(benchmark::State& state)
{
    filter_path path = (filter_path)state.range(0);
    if (path != FILTER_PATH_COUNT && !filter_path_available(path)) {
        state.SkipWithError("not available on this processor");
        return;
    }
    SDL_Surface* src = noise_surface(1024, 1024);
    SDL_Surface* dst = noise_surface(1024, 1024);
    size_t pixels = (size_t)src->w * src->h;
    uint8_t* d = (uint8_t*)dst->pixels;
    const uint8_t* s = (const uint8_t*)src->pixels;
    for (auto _ : state) {
        if (path == FILTER_PATH_COUNT)
            for (size_t i = 0; i < pixels * 4; i += 4)
                for (int b = 0; b < 3; b++)
                    d[i + b] = (uint8_t)(int)((float)s[i + b] * 2.5f);
        else
            filter_pixels_by(path, d, s, pixels, 2.5f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)pixels * 4);
    state.SetLabel(path == FILTER_PATH_COUNT ? "per-byte loop" : filter_path_name(path));
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
}

BENCHMARK(BM_Filter)->Arg(0)->Arg(1);
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1);
BENCHMARK(BM_FilterPath)->DenseRange(0, FILTER_PATH_COUNT);

// The console report, then for each surface Filter's time per pass over memcpy's, from this run.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    ratio_reporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (int i = 0; i < 2; i++) {
            std::string arg = "/" + std::to_string(i);
            auto f = times.find("BM_Filter" + arg), m = times.find("BM_Memcpy" + arg);
            if (f != times.end() && m != times.end() && m->second > 0)
                printf("Filter / memcpy on %s: %.2f\n", surface_names[i], f->second / m->second);
        }
        std::string loop = "BM_FilterPath/" + std::to_string(FILTER_PATH_COUNT);
        if (times.count(loop) && times.count("BM_Memcpy/0"))
            printf("per-byte loop / memcpy on 1024x1024: %.2f\n", times[loop] / times["BM_Memcpy/0"]);
    }

private:
    std::map<std::string, double> times;
};

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
