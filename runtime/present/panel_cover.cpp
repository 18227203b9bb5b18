// The panel's cover of an eye half: the panel's outline taken back through the lens, then checked
// forward along the boxes' edges.
#include "panel_cover.h"

#include <math.h>

#include <algorithm>

// Samples along each edge of the panel, and pixels kept between a box and the panel's outline.
static const int edge_samples = 256;
static const int margin = 2;

// The lens radius whose undistorted radius is rho: r * scale(r) = rho, by bisection out to twice the
// panel's diagonal (r * scale(r) grows with r for the lenses this runtime describes).
static float radius_for(const lens_model& m, float rho)
{
    float lo = 0, hi = 2 * hypotf((float)m.eye_px[0], (float)m.eye_px[1]) / m.unit_px;
    for (int i = 0; i < 40; i++) {
        float mid = 0.5f * (lo + hi);
        (mid * lens_scale(m, mid) < rho ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
}

// The half's pixel (not rounded) at which a channel shows the view tangent t.
static ovrVector2f pixel_of(const lens_model& m, int eye, ovrSizei half, int channel, ovrVector2f t)
{
    float len = hypotf(t.x, t.y);
    float r = radius_for(m, len / (m.chroma[channel] * m.tan_per_unit));
    float f = len > 0 ? r * m.unit_px / len : 0;
    float px = m.center_px[eye][0] + t.x * f, py = m.center_px[eye][1] + t.y * f;
    return {px * (float)half.w / (float)m.eye_px[0], py * (float)half.h / (float)m.eye_px[1]};
}

// Whether a channel of the half's pixel (x, y) lands on the panel.
static bool on_panel(const lens_model& m, int eye, ovrSizei half, const float rect[4], int x, int y, int channel)
{
    float px = ((float)x + 0.5f) * (float)m.eye_px[0] / (float)half.w;
    float py = ((float)y + 0.5f) * (float)m.eye_px[1] / (float)half.h;
    ovrVector2f t = lens_tangent(m, eye, px, py, channel);
    return t.x >= rect[0] && t.x <= rect[2] && t.y >= rect[1] && t.y <= rect[3];
}

// Whether f(x, y) holds for every pixel of the half on the rim of the box grown by `grow` pixels:
// its own edge for 0, the ring just outside it for 1.
template <typename F> static bool all_on_rim(const half_box& b, int grow, ovrSizei half, F f)
{
    int x0 = b.x0 - grow, y0 = b.y0 - grow, x1 = b.x1 - 1 + grow, y1 = b.y1 - 1 + grow;
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < half.w && y < half.h; };
    for (int x = x0; x <= x1; x++)
        for (int y : {y0, y1})
            if (inside(x, y) && !f(x, y))
                return false;
    for (int y = y0; y <= y1; y++)
        for (int x : {x0, x1})
            if (inside(x, y) && !f(x, y))
                return false;
    return true;
}

static half_box clamp_to(const half_box& b, ovrSizei half) { return box_intersect(b, {0, 0, half.w, half.h}); }

// Bounding box of the outline in every channel (outer) and the box inside it in every channel
// (inner): left of the leftmost point of the right edge, and so on.
static void boxes_from_outline(const lens_model& m, int eye, ovrSizei half, const float rect[4], float outer[4],
                               float inner[4])
{
    outer[0] = outer[1] = INFINITY, outer[2] = outer[3] = -INFINITY;
    inner[0] = inner[1] = -INFINITY, inner[2] = inner[3] = INFINITY;
    for (int ch = 0; ch < 3; ch++)
        for (int i = 0; i <= edge_samples; i++) {
            float a = (float)i / edge_samples;
            float tx = rect[0] + a * (rect[2] - rect[0]), ty = rect[1] + a * (rect[3] - rect[1]);
            const ovrVector2f edge[4] = {{rect[0], ty}, {tx, rect[1]}, {rect[2], ty}, {tx, rect[3]}};
            ovrVector2f p[4];
            for (int e = 0; e < 4; e++) {
                p[e] = pixel_of(m, eye, half, ch, edge[e]);
                outer[0] = fminf(outer[0], p[e].x), outer[1] = fminf(outer[1], p[e].y);
                outer[2] = fmaxf(outer[2], p[e].x), outer[3] = fmaxf(outer[3], p[e].y);
            }
            inner[0] = fmaxf(inner[0], p[0].x), inner[1] = fmaxf(inner[1], p[1].y);
            inner[2] = fminf(inner[2], p[2].x), inner[3] = fminf(inner[3], p[3].y);
        }
}

panel_cover panel_cover_on_half(const lens_model& m, int eye, ovrSizei half, const float rect[4])
{
    float o[4], i[4];
    boxes_from_outline(m, eye, half, rect, o, i);
    panel_cover c;
    c.outer = clamp_to({(int)floorf(o[0]) - margin, (int)floorf(o[1]) - margin, (int)ceilf(o[2]) + margin,
                        (int)ceilf(o[3]) + margin}, half);
    c.inner = {(int)ceilf(i[0]) + margin, (int)ceilf(i[1]) + margin, (int)floorf(i[2]) - margin,
               (int)floorf(i[3]) - margin};
    c.inner = clamp_to(c.inner, half);
    auto off = [&](int x, int y) {
        for (int ch = 0; ch < 3; ch++)
            if (on_panel(m, eye, half, rect, x, y, ch))
                return false;
        return true;
    };
    auto on = [&](int x, int y) {
        for (int ch = 0; ch < 3; ch++)
            if (!on_panel(m, eye, half, rect, x, y, ch))
                return false;
        return true;
    };
    // Grown or shrunk a pixel at a time until the pixels just outside the outer box miss the panel in
    // every channel and those on the inner box's edge hit it in every channel; the virtual HMD's
    // lens needs no step, another might bend the outline further than its samples show.
    while (!box_empty(c.outer) && !all_on_rim(c.outer, 1, half, off))
        c.outer = clamp_to({c.outer.x0 - 1, c.outer.y0 - 1, c.outer.x1 + 1, c.outer.y1 + 1}, half);
    while (!box_empty(c.inner) && !all_on_rim(c.inner, 0, half, on))
        c.inner = {c.inner.x0 + 1, c.inner.y0 + 1, c.inner.x1 - 1, c.inner.y1 - 1};
    return c;
}

// Whether the lens's scale never falls and stays positive out past the half's corners: then the
// tangent along a row or a column grows with the distance from the lens centre, and so does the
// other tangent's size.
static bool tangents_grow(const lens_model& m)
{
    float far = 2 * hypotf((float)m.eye_px[0], (float)m.eye_px[1]) / m.unit_px;
    float last = lens_scale(m, 0);
    for (int i = 1; i <= 4096 && last > 0; i++) {
        float now = lens_scale(m, far * (float)i / 4096);
        if (now < last)
            return false;
        last = now;
    }
    return last > 0;
}

static bool around_straight_ahead(const float rect[4]) { return rect[0] < 0 && rect[1] < 0 && rect[2] > 0 && rect[3] > 0; }

// The run [x0, x1) of row y over which channel ch lands on rect, from column xc, where it does, out
// to either side; false when it does not land there at xc.
static bool run_on(const lens_model& m, int eye, ovrSizei half, const float rect[4], int y, int ch, int xc, int& x0,
                   int& x1)
{
    auto on = [&](int x) { return on_panel(m, eye, half, rect, x, y, ch); };
    if (!on(xc))
        return false;
    int lo = -1, hi = xc;  // on(hi), not on(lo) (the left edge counting as not on)
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        (on(mid) ? hi : lo) = mid;
    }
    x0 = hi;
    lo = xc, hi = half.w;  // on(lo), not on(hi)
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        (on(mid) ? lo : hi) = mid;
    }
    x1 = hi;
    return true;
}

std::vector<lens_band> panel_cover_lens_bands(const lens_model& m, int eye, ovrSizei half, const float shown[4],
                                              const float fast[4], int rows)
{
    std::vector<lens_band> bands;
    if (!tangents_grow(m) || !around_straight_ahead(shown) || !around_straight_ahead(fast) || rows < 1 ||
        half.w < 1 || half.h < 1)
        return bands;
    const float shown_rows[4] = {-INFINITY, shown[1], INFINITY, shown[3]};  // shown's rows, side to side
    int xc = std::min(std::max((int)floorf(m.center_px[eye][0] * (float)half.w / (float)m.eye_px[0]), 0), half.w - 1);
    for (int y0 = 0; y0 < half.h; y0 += rows) {
        lens_band b = {y0, std::min(y0 + rows, half.h), half.w, 0, 0, half.w};
        for (int y = b.y0; y < b.y1; y++)
            for (int ch = 0; ch < 3; ch++) {
                int x0, x1;
                // Above or below the rectangle at the centre's column the row is so all along; beside
                // it there (a rectangle reaching hardly past straight ahead) all of the row is kept.
                if (run_on(m, eye, half, shown, y, ch, xc, x0, x1))
                    b.shown0 = std::min(b.shown0, x0), b.shown1 = std::max(b.shown1, x1);
                else if (on_panel(m, eye, half, shown_rows, xc, y, ch))
                    b.shown0 = 0, b.shown1 = half.w;
                if (!run_on(m, eye, half, fast, y, ch, xc, x0, x1))
                    x0 = x1 = 0;
                b.fast0 = std::max(b.fast0, x0), b.fast1 = std::min(b.fast1, x1);
            }
        // Spans on whole 4-pixel columns: the rasteriser shades 4 by 4 blocks, and a block split
        // between two boxes is shaded for each.
        b.shown0 = b.shown0 / 4 * 4, b.shown1 = std::min((b.shown1 + 3) / 4 * 4, half.w);
        b.fast0 = std::max((b.fast0 + 3) / 4 * 4, b.shown0), b.fast1 = std::min(b.fast1 / 4 * 4, b.shown1);
        bands.push_back(b);
    }
    return bands;
}
