// The runtime's clock: SDL's performance counter until it is stepped.
#include "clock.h"

#include <SDL.h>

#include <atomic>

// Process-wide: every HMD of the runtime, and the program, see one time. Atomic, as the
// asynchronous frame end reads the clock on a thread of its own while the program steps it.
static std::atomic<bool> stepped;
static std::atomic<double> stepped_now;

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
    stepped_now = stepped_now + dt;
}

bool clock_stepped() { return stepped; }
