// The OpenXR session on the program's OpenGL context: its state, the frame loop, the eye images
// copied into the runtime's swapchains, the warning as a head-locked quad, recentring and the
// desktop mirror.
#include <GL/glew.h>
#include <SDL.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <thread>

#include "gl_state.h"
#include "head.h"
#include "hsw.h"
#include "openxr_device.h"
#include "printable.h"

static const XrViewConfigurationType stereo = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;

// Where the warning panel hangs in front of the head, and how wide it is, in metres.
static const float quad_distance = 1.0f;
static const float quad_width = 0.8f;

// Frame period assumed while the runtime gives none (no session, or not yet running).
static const double idle_period = 1.0 / 60;

struct result_text {
    char text[4 * XR_MAX_RESULT_STRING_SIZE + 1];  // escaped: at most four characters a byte
};

// The result's name as the runtime gives it, for a line on standard error: the runtime may fill
// its array without ending it, and its controls are escaped.
static result_text result_name(const openxr_hmd& d, XrResult r)
{
    char name[XR_MAX_RESULT_STRING_SIZE + 1] = {};
    if (!d.api.ResultToString || XR_FAILED(d.api.ResultToString(d.instance, r, name)))
        snprintf(name, sizeof name, "error %d", (int)r);
    name[XR_MAX_RESULT_STRING_SIZE] = 0;
    result_text t;
    snprintf(t.text, sizeof t.text, "%s", printable(name, hex_digits::upper).c_str());
    return t;
}

static ovrQuatf to_ovr(const XrQuaternionf& q) { return ovrQuatf{q.x, q.y, q.z, q.w}; }
static XrQuaternionf to_xr(const ovrQuatf& q) { return XrQuaternionf{q.x, q.y, q.z, q.w}; }

static XrFovf fov_angles(const ovrFovPort& f)
{
    return XrFovf{-atanf(f.LeftTan), atanf(f.RightTan), atanf(f.UpTan), -atanf(f.DownTan)};
}

static ovrFovPort fov_tangents(const XrFovf& f)
{
    return ovrFovPort{tanf(f.angleUp), -tanf(f.angleDown), -tanf(f.angleLeft), tanf(f.angleRight)};
}

// --- Ending the session -------------------------------------------------------------------------

static void destroy_swapchain(openxr_hmd& d, openxr_swapchain& s)
{
    if (s.handle)
        d.api.DestroySwapchain(s.handle);
    s = openxr_swapchain{};
}

static void destroy_space(openxr_hmd& d, XrSpace& s)
{
    if (s)
        d.api.DestroySpace(s);
    s = XR_NULL_HANDLE;
}

static void destroy_session(openxr_hmd& d)
{
    for (openxr_swapchain& s : d.eyes)
        destroy_swapchain(d, s);
    destroy_swapchain(d, d.quad);
    for (XrSpace* s : {&d.next_world, &d.world, &d.local, &d.view})
        destroy_space(d, *s);
    if (d.session)
        d.api.DestroySession(d.session);
    d.session = XR_NULL_HANDLE;
    d.running = d.in_frame = false;
}

// The runtime has ended the session (the user closed the program from the headset's menu) or
// lost it (the headset went away). The program cannot go on without its display, and only quits on
// a quit request, so it gets one: it then ends as if its window had been closed. Later frames are
// only mirrored.
static void session_over(openxr_hmd& d, const char* why)
{
    if (d.over)
        return;
    fprintf(stderr, "OpenXR: %s; the program quits\n", why);
    destroy_session(d);
    d.over = true;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// True when r says the session or the instance is gone; the session is then over.
static bool lost(openxr_hmd& d, XrResult r)
{
    if (r != XR_ERROR_SESSION_LOST && r != XR_ERROR_INSTANCE_LOST)
        return false;
    session_over(d, "the runtime lost the session");
    return true;
}

void openxr_close(openxr_hmd* d)
{
    if (!d)
        return;
    // Framebuffers belong to their context; the program may have deleted it already.
    if (d->fbo[0] && d->fbo_context && glXGetCurrentContext() == d->fbo_context)
        glDeleteFramebuffers(2, d->fbo);
    destroy_session(*d);
    // A runtime found lacking core functions may lack this one too; the session's handles exist
    // only once every core function was there.
    if (d->instance && d->api.DestroyInstance)
        d->api.DestroyInstance(d->instance);
    openxr_api_unload(d->api);
    delete d;
}

// --- Making the session -------------------------------------------------------------------------

static int context_version()
{
    const char* v = (const char*)glGetString(GL_VERSION);
    int major = 0, minor = 0;
    if (!v || sscanf(v, "%d.%d", &major, &minor) != 2)
        return 0;
    return major * 1000 + minor;
}

static bool context_new_enough(openxr_hmd& d)
{
    XrGraphicsRequirementsOpenGLKHR req = xr_struct<XrGraphicsRequirementsOpenGLKHR>(XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR);
    XrResult r = d.api.GetOpenGLGraphicsRequirementsKHR(d.instance, d.system, &req);
    if (XR_FAILED(r)) {
        fprintf(stderr, "OpenXR: the runtime gives no OpenGL requirements (%s); %s\n",
                result_name(d, r).text, d.unusable);
        return false;
    }
    int need_major = (int)XR_VERSION_MAJOR(req.minApiVersionSupported);
    int need_minor = (int)XR_VERSION_MINOR(req.minApiVersionSupported);
    int have = context_version();
    if (have < need_major * 1000 + need_minor) {
        fprintf(stderr,
                "OpenXR: the runtime needs OpenGL %d.%d or newer, but the program's context is OpenGL %d.%d; "
                "%s\n",
                need_major, need_minor, have / 1000, have % 1000, d.unusable);
        return false;
    }
    return true;
}

// The context's framebuffer configuration and visual, which the binding names besides the context.
static void describe_context(XrGraphicsBindingOpenGLXlibKHR& b)
{
    int id = 0, n = 0;
    if (glXQueryContext(b.xDisplay, b.glxContext, GLX_FBCONFIG_ID, &id) != Success)
        return;
    const int attributes[] = {GLX_FBCONFIG_ID, id, None};
    GLXFBConfig* configs = glXChooseFBConfig(b.xDisplay, DefaultScreen(b.xDisplay), attributes, &n);
    if (!configs)
        return;
    if (n > 0) {
        b.glxFBConfig = configs[0];
        if (XVisualInfo* vi = glXGetVisualFromFBConfig(b.xDisplay, configs[0])) {
            b.visualid = (uint32_t)vi->visualid;
            XFree(vi);
        }
    }
    XFree(configs);
}

static bool make_session(openxr_hmd& d)
{
    XrGraphicsBindingOpenGLXlibKHR binding = xr_struct<XrGraphicsBindingOpenGLXlibKHR>(XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR);
    binding.xDisplay = glXGetCurrentDisplay();
    binding.glxDrawable = glXGetCurrentDrawable();
    binding.glxContext = glXGetCurrentContext();
    if (!binding.xDisplay || !binding.glxContext) {
        fprintf(stderr, "OpenXR: the program's OpenGL context is not a GLX context; %s\n", d.unusable);
        return false;
    }
    describe_context(binding);
    XrSessionCreateInfo info = xr_struct<XrSessionCreateInfo>(XR_TYPE_SESSION_CREATE_INFO);
    info.next = &binding;
    info.systemId = d.system;
    XrResult r = d.api.CreateSession(d.instance, &info, &d.session);
    if (XR_FAILED(r)) {
        fprintf(stderr, "OpenXR: the runtime refused a session (%s); %s\n", result_name(d, r).text, d.unusable);
        d.session = XR_NULL_HANDLE;
        return false;
    }
    d.state = XR_SESSION_STATE_UNKNOWN;
    d.context = binding.glxContext;
    return true;
}

static bool make_space(openxr_hmd& d, XrReferenceSpaceType type, const XrPosef& pose, XrSpace& out,
                       const char* unusable)
{
    XrReferenceSpaceCreateInfo info = xr_struct<XrReferenceSpaceCreateInfo>(XR_TYPE_REFERENCE_SPACE_CREATE_INFO);
    info.referenceSpaceType = type;
    info.poseInReferenceSpace = pose;
    XrResult r = d.api.CreateReferenceSpace(d.session, &info, &out);
    if (XR_FAILED(r)) {
        fprintf(stderr, "OpenXR: the runtime made no reference space (%s); %s\n",
                result_name(d, r).text, unusable);
        out = XR_NULL_HANDLE;
        return false;
    }
    return true;
}

static const XrPosef identity = {{0, 0, 0, 1}, {0, 0, 0}};

static bool make_spaces(openxr_hmd& d)
{
    return make_space(d, XR_REFERENCE_SPACE_TYPE_LOCAL, identity, d.local, d.unusable) &&
           make_space(d, XR_REFERENCE_SPACE_TYPE_LOCAL, identity, d.world, d.unusable) &&
           make_space(d, XR_REFERENCE_SPACE_TYPE_VIEW, identity, d.view, d.unusable);
}

static XrTime runtime_now(const openxr_hmd& d)
{
    timespec ts;
    XrTime t = 0;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    if (!d.converts_time || XR_FAILED(d.api.ConvertTimespecTimeToTimeKHR(d.instance, &ts, &t)))
        return 0;
    return t;
}

static bool locate(openxr_hmd& d, XrTime t, XrView views[2])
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
    if (lost(d, r) || XR_FAILED(r) || n != 2)
        return false;
    const XrViewStateFlags needed = XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT;
    return (state.viewStateFlags & needed) == needed;
}

// The fields of view are known once the session can locate the views; they replace the provisional
// ones of the descriptor. The distance between the views is the wearer's as the headset knows it.
static void locate_once(openxr_hmd& d, ovrHmdDesc& desc)
{
    XrView views[2];
    XrTime t = runtime_now(d);
    if (t > 0 && locate(d, t, views)) {
        for (int eye = 0; eye < 2; eye++)
            desc.DefaultEyeFov[eye] = desc.MaxEyeFov[eye] = fov_tangents(views[eye].fov);
        XrVector3f a = views[0].pose.position, b = views[1].pose.position;
        float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        float between = sqrtf(dx * dx + dy * dy + dz * dz);
        if (between > 0.01f && between < 0.2f)
            d.measured_ipd = between;
    } else if (d.verbose) {
        fprintf(stderr, "OpenXR: the views could not be located before the first frame; the fields of view "
                        "stay provisional\n");
    }
}

void openxr_set_ipd(openxr_hmd& d, float ipd)
{
    d.eye_offset[0] = ovrVector3f{ipd / 2, 0, 0};
    d.eye_offset[1] = ovrVector3f{-ipd / 2, 0, 0};
}

// --- Swapchains ---------------------------------------------------------------------------------

// The program's images hold sRGB-encoded colours (they go to a window as they are): an sRGB
// swapchain tells the compositor so, and a plain one is the fallback.
static int64_t choose_format(openxr_hmd& d)
{
    uint32_t n = 0;
    if (XR_FAILED(d.api.EnumerateSwapchainFormats(d.session, 0, &n, nullptr)) || n == 0)
        return 0;
    std::vector<int64_t> formats(n);
    if (XR_FAILED(d.api.EnumerateSwapchainFormats(d.session, n, &n, formats.data())))
        return 0;
    for (int64_t wanted : {(int64_t)GL_SRGB8_ALPHA8, (int64_t)GL_RGBA8})
        for (int64_t f : formats)
            if (f == wanted)
                return f;
    return 0;
}

static bool make_swapchain(openxr_hmd& d, int w, int h, openxr_swapchain& s)
{
    int64_t format = choose_format(d);
    if (!format) {
        fprintf(stderr, "OpenXR: the runtime offers no 8-bit RGBA swapchain; the headset shows nothing\n");
        return false;
    }
    XrSwapchainCreateInfo info = xr_struct<XrSwapchainCreateInfo>(XR_TYPE_SWAPCHAIN_CREATE_INFO);
    info.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT |
                      XR_SWAPCHAIN_USAGE_SAMPLED_BIT;
    info.format = format;
    info.sampleCount = 1;
    info.width = (uint32_t)w;
    info.height = (uint32_t)h;
    info.faceCount = info.arraySize = info.mipCount = 1;
    XrResult r = d.api.CreateSwapchain(d.session, &info, &s.handle);
    uint32_t n = 0;
    if (lost(d, r) || XR_FAILED(r) || XR_FAILED(d.api.EnumerateSwapchainImages(s.handle, 0, &n, nullptr)) || n == 0) {
        if (!d.over)
            fprintf(stderr, "OpenXR: the runtime made no %dx%d swapchain (%s); the headset shows nothing\n", w, h,
                    result_name(d, r).text);
        s.handle = XR_SUCCEEDED(r) ? s.handle : XR_NULL_HANDLE;
        destroy_swapchain(d, s);
        return false;
    }
    std::vector<XrSwapchainImageOpenGLKHR> images(n, xr_struct<XrSwapchainImageOpenGLKHR>(XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR));
    d.api.EnumerateSwapchainImages(s.handle, n, &n, (XrSwapchainImageBaseHeader*)images.data());
    s.w = w;
    s.h = h;
    for (const XrSwapchainImageOpenGLKHR& i : images)
        s.images.push_back(i.image);
    return true;
}

// The next image to draw into, or 0 (its swapchain is then not to be released).
static unsigned int acquire(openxr_hmd& d, openxr_swapchain& s)
{
    uint32_t index = 0;
    XrSwapchainImageAcquireInfo acquire_info = xr_struct<XrSwapchainImageAcquireInfo>(XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO);
    XrResult r = d.api.AcquireSwapchainImage(s.handle, &acquire_info, &index);
    if (lost(d, r) || XR_FAILED(r) || index >= s.images.size())
        return 0;
    XrSwapchainImageWaitInfo wait_info = xr_struct<XrSwapchainImageWaitInfo>(XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO);
    wait_info.timeout = XR_INFINITE_DURATION;
    r = d.api.WaitSwapchainImage(s.handle, &wait_info);
    if (lost(d, r))
        return 0;
    return s.images[index];
}

static void release(openxr_hmd& d, openxr_swapchain& s)
{
    XrSwapchainImageReleaseInfo info = xr_struct<XrSwapchainImageReleaseInfo>(XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO);
    lost(d, d.api.ReleaseSwapchainImage(s.handle, &info));
}

// --- The warning panel --------------------------------------------------------------------------

// Uploads the panel (top row first, as SDL keeps it) bottom-up, as OpenGL images are, with the
// distortion renderer's unpack settings; the program's unpack state and binding stay as they were.
static void upload_panel(unsigned int texture, const SDL_Surface* panel)
{
    constexpr size_t n = std::size(saved_gl::unpack_names);
    GLint unpack[n], buffer = 0, bound = 0;
    for (size_t i = 0; i < n; i++)
        glGetIntegerv(saved_gl::unpack_names[i], &unpack[i]);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &buffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    gl_state_set_unpack(panel->pitch / 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (int row = 0; row < panel->h; row++)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, panel->h - 1 - row, panel->w, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                        (const Uint8*)panel->pixels + (size_t)row * panel->pitch);
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, (GLuint)buffer);
    for (size_t i = 0; i < n; i++)
        glPixelStorei(saved_gl::unpack_names[i], unpack[i]);
}

// The panel goes into its swapchain once; a quad layer shows the image last released.
static void make_warning_panel(openxr_hmd& d)
{
    SDL_Surface* panel = hsw_render(HSW_FONT_PATH);
    if (!panel)
        return;
    if (make_swapchain(d, panel->w, panel->h, d.quad)) {
        if (unsigned int image = acquire(d, d.quad)) {
            upload_panel(image, panel);
            release(d, d.quad);
        } else {
            destroy_swapchain(d, d.quad);
        }
    }
    SDL_FreeSurface(panel);
}

bool openxr_start_session(openxr_hmd& d, const char* unusable)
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

bool openxr_configure(openxr_hmd& d, ovrSizei back_buffer, ovrHmdDesc& desc)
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
    // A session draws on the context it was made on.
    if (d.session && d.context != glXGetCurrentContext())
        destroy_session(d);
    if (!d.session && !openxr_start_session(d, "the headset shows nothing"))
        return false;
    locate_once(d, desc);
    if (!d.quad.handle)
        make_warning_panel(d);
    return true;
}

// --- Session state ------------------------------------------------------------------------------

static void begin_session(openxr_hmd& d)
{
    XrSessionBeginInfo info = xr_struct<XrSessionBeginInfo>(XR_TYPE_SESSION_BEGIN_INFO);
    info.primaryViewConfigurationType = stereo;
    XrResult r = d.api.BeginSession(d.session, &info);
    if (lost(d, r))
        return;
    d.running = XR_SUCCEEDED(r);
    if (!d.running)
        fprintf(stderr, "OpenXR: the runtime would not begin the session (%s); the headset shows nothing\n",
                result_name(d, r).text);
}

static void state_changed(openxr_hmd& d, const XrEventDataSessionStateChanged& e)
{
    d.state = e.state;
    switch (e.state) {
    case XR_SESSION_STATE_READY:
        begin_session(d);
        break;
    case XR_SESSION_STATE_STOPPING:
        lost(d, d.api.EndSession(d.session));
        d.running = false;
        break;
    case XR_SESSION_STATE_EXITING:
        session_over(d, "the runtime ended the session");
        break;
    case XR_SESSION_STATE_LOSS_PENDING:
        session_over(d, "the runtime lost the headset");
        break;
    default:
        break;
    }
}

static void poll_events(openxr_hmd& d)
{
    XrEventDataBuffer e = xr_struct<XrEventDataBuffer>(XR_TYPE_EVENT_DATA_BUFFER);
    while (d.session && d.api.PollEvent(d.instance, &e) == XR_SUCCESS) {
        if (e.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED)
            state_changed(d, *(const XrEventDataSessionStateChanged*)&e);
        else if (e.type == XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING)
            session_over(d, "the runtime is going away");
        e = xr_struct<XrEventDataBuffer>(XR_TYPE_EVENT_DATA_BUFFER);
    }
}

// --- Frames -------------------------------------------------------------------------------------

static ovrFrameTiming timing(double now, double period, double display)
{
    ovrFrameTiming t = {};
    t.DeltaSeconds = (float)period;
    t.ThisFrameSeconds = now;
    t.TimewarpPointSeconds = display - 0.003 > now ? display - 0.003 : now;
    t.NextFrameSeconds = display;
    t.ScanoutMidpointSeconds = display;
    t.EyeScanoutSeconds[0] = t.EyeScanoutSeconds[1] = display;
    return t;
}

// The runtime's clock and the runtime clock of this library both count seconds: the display time
// is placed at its distance from `xr_now`, the runtime's time read together with `now`.
static double display_seconds(double now, XrTime xr_now, XrTime display, double period)
{
    if (xr_now <= 0)
        return now + period;
    return now + (double)(display - xr_now) * 1e-9;
}

static void take_recentred_world(openxr_hmd& d)
{
    if (!d.next_world)
        return;
    destroy_space(d, d.world);
    d.world = d.next_world;
    d.next_world = XR_NULL_HANDLE;
}

ovrFrameTiming openxr_begin_frame(openxr_hmd& d, double now)
{
    XrTime xr_now = runtime_now(d);
    if (d.session)
        poll_events(d);
    if (!d.session || !d.running || d.in_frame) {
        // Nothing to wait for: keep the program's loop from spinning.
        std::this_thread::sleep_for(std::chrono::duration<double>(idle_period));
        return timing(now, idle_period, now + idle_period);
    }
    take_recentred_world(d);
    d.frame = xr_struct<XrFrameState>(XR_TYPE_FRAME_STATE);
    XrFrameWaitInfo wait_info = xr_struct<XrFrameWaitInfo>(XR_TYPE_FRAME_WAIT_INFO);
    XrResult r = d.api.WaitFrame(d.session, &wait_info, &d.frame);
    if (lost(d, r) || XR_FAILED(r))
        return timing(now, idle_period, now + idle_period);
    XrFrameBeginInfo begin_info = xr_struct<XrFrameBeginInfo>(XR_TYPE_FRAME_BEGIN_INFO);
    r = d.api.BeginFrame(d.session, &begin_info);
    if (lost(d, r) || XR_FAILED(r))
        return timing(now, idle_period, now + idle_period);
    d.in_frame = true;
    d.last_display = d.frame.predictedDisplayTime;
    XrView views[2];
    d.located = d.frame.shouldRender && locate(d, d.frame.predictedDisplayTime, views);
    if (d.located)
        for (int eye = 0; eye < 2; eye++)
            d.located_views[eye] = views[eye];
    double period = (double)d.frame.predictedDisplayPeriod * 1e-9;
    return timing(now, period, display_seconds(now, xr_now, d.frame.predictedDisplayTime, period));
}

// The program places the eye at the pose's position less the turned view offset, so the offset
// is added here: the eye then lands on the located view.
ovrPosef openxr_eye_pose(const openxr_hmd& d, int eye)
{
    const XrPosef& v = d.located_views[eye & 1].pose;
    ovrQuatf q = quat_normalize(to_ovr(v.orientation));
    ovrVector3f off = quat_rotate(q, d.eye_offset[eye & 1]);
    return ovrPosef{q, {v.position.x + off.x, v.position.y + off.y, v.position.z + off.z}};
}

// The eye's pose as the program rendered it, undoing openxr_eye_pose's offset.
static XrPosef rendered_eye(const openxr_hmd& d, int eye, const ovrPosef& p)
{
    ovrQuatf q = quat_normalize(p.Orientation);
    ovrVector3f off = quat_rotate(q, d.eye_offset[eye]);
    return XrPosef{to_xr(q), {p.Position.x - off.x, p.Position.y - off.y, p.Position.z - off.z}};
}

struct saved_copy_state {
    GLint read_fbo, draw_fbo;
    GLboolean scissor, srgb, colour_mask[4];
};

static saved_copy_state save_copy_state()
{
    saved_copy_state s;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.read_fbo);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.draw_fbo);
    s.scissor = glIsEnabled(GL_SCISSOR_TEST);
    s.srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colour_mask);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    return s;
}

static void restore_copy_state(const saved_copy_state& s)
{
    glColorMask(s.colour_mask[0], s.colour_mask[1], s.colour_mask[2], s.colour_mask[3]);
    (s.srgb ? glEnable : glDisable)(GL_FRAMEBUFFER_SRGB);
    (s.scissor ? glEnable : glDisable)(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)s.read_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)s.draw_fbo);
}

static bool usable(const ovrTexture& t)
{
    const ovrRecti& vp = t.Header.RenderViewport;
    int api;
    memcpy(&api, &t.Header.API, sizeof api);
    return api == ovrRenderAPI_OpenGL && ((const ovrGLTexture&)t).OGL.TexId != 0 && vp.Size.w > 0 && vp.Size.h > 0 &&
           vp.Pos.x >= 0 && vp.Pos.y >= 0 && vp.Pos.x + vp.Size.w <= t.Header.TextureSize.w &&
           vp.Pos.y + vp.Size.h <= t.Header.TextureSize.h;
}

// Attaches the program's eye texture for reading; false when that makes no complete framebuffer.
static bool read_from(const openxr_hmd& d, const ovrTexture& t)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ((const ovrGLTexture&)t).OGL.TexId, 0);
    return glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

static void detach(const openxr_hmd& d)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.fbo[1]);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

// Copies the eye's viewport into the next image of its swapchain, made or remade to the viewport's size.
static bool copy_eye(openxr_hmd& d, int eye, const ovrTexture& t)
{
    const ovrRecti& vp = t.Header.RenderViewport;
    openxr_swapchain& s = d.eyes[eye];
    if (s.handle && (s.w != vp.Size.w || s.h != vp.Size.h))
        destroy_swapchain(d, s);
    if (!s.handle && !make_swapchain(d, vp.Size.w, vp.Size.h, s))
        return false;
    unsigned int image = acquire(d, s);
    if (!image)
        return false;
    if (read_from(d, t)) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.fbo[1]);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image, 0);
        glBlitFramebuffer(vp.Pos.x, vp.Pos.y, vp.Pos.x + vp.Size.w, vp.Pos.y + vp.Size.h, 0, 0, vp.Size.w, vp.Size.h,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    detach(d);
    release(d, s);
    return !d.over;
}

// Each eye's image scaled into its half of the window, undistorted.
static void mirror(const openxr_hmd& d, const ovrTexture tex[2])
{
    int half = d.back_buffer.w / 2, h = d.back_buffer.h;
    for (int eye = 0; eye < 2; eye++) {
        const ovrRecti& vp = tex[eye].Header.RenderViewport;
        if (!usable(tex[eye]) || !read_from(d, tex[eye]))
            continue;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(vp.Pos.x, vp.Pos.y, vp.Pos.x + vp.Size.w, vp.Pos.y + vp.Size.h, eye * half, 0,
                          (eye + 1) * half, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

static XrCompositionLayerQuad warning_layer(const openxr_hmd& d)
{
    XrCompositionLayerQuad q = xr_struct<XrCompositionLayerQuad>(XR_TYPE_COMPOSITION_LAYER_QUAD);
    q.space = d.view;
    q.eyeVisibility = XR_EYE_VISIBILITY_BOTH;
    q.subImage.swapchain = d.quad.handle;
    q.subImage.imageRect = XrRect2Di{{0, 0}, {d.quad.w, d.quad.h}};
    q.pose = XrPosef{{0, 0, 0, 1}, {0, 0, -quad_distance}};
    q.size = XrExtent2Df{quad_width, quad_width * (float)d.quad.h / (float)d.quad.w};
    return q;
}

static void submit(openxr_hmd& d, const ovrPosef pose[2], const ovrTexture tex[2], const ovrFovPort fov[2],
                   bool warning)
{
    XrCompositionLayerProjectionView views[2];
    XrCompositionLayerProjection projection = xr_struct<XrCompositionLayerProjection>(XR_TYPE_COMPOSITION_LAYER_PROJECTION);
    XrCompositionLayerQuad quad = warning_layer(d);
    const XrCompositionLayerBaseHeader* layers[2];
    uint32_t count = 0;
    bool images = d.frame.shouldRender && d.located && pose && tex && fov && usable(tex[0]) && usable(tex[1]);
    if (images && copy_eye(d, 0, tex[0]) && copy_eye(d, 1, tex[1])) {
        for (int eye = 0; eye < 2; eye++) {
            views[eye] = xr_struct<XrCompositionLayerProjectionView>(XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW);
            views[eye].pose = rendered_eye(d, eye, pose[eye]);
            views[eye].fov = fov_angles(fov[eye]);
            views[eye].subImage.swapchain = d.eyes[eye].handle;
            views[eye].subImage.imageRect = XrRect2Di{{0, 0}, {d.eyes[eye].w, d.eyes[eye].h}};
        }
        projection.space = d.world;
        projection.viewCount = 2;
        projection.views = views;
        layers[count++] = (const XrCompositionLayerBaseHeader*)&projection;
        if (warning && d.quad.handle)
            layers[count++] = (const XrCompositionLayerBaseHeader*)&quad;
    }
    if (d.over)
        return;
    XrFrameEndInfo info = xr_struct<XrFrameEndInfo>(XR_TYPE_FRAME_END_INFO);
    info.displayTime = d.frame.predictedDisplayTime;
    info.environmentBlendMode = d.blend;
    info.layerCount = count;
    info.layers = count ? layers : nullptr;
    lost(d, d.api.EndFrame(d.session, &info));
}

void openxr_end_frame(openxr_hmd& d, const ovrPosef pose[2], const ovrTexture tex[2], const ovrFovPort fov[2],
                      bool warning)
{
    if (!d.fbo[0])
        return;
    saved_copy_state saved = save_copy_state();
    if (d.in_frame) {
        d.in_frame = false;
        submit(d, pose, tex, fov, warning);
    }
    if (tex)
        mirror(d, tex);
    restore_copy_state(saved);
    if (SDL_Window* win = SDL_GL_GetCurrentWindow())
        SDL_GL_SwapWindow(win);
}

// The new world is the local space turned by the head's heading and moved to its place, so the
// head then faces straight ahead at the origin with its pitch and roll kept.
void openxr_recenter(openxr_hmd& d)
{
    if (!d.session || d.last_display <= 0)
        return;
    XrSpaceLocation head = xr_struct<XrSpaceLocation>(XR_TYPE_SPACE_LOCATION);
    XrResult r = d.api.LocateSpace(d.view, d.local, d.last_display, &head);
    const XrSpaceLocationFlags needed = XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT;
    if (lost(d, r) || XR_FAILED(r) || (head.locationFlags & needed) != needed)
        return;
    double yaw = quat_yaw(quat_normalize(to_ovr(head.pose.orientation)));
    XrPosef centre = {to_xr(quat_axis_angle(ovrVector3f{0, 1, 0}, yaw)), head.pose.position};
    destroy_space(d, d.next_world);
    make_space(d, XR_REFERENCE_SPACE_TYPE_LOCAL, centre, d.next_world, "the view is not recentred");
}
