// The runtime's only time source: seconds of real time, or a stepped clock that a test (through
// the hook in runtime_hooks.h) or the setting VIREO_CLOCK_STEP has taken over, so that frame timing,
// the warning's times and head motion repeat exactly.
#ifndef VIREO_RUNTIME_CLOCK_H
#define VIREO_RUNTIME_CLOCK_H

// Seconds on the runtime's clock.
double runtime_clock();

// Takes the clock over from real time (from the reading now) and advances it by dt seconds; every
// later reading is stepped.
void clock_step(double dt);

// True once the clock has been taken over: it does not advance while a frame end would sleep, so
// frame ends do not pace.
bool clock_stepped();

#endif
