// A stand-in OpenXR runtime for the tests: one head-mounted system with two views and scripted
// head poses, OpenGL sessions whose submitted eye images it reads back, and a log of what the
// application asked and was told. The loader finds it through its manifest (XR_RUNTIME_JSON).
//
// Its own settings, all optional:
//   STANDIN_XR_LOG=FILE       one line per frame event (see log_* below), appended
//   STANDIN_XR_DUMP=DIR       the last submitted eye images (eye0.ppm, eye1.ppm) and the first
//                             warning quad (quad.ppm), written when the session is destroyed
//   STANDIN_XR_HEAD="yaw pitch x y z"  a still head (degrees, metres); unset: a slow scripted motion
//   STANDIN_XR_GL_MIN="M.m"   the oldest OpenGL a session accepts (default 3.3)
//   STANDIN_XR_VARIANT=WORD   no-hmd, no-opengl, refuse-session, hidden (never visible),
//                             exit-session (after STANDIN_XR_FRAMES frames, default 20),
//                             no-destroy-instance (xrGetInstanceProcAddr gives no xrDestroyInstance),
//                             control-name (the system's name holds a newline and an escape sequence),
//                             huge-views (eye images of 16384x2048 recommended, swapchains up to 16384x16384),
//                             small-views (a view's largest image 300x330, below the 400x440 recommended),
//                             small-swapchains (swapchain images of at most 200x200)
//                             A hostile or broken runtime:
//                             many-extensions, many-view-configurations, many-blend-modes, many-formats,
//                             many-images (a count of 0xFFFFFFFF in that two-call enumeration),
//                             no-formats (no 8-bit RGBA swapchain format), refuse-swapchain,
//                             ready-flood (READY on every poll, xrBeginSession refused),
//                             event-flood (an event on every poll once the session runs),
//                             wild-times (every third frame predicted near INT64_MIN or INT64_MAX, its
//                             period too), nan-fov or wide-fov (every view's field of view NaN or
//                             +-3 rad), nan-position (every second location of the views, and every
//                             location of a space, at NaN),
//                             hang-wait-frame (xrWaitFrame never returns after STANDIN_XR_FRAMES frames),
//                             hang-wait-frame-masked (the same, with every signal blocked on its thread),
//                             gone-then-hang (after STANDIN_XR_FRAMES frames the runtime is gone, and
//                             the next xrCreateInstance never returns)
//   STANDIN_XR_RESULT_TEXT=TEXT  what xrResultToString gives for every result, cut to the array's
//                             size and not ended within it when longer (a hostile runtime's text)
//   STANDIN_XR_CONTROL=FILE   the runtime's fate, as a test writes it into FILE while the program
//                             runs; its first word counts, and it is read at every xrCreateInstance,
//                             xrPollEvent and xrWaitFrame. "gone": the runtime went away, as a service
//                             that stopped: the instance there is lost (its calls and its session's
//                             give XR_ERROR_INSTANCE_LOST) and no new one is made; "gone-at-release":
//                             gone as well, the instance lost at the next xrReleaseSwapchainImage,
//                             which says so while the application's copy into the image may still
//                             run; "other": it is back with another headset (eye images of
//                             480x520), "other-fov": with one of the same eye images and wider
//                             fields of view; anything else: it is there as usual. Taken once, when
//                             FILE changes to them: "session-lost" (the session's calls give
//                             XR_ERROR_SESSION_LOST), "loss-pending" (XR_SESSION_STATE_LOSS_PENDING,
//                             its calls working on), "runtime-failure" (the session's frame calls
//                             give XR_ERROR_RUNTIME_FAILURE). Words after the first make a new change
//                             of the same one.
//
// A swapchain destroyed while the application's OpenGL commands still write into one of its images
// ends the process with a line that says so, as with Monado, whose client unmaps the image's memory
// there under the writes (see writes_done).
//
// The loader always hands out its own xrDestroyInstance; to show an application a runtime without
// one, the stand-in can itself be loaded as the loader: it exports xrGetInstanceProcAddr too.
#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_PLATFORM_XLIB
#define XR_USE_TIMESPEC
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xlib-xcb.h>
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>
#include <pthread.h>
#include <signal.h>
#include <openxr/openxr_reflection.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <xcb/glx.h>

#include <deque>
#include <string>
#include <vector>

// The loader's side of the negotiation, as the OpenXR loader documentation describes it (the
// Debian headers do not install it).
enum XrLoaderInterfaceStructs {
    XR_LOADER_INTERFACE_STRUCT_UNINTIALIZED = 0,
    XR_LOADER_INTERFACE_STRUCT_LOADER_INFO,
    XR_LOADER_INTERFACE_STRUCT_API_LAYER_REQUEST,
    XR_LOADER_INTERFACE_STRUCT_RUNTIME_REQUEST,
};
struct XrNegotiateLoaderInfo {
    XrLoaderInterfaceStructs structType;
    uint32_t structVersion;
    size_t structSize;
    uint32_t minInterfaceVersion;
    uint32_t maxInterfaceVersion;
    XrVersion minApiVersion;
    XrVersion maxApiVersion;
};
struct XrNegotiateRuntimeRequest {
    XrLoaderInterfaceStructs structType;
    uint32_t structVersion;
    size_t structSize;
    uint32_t runtimeInterfaceVersion;
    XrVersion runtimeApiVersion;
    PFN_xrGetInstanceProcAddr getInstanceProcAddr;
};

struct XrInstance_T {
    XrTime start = 0;
    bool asked_gl_requirements = false;
    bool lost = false;  // the runtime went away under it
};
struct XrSpace_T {
    int number;
    XrReferenceSpaceType type;
    XrPosef pose;
};
struct XrSwapchain_T {
    int number;
    uint32_t w, h;
    std::vector<GLuint> images;
    uint32_t next = 0;             // the image the next acquire hands out
    std::deque<uint32_t> acquired; // acquired, not yet waited for
    uint32_t held = 0;             // acquired, not yet released
    int waited = -1;               // the image waited for, to be released next
    int released = -1;             // the last released image
    std::vector<unsigned char> read_back;  // RGB rows bottom-up, of the last submitted image
    bool quad = false;             // submitted in a quad layer
    GLsync written = nullptr;      // after the application's commands up to its last release
};
struct XrSession_T {
    // The OpenGL context and drawable of the application's binding, and the context's X id.
    Display* display = nullptr;
    GLXContext context = nullptr;
    GLXDrawable drawable = 0;
    GLXContextID context_id = 0;
    XrSessionState state = XR_SESSION_STATE_IDLE;
    bool running = false;
    XrResult failure = XR_SUCCESS;        // every call's once the session is lost
    XrResult frame_failure = XR_SUCCESS;  // the frame calls' once the runtime fails
    bool ended_by_runtime = false;  // exit-session: the runtime asked the session to stop
    int frames_ended = 0;
    int frames_waited = 0;
    int locations = 0;  // calls of xrLocateViews that located the views
    XrTime last_display = 0;
    std::vector<XrSwapchain_T*> swapchains;
    std::vector<XrSpace_T*> spaces;
    int spaces_made = 0;
    int swapchains_made = 0;
    bool have_eyes[2] = {};
    std::vector<unsigned char> eyes[2];
    uint32_t eye_w[2] = {}, eye_h[2] = {};
    std::vector<unsigned char> quad;
    uint32_t quad_w = 0, quad_h = 0;
};

// One instance and one session at a time: the stand-in serves one test program.
static XrInstance_T* the_instance;
static XrSession_T* the_session;
static std::deque<XrEventDataSessionStateChanged> events;

static const XrSystemId the_system = 1;
static const uint32_t eye_width = 400, eye_height = 440;
static const uint32_t huge_side = 16384;  // huge-views: the largest the runtime's recommendation can be
static const float ipd = 0.068f;
static const XrFovf left_fov = {-0.90f, 0.80f, 0.85f, -0.95f};
static const double period_s = 1.0 / 90;

static std::string variant()
{
    const char* v = getenv("STANDIN_XR_VARIANT");
    return v ? v : "";
}

// The count a hostile runtime gives in the two-call enumeration `kind` (many-<kind>), else n.
static uint32_t count_of(const char* kind, uint32_t n)
{
    return variant() == std::string("many-") + kind ? 0xFFFFFFFFu : n;
}

static int frames_before_end()
{
    const char* v = getenv("STANDIN_XR_FRAMES");
    return v && atoi(v) > 0 ? atoi(v) : 20;
}

static void log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
static void log_line(const char* fmt, ...)
{
    const char* path = getenv("STANDIN_XR_LOG");
    if (!path || !*path)
        return;
    FILE* f = fopen(path, "a");
    if (!f)
        return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(f, fmt, ap);
    va_end(ap);
    fputc('\n', f);
    fclose(f);
}

static XrTime now_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (XrTime)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

// --- The runtime's fate (STANDIN_XR_CONTROL) ------------------------------------------------------

static void change_state(XrSessionState s);

static std::string control_text;  // FILE's content when last read
static bool hangs_when_made;      // gone-then-hang: gone, and the next instance hangs
static bool lost_at_release;      // gone-at-release: the next release loses the instance

static std::string control_word()
{
    size_t start = control_text.find_first_not_of(" \t\n");
    if (start == std::string::npos)
        return "";
    return control_text.substr(start, control_text.find_first_of(" \t\n", start) - start);
}

static bool runtime_gone()
{
    return control_word() == "gone" || control_word() == "gone-at-release" || hangs_when_made;
}
static bool other_headset() { return control_word() == "other"; }  // "other-fov" only in eye_fov

// Reads FILE, and takes what a change brings.
static void follow_control()
{
    const char* path = getenv("STANDIN_XR_CONTROL");
    FILE* f = path && *path ? fopen(path, "r") : nullptr;
    if (!f)
        return;
    char buf[256];
    size_t n = fread(buf, 1, sizeof buf, f);
    fclose(f);
    std::string text(buf, n);
    if (text == control_text)
        return;
    control_text = text;
    std::string word = control_word();
    log_line("control %s", word.c_str());
    if (word == "gone" && the_instance)
        the_instance->lost = true;
    lost_at_release = word == "gone-at-release" && the_instance;
    if (!the_session)
        return;
    if (word == "session-lost") {
        the_session->failure = XR_ERROR_SESSION_LOST;
    } else if (word == "loss-pending") {
        // Its calls still work: the application is to act on the state alone.
        change_state(XR_SESSION_STATE_LOSS_PENDING);
    } else if (word == "runtime-failure") {
        the_session->frame_failure = XR_ERROR_RUNTIME_FAILURE;
    }
}

// XR_ERROR_INSTANCE_LOST for a call with the instance the runtime lost, else success.
static XrResult gone_instance(XrInstance instance)
{
    return instance && instance == the_instance && instance->lost ? XR_ERROR_INSTANCE_LOST : XR_SUCCESS;
}

// Fills a two-call-idiom array: the count always, the items when there is room.
template <typename T>
static XrResult fill(uint32_t capacity, uint32_t* count, T* out, const T* items, uint32_t n, const char* kind = "")
{
    if (!count)
        return XR_ERROR_VALIDATION_FAILURE;
    *count = count_of(kind, n);
    if (*count != n)
        return capacity == 0 ? XR_SUCCESS : XR_ERROR_SIZE_INSUFFICIENT;
    if (capacity == 0)
        return XR_SUCCESS;
    if (capacity < n)
        return XR_ERROR_SIZE_INSUFFICIENT;
    for (uint32_t i = 0; i < n; i++)
        out[i] = items[i];
    return XR_SUCCESS;
}

// --- Poses --------------------------------------------------------------------------------------

static XrQuaternionf q_mul(XrQuaternionf a, XrQuaternionf b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

static XrVector3f q_rotate(XrQuaternionf q, XrVector3f v)
{
    XrQuaternionf p = {v.x, v.y, v.z, 0}, c = {-q.x, -q.y, -q.z, q.w};
    XrQuaternionf r = q_mul(q_mul(q, p), c);
    return {r.x, r.y, r.z};
}

static XrPosef pose_mul(XrPosef a, XrPosef b)
{
    XrVector3f t = q_rotate(a.orientation, b.position);
    return {q_mul(a.orientation, b.orientation), {a.position.x + t.x, a.position.y + t.y, a.position.z + t.z}};
}

static XrPosef pose_inverse(XrPosef a)
{
    XrQuaternionf c = {-a.orientation.x, -a.orientation.y, -a.orientation.z, a.orientation.w};
    XrVector3f t = q_rotate(c, a.position);
    return {c, {-t.x, -t.y, -t.z}};
}

static XrQuaternionf yaw_pitch(double yaw, double pitch)
{
    XrQuaternionf y = {0, (float)sin(yaw / 2), 0, (float)cos(yaw / 2)};
    XrQuaternionf p = {(float)sin(pitch / 2), 0, 0, (float)cos(pitch / 2)};
    return q_mul(y, p);
}

// The head in the local space at display time t: still when STANDIN_XR_HEAD says so, else a slow
// look around with a small sway.
static XrPosef head_at(XrTime t)
{
    double yaw = 0, pitch = 0, x = 0, y = 0, z = 0;
    const char* still = getenv("STANDIN_XR_HEAD");
    if (still && sscanf(still, "%lf %lf %lf %lf %lf", &yaw, &pitch, &x, &y, &z) == 5) {
        yaw *= M_PI / 180;
        pitch *= M_PI / 180;
    } else {
        double s = (double)(t - (the_instance ? the_instance->start : 0)) * 1e-9;
        yaw = 0.35 * sin(2 * M_PI * s / 3);
        pitch = 0.1 * sin(2 * M_PI * s / 5);
        x = 0.05 * sin(2 * M_PI * s / 4);
        y = 0.02 * sin(2 * M_PI * s / 2);
    }
    return {yaw_pitch(yaw, pitch), {(float)x, (float)y, (float)z}};
}

static XrPosef space_pose(const XrSpace_T* s, XrTime t)
{
    if (s->type == XR_REFERENCE_SPACE_TYPE_VIEW)
        return pose_mul(head_at(t), s->pose);
    return s->pose;  // local and stage coincide here
}

// `what` located in `base` at time t.
static XrPosef relative(const XrSpace_T* base, XrPosef what_in_local, XrTime t)
{
    return pose_mul(pose_inverse(space_pose(base, t)), what_in_local);
}

static XrPosef eye_in_local(int eye, XrTime t)
{
    XrPosef head = head_at(t);
    return pose_mul(head, XrPosef{{0, 0, 0, 1}, {eye == 0 ? -ipd / 2 : ipd / 2, 0, 0}});
}

// other-fov: another headset with the same eye images, its fields of view a little wider.
static XrFovf eye_fov(int eye)
{
    XrFovf left = left_fov;
    if (control_word() == "other-fov")
        left = {left.angleLeft - 0.05f, left.angleRight + 0.05f, left.angleUp + 0.05f, left.angleDown - 0.05f};
    if (eye == 0)
        return left;
    return {-left.angleRight, -left.angleLeft, left.angleUp, left.angleDown};
}

// --- Instance and system ------------------------------------------------------------------------

static XrResult enumerate_extensions(const char* layer, uint32_t capacity, uint32_t* count,
                                     XrExtensionProperties* props)
{
    if (layer)
        return XR_ERROR_API_LAYER_NOT_PRESENT;
    std::vector<XrExtensionProperties> ext;
    auto add = [&](const char* name, uint32_t version) {
        XrExtensionProperties p = {XR_TYPE_EXTENSION_PROPERTIES, nullptr, {}, version};
        snprintf(p.extensionName, sizeof p.extensionName, "%s", name);
        ext.push_back(p);
    };
    if (variant() != "no-opengl")
        add(XR_KHR_OPENGL_ENABLE_EXTENSION_NAME, XR_KHR_opengl_enable_SPEC_VERSION);
    add(XR_KHR_CONVERT_TIMESPEC_TIME_EXTENSION_NAME, XR_KHR_convert_timespec_time_SPEC_VERSION);
    if (!count)
        return XR_ERROR_VALIDATION_FAILURE;
    *count = count_of("extensions", (uint32_t)ext.size());
    if (capacity == 0)
        return XR_SUCCESS;
    if (capacity < *count)
        return XR_ERROR_SIZE_INSUFFICIENT;
    for (size_t i = 0; i < ext.size(); i++) {
        memcpy(props[i].extensionName, ext[i].extensionName, sizeof props[i].extensionName);
        props[i].extensionVersion = ext[i].extensionVersion;
    }
    return XR_SUCCESS;
}

static bool offered(const char* name)
{
    if (strcmp(name, XR_KHR_CONVERT_TIMESPEC_TIME_EXTENSION_NAME) == 0)
        return true;
    return strcmp(name, XR_KHR_OPENGL_ENABLE_EXTENSION_NAME) == 0 && variant() != "no-opengl";
}

static XrResult create_instance(const XrInstanceCreateInfo* info, XrInstance* out)
{
    if (!info || !out || info->type != XR_TYPE_INSTANCE_CREATE_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    follow_control();
    if (hangs_when_made) {
        log_line("instance hangs");
        for (;;)
            pause();
    }
    if (runtime_gone()) {
        log_line("instance refused: the runtime is gone");
        return XR_ERROR_RUNTIME_UNAVAILABLE;
    }
    if (the_instance)
        return XR_ERROR_LIMIT_REACHED;
    for (uint32_t i = 0; i < info->enabledExtensionCount; i++)
        if (!offered(info->enabledExtensionNames[i]))
            return XR_ERROR_EXTENSION_NOT_PRESENT;
    the_instance = new XrInstance_T();
    the_instance->start = now_ns();
    log_line("instance %s", info->applicationInfo.applicationName);
    *out = the_instance;
    return XR_SUCCESS;
}

static void free_session(XrSession_T* session);

// What is left of the instance goes with it, as in a real runtime.
static XrResult destroy_instance(XrInstance instance)
{
    if (instance != the_instance || !instance)
        return XR_ERROR_HANDLE_INVALID;
    if (the_session) {
        log_line("session left to the instance");
        free_session(the_session);
    }
    delete the_instance;
    the_instance = nullptr;
    events.clear();
    log_line("instance destroyed");
    return XR_SUCCESS;
}

static XrResult get_instance_properties(XrInstance instance, XrInstanceProperties* p)
{
    if (instance != the_instance || !p)
        return XR_ERROR_HANDLE_INVALID;
    p->runtimeVersion = XR_MAKE_VERSION(0, 1, 0);
    snprintf(p->runtimeName, sizeof p->runtimeName, "Vireo test stand-in");
    return XR_SUCCESS;
}

static XrResult get_system(XrInstance instance, const XrSystemGetInfo* info, XrSystemId* id)
{
    if (XrResult r = gone_instance(instance))
        return r;
    if (instance != the_instance || !info || !id)
        return XR_ERROR_HANDLE_INVALID;
    if (info->formFactor != XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY || variant() == "no-hmd")
        return XR_ERROR_FORM_FACTOR_UNAVAILABLE;
    *id = the_system;
    return XR_SUCCESS;
}

static XrResult get_system_properties(XrInstance instance, XrSystemId id, XrSystemProperties* p)
{
    if (XrResult r = gone_instance(instance))
        return r;
    if (instance != the_instance || id != the_system || !p)
        return XR_ERROR_HANDLE_INVALID;
    p->systemId = id;
    p->vendorId = 0x1209;
    snprintf(p->systemName, sizeof p->systemName, "%s",
             variant() == "control-name" ? "Stand-in\n\x1b[2JHeadset"
             : other_headset()           ? "Other Stand-in Headset"
                                         : "Stand-in Headset");
    uint32_t largest = variant() == "huge-views" ? huge_side : variant() == "small-swapchains" ? 200 : 4096;
    p->graphicsProperties = {largest, largest, 16};
    p->trackingProperties = {XR_TRUE, XR_TRUE};
    return XR_SUCCESS;
}

static XrResult enumerate_view_configurations(XrInstance instance, XrSystemId id, uint32_t capacity,
                                              uint32_t* count, XrViewConfigurationType* out)
{
    if (instance != the_instance || id != the_system)
        return XR_ERROR_HANDLE_INVALID;
    const XrViewConfigurationType stereo = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
    return fill(capacity, count, out, &stereo, 1, "view-configurations");
}

static XrResult get_view_configuration_properties(XrInstance instance, XrSystemId id, XrViewConfigurationType type,
                                                  XrViewConfigurationProperties* p)
{
    if (instance != the_instance || id != the_system || !p)
        return XR_ERROR_HANDLE_INVALID;
    if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
        return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
    p->viewConfigurationType = type;
    p->fovMutable = XR_TRUE;
    return XR_SUCCESS;
}

static XrResult enumerate_view_configuration_views(XrInstance instance, XrSystemId id, XrViewConfigurationType type,
                                                   uint32_t capacity, uint32_t* count, XrViewConfigurationView* out)
{
    if (instance != the_instance || id != the_system)
        return XR_ERROR_HANDLE_INVALID;
    if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
        return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
    XrViewConfigurationView v = {XR_TYPE_VIEW_CONFIGURATION_VIEW, nullptr, eye_width, 2048, eye_height, 2048, 1, 4};
    if (other_headset())
        v.recommendedImageRectWidth = 480, v.recommendedImageRectHeight = 520;
    if (variant() == "huge-views")
        v = {XR_TYPE_VIEW_CONFIGURATION_VIEW, nullptr, huge_side, huge_side, huge_side / 8, huge_side, 1, 4};
    if (variant() == "small-views")
        v = {XR_TYPE_VIEW_CONFIGURATION_VIEW, nullptr, eye_width, 300, eye_height, 330, 1, 4};
    XrViewConfigurationView both[2] = {v, v};
    return fill(capacity, count, out, both, 2);
}

static XrResult enumerate_blend_modes(XrInstance instance, XrSystemId id, XrViewConfigurationType, uint32_t capacity,
                                      uint32_t* count, XrEnvironmentBlendMode* out)
{
    if (instance != the_instance || id != the_system)
        return XR_ERROR_HANDLE_INVALID;
    const XrEnvironmentBlendMode opaque = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
    return fill(capacity, count, out, &opaque, 1, "blend-modes");
}

static XrResult get_gl_requirements(XrInstance instance, XrSystemId id, XrGraphicsRequirementsOpenGLKHR* r)
{
    if (instance != the_instance || id != the_system || !r)
        return XR_ERROR_HANDLE_INVALID;
    int major = 3, minor = 3;
    if (const char* v = getenv("STANDIN_XR_GL_MIN"))
        sscanf(v, "%d.%d", &major, &minor);
    r->minApiVersionSupported = XR_MAKE_VERSION(major, minor, 0);
    r->maxApiVersionSupported = XR_MAKE_VERSION(4, 6, 0);
    instance->asked_gl_requirements = true;
    return XR_SUCCESS;
}

static XrResult timespec_to_time(XrInstance instance, const struct timespec* ts, XrTime* t)
{
    if (XrResult r = gone_instance(instance))
        return r;
    if (instance != the_instance || !ts || !t)
        return XR_ERROR_HANDLE_INVALID;
    *t = (XrTime)ts->tv_sec * 1000000000 + ts->tv_nsec;
    return XR_SUCCESS;
}

static XrResult time_to_timespec(XrInstance instance, XrTime t, struct timespec* ts)
{
    if (instance != the_instance || !ts)
        return XR_ERROR_HANDLE_INVALID;
    ts->tv_sec = t / 1000000000;
    ts->tv_nsec = t % 1000000000;
    return XR_SUCCESS;
}

// --- Session and its state ----------------------------------------------------------------------

static const char* state_name(XrSessionState s)
{
    switch (s) {
#define STATE_CASE(name, value) \
    case name: \
        return #name;
        XR_LIST_ENUM_XrSessionState(STATE_CASE)
#undef STATE_CASE
    default:
        return "?";
    }
}

static void change_state(XrSessionState s)
{
    the_session->state = s;
    XrEventDataSessionStateChanged e = {XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED, nullptr, the_session, s, now_ns()};
    events.push_back(e);
    log_line("state %s", state_name(s));
}

static int gl_version()
{
    const char* v = (const char*)glGetString(GL_VERSION);
    int major = 0, minor = 0;
    if (!v || sscanf(v, "%d.%d", &major, &minor) != 2)
        return 0;
    return major * 100 + minor;
}

// --- The session's OpenGL context ---------------------------------------------------------------
// A real runtime's OpenGL client (Monado's) makes the session's context current, with the drawable
// the binding names, inside xrCreateSession, xrCreateSwapchain, xrDestroySwapchain (and so in
// xrDestroySession and xrDestroyInstance for the swapchains left) and xrEndFrame, then puts the
// caller's context back; its only wait for the application's drawing is a glFinish on that context
// in xrEndFrame. With the context or the drawable gone, making it current raises an X error, and
// Xlib's default handler ends the process. The stand-in does its own work there on that context
// too, and first asks the X server whether both still exist, so that an application that deletes
// them too early ends here, with a line that says so, rather than by chance.

static bool context_exists(Display* display, GLXContextID id)
{
    xcb_connection_t* c = XGetXCBConnection(display);
    xcb_generic_error_t* e = nullptr;
    free(xcb_glx_is_direct_reply(c, xcb_glx_is_direct(c, (xcb_glx_context_t)id), &e));
    bool there = !e;
    free(e);
    return there;
}

// A window, or a GLX drawable of the server's (a pbuffer).
static bool drawable_exists(Display* display, GLXDrawable d)
{
    if (!d)
        return true;
    xcb_connection_t* c = XGetXCBConnection(display);
    xcb_generic_error_t* e = nullptr;
    free(xcb_get_geometry_reply(c, xcb_get_geometry(c, (xcb_drawable_t)d), &e));
    if (!e)
        return true;
    free(e);
    e = nullptr;
    free(xcb_glx_get_drawable_attributes_reply(c, xcb_glx_get_drawable_attributes(c, (xcb_glx_drawable_t)d), &e));
    bool there = !e;
    free(e);
    return there;
}

template <typename F>
static void on_session_context(const XrSession_T* s, const char* call, F work)
{
    if (!context_exists(s->display, s->context_id) || !drawable_exists(s->display, s->drawable)) {
        fprintf(stderr, "standin: %s: the session's OpenGL %s is gone; a runtime makes it current here, and the X "
                        "error ends the process\n",
                call, context_exists(s->display, s->context_id) ? "drawable" : "context");
        log_line("gone in %s", call);
        fflush(nullptr);
        _exit(1);
    }
    Display* display = glXGetCurrentDisplay();
    GLXContext context = glXGetCurrentContext();
    GLXDrawable draw = glXGetCurrentDrawable(), read = glXGetCurrentReadDrawable();
    bool other = context != s->context || draw != s->drawable || read != s->drawable;
    if (other && !glXMakeContextCurrent(s->display, s->drawable, s->drawable, s->context)) {
        fprintf(stderr, "standin: %s: the session's OpenGL context could not be made current\n", call);
        return;
    }
    work();
    if (other && context)
        glXMakeContextCurrent(display, draw, read, context);
    else if (other)
        glXMakeContextCurrent(s->display, None, None, nullptr);
}

static XrResult create_session(XrInstance instance, const XrSessionCreateInfo* info, XrSession* out)
{
    if (XrResult r = gone_instance(instance))
        return r;
    if (instance != the_instance || !info || !out || info->systemId != the_system)
        return XR_ERROR_HANDLE_INVALID;
    if (!instance->asked_gl_requirements)
        return XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING;
    const XrGraphicsBindingOpenGLXlibKHR* gl = (const XrGraphicsBindingOpenGLXlibKHR*)info->next;
    if (!gl || gl->type != XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR || !gl->xDisplay || !gl->glxContext)
        return XR_ERROR_GRAPHICS_DEVICE_INVALID;
    auto context_id = (PFNGLXGETCONTEXTIDEXTPROC)glXGetProcAddressARB((const GLubyte*)"glXGetContextIDEXT");
    if (!context_id)
        return XR_ERROR_RUNTIME_FAILURE;
    if (variant() == "refuse-session") {
        log_line("session refused");
        return XR_ERROR_RUNTIME_FAILURE;
    }
    if (the_session)
        return XR_ERROR_LIMIT_REACHED;
    the_session = new XrSession_T();
    the_session->display = gl->xDisplay;
    the_session->context = gl->glxContext;
    the_session->drawable = gl->glxDrawable;
    the_session->context_id = context_id(gl->glxContext);
    int version = 0;
    on_session_context(the_session, "xrCreateSession", [&] { version = gl_version(); });
    log_line("session created gl %d", version);
    *out = the_session;
    change_state(XR_SESSION_STATE_IDLE);
    change_state(XR_SESSION_STATE_READY);
    return XR_SUCCESS;
}

// Monado's OpenGL client imports each image's memory from its compositor and unmaps it when the
// swapchain is destroyed, at once: the application's commands still writing into the image (on
// llvmpipe, its threads) then fault, in the application's process. The stand-in's images are plain
// textures, which OpenGL keeps while in use, so it asks the fence of the last release instead, on the
// application's context (current in the call) or else its own, which shares the application's objects.
static void writes_done(XrSwapchain_T* s, const char* call)
{
    if (!s->written)
        return;
    GLenum status = glClientWaitSync(s->written, 0, 0);
    glDeleteSync(s->written);
    s->written = nullptr;
    if (status != GL_TIMEOUT_EXPIRED)
        return;
    fprintf(stderr, "standin: %s: the application's OpenGL commands still write into an image of swapchain %d; a "
                    "runtime that unmaps the image's memory here ends the process\n",
            call, s->number);
    log_line("writes unfinished in %s", call);
    fflush(nullptr);
    _exit(1);
}

// Frees a swapchain and its textures, on the session's context.
static void delete_images(const XrSession_T* session, XrSwapchain_T* s, const char* call)
{
    if (glXGetCurrentContext())
        writes_done(s, call);
    on_session_context(session, call, [&] {
        writes_done(s, call);
        glDeleteTextures((GLsizei)s->images.size(), s->images.data());
    });
    delete s;
}

static void write_ppm(const char* name, const std::vector<unsigned char>& rgb, uint32_t w, uint32_t h)
{
    const char* dir = getenv("STANDIN_XR_DUMP");
    if (!dir || !*dir || rgb.empty())
        return;
    std::string path = std::string(dir) + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fprintf(f, "P6\n%u %u\n255\n", w, h);
    for (uint32_t row = h; row-- > 0;)
        fwrite(&rgb[(size_t)row * w * 3], 1, (size_t)w * 3, f);
    fclose(f);
}

// Frees the session, with what the application left of it.
static void free_session(XrSession_T* session)
{
    for (int eye = 0; eye < 2; eye++)
        if (session->have_eyes[eye])
            write_ppm(eye == 0 ? "eye0.ppm" : "eye1.ppm", session->eyes[eye], session->eye_w[eye], session->eye_h[eye]);
    write_ppm("quad.ppm", session->quad, session->quad_w, session->quad_h);
    for (XrSwapchain_T* s : session->swapchains)
        delete_images(session, s, "xrDestroySession");
    for (XrSpace_T* s : session->spaces)
        delete s;
    log_line("session destroyed frames %d", session->frames_ended);
    // Its state changes not yet polled go with it: a next session may get the same address.
    for (auto e = events.begin(); e != events.end();)
        e = e->session == session ? events.erase(e) : e + 1;
    delete session;
    the_session = nullptr;
}

static XrResult destroy_session(XrSession session)
{
    if (!session || session != the_session)
        return XR_ERROR_HANDLE_INVALID;
    free_session(session);
    return XR_SUCCESS;
}

static XrResult poll_event(XrInstance instance, XrEventDataBuffer* buffer)
{
    follow_control();
    if (XrResult r = gone_instance(instance))
        return r;
    if (instance != the_instance || !buffer)
        return XR_ERROR_HANDLE_INVALID;
    if (events.empty() && the_session && !the_session->running && variant() == "ready-flood") {
        XrEventDataSessionStateChanged e = {XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED, nullptr, the_session,
                                            XR_SESSION_STATE_READY, now_ns()};
        memcpy(buffer, &e, sizeof e);
        return XR_SUCCESS;
    }
    if (events.empty() && the_session && the_session->running && variant() == "event-flood") {
        XrEventDataEventsLost e = {XR_TYPE_EVENT_DATA_EVENTS_LOST, nullptr, 1};
        memcpy(buffer, &e, sizeof e);
        return XR_SUCCESS;
    }
    if (events.empty())
        return XR_EVENT_UNAVAILABLE;
    XrEventDataSessionStateChanged e = events.front();
    events.pop_front();
    memcpy(buffer, &e, sizeof e);
    return XR_SUCCESS;
}

// The session's own checks before a call: the one session there is, and not lost.
static XrResult usable(XrSession session)
{
    if (!session || session != the_session)
        return XR_ERROR_HANDLE_INVALID;
    if (XrResult r = gone_instance(the_instance))
        return r;
    return session->failure;
}

// A frame call's: a usable session, and a runtime that has not failed.
static XrResult frame_usable(XrSession session)
{
    if (XrResult r = usable(session))
        return r;
    return session->frame_failure;
}

static XrResult begin_session(XrSession session, const XrSessionBeginInfo* info)
{
    if (XrResult r = usable(session))
        return r;
    if (!info)
        return XR_ERROR_VALIDATION_FAILURE;
    if (session->state != XR_SESSION_STATE_READY)
        return XR_ERROR_SESSION_NOT_READY;
    if (variant() == "ready-flood") {
        log_line("begin refused");
        return XR_ERROR_RUNTIME_FAILURE;
    }
    session->running = true;
    change_state(XR_SESSION_STATE_SYNCHRONIZED);
    if (variant() != "hidden") {
        change_state(XR_SESSION_STATE_VISIBLE);
        change_state(XR_SESSION_STATE_FOCUSED);
    }
    return XR_SUCCESS;
}

static XrResult end_session(XrSession session)
{
    if (XrResult r = usable(session))
        return r;
    if (session->state != XR_SESSION_STATE_STOPPING)
        return XR_ERROR_SESSION_NOT_STOPPING;
    session->running = false;
    change_state(XR_SESSION_STATE_IDLE);
    if (session->ended_by_runtime)
        change_state(XR_SESSION_STATE_EXITING);
    return XR_SUCCESS;
}

static XrResult request_exit(XrSession session)
{
    if (session != the_session || !session)
        return XR_ERROR_HANDLE_INVALID;
    if (!session->running)
        return XR_ERROR_SESSION_NOT_RUNNING;
    session->ended_by_runtime = true;
    change_state(XR_SESSION_STATE_STOPPING);
    return XR_SUCCESS;
}

// After the scripted number of frames, the runtime ends the session its way.
static void maybe_end_session(XrSession_T* s)
{
    if (s->frames_ended != frames_before_end())
        return;
    if (variant() == "gone-then-hang") {
        hangs_when_made = true;
        the_instance->lost = true;
    } else if (variant() == "exit-session") {
        s->ended_by_runtime = true;
        change_state(XR_SESSION_STATE_VISIBLE);
        change_state(XR_SESSION_STATE_SYNCHRONIZED);
        change_state(XR_SESSION_STATE_STOPPING);
    }
}

// --- Spaces and views ---------------------------------------------------------------------------

static void log_pose(std::string& out, const XrPosef& p)
{
    char buf[160];
    snprintf(buf, sizeof buf, " %.7g %.7g %.7g %.7g %.7g %.7g %.7g", p.orientation.x, p.orientation.y, p.orientation.z,
             p.orientation.w, p.position.x, p.position.y, p.position.z);
    out += buf;
}

static void log_fov(std::string& out, const XrFovf& f)
{
    char buf[100];
    snprintf(buf, sizeof buf, " %.7g %.7g %.7g %.7g", f.angleLeft, f.angleRight, f.angleUp, f.angleDown);
    out += buf;
}

static XrResult create_reference_space(XrSession session, const XrReferenceSpaceCreateInfo* info, XrSpace* out)
{
    if (XrResult r = usable(session))
        return r;
    if (!info || !out)
        return XR_ERROR_VALIDATION_FAILURE;
    XrSpace_T* s = new XrSpace_T{++session->spaces_made, info->referenceSpaceType, info->poseInReferenceSpace};
    session->spaces.push_back(s);
    std::string line = "space " + std::to_string(s->number) +
                       (s->type == XR_REFERENCE_SPACE_TYPE_VIEW ? " view" : s->type == XR_REFERENCE_SPACE_TYPE_LOCAL ? " local" : " other");
    log_pose(line, s->pose);
    log_line("%s", line.c_str());
    *out = s;
    return XR_SUCCESS;
}

// Takes the handle out of the session's list; false when it is not there.
template <typename T>
static bool take_out(std::vector<T*>& v, T* item)
{
    for (size_t i = 0; i < v.size(); i++)
        if (v[i] == item) {
            v.erase(v.begin() + (long)i);
            return true;
        }
    return false;
}

static XrResult destroy_space(XrSpace space)
{
    if (!the_session || !space || !take_out(the_session->spaces, space))
        return XR_ERROR_HANDLE_INVALID;
    log_line("space %d destroyed", space->number);
    delete space;
    return XR_SUCCESS;
}

static const XrSpaceLocationFlags all_valid = XR_SPACE_LOCATION_ORIENTATION_VALID_BIT |
                                              XR_SPACE_LOCATION_POSITION_VALID_BIT |
                                              XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT |
                                              XR_SPACE_LOCATION_POSITION_TRACKED_BIT;

static XrResult locate_space(XrSpace space, XrSpace base, XrTime t, XrSpaceLocation* out)
{
    if (!the_session || !space || !base || !out)
        return XR_ERROR_HANDLE_INVALID;
    if (t <= 0)
        return XR_ERROR_TIME_INVALID;
    out->locationFlags = all_valid;
    out->pose = relative(base, space_pose(space, t), t);
    if (variant() == "nan-position")
        out->pose.position.x = NAN;
    return XR_SUCCESS;
}

static XrResult locate_views(XrSession session, const XrViewLocateInfo* info, XrViewState* state, uint32_t capacity,
                             uint32_t* count, XrView* views)
{
    if (XrResult r = frame_usable(session))
        return r;
    if (!info || !state || !count)
        return XR_ERROR_VALIDATION_FAILURE;
    if (info->viewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
        return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
    if (info->displayTime <= 0)
        return XR_ERROR_TIME_INVALID;
    *count = 2;
    if (capacity == 0)
        return XR_SUCCESS;
    if (capacity < 2)
        return XR_ERROR_SIZE_INSUFFICIENT;
    state->viewStateFlags = all_valid;
    bool nan_position = variant() == "nan-position" && session->locations++ % 2 == 1;
    for (int eye = 0; eye < 2; eye++) {
        views[eye].pose = relative(info->space, eye_in_local(eye, info->displayTime), info->displayTime);
        views[eye].fov = eye_fov(eye);
        if (nan_position)
            views[eye].pose.position.x = NAN;
        if (variant() == "nan-fov")
            views[eye].fov = {NAN, NAN, NAN, NAN};
        else if (variant() == "wide-fov")
            views[eye].fov = {-3, 3, 3, -3};
        std::string line = "locate " + std::to_string(info->displayTime) + " space " +
                           std::to_string(info->space->number) + " view " + std::to_string(eye);
        log_pose(line, views[eye].pose);
        log_fov(line, views[eye].fov);
        log_line("%s", line.c_str());
    }
    return XR_SUCCESS;
}

// --- Swapchains ---------------------------------------------------------------------------------

static const int64_t srgb8_alpha8 = 0x8C43, rgba8 = 0x8058;

static XrResult enumerate_swapchain_formats(XrSession session, uint32_t capacity, uint32_t* count, int64_t* out)
{
    if (session != the_session || !session)
        return XR_ERROR_HANDLE_INVALID;
    const int64_t formats[2] = {srgb8_alpha8, rgba8};
    const int64_t others[2] = {0x881A, 0x8059};  // GL_RGBA16F, GL_RGB10_A2
    return fill(capacity, count, out, variant() == "no-formats" ? others : formats, 2, "formats");
}

static XrResult create_swapchain(XrSession session, const XrSwapchainCreateInfo* info, XrSwapchain* out)
{
    if (XrResult r = usable(session))
        return r;
    if (!info || !out)
        return XR_ERROR_VALIDATION_FAILURE;
    if (info->format != srgb8_alpha8 && info->format != rgba8)
        return XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED;
    if (info->width == 0 || info->height == 0 || info->width > 4096 || info->height > 4096)
        return XR_ERROR_VALIDATION_FAILURE;
    if (variant() == "refuse-swapchain") {
        log_line("swapchain refused");
        return XR_ERROR_RUNTIME_FAILURE;
    }
    XrSwapchain_T* s = new XrSwapchain_T();
    s->number = ++session->swapchains_made;
    s->w = info->width;
    s->h = info->height;
    s->images.resize(3);
    on_session_context(session, "xrCreateSwapchain", [&] {
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGenTextures(3, s->images.data());
        for (GLuint t : s->images) {
            glBindTexture(GL_TEXTURE_2D, t);
            glTexImage2D(GL_TEXTURE_2D, 0, (GLint)info->format, (GLsizei)s->w, (GLsizei)s->h, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
        }
        glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    });
    session->swapchains.push_back(s);
    log_line("swapchain %d %ux%u format 0x%llx", s->number, s->w, s->h, (unsigned long long)info->format);
    *out = s;
    return XR_SUCCESS;
}

static XrResult destroy_swapchain(XrSwapchain swapchain)
{
    if (!the_session || !swapchain || !take_out(the_session->swapchains, swapchain))
        return XR_ERROR_HANDLE_INVALID;
    log_line("swapchain %d destroyed", swapchain->number);
    delete_images(the_session, swapchain, "xrDestroySwapchain");
    return XR_SUCCESS;
}

static XrResult enumerate_swapchain_images(XrSwapchain s, uint32_t capacity, uint32_t* count,
                                           XrSwapchainImageBaseHeader* out)
{
    if (!s || !count)
        return XR_ERROR_HANDLE_INVALID;
    *count = count_of("images", (uint32_t)s->images.size());
    if (capacity == 0)
        return XR_SUCCESS;
    if (capacity < *count)
        return XR_ERROR_SIZE_INSUFFICIENT;
    XrSwapchainImageOpenGLKHR* images = (XrSwapchainImageOpenGLKHR*)out;
    for (size_t i = 0; i < s->images.size(); i++) {
        if (images[i].type != XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR)
            return XR_ERROR_VALIDATION_FAILURE;
        images[i].image = s->images[i];
    }
    return XR_SUCCESS;
}

// The order a real runtime holds images to: acquired, waited for one at a time, released; no more
// acquired than there are. A broken order is logged, as the application may not look at results.
static XrResult call_order_invalid(const char* why)
{
    log_line("call order invalid: %s", why);
    return XR_ERROR_CALL_ORDER_INVALID;
}

static XrResult acquire_image(XrSwapchain s, const XrSwapchainImageAcquireInfo*, uint32_t* index)
{
    if (!s || !index)
        return XR_ERROR_HANDLE_INVALID;
    if (XrResult r = frame_usable(the_session))
        return r;
    if (s->held >= s->images.size())
        return call_order_invalid("all images acquired");
    *index = s->next;
    s->acquired.push_back(s->next);
    s->held++;
    s->next = (s->next + 1) % (uint32_t)s->images.size();
    return XR_SUCCESS;
}

static XrResult wait_image(XrSwapchain s, const XrSwapchainImageWaitInfo* info)
{
    if (!s || !info)
        return XR_ERROR_HANDLE_INVALID;
    if (XrResult r = frame_usable(the_session))
        return r;
    if (s->waited >= 0)
        return call_order_invalid("an image waited for and not released");
    if (s->acquired.empty())
        return call_order_invalid("no image acquired");
    s->waited = (int)s->acquired.front();
    s->acquired.pop_front();
    return XR_SUCCESS;
}

// A fence after what the application has asked of OpenGL so far, on its context, which is current in
// its frame calls: its copy into the image is done once the fence is.
static void fence_writes(XrSwapchain_T* s)
{
    if (!glXGetCurrentContext())
        return;
    if (s->written)
        glDeleteSync(s->written);
    s->written = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

static XrResult release_image(XrSwapchain s, const XrSwapchainImageReleaseInfo*)
{
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    fence_writes(s);
    if (lost_at_release && the_instance) {
        lost_at_release = false;
        the_instance->lost = true;
        log_line("lost in xrReleaseSwapchainImage");
    }
    if (XrResult r = frame_usable(the_session))
        return r;
    if (s->waited < 0)
        return call_order_invalid("no image waited for");
    s->released = s->waited;
    s->waited = -1;
    s->held--;
    return XR_SUCCESS;
}

// Reads the swapchain's last released image as RGB rows, bottom-up.
static std::vector<unsigned char> read_image(const XrSwapchain_T* s)
{
    std::vector<unsigned char> rgba((size_t)s->w * s->h * 4), rgb((size_t)s->w * s->h * 3);
    if (s->released < 0)
        return {};
    GLint bound = 0, pack = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, s->images[(size_t)s->released]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    for (size_t i = 0; i < (size_t)s->w * s->h; i++)
        memcpy(&rgb[i * 3], &rgba[i * 4], 3);
    return rgb;
}

// --- Frames -------------------------------------------------------------------------------------

static void sleep_until(XrTime t)
{
    timespec ts = {(time_t)(t / 1000000000), (long)(t % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

static XrResult wait_frame(XrSession session, const XrFrameWaitInfo*, XrFrameState* state)
{
    follow_control();
    if (XrResult r = frame_usable(session))
        return r;
    if (!state)
        return XR_ERROR_VALIDATION_FAILURE;
    if (!session->running)
        return XR_ERROR_SESSION_NOT_RUNNING;
    bool masked = variant() == "hang-wait-frame-masked";
    if ((variant() == "hang-wait-frame" || masked) && session->frames_waited >= frames_before_end()) {
        if (masked) {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);
        }
        log_line("wait hangs");
        for (;;)
            pause();
    }
    const XrTime period = (XrTime)(period_s * 1e9);
    XrTime display = session->last_display + period;
    if (display < now_ns() + period)
        display = now_ns() + period;
    sleep_until(display - period);
    session->last_display = display;
    session->frames_waited++;
    state->predictedDisplayTime = display;
    state->predictedDisplayPeriod = period;
    // Its own pacing stays on the sound times; the application is told others.
    if (variant() == "wild-times" && session->frames_waited % 3 != 0) {
        bool low = session->frames_waited % 3 == 1;
        state->predictedDisplayTime = low ? INT64_MIN + 1 : INT64_MAX - 1;
        state->predictedDisplayPeriod = low ? INT64_MIN : INT64_MAX;
    }
    state->shouldRender = session->state == XR_SESSION_STATE_VISIBLE || session->state == XR_SESSION_STATE_FOCUSED;
    log_line("wait %lld render %d", (long long)state->predictedDisplayTime, (int)state->shouldRender);
    return XR_SUCCESS;
}

static XrResult begin_frame(XrSession session, const XrFrameBeginInfo*)
{
    if (XrResult r = frame_usable(session))
        return r;
    return session->running ? XR_SUCCESS : XR_ERROR_SESSION_NOT_RUNNING;
}

static void take_projection(XrSession_T* session, const XrCompositionLayerProjection* p, std::string& line)
{
    line += " projection space " + std::to_string(p->space->number);
    for (uint32_t i = 0; i < p->viewCount && i < 2; i++) {
        const XrCompositionLayerProjectionView& v = p->views[i];
        line += " | view " + std::to_string(i);
        log_pose(line, v.pose);
        log_fov(line, v.fov);
        char buf[120];
        snprintf(buf, sizeof buf, " rect %d %d %d %d", v.subImage.imageRect.offset.x, v.subImage.imageRect.offset.y,
                 v.subImage.imageRect.extent.width, v.subImage.imageRect.extent.height);
        line += buf;
        XrSwapchain_T* s = v.subImage.swapchain;
        session->eyes[i] = read_image(s);
        session->eye_w[i] = s->w;
        session->eye_h[i] = s->h;
        session->have_eyes[i] = !session->eyes[i].empty();
    }
}

static void take_quad(XrSession_T* session, const XrCompositionLayerQuad* q, std::string& line)
{
    line += " | quad space " + std::to_string(q->space->number);
    log_pose(line, q->pose);
    char buf[80];
    snprintf(buf, sizeof buf, " size %.7g %.7g", q->size.width, q->size.height);
    line += buf;
    XrSwapchain_T* s = q->subImage.swapchain;
    if (session->quad.empty()) {
        session->quad = read_image(s);
        session->quad_w = s->w;
        session->quad_h = s->h;
    }
}

static XrResult end_frame(XrSession session, const XrFrameEndInfo* info)
{
    if (XrResult r = frame_usable(session))
        return r;
    if (!info)
        return XR_ERROR_VALIDATION_FAILURE;
    if (!session->running)
        return XR_ERROR_SESSION_NOT_RUNNING;
    std::string line = "end " + std::to_string(info->displayTime) + " layers " + std::to_string(info->layerCount);
    on_session_context(session, "xrEndFrame", [&] {
        glFinish();
        for (uint32_t i = 0; i < info->layerCount; i++) {
            const XrCompositionLayerBaseHeader* l = info->layers[i];
            if (l->type == XR_TYPE_COMPOSITION_LAYER_PROJECTION)
                take_projection(session, (const XrCompositionLayerProjection*)l, line);
            else if (l->type == XR_TYPE_COMPOSITION_LAYER_QUAD)
                take_quad(session, (const XrCompositionLayerQuad*)l, line);
        }
    });
    log_line("%s", line.c_str());
    session->frames_ended++;
    maybe_end_session(session);
    return XR_SUCCESS;
}

// --- Dispatch -----------------------------------------------------------------------------------

static XrResult result_to_string(XrInstance, XrResult r, char buffer[XR_MAX_RESULT_STRING_SIZE])
{
    if (const char* text = getenv("STANDIN_XR_RESULT_TEXT")) {
        size_t n = strlen(text);
        memcpy(buffer, text, n < XR_MAX_RESULT_STRING_SIZE ? n + 1 : XR_MAX_RESULT_STRING_SIZE);
        return XR_SUCCESS;
    }
    switch (r) {
#define RESULT_CASE(name, value) \
    case name: \
        snprintf(buffer, XR_MAX_RESULT_STRING_SIZE, "%s", #name); \
        return XR_SUCCESS;
        XR_LIST_ENUM_XrResult(RESULT_CASE)
#undef RESULT_CASE
    default:
        snprintf(buffer, XR_MAX_RESULT_STRING_SIZE, "XR_UNKNOWN_%d", (int)r);
        return XR_SUCCESS;
    }
}

static XrResult structure_type_to_string(XrInstance, XrStructureType t, char buffer[XR_MAX_STRUCTURE_NAME_SIZE])
{
    snprintf(buffer, XR_MAX_STRUCTURE_NAME_SIZE, "XR_STRUCTURE_TYPE_%d", (int)t);
    return XR_SUCCESS;
}

static XrResult get_instance_proc_addr(XrInstance instance, const char* name, PFN_xrVoidFunction* f);

struct entry {
    const char* name;
    PFN_xrVoidFunction f;
    bool needs_instance;
};

#define ENTRY(name, fn) {"xr" #name, (PFN_xrVoidFunction)(fn), true}
static const entry entries[] = {
    {"xrGetInstanceProcAddr", (PFN_xrVoidFunction)get_instance_proc_addr, false},
    {"xrEnumerateInstanceExtensionProperties", (PFN_xrVoidFunction)enumerate_extensions, false},
    {"xrCreateInstance", (PFN_xrVoidFunction)create_instance, false},
    ENTRY(DestroyInstance, destroy_instance),
    ENTRY(GetInstanceProperties, get_instance_properties),
    ENTRY(PollEvent, poll_event),
    ENTRY(ResultToString, result_to_string),
    ENTRY(StructureTypeToString, structure_type_to_string),
    ENTRY(GetSystem, get_system),
    ENTRY(GetSystemProperties, get_system_properties),
    ENTRY(EnumerateViewConfigurations, enumerate_view_configurations),
    ENTRY(GetViewConfigurationProperties, get_view_configuration_properties),
    ENTRY(EnumerateViewConfigurationViews, enumerate_view_configuration_views),
    ENTRY(EnumerateEnvironmentBlendModes, enumerate_blend_modes),
    ENTRY(CreateSession, create_session),
    ENTRY(DestroySession, destroy_session),
    ENTRY(BeginSession, begin_session),
    ENTRY(EndSession, end_session),
    ENTRY(RequestExitSession, request_exit),
    ENTRY(CreateReferenceSpace, create_reference_space),
    ENTRY(DestroySpace, destroy_space),
    ENTRY(LocateSpace, locate_space),
    ENTRY(LocateViews, locate_views),
    ENTRY(EnumerateSwapchainFormats, enumerate_swapchain_formats),
    ENTRY(CreateSwapchain, create_swapchain),
    ENTRY(DestroySwapchain, destroy_swapchain),
    ENTRY(EnumerateSwapchainImages, enumerate_swapchain_images),
    ENTRY(AcquireSwapchainImage, acquire_image),
    ENTRY(WaitSwapchainImage, wait_image),
    ENTRY(ReleaseSwapchainImage, release_image),
    ENTRY(WaitFrame, wait_frame),
    ENTRY(BeginFrame, begin_frame),
    ENTRY(EndFrame, end_frame),
    ENTRY(GetOpenGLGraphicsRequirementsKHR, get_gl_requirements),
    ENTRY(ConvertTimespecTimeToTimeKHR, timespec_to_time),
    ENTRY(ConvertTimeToTimespecTimeKHR, time_to_timespec),
};
#undef ENTRY

static XrResult get_instance_proc_addr(XrInstance instance, const char* name, PFN_xrVoidFunction* f)
{
    if (!name || !f)
        return XR_ERROR_VALIDATION_FAILURE;
    *f = nullptr;
    if (variant() == "no-destroy-instance" && strcmp(name, "xrDestroyInstance") == 0)
        return XR_ERROR_FUNCTION_UNSUPPORTED;
    for (const entry& e : entries)
        if (strcmp(e.name, name) == 0) {
            if (e.needs_instance && !instance)
                return XR_ERROR_HANDLE_INVALID;
            *f = e.f;
            return XR_SUCCESS;
        }
    return XR_ERROR_FUNCTION_UNSUPPORTED;
}

extern "C" __attribute__((visibility("default"))) XrResult
xrGetInstanceProcAddr(XrInstance instance, const char* name, PFN_xrVoidFunction* f)
{
    return get_instance_proc_addr(instance, name, f);
}

extern "C" __attribute__((visibility("default"))) XrResult
xrNegotiateLoaderRuntimeInterface(const XrNegotiateLoaderInfo* loader, XrNegotiateRuntimeRequest* request)
{
    if (!loader || !request || loader->structType != XR_LOADER_INTERFACE_STRUCT_LOADER_INFO ||
        request->structType != XR_LOADER_INTERFACE_STRUCT_RUNTIME_REQUEST || loader->minInterfaceVersion > 1 ||
        loader->maxInterfaceVersion < 1)
        return XR_ERROR_INITIALIZATION_FAILED;
    request->runtimeInterfaceVersion = 1;
    request->runtimeApiVersion = XR_CURRENT_API_VERSION;
    request->getInstanceProcAddr = get_instance_proc_addr;
    return XR_SUCCESS;
}
