// Opening a headset through OpenXR: the loader, an instance with OpenGL sessions, the head-mounted
// system and its stereo views, and the descriptor the program reads.
#include "openxr_device.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "core/panel.h"
#include "core/say.h"
#include "openxr_files.h"
#include "openxr_session.h"

// Extensions: OpenGL sessions are needed; the time conversion places frames on the runtime clock.
static const char* const opengl_extension = XR_KHR_OPENGL_ENABLE_EXTENSION_NAME;
static const char* const time_extension = XR_KHR_CONVERT_TIMESPEC_TIME_EXTENSION_NAME;

// Why no headset was found: a line when VIREO_OPENXR_VERBOSE asks for it, else kept to the
// runtime (say_why), as a start without a headset stays quiet.
static void say(const openxr_device& d, const char* what)
{
    if (d.verbose)
        say_line("OpenXR: %s", what);
    else
        say_why("OpenXR: %s", what);
}

static void say_result(const openxr_device& d, const char* call, XrResult r)
{
    char what[160];
    snprintf(what, sizeof what, "%s failed (%d)", call, (int)r);
    say(d, what);
}

// The loader writes its errors (no runtime installed, a broken manifest) to standard error unless
// XR_LOADER_DEBUG is "none". A normal start without a headset must stay silent, so the setting is
// made for the loader's start and the environment put back afterwards; a user's own value, or
// VIREO_OPENXR_VERBOSE=1, keeps the loader's lines.
struct loader_quiet {
    bool set = false;
    explicit loader_quiet(bool verbose)
    {
        if (!verbose && !getenv("XR_LOADER_DEBUG"))
            set = setenv("XR_LOADER_DEBUG", "none", 0) == 0;
    }
    ~loader_quiet()
    {
        if (set)
            unsetenv("XR_LOADER_DEBUG");
    }
};

// The most of each list a runtime gives that is taken; OpenXR defines some 200 extensions, six view
// configurations and three blend modes.
static const uint32_t most_extensions = 1024, most_view_configurations = 64, most_blend_modes = 16;

// The runtime's extensions; the first question the loader passes on to a runtime, so its failure
// means there is none installed and active.
static bool list_extensions(const openxr_device& d, std::vector<XrExtensionProperties>& props)
{
    uint32_t n = 0;
    XrResult r;
    auto call = [&](uint32_t capacity, uint32_t* count, XrExtensionProperties* items) {
        return d.api.EnumerateInstanceExtensionProperties(nullptr, capacity, count, items);
    };
    const XrExtensionProperties blank = xr_struct<XrExtensionProperties>(XR_TYPE_EXTENSION_PROPERTIES);
    xr_listed listed = xr_enumerate(call, most_extensions, blank, props, n, r);
    if (listed == xr_listed::too_many && !d.trying)
        xr_say_too_many(n, "extensions", most_extensions, "the headset is not used");
    else if (listed == xr_listed::failed)
        say(d, ("no runtime answers (result " + std::to_string((int)r) + "); is one installed and active?").c_str());
    return listed == xr_listed::ok;
}

static bool has_extension(const std::vector<XrExtensionProperties>& props, const char* name)
{
    for (const XrExtensionProperties& p : props)
        if (strcmp(p.extensionName, name) == 0)
            return true;
    return false;
}

static bool named_display()
{
    const char *x = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

static bool make_instance(openxr_device& d)
{
    std::vector<XrExtensionProperties> props;
    if (!list_extensions(d, props))
        return false;
    if (!has_extension(props, opengl_extension)) {
        openxr_tell(d, "the runtime offers no OpenGL sessions (%s); the headset is not used", opengl_extension);
        return false;
    }
    d.converts_time = has_extension(props, time_extension);
    const char* extensions[2] = {opengl_extension, time_extension};
    XrInstanceCreateInfo info = xr_struct<XrInstanceCreateInfo>(XR_TYPE_INSTANCE_CREATE_INFO);
    snprintf(info.applicationInfo.applicationName, XR_MAX_APPLICATION_NAME_SIZE, "Vireo");
    info.applicationInfo.applicationVersion = 1;
    snprintf(info.applicationInfo.engineName, XR_MAX_ENGINE_NAME_SIZE, "Vireo runtime");
    info.applicationInfo.engineVersion = 1;
    info.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
    info.enabledExtensionCount = d.converts_time ? 2 : 1;
    info.enabledExtensionNames = extensions;
    XrResult r = d.api.CreateInstance(&info, &d.instance);
    if (XR_FAILED(r)) {
        say_result(d, "xrCreateInstance", r);
        if (!named_display())
            say(d, "neither DISPLAY nor WAYLAND_DISPLAY is set, and a runtime that runs in the program's process "
                   "(as Monado can) may need a display for its compositor");
        d.instance = XR_NULL_HANDLE;
        return false;
    }
    if (!openxr_api_load_instance(d.api, d.instance)) {
        openxr_tell(d, "the runtime lacks core functions; the headset is not used");
        return false;
    }
    if (!d.api.GetOpenGLGraphicsRequirementsKHR) {
        openxr_tell(d, "the runtime offers %s without its functions; the headset is not used", opengl_extension);
        return false;
    }
    d.converts_time = d.converts_time && d.api.ConvertTimespecTimeToTimeKHR && d.api.ConvertTimeToTimespecTimeKHR;
    return true;
}

static bool find_system(openxr_device& d)
{
    XrSystemGetInfo info = xr_struct<XrSystemGetInfo>(XR_TYPE_SYSTEM_GET_INFO);
    info.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
    XrResult r = d.api.GetSystem(d.instance, &info, &d.system);
    if (XR_FAILED(r)) {
        say_result(d, "xrGetSystem (is the headset connected?)", r);
        return false;
    }
    return true;
}

// The system's view configurations (none when the runtime cannot list them); false after one
// line when the runtime lists more than any has.
static bool view_configurations(const openxr_device& d, std::vector<XrViewConfigurationType>& types)
{
    uint32_t n = 0;
    XrResult r;
    auto call = [&](uint32_t capacity, uint32_t* count, XrViewConfigurationType* items) {
        return d.api.EnumerateViewConfigurations(d.instance, d.system, capacity, count, items);
    };
    if (xr_enumerate(call, most_view_configurations, XR_VIEW_CONFIGURATION_TYPE_MAX_ENUM, types, n, r) ==
        xr_listed::too_many) {
        if (!d.trying)
            xr_say_too_many(n, "view configurations", most_view_configurations, "the headset is not used");
        return false;
    }
    return true;
}

static bool read_views(openxr_device& d)
{
    const XrViewConfigurationType stereo = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
    std::vector<XrViewConfigurationType> types;
    if (!view_configurations(d, types))
        return false;
    uint32_t n = 0;
    if (std::find(types.begin(), types.end(), stereo) == types.end() ||
        XR_FAILED(d.api.EnumerateViewConfigurationViews(d.instance, d.system, stereo, 0, &n, nullptr)) || n != 2) {
        openxr_tell(d, "the headset has no stereo view configuration; it is not used");
        return false;
    }
    for (XrViewConfigurationView& v : d.views)
        v = xr_struct<XrViewConfigurationView>(XR_TYPE_VIEW_CONFIGURATION_VIEW);
    if (XR_FAILED(d.api.EnumerateViewConfigurationViews(d.instance, d.system, stereo, 2, &n, d.views)))
        return false;
    for (const XrViewConfigurationView& v : d.views)
        if (v.recommendedImageRectWidth == 0 || v.recommendedImageRectHeight == 0 ||
            v.recommendedImageRectWidth > 16384 || v.recommendedImageRectHeight > 16384) {
            openxr_tell(d, "the headset recommends eye images of %ux%u; it is not used", v.recommendedImageRectWidth,
                        v.recommendedImageRectHeight);
            return false;
        }
    return true;
}

// The first blend mode the runtime lists is its preferred one; opaque when it offers that. False
// after one line when it lists more than any runtime has.
static bool choose_blend(openxr_device& d)
{
    std::vector<XrEnvironmentBlendMode> modes;
    uint32_t n = 0;
    XrResult r;
    auto call = [&](uint32_t capacity, uint32_t* count, XrEnvironmentBlendMode* items) {
        return d.api.EnumerateEnvironmentBlendModes(d.instance, d.system, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO,
                                                    capacity, count, items);
    };
    if (xr_enumerate(call, most_blend_modes, XR_ENVIRONMENT_BLEND_MODE_MAX_ENUM, modes, n, r) == xr_listed::too_many) {
        if (!d.trying)
            xr_say_too_many(n, "environment blend modes", most_blend_modes, "the headset is not used");
        return false;
    }
    if (!modes.empty())
        d.blend = modes[0];
    for (XrEnvironmentBlendMode m : modes)
        if (m == XR_ENVIRONMENT_BLEND_MODE_OPAQUE)
            d.blend = m;
    return true;
}

ovrSizei openxr_recommended_size(const openxr_device& d) { return d.eye_image; }

// A largest size the runtime gives: 0 means none, and none is taken beyond what an eye image can be.
static int most(uint32_t given, int so_far) { return given > 0 && given < (uint32_t)so_far ? (int)given : so_far; }

// The larger of the two views' recommended sizes, which both eye images get. The views'
// recommendations are checked already (read_views).
static ovrSizei recommended_size(const XrViewConfigurationView (&views)[2])
{
    ovrSizei recommended = {0, 0};
    for (const XrViewConfigurationView& v : views) {
        recommended.w = (int)v.recommendedImageRectWidth > recommended.w ? (int)v.recommendedImageRectWidth : recommended.w;
        recommended.h = (int)v.recommendedImageRectHeight > recommended.h ? (int)v.recommendedImageRectHeight : recommended.h;
    }
    return recommended;
}

// The eye image size (openxr_recommended_size), with a line when it is less than recommended.
static ovrSizei eye_image_size(const openxr_device& d, const XrSystemProperties& sys)
{
    ovrSizei recommended = recommended_size(d.views), largest = {max_texture_side, max_texture_side};
    largest.w = most(sys.graphicsProperties.maxSwapchainImageWidth, largest.w);
    largest.h = most(sys.graphicsProperties.maxSwapchainImageHeight, largest.h);
    for (const XrViewConfigurationView& v : d.views) {
        largest.w = most(v.maxImageRectWidth, largest.w);
        largest.h = most(v.maxImageRectHeight, largest.h);
    }
    ovrSizei size = panel_fit_side_by_side(panel_fit_within(recommended, largest), max_target_side);
    if (size.w != recommended.w || size.h != recommended.h)
        openxr_tell(d, "the headset recommends eye images of %dx%d, more than its largest (%dx%d) or two side by "
                       "side in %dx%d allow; using %dx%d",
                    recommended.w, recommended.h, largest.w, largest.h, max_target_side, max_target_side, size.w,
                    size.h);
    return size;
}

// Until the session can locate the views (at configuration), a field of view of 90 degrees across
// and as tall as the recommended image: at half the width in pixels per unit of tangent it gives
// exactly the recommended size. The vertical tangent is rounded down so that the size does not
// round up to one pixel more.
static ovrFovPort provisional_fov(ovrSizei size)
{
    float up = (float)((double)size.h / size.w);
    while ((double)up * size.w > size.h)
        up = nextafterf(up, 0);
    return ovrFovPort{up, up, 1, 1};
}

static void describe(const openxr_device& d, const XrSystemProperties& sys, ovrHmdDesc& desc)
{
    void* handle = desc.Handle;
    memset(&desc, 0, sizeof desc);
    desc.Handle = handle;
    desc.Type = ovrHmd_PositionTracked;
    desc.ProductName = d.product.c_str();
    desc.Manufacturer = d.manufacturer;
    desc.VendorId = (short)sys.vendorId;
    if (sys.trackingProperties.orientationTracking)
        desc.TrackingCaps |= ovrTrackingCap_Orientation;
    if (sys.trackingProperties.positionTracking)
        desc.TrackingCaps |= ovrTrackingCap_Position;
    // The compositor reprojects every frame to the newest head pose.
    desc.DistortionCaps = ovrDistortionCap_TimeWarp;
    ovrSizei size = openxr_recommended_size(d);
    for (int eye = 0; eye < 2; eye++) {
        desc.DefaultEyeFov[eye] = desc.MaxEyeFov[eye] = provisional_fov(size);
        desc.EyeRenderOrder[eye] = (ovrEyeType)eye;
    }
    // The desktop window mirrors both eye images side by side at their own size.
    desc.Resolution = ovrSizei{2 * size.w, size.h};
    desc.DisplayDeviceName = "";
    desc.DisplayId = -1;
}

// The system's name, printable: it reaches the console, where control characters in it are shown,
// not sent. The runtime may not end it within its array.
static std::string system_name(const XrSystemProperties& sys)
{
    std::string name(sys.systemName, strnlen(sys.systemName, sizeof sys.systemName));
    return name.empty() ? "OpenXR headset" : say_escaped(name.c_str());
}

static bool read_system(openxr_device& d, ovrHmdDesc& desc)
{
    XrSystemProperties sys = xr_struct<XrSystemProperties>(XR_TYPE_SYSTEM_PROPERTIES);
    if (XR_FAILED(d.api.GetSystemProperties(d.instance, d.system, &sys)))
        return false;
    d.product = system_name(sys);
    snprintf(d.manufacturer, sizeof d.manufacturer, "OpenXR vendor 0x%04x", (unsigned)sys.vendorId);
    if (!read_views(d))
        return false;
    d.eye_image = eye_image_size(d, sys);
    if (!choose_blend(d))
        return false;
    describe(d, sys, desc);
    return true;
}

openxr_device* openxr_open(int index, ovrHmdDesc& desc, const char* loader, bool verbose)
{
    // OpenXR has one system per form factor: index 0 is the head-mounted one, if any.
    if (index != 0)
        return nullptr;
    std::string fault = openxr_files_fault(loader);
    if (!fault.empty()) {
        say_line("OpenXR: %s; the headset is not used", say_escaped(fault).c_str());
        return nullptr;
    }
    openxr_runtime_keep_loaded();
    openxr_device* d = new openxr_device();
    d->verbose = verbose;
    loader_quiet quiet(d->verbose);
    if (!openxr_api_load(d->api, loader ? loader : OPENXR_LOADER_FILE)) {
        say(*d, "no OpenXR loader could be loaded");
        delete d;
        return nullptr;
    }
    // With the program's context current already, a session the runtime will not make sends the
    // program to the virtual HMD instead of to a headset that shows nothing.
    if (!make_instance(*d) || !find_system(*d) || !read_system(*d, desc) ||
        (glXGetCurrentContext() && !openxr_start_session(*d, "the headset is not used"))) {
        openxr_close(d);
        return nullptr;
    }
    return d;
}

// What a try at a lost runtime found.
enum class found { nothing, another, same };

static bool same_size(ovrSizei a, ovrSizei b) { return a.w == b.w && a.h == b.h; }

// The system found again against the one the program's images are made for: its stereo views
// recommend the same size, which gives the same eye image. `another` gets its name, and how it
// differs.
static found same_system(openxr_device& d, std::string& another)
{
    XrSystemProperties sys = xr_struct<XrSystemProperties>(XR_TYPE_SYSTEM_PROPERTIES);
    if (XR_FAILED(d.api.GetSystemProperties(d.instance, d.system, &sys)))
        return found::nothing;
    another = system_name(sys);
    const XrViewConfigurationView before[2] = {d.views[0], d.views[1]};
    char how[160];
    if (!read_views(d)) {
        snprintf(how, sizeof how, "no stereo views this program can use");
    } else {
        ovrSizei was = recommended_size(before), now = recommended_size(d.views), fit = eye_image_size(d, sys);
        if (same_size(now, was) && same_size(fit, d.eye_image))
            return found::same;
        if (!same_size(now, was))
            snprintf(how, sizeof how, "eye images of %dx%d recommended, not %dx%d", now.w, now.h, was.w, was.h);
        else
            snprintf(how, sizeof how, "eye images of %dx%d, not %dx%d", fit.w, fit.h, d.eye_image.w, d.eye_image.h);
    }
    for (int eye = 0; eye < 2; eye++)
        d.views[eye] = before[eye];
    another += std::string(", ") + how;
    return found::another;
}

// The fields of view the new session locates against those the program's rendering was configured
// with; where either cannot be located, the sizes alone decide.
static found same_fov(openxr_device& d, std::string& another)
{
    XrView views[2];
    XrTime t = openxr_time_now(d);
    if (!d.fov_located || t <= 0 || !openxr_locate(d, t, views))
        return d.session ? found::same : found::nothing;
    const float most_apart = 1e-4f;  // radians
    for (int eye = 0; eye < 2; eye++) {
        const XrFovf &a = views[eye].fov, &b = d.located_fov[eye];
        if (fabsf(a.angleLeft - b.angleLeft) > most_apart || fabsf(a.angleRight - b.angleRight) > most_apart ||
            fabsf(a.angleUp - b.angleUp) > most_apart || fabsf(a.angleDown - b.angleDown) > most_apart) {
            another += ", other fields of view";
            return found::another;
        }
    }
    return found::same;
}

static found find_again(openxr_device& d, std::string& another)
{
    if (!make_instance(d) || !find_system(d))
        return found::nothing;
    found f = same_system(d, another);
    if (f != found::same)
        return f;
    if (!choose_blend(d) || !openxr_start_session(d, ""))
        return found::nothing;
    return same_fov(d, another);
}

void openxr_try_again(openxr_device& d, double now)
{
    if (now < d.next_try)
        return;
    d.next_try = now + openxr_try_interval;
    // The session can only be made on the program's context, which is current during its frames.
    if (!d.context || glXGetCurrentContext() != d.context)
        return;
    d.trying = true;
    std::string another;
    found f = find_again(d, another);
    d.trying = false;
    if (f == found::same) {
        d.waiting = false;
        say_line("OpenXR: the headset's runtime is back; the headset shows the room again");
        return;
    }
    openxr_end_instance(d);
    if (f == found::another) {
        say_line("OpenXR: the runtime came back with another headset (%s); the program stays on its window",
                 another.c_str());
        d.waiting = false;
        d.over = true;
    }
}
