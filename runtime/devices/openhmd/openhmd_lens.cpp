// From OpenHMD's figures to the runtime's lens. OpenHMD's own distortion shader puts each lens
// centre at (half the panel width - half the separation) from the outer edge of the left eye's half
// and at half the separation from the inner edge of the right eye's, its radius unit is the larger
// of those two distances, and its "universal" polynomial is the runtime's with the coefficients in
// reverse order. An eye's image spans its half of the panel up and down over the eye's field of view.
#include "openhmd_lens.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "core/panel.h"

// Wider or taller than any headset's panel (two eyes of 3840 by 2160 side by side are 7680 wide):
// a larger figure is a driver's mistake, and a window of its size would take gigabytes.
static const int max_side = 8192;

// For figures that cannot be used: a 1920 by 1080 panel, and a tangent per lens unit that gives
// about 94 by 105 degrees per eye through lenses centred in each half, a common headset's view.
static const int fallback_resolution[2] = {1920, 1080};
static const float fallback_tan_per_unit = 1.0735f;

// What a lens can do over the panel: see distortion_ok and plausible_view.
static const double max_scale_change = 4;
static const float max_edge_tangent = 6.0f, min_view_span = 0.2f;

static bool positive(float v) { return isfinite(v) && v > 0; }

static bool resolution_ok(const openhmd_figures& f)
{
    return f.resolution[0] >= 2 && f.resolution[1] >= 1 && f.resolution[0] <= max_side && f.resolution[1] <= max_side;
}

static bool geometry_ok(const openhmd_figures& f)
{
    return positive(f.screen_size[0]) && positive(f.screen_size[1]) && positive(f.lens_separation) &&
           f.lens_separation < f.screen_size[0] && positive(f.lens_height) && f.lens_height < f.screen_size[1];
}

// Lens centres and unit in pixels: OpenHMD's placement, or the middle of each half.
static void place_lenses(lens_model& m, const openhmd_figures& f, bool from_figures)
{
    float w = (float)m.eye_px[0], h = (float)m.eye_px[1];
    if (!from_figures) {
        for (int eye = 0; eye < 2; eye++) {
            m.center_px[eye][0] = w / 2;
            m.center_px[eye][1] = h / 2;
        }
        m.unit_px = w / 2;
        return;
    }
    double px_per_m = f.resolution[0] / (double)f.screen_size[0];
    double y = f.lens_height * (f.resolution[1] / (double)f.screen_size[1]);
    double left = (f.screen_size[0] - f.lens_separation) / 2 * px_per_m;
    double right = f.lens_separation / 2 * px_per_m;
    m.center_px[0][0] = (float)left;
    m.center_px[1][0] = (float)right;
    m.center_px[0][1] = m.center_px[1][1] = (float)y;
    m.unit_px = (float)fmax(left, right);
}

// The farthest any panel corner of either eye is from its lens centre, in lens units.
static double farthest_corner(const lens_model& m)
{
    double far = 0;
    for (int eye = 0; eye < 2; eye++)
        for (float x : {0.0f, (float)m.eye_px[0]})
            for (float y : {0.0f, (float)m.eye_px[1]})
                far = fmax(far, hypot(x - m.center_px[eye][0], y - m.center_px[eye][1]) / m.unit_px);
    return far;
}

// Cubic scale polynomials evaluated in double, where coefficients near float's limits stay finite.
static double scale_at(const lens_model& m, double r) { return m.k[0] + r * (m.k[1] + r * (m.k[2] + r * m.k[3])); }

// A polynomial the renderer can use: finite, the distorted radius r scale(r) growing with r out to
// the panel's corners (so every panel pixel looks at one direction of its own), and the scale
// staying within max_scale_change of the centre's (a lens bends its rim more than its middle,
// not by orders of magnitude).
static bool distortion_ok(const lens_model& m)
{
    for (float k : m.k)
        if (!isfinite(k))
            return false;
    if (!(m.k[0] > 0))
        return false;
    const int steps = 256;
    double far = farthest_corner(m), last = 0;
    for (int i = 1; i <= steps; i++) {
        double r = far * i / steps, scale = scale_at(m, r), out = r * scale;
        if (!(out > last) || !(scale <= m.k[0] * max_scale_change && scale * max_scale_change >= m.k[0]))
            return false;
        last = out;
    }
    return true;
}

// The panel's edges show a view a headset can have: no edge more than max_edge_tangent (about 80
// degrees) from the lens centre, and at least min_view_span of tangent across and up and down.
static bool plausible_view(const lens_model& m)
{
    for (int eye = 0; eye < 2; eye++) {
        ovrFovPort f = panel_fov(m, eye, false);
        for (float t : {f.UpTan, f.DownTan, f.LeftTan, f.RightTan})
            if (!(t <= max_edge_tangent))
                return false;
        if (!(f.UpTan + f.DownTan >= min_view_span && f.LeftTan + f.RightTan >= min_view_span))
            return false;
    }
    return true;
}

static bool aberration_ok(const openhmd_figures& f)
{
    for (float c : f.aberration)
        if (!(isfinite(c) && c >= 0.5f && c <= 2.0f))
            return false;
    return true;
}

static bool fov_ok(const openhmd_figures& f) { return isfinite(f.eye_fov) && f.eye_fov > 0.01f && f.eye_fov < 3.1f; }

// With the panel's size unknown, none of the other figures can be placed on it.
static lens_model fallback_lens()
{
    lens_model m = {};
    m.eye_px[0] = fallback_resolution[0] / 2;
    m.eye_px[1] = fallback_resolution[1];
    place_lenses(m, openhmd_figures{}, false);
    m.k[0] = 1;
    m.chroma[0] = m.chroma[1] = m.chroma[2] = 1;
    m.tan_per_unit = fallback_tan_per_unit;
    return m;
}

lens_model openhmd_lens(const openhmd_figures& f, unsigned* replaced)
{
    unsigned bad = 0;
    if (!resolution_ok(f)) {
        if (replaced)
            *replaced = openhmd_bad_resolution;
        return fallback_lens();
    }
    lens_model m = {};
    m.eye_px[0] = f.resolution[0] / 2;
    m.eye_px[1] = f.resolution[1];

    bool geometry = geometry_ok(f);
    bad |= geometry ? 0 : openhmd_bad_geometry;
    place_lenses(m, f, geometry);

    if (aberration_ok(f))
        memcpy(m.chroma, f.aberration, sizeof m.chroma);
    else {
        bad |= openhmd_bad_aberration;
        m.chroma[0] = m.chroma[1] = m.chroma[2] = 1;
    }

    // The image's height spans 2 tan(fov / 2) of tangent over the panel's height in pixels; the
    // field of view is judged through a plain lens first, so that the polynomial is judged by
    // what it does to a sound one.
    m.k[0] = 1;
    m.tan_per_unit = fov_ok(f) ? (float)(m.unit_px * 2 * tan(f.eye_fov / 2.0) / m.eye_px[1]) : 0;
    if (!fov_ok(f) || !plausible_view(m)) {
        bad |= openhmd_bad_fov;
        m.tan_per_unit = fallback_tan_per_unit;
    }

    for (int i = 0; i < 4; i++)
        m.k[i] = f.distortion[3 - i];
    if (!distortion_ok(m) || !plausible_view(m)) {
        bad |= openhmd_bad_distortion;
        m.k[0] = 1;
        m.k[1] = m.k[2] = m.k[3] = 0;
    }

    if (replaced)
        *replaced = bad;
    return m;
}

void openhmd_describe(ovrHmdDesc* d, const lens_model& lens, bool positional)
{
    memset(d, 0, sizeof *d);
    d->Type = ovrHmd_PositionTracked;
    d->HmdCaps = ovrHmdCap_ExtendDesktop;  // OpenHMD leaves the display to the desktop
    d->TrackingCaps = ovrTrackingCap_Orientation | (positional ? ovrTrackingCap_Position : 0);
    d->DistortionCaps = ovrDistortionCap_TimeWarp | ovrDistortionCap_Overdrive;
    panel_describe(d, lens);
    d->DisplayDeviceName = "";
    d->DisplayId = -1;
}
