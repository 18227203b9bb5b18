// What differs between kinds of HMD: one small table of operations per kind. Everything else
// (settings, profile, frame timing, the warning, the head tracker, the distortion renderer) is
// common and works on the HMD's record (hmd_record.h) and the part's own state, whatever its kind.
//
// A new kind is one folder under devices/ defining its `device_kind` and one line in the list of
// devices.cpp, the one place that names the kinds; its settings are rows of settings_table.h.
#ifndef VIREO_RUNTIME_DEVICE_H
#define VIREO_RUNTIME_DEVICE_H

#include <string>
#include <vector>

#include "ovr.h"
#include "settings.h"

struct hmd_record;

// One thing a kind looks at to find its HMDs, for vireo-info: "loader", "manifest", "library",
// "device", "model"; the value printable.
struct kind_fact {
    std::string name, value;
};

struct device_kind {
    const char* name;          // the word used in the VIREO_DEVICES setting ("openhmd", "openxr")
    const char* display_name;  // how the runtime's lines name the kind ("OpenHMD", "OpenXR", "virtual HMD")
    // Opens the index-th HMD of this kind, counting only real headsets: fills h.desc (all but
    // Handle), h.lens (unless the kind has none) and h.refresh_hz, keeps its own data in h.device. False when there is none
    // (quietly), or when one is there but cannot be opened (after one line saying what to do); it
    // then leaves h.device null. h.settings are read already.
    bool (*open)(hmd_record& h, int index);
    void (*close)(hmd_record& h);  // frees h.device
    // The raw head pose (world frame, before recentring) measured now. The common tracker reads
    // it once a frame (and for each reading outside frames), keeps the history, predicts to the
    // display time, recentres and computes time warp from it.
    // Null: the virtual head sources (still, mouse, scripted, replay).
    ovrPosef (*read_pose)(hmd_record& h, double now);
    // Called by ovrHmd_ConfigureRendering after the common checks, with the program's OpenGL
    // context current: prepare presentation (a session, a monitor, a window). False after one
    // line when it cannot present. Null: nothing to prepare.
    bool (*configure)(hmd_record& h, const ovrRenderAPIConfig& cfg, const ovrFovPort fov[2]);
    // For kinds whose own compositor owns the frame loop (OpenXR). Null: the common panel timing,
    // the common tracker's per-eye pose, and the common distortion renderer + pacing.
    ovrFrameTiming (*begin_frame)(hmd_record& h, double now);
    ovrPosef (*eye_pose)(hmd_record& h, int eye);
    // `seen`: the program's window, where a kind mirrors its frames, is not hidden or minimised.
    void (*end_frame)(hmd_record& h, const ovrPosef pose[2], const ovrTexture tex[2], bool seen);
    void (*recenter)(hmd_record& h);  // null: the common recentring
    // For a kind without a lens of its own (its compositor distorts): the texture size for a field
    // of view, and an eye's render descriptor. Null: the common ones, from h.lens (panel.h).
    ovrSizei (*fov_texture_size)(const hmd_record& h, ovrFovPort fov, float density);
    ovrEyeRenderDesc (*eye_desc)(const hmd_record& h, int eye, ovrFovPort fov, ovrSizei back_buffer, float ipd);
    // Called by ovrHmd_BeginFrame before the common frame timing, for a kind without begin_frame:
    // looks after what may have changed since the frame before (the headset's monitor). Null: nothing.
    void (*frame_begins)(hmd_record& h);
    // What the kind looks at to find its HMDs (its library, a manifest, the devices a library
    // lists, its models), as the settings have it, for vireo-info; without a line. Null: nothing.
    std::vector<kind_fact> (*facts)(const hmd_settings& s);
};

// Opens the index-th real HMD, counting across the real kinds in the order VIREO_DEVICES gives
// (unset: every kind built in, in the order of the list); false when none is there. A word of
// VIREO_DEVICES that names no kind built in is refused with one line and every kind is asked.
bool device_open_real(hmd_record& h, int index);

// The real kinds ovrHmd_Create asks, in the order VIREO_DEVICES gives (unset: every kind built in);
// a word of it that names no kind built in is refused with one line and every kind is asked.
std::vector<const device_kind*> device_kinds_asked(const hmd_settings& s);

// Opens the HMDs of kind k in turn from index 0, up to `most` of them, hands each to `found` (when
// not null) with h.kind set, and closes it again; how many there were. h.settings are read already.
int device_open_each(const device_kind* k, hmd_record& h, int most, void (*found)(hmd_record& h, void* user),
                     void* user);

// True when the debug HMD, which ovrHmd_CreateDebug builds whatever is attached, comes in that type;
// false after one line naming the one it comes in.
bool device_debug_offers(ovrHmdType type);

// Opens the debug HMD (h.settings are read already).
void device_open_debug(hmd_record& h);

// The kind that ovrHmd_CreateDebug opens.
const device_kind& device_debug_kind();

// The texture size for a field of view at a density as the HMD's kind gives it (the common one
// from its lens when the kind has none of its own), before it is fit to the program's target.
ovrSizei device_fov_texture_size(const hmd_record& h, ovrFovPort fov, float density);

// How the runtime's lines name an HMD: a real headset by its product name, the debug HMD by its
// kind's display name.
const char* device_hmd_name(const hmd_record& h);

#endif
