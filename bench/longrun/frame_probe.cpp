// Preloaded into the program by the long run: counts the frames the runtime presents (its buffer
// swaps) and writes the frame count with the program's resident memory to a log every so many
// frames, and once more, with the memory as the last frame left it, when the context is deleted.
// The program ends its HMD before its context, so memory read at the deletion itself would be
// less the runtime's.
//   VIREO_PROBE_LOG     file that receives the lines "frame N rss_kib R" and "end N rss_kib R"
//   VIREO_PROBE_EVERY   frames between two lines (default 1000)
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "preload.h"

namespace {

unsigned long frames;
long rss_after_last_frame;

long rss_kib()
{
    long pages_total = 0, pages_resident = 0;
    if (FILE* f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld %ld", &pages_total, &pages_resident) != 2)
            pages_resident = 0;
        fclose(f);
    }
    return pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void log_line(const char* what, long rss)
{
    preload_log(getenv("VIREO_PROBE_LOG"), std::string(what) + " " + std::to_string(frames) + " rss_kib " +
                                               std::to_string(rss));
}

unsigned long every()
{
    const char* v = getenv("VIREO_PROBE_EVERY");
    unsigned long n = v ? strtoul(v, nullptr, 10) : 0;
    return n ? n : 1000;
}

}  // namespace

extern "C" {

void SDL_GL_SwapWindow(SDL_Window* win)
{
    static auto next = PRELOAD_NEXT("frame_probe", SDL_GL_SwapWindow);
    static const unsigned long step = every();
    next(win);
    rss_after_last_frame = rss_kib();
    if (++frames % step == 0)
        log_line("frame", rss_after_last_frame);
}

void SDL_GL_DeleteContext(SDL_GLContext ctx)
{
    static auto next = PRELOAD_NEXT("frame_probe", SDL_GL_DeleteContext);
    log_line("end", rss_after_last_frame);
    next(ctx);
}
}
