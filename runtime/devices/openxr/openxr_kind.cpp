// The OpenXR kind of HMD: the device layer's table over the OpenXR device. The OpenXR compositor
// owns the frame loop, so this kind brings its own frame begin, eye poses, frame end and recentring.
#include "openxr_kind.h"


#include "core/hmd_record.h"
#include "core/panel.h"
#include "core/say.h"
#include "openxr_device.h"
#include "openxr_files.h"

static openxr_device& device_of(hmd_record& h) { return *static_cast<openxr_device*>(h.device); }
static const openxr_device& device_of(const hmd_record& h) { return *static_cast<const openxr_device*>(h.device); }

static bool oxr_open(hmd_record& h, int index)
{
    openxr_device* d = openxr_open(index, h.desc, setting_text(h.settings, setting_openxr_loader),
                                      setting_on(h.settings, setting_openxr_verbose));
    if (!d)
        return false;
    h.device = d;
    for (setting_id id : {setting_hud, setting_async})
        if (setting_on(h.settings, id))
            say_line("OpenXR: %s %s on an OpenXR headset, whose compositor presents the frames",
                     settings_table[id].name, id == setting_hud ? "shows nothing" : "does nothing");
    h.refresh_hz = 90;  // the runtime's own pacing rules; this only seeds the common timing
    return true;
}

static void oxr_close(hmd_record& h)
{
    openxr_close(static_cast<openxr_device*>(h.device));
    h.device = nullptr;
}

// The headset knows the wearer's eye distance: unless VIREO_IPD says otherwise it becomes the
// profile's, which the eye render descriptors' view offsets are made from, so that the offsets
// the program adds and the ones eye_pose allows for are the same. The fields of view are kept for
// the frames' layers as the eye render descriptors get them: read after configuration, as the
// program may hand in the descriptor's own, which configuration sets to the located ones.
static bool oxr_configure(hmd_record& h, const ovrRenderAPIConfig& cfg, const ovrFovPort fov[2])
{
    openxr_device& d = device_of(h);
    bool ok = openxr_configure(d, cfg.Header.BackBufferSize, h.desc);
    for (int eye = 0; eye < 2; eye++)
        d.render_fov[eye] = fov[eye];
    if (!h.profile.has_ipd && d.measured_ipd > 0) {
        h.profile.has_ipd = true;
        h.profile.ipd = d.measured_ipd;
    }
    openxr_set_ipd(d, profile_ipd(h.profile));
    return ok;
}

static ovrFrameTiming oxr_begin_frame(hmd_record& h, double now) { return openxr_begin_frame(device_of(h), now); }

static ovrPosef oxr_eye_pose(hmd_record& h, int eye) { return openxr_eye_pose(device_of(h), eye); }

// The program renders with the fields of view it configured rendering with. The headset gets its
// frames whether or not anybody sees the window; only the mirror waits for that.
static void oxr_end_frame(hmd_record& h, const ovrPosef pose[2], const ovrTexture tex[2], bool seen)
{
    openxr_device& d = device_of(h);
    openxr_end_frame(d, pose, tex, d.render_fov, h.hsw.shown, seen);
}

static void oxr_recenter(hmd_record& h) { openxr_recenter(device_of(h)); }

// No lens: the compositor distorts. Half the recommended image width per unit of tangent makes the
// descriptor's provisional field of view (1 to either side) give the recommended size.
static double pixels_per_tan(const openxr_device& d) { return openxr_recommended_size(d).w / 2.0; }

static ovrSizei oxr_fov_texture_size(const hmd_record& h, ovrFovPort fov, float density)
{
    return panel_fov_texture_size(pixels_per_tan(device_of(h)), fov, density);
}

// The mirror in the desktop window shows the recommended eye images side by side.
static ovrEyeRenderDesc oxr_eye_desc(const hmd_record& h, int eye, ovrFovPort fov, ovrSizei back_buffer, float ipd)
{
    const openxr_device& d = device_of(h);
    return panel_eye_render_desc(openxr_recommended_size(d), pixels_per_tan(d), eye, fov, back_buffer, ipd);
}

static std::vector<kind_fact> oxr_facts(const hmd_settings& s)
{
    return openxr_files_facts(setting_text(s, setting_openxr_loader), settings_table[setting_openxr_loader].name);
}

const device_kind openxr_kind = {
    "openxr", "OpenXR", oxr_open, oxr_close, nullptr, oxr_configure, oxr_begin_frame, oxr_eye_pose, oxr_end_frame,
    oxr_recenter, oxr_fov_texture_size, oxr_eye_desc, nullptr, oxr_facts,
};
