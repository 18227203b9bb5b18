// The program's own start-up for benchmarks that run its frame in their process.
#ifndef VIREO_BENCH_PROGRAM_START_H
#define VIREO_BENCH_PROGRAM_START_H

// In the build folder (where tex.bmp is), with the runtime from there unless VIREO_RUNTIME already
// names one, and the runtime's pacing switched off unless `paced`: SDL, the program's window,
// OpenGL, GLEW, HMD set-up and the room texture, as the program's entry does them. False when
// there is no display or OpenGL.
bool bench_program_start(bool paced = false);

#endif
