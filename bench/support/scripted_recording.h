// The virtual head's scripted look around as a replay file (VIREO_HEAD=replay:FILE): the same
// motion, which the tracker then only knows up to each reading and predicts from its recent turn,
// so that time warp turns every frame.
#ifndef VIREO_BENCH_SCRIPTED_RECORDING_H
#define VIREO_BENCH_SCRIPTED_RECORDING_H

#include <string>

// Writes the motion sampled every 2 ms for `seconds` into a new file in TMPDIR (or /tmp) and gives
// its path, which the caller removes; empty when it cannot be written.
std::string write_scripted_recording(double seconds);

#endif
