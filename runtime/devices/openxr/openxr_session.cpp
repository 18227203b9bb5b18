// The OpenXR session on the program's OpenGL context: making it and its spaces, following its state
// through the runtime's events, ending it, and recentring its world.
#include <GL/glew.h>
#include <SDL.h>

#include <math.h>
#include <stdarg.h>
#include <stdio.h>

#include "core/clock.h"
#include "core/say.h"
#include "head/head.h"
#include "openxr_device.h"
#include "openxr_session.h"

result_text openxr_result_name(const openxr_device& d, XrResult r)
{
    char name[XR_MAX_RESULT_STRING_SIZE + 1] = {};
    if (!d.api.ResultToString || XR_FAILED(d.api.ResultToString(d.instance, r, name)))
        snprintf(name, sizeof name, "error %d", (int)r);
    name[XR_MAX_RESULT_STRING_SIZE] = 0;
    result_text t;
    snprintf(t.text, sizeof t.text, "%s", say_escaped(name).c_str());
    return t;
}

void openxr_destroy_space(openxr_device& d, XrSpace& s)
{
    if (s)
        d.api.DestroySpace(s);
    s = XR_NULL_HANDLE;
}

static void destroy_session(openxr_device& d)
{
    for (openxr_swapchain& s : d.eyes)
        openxr_destroy_swapchain(d, s);
    openxr_destroy_swapchain(d, d.quad);
    for (XrSpace* s : {&d.next_world, &d.world, &d.local, &d.view})
        openxr_destroy_space(d, *s);
    if (d.session)
        d.api.DestroySession(d.session);
    d.session = XR_NULL_HANDLE;
    openxr_context_free(d.own);
    d.running = d.in_frame = false;
}

void openxr_tell(const openxr_device& d, const char* format, ...)
{
    if (d.trying)
        return;
    va_list ap;
    va_start(ap, format);
    char text[1024];
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    say_line("OpenXR: %s", text);
}

void openxr_end_instance(openxr_device& d)
{
    destroy_session(d);
    // A runtime found lacking core functions may lack this one too; the session's handles exist
    // only once every core function was there.
    if (d.instance && d.api.DestroyInstance)
        d.api.DestroyInstance(d.instance);
    d.instance = XR_NULL_HANDLE;
    d.system = XR_NULL_SYSTEM_ID;
    openxr_api_forget_instance(d.api);
}

// The runtime has ended the session (the user closed the program from the headset's menu). The
// program only quits on a quit request, so it gets one: it then ends as if its window had been
// closed. Later frames are only mirrored.
static void session_over(openxr_device& d, const char* why)
{
    if (d.over)
        return;
    say_line("OpenXR: %s; the program quits", why);
    destroy_session(d);
    d.over = true;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// The runtime went away (its service was stopped or crashed) or lost the headset. As OpenXR
// advises, the session and the instance are ended and a new one is tried later (openxr_try_again);
// the program goes on meanwhile, its window showing the room. Said once an outage: while waiting,
// only a try makes calls, and a loss in one just ends it.
static void runtime_lost(openxr_device& d, const char* why)
{
    if (d.over)
        return;
    if (!d.waiting)
        say_line("OpenXR: lost the headset's runtime (%s); waiting for it, the window shows the room "
                 "meanwhile",
                 why);
    openxr_end_instance(d);
    d.waiting = true;
    d.located = false;
    d.last_display = 0;
    d.next_try = runtime_clock() + openxr_try_interval;
}

// The results that say the runtime is gone, named here: a lost runtime may not name them.
static const char* loss_name(XrResult r)
{
    switch (r) {
    case XR_ERROR_INSTANCE_LOST:
        return "XR_ERROR_INSTANCE_LOST";
    case XR_ERROR_SESSION_LOST:
        return "XR_ERROR_SESSION_LOST";
    case XR_ERROR_RUNTIME_FAILURE:
        return "XR_ERROR_RUNTIME_FAILURE";
    default:
        return nullptr;
    }
}

bool openxr_lost(openxr_device& d, XrResult r)
{
    if (r != XR_ERROR_SESSION_LOST && r != XR_ERROR_INSTANCE_LOST)
        return false;
    runtime_lost(d, loss_name(r));
    return true;
}

bool openxr_lost_in_frame(openxr_device& d, XrResult r)
{
    if (r != XR_ERROR_RUNTIME_FAILURE)
        return openxr_lost(d, r);
    runtime_lost(d, loss_name(r));
    return true;
}

void openxr_close(openxr_device* d)
{
    if (!d)
        return;
    // Framebuffers belong to their context; the program may have deleted it already.
    if (d->fbo[0] && d->fbo_context && glXGetCurrentContext() == d->fbo_context)
        glDeleteFramebuffers(2, d->fbo);
    openxr_end_instance(*d);
    openxr_api_unload(d->api);
    delete d;
}

static int context_version()
{
    const char* v = (const char*)glGetString(GL_VERSION);
    int major = 0, minor = 0;
    if (!v || sscanf(v, "%d.%d", &major, &minor) != 2)
        return 0;
    return major * 1000 + minor;
}

static bool context_new_enough(openxr_device& d)
{
    XrGraphicsRequirementsOpenGLKHR req = xr_struct<XrGraphicsRequirementsOpenGLKHR>(XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR);
    XrResult r = d.api.GetOpenGLGraphicsRequirementsKHR(d.instance, d.system, &req);
    if (XR_FAILED(r)) {
        openxr_tell(d, "the runtime gives no OpenGL requirements (%s); %s", openxr_result_name(d, r).text, d.unusable);
        return false;
    }
    int need_major = (int)XR_VERSION_MAJOR(req.minApiVersionSupported);
    int need_minor = (int)XR_VERSION_MINOR(req.minApiVersionSupported);
    int have = context_version();
    if (have < need_major * 1000 + need_minor) {
        openxr_tell(d, "the runtime needs OpenGL %d.%d or newer, but the program's context is OpenGL %d.%d; %s",
                    need_major, need_minor, have / 1000, have % 1000, d.unusable);
        return false;
    }
    return true;
}

// The session is made on a context of the runtime's own that shares the program's objects: the
// program's context and window may then go before the HMD does.
static bool make_session(openxr_device& d)
{
    GLXContext program = glXGetCurrentContext();
    if (!glXGetCurrentDisplay() || !program) {
        openxr_tell(d, "the program's OpenGL context is not a GLX context; %s", d.unusable);
        return false;
    }
    if (!openxr_context_make(d.own)) {
        openxr_tell(d, "no OpenGL context sharing the program's could be made; %s", d.unusable);
        return false;
    }
    XrGraphicsBindingOpenGLXlibKHR binding = xr_struct<XrGraphicsBindingOpenGLXlibKHR>(XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR);
    binding.xDisplay = d.own.display;
    binding.visualid = d.own.visualid;
    binding.glxFBConfig = d.own.config;
    binding.glxDrawable = d.own.pbuffer;
    binding.glxContext = d.own.context;
    XrSessionCreateInfo info = xr_struct<XrSessionCreateInfo>(XR_TYPE_SESSION_CREATE_INFO);
    info.next = &binding;
    info.systemId = d.system;
    XrResult r = d.api.CreateSession(d.instance, &info, &d.session);
    if (XR_FAILED(r)) {
        openxr_tell(d, "the runtime refused a session (%s); %s", openxr_result_name(d, r).text, d.unusable);
        d.session = XR_NULL_HANDLE;
        openxr_context_free(d.own);
        return false;
    }
    d.state = XR_SESSION_STATE_UNKNOWN;
    d.context = program;
    d.format_chosen = d.eyes_refused = d.quad_refused = d.begin_refused = false;
    return true;
}

static bool make_space(openxr_device& d, XrReferenceSpaceType type, const XrPosef& pose, XrSpace& out,
                       const char* unusable)
{
    XrReferenceSpaceCreateInfo info = xr_struct<XrReferenceSpaceCreateInfo>(XR_TYPE_REFERENCE_SPACE_CREATE_INFO);
    info.referenceSpaceType = type;
    info.poseInReferenceSpace = pose;
    XrResult r = d.api.CreateReferenceSpace(d.session, &info, &out);
    if (XR_FAILED(r)) {
        openxr_tell(d, "the runtime made no reference space (%s); %s", openxr_result_name(d, r).text, unusable);
        out = XR_NULL_HANDLE;
        return false;
    }
    return true;
}

static const XrPosef identity = {{0, 0, 0, 1}, {0, 0, 0}};

static bool make_spaces(openxr_device& d)
{
    return make_space(d, XR_REFERENCE_SPACE_TYPE_LOCAL, identity, d.local, d.unusable) &&
           make_space(d, XR_REFERENCE_SPACE_TYPE_LOCAL, identity, d.world, d.unusable) &&
           make_space(d, XR_REFERENCE_SPACE_TYPE_VIEW, identity, d.view, d.unusable);
}

XrTime openxr_time_now(const openxr_device& d)
{
    timespec ts;
    XrTime t = 0;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    if (!d.instance || !d.converts_time || XR_FAILED(d.api.ConvertTimespecTimeToTimeKHR(d.instance, &ts, &t)))
        return 0;
    return t;
}

bool openxr_locate(openxr_device& d, XrTime t, XrView views[2])
{
    XrViewLocateInfo info = xr_struct<XrViewLocateInfo>(XR_TYPE_VIEW_LOCATE_INFO);
    info.viewConfigurationType = stereo;
    info.displayTime = t;
    info.space = d.world;
    XrViewState state = xr_struct<XrViewState>(XR_TYPE_VIEW_STATE);
    uint32_t n = 0;
    for (int eye = 0; eye < 2; eye++)
        views[eye] = xr_struct<XrView>(XR_TYPE_VIEW);
    XrResult r = d.api.LocateViews(d.session, &info, &state, 2, &n, views);
    if (openxr_lost_in_frame(d, r) || XR_FAILED(r) || n != 2)
        return false;
    const XrViewStateFlags needed = XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT;
    return (state.viewStateFlags & needed) == needed;
}

// A field of view the program can render: finite, each side within 1.5 rad (86 degrees) of the
// view's direction, which lies inside it (the tangents are then finite and none negative).
static bool sound_fov(const XrFovf& f)
{
    const float most = 1.5f;
    return f.angleLeft >= -most && f.angleLeft <= 0 && f.angleRight >= 0 && f.angleRight <= most &&
           f.angleLeft < f.angleRight && f.angleDown >= -most && f.angleDown <= 0 && f.angleUp >= 0 &&
           f.angleUp <= most && f.angleDown < f.angleUp;
}

// A pose to render from: a finite orientation of about unit length, a finite place within 10 km.
static bool sound_pose(const XrPosef& p)
{
    const XrQuaternionf& q = p.orientation;
    float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const float most = 1e4f;
    return length2 >= 0.25f && length2 <= 4 && fabsf(p.position.x) <= most && fabsf(p.position.y) <= most &&
           fabsf(p.position.z) <= most;
}

bool openxr_sound_poses(openxr_device& d, const XrView views[2])
{
    for (int eye = 0; eye < 2; eye++) {
        if (sound_pose(views[eye].pose))
            continue;
        const XrPosef& p = views[eye].pose;
        if (!d.said_pose)
            say_line("OpenXR: the runtime located an eye at an unusable pose (orientation %g %g %g %g, "
                     "position %g %g %g); keeping the last sound one",
                     p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w, p.position.x, p.position.y,
                     p.position.z);
        d.said_pose = true;
        return false;
    }
    return true;
}

static bool sound_fovs(openxr_device& d, const XrView views[2])
{
    for (int eye = 0; eye < 2; eye++) {
        if (sound_fov(views[eye].fov))
            continue;
        const XrFovf& f = views[eye].fov;
        if (!d.said_fov)
            say_line("OpenXR: the runtime gave an eye a field of view of %g, %g, %g, %g rad (left, right, "
                     "up, down), which is none; keeping the last sound one",
                     f.angleLeft, f.angleRight, f.angleUp, f.angleDown);
        d.said_fov = true;
        return false;
    }
    return true;
}

// The fields of view are known once the session can locate the views; they replace the provisional
// ones of the descriptor. The distance between the views is the wearer's as the headset knows it.
static void locate_once(openxr_device& d, ovrHmdDesc& desc)
{
    XrView views[2];
    XrTime t = openxr_time_now(d);
    if (t > 0 && openxr_locate(d, t, views)) {
        if (sound_fovs(d, views)) {
            for (int eye = 0; eye < 2; eye++) {
                desc.DefaultEyeFov[eye] = desc.MaxEyeFov[eye] = fov_tangents(views[eye].fov);
                d.located_fov[eye] = views[eye].fov;
            }
            d.fov_located = true;
        }
        if (!openxr_sound_poses(d, views))
            return;
        XrVector3f a = views[0].pose.position, b = views[1].pose.position;
        float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        float between = sqrtf(dx * dx + dy * dy + dz * dz);
        if (between > 0.01f && between < 0.2f)
            d.measured_ipd = between;
    } else if (d.verbose) {
        say_line("OpenXR: the views could not be located before the first frame; the fields of view "
                 "stay provisional");
    }
}

void openxr_set_ipd(openxr_device& d, float ipd)
{
    d.eye_offset[0] = ovrVector3f{ipd / 2, 0, 0};
    d.eye_offset[1] = ovrVector3f{-ipd / 2, 0, 0};
}

bool openxr_start_session(openxr_device& d, const char* unusable)
{
    d.unusable = unusable;
    if (!context_new_enough(d) || !make_session(d))
        return false;
    if (!make_spaces(d)) {
        destroy_session(d);
        return false;
    }
    return true;
}

bool openxr_configure(openxr_device& d, ovrSizei back_buffer, ovrHmdDesc& desc)
{
    // The mirror shows the program's images in its window even when the headset cannot.
    d.back_buffer = back_buffer;
    // Framebuffers are not shared between contexts: on another one the names made on the first
    // mean nothing, or another framebuffer there. Those stay with their context, which frees them.
    if (d.fbo[0] && d.fbo_context != glXGetCurrentContext())
        d.fbo[0] = d.fbo[1] = 0;
    if (!d.fbo[0]) {
        glGenFramebuffers(2, d.fbo);
        d.fbo_context = glXGetCurrentContext();
    }
    if (d.over)
        return false;
    // The session the runtime comes back with is made on the context rendering is configured on.
    if (d.waiting) {
        d.context = glXGetCurrentContext();
        return true;
    }
    // A session draws on the context it was made on.
    if (d.session && d.context != glXGetCurrentContext())
        destroy_session(d);
    if (!d.session && !openxr_start_session(d, "the headset shows nothing"))
        return false;
    locate_once(d, desc);
    return true;
}

static void begin_session(openxr_device& d)
{
    XrSessionBeginInfo info = xr_struct<XrSessionBeginInfo>(XR_TYPE_SESSION_BEGIN_INFO);
    info.primaryViewConfigurationType = stereo;
    XrResult r = d.api.BeginSession(d.session, &info);
    if (openxr_lost(d, r))
        return;
    d.running = XR_SUCCEEDED(r);
    // A runtime may say it is ready again and again: its refusal is said once a session.
    if (!d.running && !d.begin_refused)
        say_line("OpenXR: the runtime would not begin the session (%s); the headset shows nothing",
                 openxr_result_name(d, r).text);
    d.begin_refused = d.begin_refused || !d.running;
}

static void state_changed(openxr_device& d, const XrEventDataSessionStateChanged& e)
{
    d.state = e.state;
    switch (e.state) {
    case XR_SESSION_STATE_READY:
        begin_session(d);
        break;
    case XR_SESSION_STATE_STOPPING:
        openxr_lost(d, d.api.EndSession(d.session));
        d.running = false;
        break;
    case XR_SESSION_STATE_EXITING:
        session_over(d, "the runtime ended the session");
        break;
    case XR_SESSION_STATE_LOSS_PENDING:
        runtime_lost(d, "XR_SESSION_STATE_LOSS_PENDING");
        break;
    default:
        break;
    }
}

// A runtime sends a handful of events at a time; one that never stops must not hold the frame, so
// the rest wait for the next frames.
static const int most_events_a_frame = 64;

void openxr_poll_events(openxr_device& d)
{
    XrEventDataBuffer e = xr_struct<XrEventDataBuffer>(XR_TYPE_EVENT_DATA_BUFFER);
    for (int n = 0; d.session; n++) {
        if (n == most_events_a_frame) {
            if (!d.said_flood)
                say_line("OpenXR: the runtime sends more than %d events a frame; the rest wait for the next "
                         "frames",
                         most_events_a_frame);
            d.said_flood = true;
            break;
        }
        XrResult r = d.api.PollEvent(d.instance, &e);
        if (r != XR_SUCCESS) {
            openxr_lost(d, r);
            break;
        }
        if (e.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED)
            state_changed(d, *(const XrEventDataSessionStateChanged*)&e);
        else if (e.type == XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING)
            runtime_lost(d, "XrEventDataInstanceLossPending");
        e = xr_struct<XrEventDataBuffer>(XR_TYPE_EVENT_DATA_BUFFER);
    }
}

// The new world is the local space turned by the head's heading and moved to its place, so the
// head then faces straight ahead at the origin with its pitch and roll kept.
void openxr_recenter(openxr_device& d)
{
    if (!d.session || d.last_display <= 0)
        return;
    XrSpaceLocation head = xr_struct<XrSpaceLocation>(XR_TYPE_SPACE_LOCATION);
    XrResult r = d.api.LocateSpace(d.view, d.local, d.last_display, &head);
    const XrSpaceLocationFlags needed = XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT;
    if (openxr_lost(d, r) || XR_FAILED(r) || (head.locationFlags & needed) != needed || !sound_pose(head.pose))
        return;
    double yaw = quat_yaw(quat_normalize(to_ovr(head.pose.orientation)));
    XrPosef centre = {to_xr(quat_axis_angle(ovrVector3f{0, 1, 0}, yaw)), head.pose.position};
    openxr_destroy_space(d, d.next_world);
    make_space(d, XR_REFERENCE_SPACE_TYPE_LOCAL, centre, d.next_world, "the view is not recentred");
}
