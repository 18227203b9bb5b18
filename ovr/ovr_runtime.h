// The narrow boundary between the client layer and a runtime library. A runtime exports
// `vireo_runtime_version` (must equal VIREO_RUNTIME_VERSION) and `vireo_runtime_get`, which
// hands back its table of operations. Each entry is the operation of ovr.h of the same name, with
// its contract on its line. The project's own runtime has hooks for tests too (runtime_hooks.h).
#ifndef VIREO_OVR_RUNTIME_H
#define VIREO_OVR_RUNTIME_H

#include "ovr.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VIREO_RUNTIME_VERSION 1u

// The client layer never passes a null handle; a runtime still checks each handle it is given, as
// the program may hold one it has destroyed.
typedef struct vireo_runtime {
    // True when the runtime can create HMDs; each create below needs it.
    ovrBool (*initialize)(const ovrInitParams* params);
    // Destroys every HMD still created; the client unloads the library next.
    void (*shutdown)(void);
    // The index-th real headset, counting from 0; null when there is none.
    ovrHmd (*create)(int index);
    // A virtual HMD of that type, whatever is attached; null (after a line) for a type not offered.
    ovrHmd (*create_debug)(ovrHmdType type);
    // Frees the HMD and everything made for it; its handle is unknown from then on.
    void (*destroy)(ovrHmd hmd);
    // True when the HMD is known; tracking runs whatever the caps ask.
    ovrBool (*configure_tracking)(ovrHmd hmd, unsigned int supported, unsigned int required);
    // The current heading becomes straight ahead and the current place the origin.
    void (*recenter_pose)(ovrHmd hmd);
    // Sets the caps a program may set (low persistence, dynamic prediction); the others stay.
    void (*set_enabled_caps)(ovrHmd hmd, unsigned int caps);
    // The eye texture size for a field of view at a density; 0 by 0 for a bad eye, field or density.
    ovrSizei (*get_fov_texture_size)(ovrHmd hmd, ovrEyeType eye, ovrFovPort fov, float density);
    // With the program's context current: fills both eyes' descriptors, or says why not in a line.
    ovrBool (*configure_rendering)(ovrHmd hmd, const ovrRenderAPIConfig* config, unsigned int distortion_caps,
                                   const ovrFovPort fov[2], ovrEyeRenderDesc desc[2]);
    // Begins a frame: its times on the runtime clock.
    ovrFrameTiming (*begin_frame)(ovrHmd hmd, unsigned int frame_index);
    // The head pose to render an eye with: where the head will be when the frame is seen.
    ovrPosef (*get_hmd_pose_per_eye)(ovrHmd hmd, ovrEyeType eye);
    // Presents the eye images rendered with these poses, swaps the window and paces to the panel.
    void (*end_frame)(ovrHmd hmd, const ovrPosef pose[2], const ovrTexture texture[2]);
    // A profile figure by name (never null), or the default for a name or HMD it does not know.
    float (*get_float)(ovrHmd hmd, const char* name, float default_value);
    // Fills all of the warning's state (never null): zero for an HMD it does not know.
    void (*get_hsw_display_state)(ovrHmd hmd, ovrHSWDisplayState* state);
    // Dismisses the warning: true only when it was shown and may be dismissed by now.
    ovrBool (*dismiss_hsw_display)(ovrHmd hmd);
} vireo_runtime;

// Exported by every runtime library.
#define VIREO_RUNTIME_EXPORT __attribute__((visibility("default")))
VIREO_RUNTIME_EXPORT extern const unsigned int vireo_runtime_version;
VIREO_RUNTIME_EXPORT const vireo_runtime* vireo_runtime_get(unsigned int version);

// Exported by a runtime that tells ovr_GetCallInProgress, which it answers: safe in a signal
// handler (atomics and the monotonic clock only). A runtime without it names no call.
VIREO_RUNTIME_EXPORT const char* vireo_runtime_call(double* seconds);
#define VIREO_RUNTIME_CALL "vireo_runtime_call"

// Environment variable naming a runtime library to load instead of the one beside the program.
#define VIREO_RUNTIME_ENV "VIREO_RUNTIME"
// File name of the runtime library, beside the program or in the folder of an installed one.
#define VIREO_RUNTIME_FILE "libvireo_runtime.so"

#ifdef __cplusplus
}
#endif

#endif
