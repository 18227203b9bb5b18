// The runtime's hooks for tests and benchmarks (runtime_hooks.h): the stepped clock, and the lens
// an HMD is presented through.
#include "core/clock.h"
#include "live_hmd.h"
#include "runtime_hooks.h"

void vireo_runtime_clock_step(double dt) { clock_step(dt); }

const void* vireo_runtime_lens(ovrHmd hmd)
{
    live_hmd* h = live_hmd_of(hmd);
    return h && h->r.lens.eye_px[0] > 0 ? &h->r.lens : nullptr;
}
