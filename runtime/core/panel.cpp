// The fields of view, texture sizes (fit to the program's target) and eye render descriptors of a
// panel and its lenses.
#include "panel.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>

#include "eye_layout.h"
#include "say.h"

// Turns lens geometry into the view tangents, texture sizes and render descriptors reported for an
// HMD. Fields of view come from sampling lens_tangent at the panel's edges or corners; texture
// sizes come from multiplying tangent spans by a central pixel density, and are then shrunk to fit
// a target. Both the tangents and panel_pixels_per_tan use the green channel, so that they agree
// with each other.
static const int green = 1;

ovrFovPort panel_fov(const lens_model& m, int eye, bool corners)
{
    float w = (float)m.eye_px[0], h = (float)m.eye_px[1];
    float cx = m.center_px[eye][0], cy = m.center_px[eye][1];
    // Each edge is sampled level with the lens centre, so the other tangent is 0. Down and left
    // come out negative and are negated, as a field of view holds magnitudes.
    if (!corners)
        return ovrFovPort{lens_tangent(m, eye, cx, h, green).y, -lens_tangent(m, eye, cx, 0, green).y,
                          -lens_tangent(m, eye, 0, cy, green).x, lens_tangent(m, eye, w, cy, green).x};
    ovrFovPort f = {0, 0, 0, 0};
    for (float x : {0.0f, w})
        for (float y : {0.0f, h}) {
            ovrVector2f t = lens_tangent(m, eye, x, y, green);
            // Two corners share each side, and the larger tangent wins.
            f.UpTan = fmaxf(f.UpTan, t.y);
            f.DownTan = fmaxf(f.DownTan, -t.y);
            f.LeftTan = fmaxf(f.LeftTan, -t.x);
            f.RightTan = fmaxf(f.RightTan, t.x);
        }
    return f;
}

// The inverse of the tangent's slope at the centre, where the higher lens terms vanish: unit_px
// 500, k0 1, chroma 1 and tan_per_unit 0.5 give 1000 pixels per tangent.
double panel_pixels_per_tan(const lens_model& m)
{
    // Near the centre the tangent grows as r * k0 * factor * tan_per_unit for r in lens units.
    return m.unit_px / ((double)m.k[0] * m.chroma[green] * m.tan_per_unit);
}

void panel_describe(ovrHmdDesc* d, const lens_model& m)
{
    for (int eye = 0; eye < 2; eye++) {
        d->DefaultEyeFov[eye] = panel_fov(m, eye, false);
        d->MaxEyeFov[eye] = panel_fov(m, eye, true);
        d->EyeRenderOrder[eye] = (ovrEyeType)eye;
    }
    d->Resolution = ovrSizei{2 * m.eye_px[0], m.eye_px[1]};
}

static bool valid_tangent(float t) { return isfinite(t) && t >= 0; }

bool panel_fov_tangents_valid(const ovrFovPort& f)
{
    return valid_tangent(f.UpTan) && valid_tangent(f.DownTan) && valid_tangent(f.LeftTan) && valid_tangent(f.RightTan);
}

static int texture_side(double pixels_per_tan, double tangents, double density)
{
    double px = ceil(tangents * pixels_per_tan * density);
    // Compared while still a double, because converting a value beyond int's range is undefined.
    return px > max_texture_side ? max_texture_side : (int)px;
}

ovrSizei panel_fov_texture_size(double pixels_per_tan, ovrFovPort fov, float density)
{
    if (!(isfinite(density) && density > 0) || !panel_fov_tangents_valid(fov))
        return ovrSizei{0, 0};
    return ovrSizei{texture_side(pixels_per_tan, (double)fov.LeftTan + fov.RightTan, density),
                    texture_side(pixels_per_tan, (double)fov.UpTan + fov.DownTan, density)};
}

ovrSizei panel_fit_within(ovrSizei size, ovrSizei most)
{
    if (size.w <= 0 || size.h <= 0 || (size.w <= most.w && size.h <= most.h))
        return size;
    long long w = size.w, h = size.h;
    // Cross products compare the shapes without rounding, in long long so that they do not
    // overflow. Fitting 3000x2000 into 2000x2000, width is the tighter limit and the result is
    // 2000x1333. The floor of 1 keeps a very thin image from rounding to 0.
    if (w * most.h > h * most.w)
        return ovrSizei{most.w, (int)std::max(1LL, h * most.w / w)};
    return ovrSizei{(int)std::max(1LL, w * most.h / h), most.h};
}

ovrSizei panel_fit_side_by_side(ovrSizei eye, int largest)
{
    // Two such widths add up to at most `largest`, and rounding up to a power of two cannot pass
    // it, since it is one itself.
    return panel_fit_within(eye, ovrSizei{largest / 2, largest});
}

ovrSizei panel_fit_program_target(ovrSizei size, int gl_largest, const char* hmd_name, bool& said)
{
    int largest = gl_largest > 0 && gl_largest < max_target_side ? gl_largest : max_target_side;
    ovrSizei fit = panel_fit_side_by_side(size, largest);
    if ((fit.w != size.w || fit.h != size.h) && !said) {
        said = true;
        say_line("%s: eye images of %dx%d do not fit side by side in a render target of %dx%d%s; recommending %dx%d",
                 hmd_name, size.w, size.h, largest, largest,
                 largest < max_target_side ? " (OpenGL's largest here)" : "", fit.w, fit.h);
    }
    return fit;
}

// Width is scaled against two eye halves, height against one: with 1000x1000 halves and a
// 1000x1000 back buffer, 800 pixels per tangent become 400 across and 800 down.
ovrEyeRenderDesc panel_eye_render_desc(ovrSizei eye_px, double pixels_per_tan, int eye, ovrFovPort fov,
                                       ovrSizei back_buffer, float ipd)
{
    ovrEyeRenderDesc d;
    memset(&d, 0, sizeof d);
    d.Eye = (ovrEyeType)eye;
    d.Fov = fov;
    d.DistortedViewport = eye_half(back_buffer, eye);
    // The panel is stretched over the back buffer, so its pixels per tangent scale with it.
    d.PixelsPerTanAngleAtCenter = ovrVector2f{(float)(pixels_per_tan * back_buffer.w / (2.0 * eye_px.w)),
                                              (float)(pixels_per_tan * back_buffer.h / eye_px.h)};
    d.HmdToEyeViewOffset = ovrVector3f{eye == 0 ? ipd / 2 : -ipd / 2, 0, 0};
    return d;
}
