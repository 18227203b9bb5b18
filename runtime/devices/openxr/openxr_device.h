// Headsets reached through an OpenXR runtime: its instance and head-mounted system (found when the
// HMD is opened), an OpenGL session on the program's context (made when rendering is configured),
// and the frame loop of the OpenXR compositor, which does lens distortion and reprojection itself.
#ifndef VIREO_RUNTIME_OPENXR_DEVICE_H
#define VIREO_RUNTIME_OPENXR_DEVICE_H

#include <string>
#include <vector>

#include "openxr_api.h"
#include "ovr.h"

struct openxr_swapchain {
    XrSwapchain handle = XR_NULL_HANDLE;
    int w = 0, h = 0;
    std::vector<unsigned int> images;  // OpenGL texture names
};

// The session's OpenGL context: the runtime's own, sharing objects with the program's context, on
// a 1x1 pbuffer, so that it lives as long as the session whatever the program deletes first.
struct openxr_context {
    Display* display = nullptr;              // the program's connection
    GLXContext context = nullptr;
    GLXPbuffer pbuffer = 0;
    GLXFBConfig config = nullptr;
    uint32_t visualid = 0;
};

struct openxr_device {
    openxr_api api;
    bool verbose = false;
    XrInstance instance = XR_NULL_HANDLE;
    XrSystemId system = XR_NULL_SYSTEM_ID;
    bool converts_time = false;              // XR_KHR_convert_timespec_time is enabled
    XrViewConfigurationView views[2] = {};
    ovrSizei eye_image = {0, 0};             // the eye image size used: the views' recommended, fit
    XrEnvironmentBlendMode blend = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
    std::string product;                     // the system's name, printable
    char manufacturer[48] = {};

    // The session: from the HMD's opening when the program's OpenGL context is current then, else
    // from ovrHmd_ConfigureRendering on.
    XrSession session = XR_NULL_HANDLE;
    GLXContext context = nullptr;            // the program's context the session serves
    openxr_context own;                      // the session's
    const char* unusable = "";               // what a failure to make the session means, for its line
    XrSessionState state = XR_SESSION_STATE_UNKNOWN;
    bool running = false;                    // between xrBeginSession and xrEndSession
    bool over = false;                       // the runtime ended the session, or came back with another headset
    XrSpace local = XR_NULL_HANDLE;          // the runtime's local space, as it is
    XrSpace world = XR_NULL_HANDLE;          // the program's world: local space after recentring
    XrSpace next_world = XR_NULL_HANDLE;     // a recentred world, taken at the next frame's begin
    XrSpace view = XR_NULL_HANDLE;           // the head
    ovrSizei back_buffer = {0, 0};
    float measured_ipd = 0;                  // between the located views; 0 when unknown
    ovrVector3f eye_offset[2] = {};          // the eye render descriptors' view offsets
    ovrFovPort render_fov[2] = {};           // the fields of view rendering was configured with
    openxr_swapchain eyes[2];
    openxr_swapchain quad;                   // the health-and-safety warning panel
    // What the session's runtime would not do, each said once a session and not asked again.
    bool format_chosen = false;              // format holds the swapchains' format, 0 for none
    int64_t format = 0;
    bool eyes_refused = false;               // no eye swapchain: frames are only mirrored
    bool quad_refused = false;               // no warning panel on the headset
    bool begin_refused = false;              // xrBeginSession failed
    unsigned int fbo[2] = {0, 0};            // read and draw framebuffers of the copies
    GLXContext fbo_context = nullptr;        // the context they were made in
    GLXContext copying = nullptr;            // the context of copies into swapchain images not yet waited for

    // The frame in progress.
    bool in_frame = false;
    XrFrameState frame = xr_struct<XrFrameState>(XR_TYPE_FRAME_STATE);
    bool located = false;                    // located_views holds sound eye views for this frame
    XrView located_views[2] = {xr_struct<XrView>(XR_TYPE_VIEW), xr_struct<XrView>(XR_TYPE_VIEW)};
    bool views_sound = false;                // located_views holds the last sound views
    XrTime last_display = 0;

    // A runtime that goes away (a service stopped or crashed) is waited for: its session and instance
    // are ended, and a new instance, system and session are tried at most once a second.
    bool waiting = false;                    // the runtime was lost and is not back yet
    double next_try = 0;                     // on the runtime clock
    bool trying = false;                     // a try is in progress: what it finds lacking is not said
    bool fov_located = false;                // located_fov holds the fields of view configuration located
    XrFovf located_fov[2] = {};

    // What the runtime gave that the device will not use, each said once for the HMD.
    bool said_flood = false;                 // more events in a frame than are handled
    bool said_time = false;                  // a display time or period that makes no sense
    bool said_fov = false;                   // a field of view that is no field of view
    bool said_pose = false;                  // a view pose that is not finite or far off
};

// Loads the loader (`loader`: its path; null: OPENXR_LOADER_FILE from the library path), makes an
// instance and finds the index-th head-mounted system (OpenXR offers at most one), then describes
// it in `desc` (all but Handle). With an OpenGL context current it makes the session on it too. Null,
// quietly unless `verbose`, when there is no loader, runtime or headset; null after one line when
// one is there but unusable (the loader, the runtime's manifest or library among them: they are
// checked before the loader runs, openxr_files.h), or the runtime will not make that session.
openxr_device* openxr_open(int index, ovrHmdDesc& desc, const char* loader, bool verbose);

// Makes a context sharing with the current one, and its pbuffer; false, with nothing made, when
// there is no current GLX context or the X server refuses either.
bool openxr_context_make(openxr_context& c);

// Destroys the context and its pbuffer (it must not be current).
void openxr_context_free(openxr_context& c);

// The eye image size: the view configuration's recommended one (the larger of the two eyes'),
// scaled down where the views' or the system's swapchains' largest, or two side by side in the
// program's target (max_target_side), need it.
ovrSizei openxr_recommended_size(const openxr_device& d);

// Ends the session and the instance and unloads the loader. OpenGL objects are deleted only when
// the session's context is still current.
void openxr_close(openxr_device* d);

// With the program's OpenGL context current: checks the runtime's OpenGL requirements, and makes the
// session on that context and its spaces. False after one line ending in `unusable` when it cannot.
bool openxr_start_session(openxr_device& d, const char* unusable);

// With the program's OpenGL context current: makes the session as openxr_start_session does unless
// it has one on that context, locates the eye views once (their fields of view go into
// desc's default and largest fields of view, their distance into measured_ipd). False after one
// line when it cannot; frames are then only mirrored.
bool openxr_configure(openxr_device& d, ovrSizei back_buffer, ovrHmdDesc& desc);

// The view offsets the program's eye render descriptors carry: half the distance between the eyes
// to either side.
void openxr_set_ipd(openxr_device& d, float ipd);

// Handles the runtime's events, then waits for and begins the runtime's frame and locates the eye
// views at its predicted display time. Times are on the runtime clock, of which `now` is a reading.
// While the runtime is lost it tries it again when a try is due, and the frame is only paced.
ovrFrameTiming openxr_begin_frame(openxr_device& d, double now);

// The pose the program combines with the eye's view offset: together they give the located view.
ovrPosef openxr_eye_pose(const openxr_device& d, int eye);

// Copies each eye's viewport of the program's texture into that eye's swapchain image, submits them
// as a projection layer with the poses the program rendered with and the fields of view `fov`, the
// warning panel over them while `warning`; then, while the program's window is `mirrored` (not
// hidden or minimised), mirrors both eye images into it and swaps it. Restores the OpenGL state it
// changes.
void openxr_end_frame(openxr_device& d, const ovrPosef pose[2], const ovrTexture tex[2], const ovrFovPort fov[2],
                      bool warning, bool mirrored);

// Makes the head's current heading straight ahead and its current place the origin, from the next
// frame on.
void openxr_recenter(openxr_device& d);

#endif
