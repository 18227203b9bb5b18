// The lens of the HMD a benchmark opened, as the loaded runtime presents through it.
#ifndef VIREO_BENCH_OPENED_LENS_H
#define VIREO_BENCH_OPENED_LENS_H

#include "core/lens.h"
#include "ovr.h"

// The lens the runtime that VIREO_RUNTIME names tells of the HMD (its hook vireo_runtime_lens,
// runtime_hooks.h); null when that runtime has no such hook, or the HMD no lens of the runtime's.
const lens_model* bench_opened_lens(ovrHmd hmd);

#endif
