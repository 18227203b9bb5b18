// The narrow boundary between the client layer and a runtime library. A runtime exports
// `vireo_runtime_version` (must equal VIREO_RUNTIME_VERSION) and `vireo_runtime_get`, which
// hands back its table of operations. Each entry mirrors the operation of ovr.h of the same name.
#ifndef VIREO_OVR_RUNTIME_H
#define VIREO_OVR_RUNTIME_H

#include "ovr.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VIREO_RUNTIME_VERSION 1u

typedef struct vireo_runtime {
    ovrBool (*initialize)(const ovrInitParams* params);
    void (*shutdown)(void);
    ovrHmd (*create)(int index);
    ovrHmd (*create_debug)(ovrHmdType type);
    void (*destroy)(ovrHmd hmd);
    ovrBool (*configure_tracking)(ovrHmd hmd, unsigned int supported, unsigned int required);
    void (*recenter_pose)(ovrHmd hmd);
    void (*set_enabled_caps)(ovrHmd hmd, unsigned int caps);
    ovrSizei (*get_fov_texture_size)(ovrHmd hmd, ovrEyeType eye, ovrFovPort fov, float density);
    ovrBool (*configure_rendering)(ovrHmd hmd, const ovrRenderAPIConfig* config, unsigned int distortion_caps,
                                   const ovrFovPort fov[2], ovrEyeRenderDesc desc[2]);
    ovrFrameTiming (*begin_frame)(ovrHmd hmd, unsigned int frame_index);
    ovrPosef (*get_hmd_pose_per_eye)(ovrHmd hmd, ovrEyeType eye);
    void (*end_frame)(ovrHmd hmd, const ovrPosef pose[2], const ovrTexture texture[2]);
    float (*get_float)(ovrHmd hmd, const char* name, float default_value);
    void (*get_hsw_display_state)(ovrHmd hmd, ovrHSWDisplayState* state);
    ovrBool (*dismiss_hsw_display)(ovrHmd hmd);
} vireo_runtime;

// Exported by every runtime library.
#define VIREO_RUNTIME_EXPORT __attribute__((visibility("default")))
VIREO_RUNTIME_EXPORT extern const unsigned int vireo_runtime_version;
VIREO_RUNTIME_EXPORT const vireo_runtime* vireo_runtime_get(unsigned int version);

// Exported by the project's own runtime, for tests (found by name, VIREO_RUNTIME_CLOCK_STEP): takes
// its clock over from real time and advances it by dt seconds; frame ends then no longer sleep.
VIREO_RUNTIME_EXPORT void vireo_runtime_clock_step(double dt);
#define VIREO_RUNTIME_CLOCK_STEP "vireo_runtime_clock_step"

// Exported by the project's own runtime, for tests (VIREO_RUNTIME_OPENHMD_DEVICE): the OpenHMD
// device (an ohmd_device pointer) that an HMD of the openhmd kind reads its pose from, so that a
// test can feed OpenHMD's External Device with sensor samples; null for any other HMD.
VIREO_RUNTIME_EXPORT void* vireo_runtime_openhmd_device(ovrHmd hmd);
#define VIREO_RUNTIME_OPENHMD_DEVICE "vireo_runtime_openhmd_device"

// Exported by the project's own runtime, for benchmarks (VIREO_RUNTIME_LENS): the panel and lens
// geometry an HMD is presented through (the runtime's lens_model, runtime/core/lens.h); null for an
// HMD without a lens of the runtime's (its compositor distorts) and for a handle it does not know.
VIREO_RUNTIME_EXPORT const void* vireo_runtime_lens(ovrHmd hmd);
#define VIREO_RUNTIME_LENS "vireo_runtime_lens"

// Environment variable naming a runtime library to load instead of the one beside the program.
#define VIREO_RUNTIME_ENV "VIREO_RUNTIME"
// File name of the runtime library, beside the program or in the folder of an installed one.
#define VIREO_RUNTIME_FILE "libvireo_runtime.so"

#ifdef __cplusplus
}
#endif

#endif
