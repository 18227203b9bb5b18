// What the runtime exports of the openhmd kind for tests only, found by name in the loaded runtime
// like the hooks of runtime_hooks.h: a program never calls it, and another runtime need not have it.
#ifndef VIREO_RUNTIME_OPENHMD_HOOK_H
#define VIREO_RUNTIME_OPENHMD_HOOK_H

#include "ovr_runtime.h"

// The OpenHMD device (an ohmd_device pointer) that an HMD of the openhmd kind reads its pose from,
// so that a test can feed OpenHMD's External Device with sensor samples; null for any other HMD.
extern "C" VIREO_RUNTIME_EXPORT void* vireo_runtime_openhmd_device(ovrHmd hmd);
#define VIREO_RUNTIME_OPENHMD_DEVICE "vireo_runtime_openhmd_device"

#endif
