// The program's start-up for benchmarks that run its frame in their process.
#ifndef VIREO_BENCH_START_H
#define VIREO_BENCH_START_H

// The program's start-up (harness/program_start.h) in the build folder, where tex.bmp is, with the
// runtime from there unless VIREO_RUNTIME already names one, and the runtime's pacing switched off
// unless `paced`. False when there is no display or OpenGL.
bool bench_program_start(bool paced = false);

#endif
