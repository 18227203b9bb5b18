// Where on an eye's half a head-locked panel can show: the panel is a rectangle of view tangents
// straight ahead, and the lens bends it (each colour channel by its own factor) into a curved patch
// of the half. The lens pass draws the panel's shader only over that patch's bounding box, and the
// panel alone, without the eye image under it, where every channel lands on the panel.
#ifndef VIREO_RUNTIME_PANEL_COVER_H
#define VIREO_RUNTIME_PANEL_COVER_H

#include <algorithm>
#include <vector>

#include "core/lens.h"
#include "ovr.h"

// Pixels [x0, x1) by [y0, y1) of an eye half, counted from its bottom-left; empty when x1 <= x0 or
// y1 <= y0.
struct half_box {
    int x0, y0, x1, y1;
};

inline bool box_empty(const half_box& b) { return b.x1 <= b.x0 || b.y1 <= b.y0; }

// The pixels in both boxes (empty when they do not meet).
inline half_box box_intersect(const half_box& a, const half_box& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

struct panel_cover {
    half_box outer;  // outside it no channel of any pixel reaches the panel
    half_box inner;  // inside it every channel of every pixel is on the panel
};

// The cover of the panel `rect` (tangents: left, bottom, right, top) on a half of `half` pixels,
// which shows the lens's eye half scaled to it. Both boxes are checked pixel by pixel along their
// edges against the lens mapping and a margin is kept, so they hold for the pixels' centres.
panel_cover panel_cover_on_half(const lens_model& lens, int eye, ovrSizei half, const float rect[4]);

// A band of rows [y0, y1) of an eye half: pixels [shown0, shown1) are where some channel of some
// of its pixels may land on a rectangle, [fast0, fast1) (inside those) where every channel of every
// one of its pixels lands on a smaller one; a span is empty when its end is not past its start.
struct lens_band {
    int y0, y1, shown0, shown1, fast0, fast1;
};

// The half in bands of `rows` rows for the rectangles `shown` and `fast` (tangents: left, bottom,
// right, top; fast inside shown, both around straight ahead). Along a row each channel lands on
// such a rectangle over one run of pixels around the lens centre's column, found by bisection, when
// the lens's tangents grow away from its centre along every row and column; for other lenses, or
// rectangles not around straight ahead, there are no bands.
std::vector<lens_band> panel_cover_lens_bands(const lens_model& lens, int eye, ovrSizei half, const float shown[4],
                                              const float fast[4], int rows);

#endif
