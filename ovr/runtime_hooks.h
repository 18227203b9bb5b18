// What the project's own runtime exports beyond its table, for tests and benchmarks only: each is
// found by name in the loaded runtime (dlsym with the name defined beside it). A program never
// calls them, and another runtime need not have them. A device kind's own hooks are in its folder
// (runtime/devices/openhmd/openhmd_hook.h).
#ifndef VIREO_OVR_RUNTIME_HOOKS_H
#define VIREO_OVR_RUNTIME_HOOKS_H

#include "ovr_runtime.h"

#ifdef __cplusplus
extern "C" {
#endif

// Takes the runtime's clock over from real time and advances it by dt seconds; frame ends then no
// longer sleep.
VIREO_RUNTIME_EXPORT void vireo_runtime_clock_step(double dt);
#define VIREO_RUNTIME_CLOCK_STEP "vireo_runtime_clock_step"

// The panel and lens geometry an HMD is presented through (the runtime's lens_model,
// runtime/core/lens.h); null for an HMD without a lens of the runtime's (its compositor distorts)
// and for a handle it does not know.
VIREO_RUNTIME_EXPORT const void* vireo_runtime_lens(ovrHmd hmd);
#define VIREO_RUNTIME_LENS "vireo_runtime_lens"

#ifdef __cplusplus
}
#endif

#endif
