// What the files of the OpenXR session share (openxr_session.cpp: the session and its spaces;
// openxr_swapchain.cpp: the swapchains; openxr_frame.cpp: the frame loop). For this folder only.
#ifndef VIREO_RUNTIME_OPENXR_SESSION_H
#define VIREO_RUNTIME_OPENXR_SESSION_H

#include <math.h>

#include "openxr_device.h"

static const XrViewConfigurationType stereo = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;

struct result_text {
    char text[4 * XR_MAX_RESULT_STRING_SIZE + 1];  // escaped: at most four characters a byte
};

// The result's name as the runtime gives it, for a line on standard error: the runtime may fill
// its array without ending it, and its controls are escaped.
result_text openxr_result_name(const openxr_device& d, XrResult r);

// A line of the device on standard error, "OpenXR: " and the text; none while a lost runtime is
// tried again, when a failure only means that it is not back yet.
void openxr_tell(const openxr_device& d, const char* format, ...) __attribute__((format(printf, 2, 3)));

// How long a lost runtime is left before it is tried again, in seconds.
static const double openxr_try_interval = 1.0;

// True when r says the session or the instance is gone (XR_ERROR_SESSION_LOST,
// XR_ERROR_INSTANCE_LOST): the session and the instance are then ended, said once, and the runtime
// waited for (openxr_try_again).
bool openxr_lost(openxr_device& d, XrResult r);

// As openxr_lost, for the calls of the frame loop, which worked every frame: there
// XR_ERROR_RUNTIME_FAILURE means the runtime is gone too. (Where it makes something, the runtime's
// refusal has its own line and fallback.)
bool openxr_lost_in_frame(openxr_device& d, XrResult r);

// Ends the session and the instance; the loader stays.
void openxr_end_instance(openxr_device& d);

// While the runtime is lost, and a second after the last try: a new instance, its head-mounted
// system and the session on the program's context. Back when the system is the headset the
// program's images were made for (the same recommended eye image size, and fields of view, where
// they can be located); another headset is said once and not tried again; anything else is
// tried again later, quietly.
void openxr_try_again(openxr_device& d, double now);

// Handles the runtime's events: the session begun when ready, ended when stopping, over when the
// runtime ends it, and the runtime waited for when it loses it.
void openxr_poll_events(openxr_device& d);

// The runtime's time now; 0 when it cannot convert the monotonic clock's.
XrTime openxr_time_now(const openxr_device& d);

// Both eye views at time t in the world space; false unless their orientations and positions are valid.
bool openxr_locate(openxr_device& d, XrTime t, XrView views[2]);

// True when both views' poses can be rendered from (finite, of a unit orientation, within 10 km);
// else false after one line, said once for the HMD.
bool openxr_sound_poses(openxr_device& d, const XrView views[2]);

void openxr_destroy_space(openxr_device& d, XrSpace& s);

// A swapchain of w by h sRGB (or plain) RGBA images; false after one line ending in `purpose`
// (what follows for the headset) when the runtime makes none. Without a format to make them in, the
// line is said for the first swapchain of the session only.
bool openxr_make_swapchain(openxr_device& d, int w, int h, openxr_swapchain& s, const char* purpose);

// The next image to draw into, or 0 (its swapchain is then not to be released).
unsigned int openxr_acquire(openxr_device& d, openxr_swapchain& s);

void openxr_release(openxr_device& d, openxr_swapchain& s);

// Waits for the copies into swapchain images, which OpenGL carries out after their calls return (on
// llvmpipe, its own threads write them): the runtime waits only for its session's context, and a
// swapchain destroyed under a copy takes the image's memory away while it is written (Monado's
// client unmaps it). Only the context they were issued on can wait for them; it is current during
// the frame end, where every copy is made.
void openxr_finish_copies(openxr_device& d);

// Destroys the swapchain once the copies into its images are done.
void openxr_destroy_swapchain(openxr_device& d, openxr_swapchain& s);

// The health-and-safety warning's panel image in its own swapchain (d.quad), made when the first
// frame shows the warning and loaded once; tried once a session, none when it cannot be set or
// loaded.
void openxr_make_warning_panel(openxr_device& d);

static inline ovrQuatf to_ovr(const XrQuaternionf& q) { return ovrQuatf{q.x, q.y, q.z, q.w}; }
static inline XrQuaternionf to_xr(const ovrQuatf& q) { return XrQuaternionf{q.x, q.y, q.z, q.w}; }

static inline XrFovf fov_angles(const ovrFovPort& f)
{
    return XrFovf{-atanf(f.LeftTan), atanf(f.RightTan), atanf(f.UpTan), -atanf(f.DownTan)};
}

static inline ovrFovPort fov_tangents(const XrFovf& f)
{
    return ovrFovPort{tanf(f.angleUp), -tanf(f.angleDown), -tanf(f.angleLeft), tanf(f.angleRight)};
}

#endif
