// Finding, opening and reading a headset through OpenHMD.
#include "openhmd_headset.h"

#include <math.h>
#include <string.h>

#include "core/say.h"
#include "core/settings.h"
#include "head/head.h"

// OpenHMD lists devices of its own beside real ones: a null HMD and null controllers (flagged as
// null devices) and the "External Device" that only moves when a program feeds it sensor samples.
// Both come from OpenHMD's own drivers, which give OpenHMD as the vendor and no device path.
static const char software_vendor[] = "OpenHMD";
static const char software_path[] = "(none)";

// More devices than any desk has: a library that claims more is not believed beyond them.
static const int max_listed = 64;

static std::string listed(const openhmd_api& a, ohmd_context* ctx, int i, int what)
{
    const char* s = a.list_gets(ctx, i, what);
    return s ? std::string(s, strnlen(s, 256)) : std::string();
}

static int listed_int(const openhmd_api& a, ohmd_context* ctx, int i, int what, int fallback)
{
    int v = fallback;
    return a.list_geti(ctx, i, what, &v) == 0 ? v : fallback;
}

static bool counts(const openhmd_api& a, ohmd_context* ctx, int i, const char* test_device)
{
    if (listed_int(a, ctx, i, ohmd::DEVICE_CLASS, -1) != ohmd::DEVICE_CLASS_HMD)
        return false;
    if (test_device && *test_device && listed(a, ctx, i, ohmd::PRODUCT) == test_device)
        return true;
    bool null_device = listed_int(a, ctx, i, ohmd::DEVICE_FLAGS, 0) & ohmd::DEVICE_FLAGS_NULL_DEVICE;
    bool software = listed(a, ctx, i, ohmd::VENDOR) == software_vendor && listed(a, ctx, i, ohmd::PATH) == software_path;
    return !null_device && !software;
}

// The position in OpenHMD's list of the index-th headset that counts; -1 when there is none, which
// for the first is said to the runtime (say_why).
static int find_headset(const openhmd_api& a, ohmd_context* ctx, int index, const char* test_device)
{
    int n = a.ctx_probe(ctx);
    for (int i = 0, left = index; i < n && i < max_listed; i++)
        if (counts(a, ctx, i, test_device) && left-- == 0)
            return i;
    if (index == 0)
        say_why("OpenHMD: none of the %d devices it lists is a headset", n < 0 ? 0 : n);
    return -1;
}

static ohmd_device* open_listed(const openhmd_api& a, ohmd_context* ctx, int i)
{
    ohmd_device_settings* s = a.device_settings_create(ctx);
    if (!s)
        return nullptr;
    int automatic = 0;  // the runtime updates the context itself, on the thread that reads poses
    a.device_settings_seti(s, ohmd::IDS_AUTOMATIC_UPDATE, &automatic);
    ohmd_device* d = a.list_open_device_s(ctx, i, s);
    a.device_settings_destroy(s);
    return d;
}

static void getf(openhmd_headset& h, int what, float* out, int count)
{
    // Unfilled entries stay nan, so a value the device does not give counts as degenerate.
    float v[16];
    for (float& x : v)
        x = NAN;
    if (h.api.device_getf(h.device, what, v) != 0)
        for (float& x : v)
            x = NAN;
    memcpy(out, v, count * sizeof(float));
}

static int geti(openhmd_headset& h, int what)
{
    int v[16] = {0};
    return h.api.device_geti(h.device, what, v) == 0 ? v[0] : 0;
}

static void read_figures(openhmd_headset& h)
{
    openhmd_figures& f = h.figures;
    f.resolution[0] = geti(h, ohmd::SCREEN_HORIZONTAL_RESOLUTION);
    f.resolution[1] = geti(h, ohmd::SCREEN_VERTICAL_RESOLUTION);
    getf(h, ohmd::SCREEN_HORIZONTAL_SIZE, &f.screen_size[0], 1);
    getf(h, ohmd::SCREEN_VERTICAL_SIZE, &f.screen_size[1], 1);
    getf(h, ohmd::LENS_HORIZONTAL_SEPARATION, &f.lens_separation, 1);
    getf(h, ohmd::LENS_VERTICAL_POSITION, &f.lens_height, 1);
    getf(h, ohmd::LEFT_EYE_FOV, &f.eye_fov, 1);
    getf(h, ohmd::UNIVERSAL_DISTORTION_K, f.distortion, 4);
    getf(h, ohmd::UNIVERSAL_ABERRATION_K, f.aberration, 3);
}

// The names of the openhmd_bad_* bits set, each after a space.
static std::string replaced_names(unsigned replaced)
{
    const struct {
        unsigned bit;
        const char* name;
    } names[] = {{openhmd_bad_resolution, " panel"}, {openhmd_bad_geometry, " lens placement"},
                 {openhmd_bad_distortion, " distortion"}, {openhmd_bad_aberration, " aberration"},
                 {openhmd_bad_fov, " field of view"}};
    std::string s;
    for (const auto& n : names)
        if (replaced & n.bit)
            s += n.name;
    return s;
}

static void print_figures(const openhmd_headset& h)
{
    const openhmd_figures& f = h.figures;
    const lens_model& m = h.lens;
    say_progress("OpenHMD headset: %s - %s (%s)%s", h.manufacturer.c_str(), h.product.c_str(), h.path.c_str(),
                 h.positional ? ", tracks orientation and position" : ", tracks orientation");
    say_progress("  panel %dx%d pixels, %g x %g m; lens separation %g m, lens centres %g m above the bottom edge",
                 f.resolution[0], f.resolution[1], f.screen_size[0], f.screen_size[1], f.lens_separation,
                 f.lens_height);
    say_progress("  eye field of view %g rad; distortion a b c d %g %g %g %g; aberration r g b %g %g %g", f.eye_fov,
                 f.distortion[0], f.distortion[1], f.distortion[2], f.distortion[3], f.aberration[0], f.aberration[1],
                 f.aberration[2]);
    say_progress("  lens used: eye %dx%d px, centres (%g, %g) and (%g, %g) px, unit %g px, "
                 "scale %g %+g r %+g r^2 %+g r^3, channels %g %g %g, %g tangent per unit",
                 m.eye_px[0], m.eye_px[1], m.center_px[0][0], m.center_px[0][1], m.center_px[1][0], m.center_px[1][1],
                 m.unit_px, m.k[0], m.k[1], m.k[2], m.k[3], m.chroma[0], m.chroma[1], m.chroma[2], m.tan_per_unit);
    if (h.replaced)
        say_progress("  replaced figures it cannot use:%s", replaced_names(h.replaced).c_str());
}

// One line for figures the device reports that cannot be right: the headset still runs, on sound
// ones, and the figures can be looked at.
static void say_replaced(const openhmd_headset& h)
{
    say_line("OpenHMD: the headset %s - %s reports figures that cannot be right (%s); using sound ones "
             "instead (%s=1 prints them)",
             h.manufacturer.c_str(), h.product.c_str(), replaced_names(h.replaced).c_str() + 1,
             settings_table[setting_openhmd_print].name);
}

// OpenHMD's error text on one line: line ends (its messages hold newlines) become spaces, and
// whatever else a terminal could take as a control is escaped.
static std::string one_line(const char* text)
{
    std::string s = text ? std::string(text, strnlen(text, 256)) : std::string();
    for (char& c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return say_escaped(s.c_str());
}

// Opens the listed device; false after one line when it is there but cannot be opened.
static bool open_device(openhmd_headset& h, int i)
{
    // The names reach the console: control characters in them are shown, not sent.
    h.manufacturer = say_escaped(listed(h.api, h.context, i, ohmd::VENDOR).c_str());
    h.product = say_escaped(listed(h.api, h.context, i, ohmd::PRODUCT).c_str());
    h.path = say_escaped(listed(h.api, h.context, i, ohmd::PATH).c_str());
    h.device = open_listed(h.api, h.context, i);
    if (!h.device) {
        std::string error = one_line(h.api.ctx_get_error(h.context));
        say_line("OpenHMD: cannot open the headset %s - %s (%s)%s%s; to allow it, install the udev rules of the "
                 "xr-hardware package, then unplug the headset and plug it in again",
                 h.manufacturer.c_str(), h.product.c_str(), h.path.c_str(), error.empty() ? "" : ": ",
                 error.c_str());
        return false;
    }
    h.positional = listed_int(h.api, h.context, i, ohmd::DEVICE_FLAGS, 0) & ohmd::DEVICE_FLAGS_POSITIONAL_TRACKING;
    return true;
}

openhmd_headset* openhmd_open(int index, const openhmd_options& options)
{
    openhmd_headset* h = new openhmd_headset();
    const char* library = options.library ? options.library : OPENHMD_LIBRARY;
    if (!openhmd_load(h->api, library, options.library == nullptr)) {
        openhmd_close(h);
        return nullptr;
    }
    if (!(h->context = h->api.ctx_create())) {
        say_why("OpenHMD: it made no context (ohmd_ctx_create)");
        openhmd_close(h);
        return nullptr;
    }
    int i = find_headset(h->api, h->context, index, options.test_device);
    if (i < 0 || !open_device(*h, i)) {
        openhmd_close(h);
        return nullptr;
    }
    read_figures(*h);
    h->lens = openhmd_lens(h->figures, &h->replaced);
    if (options.print)
        print_figures(*h);
    if (h->replaced)
        say_replaced(*h);
    return h;
}

// What OpenHMD's list says of its i-th device, and whether it counts as a headset or why not.
static std::string listed_device(const openhmd_api& a, ohmd_context* ctx, int i, const char* test_device)
{
    std::string named = say_escaped(listed(a, ctx, i, ohmd::VENDOR)) + " - " + say_escaped(listed(a, ctx, i, ohmd::PRODUCT)) +
                        ", path " + say_escaped(listed(a, ctx, i, ohmd::PATH));
    if (listed_int(a, ctx, i, ohmd::DEVICE_CLASS, -1) != ohmd::DEVICE_CLASS_HMD)
        return named + ": not a headset (a controller or a tracker)";
    if (!counts(a, ctx, i, test_device))
        return named + ": OpenHMD's own, not a headset";
    return named + ": a headset";
}

std::vector<std::string> openhmd_listing(const openhmd_options& options)
{
    openhmd_headset* h = new openhmd_headset();
    const char* library = options.library ? options.library : OPENHMD_LIBRARY;
    std::vector<std::string> devices;
    if (openhmd_load(h->api, library, true) && (h->context = h->api.ctx_create())) {
        int n = h->api.ctx_probe(h->context);
        for (int i = 0; i < n && i < max_listed; i++)
            devices.push_back(listed_device(h->api, h->context, i, options.test_device));
    }
    openhmd_close(h);
    return devices;
}

void openhmd_close(openhmd_headset* h)
{
    if (!h)
        return;
    // Destroying the context closes its devices.
    if (h->context)
        h->api.ctx_destroy(h->context);
    openhmd_unload(h->api);
    delete h;
}

ovrPosef openhmd_read_pose(openhmd_headset& h)
{
    h.api.ctx_update(h.context);
    float q[4], p[3];
    getf(h, ohmd::ROTATION_QUAT, q, 4);
    ovrPosef pose = {quat_normalize(ovrQuatf{q[0], q[1], q[2], q[3]}), {0, 0, 0}};
    if (h.positional) {
        getf(h, ohmd::POSITION_VECTOR, p, 3);
        if (isfinite(p[0]) && isfinite(p[1]) && isfinite(p[2]))
            pose.Position = ovrVector3f{p[0], p[1], p[2]};
    }
    return pose;
}
