// Where on an eye's half a head-locked panel can show: the panel is a rectangle of view tangents
// straight ahead, and the lens bends it (each colour channel by its own factor) into a curved patch
// of the half. The lens pass draws the panel's shader only over that patch's bounding box, and the
// panel alone, without the eye image under it, where every channel lands on the panel.
#ifndef VIREO_RUNTIME_PANEL_COVER_H
#define VIREO_RUNTIME_PANEL_COVER_H

#include "lens.h"
#include "ovr.h"

// Pixels [x0, x1) by [y0, y1) of an eye half, counted from its bottom-left; empty when x1 <= x0 or
// y1 <= y0.
struct half_box {
    int x0, y0, x1, y1;
};

inline bool box_empty(const half_box& b) { return b.x1 <= b.x0 || b.y1 <= b.y0; }

struct panel_cover {
    half_box outer;  // outside it no channel of any pixel reaches the panel
    half_box inner;  // inside it every channel of every pixel is on the panel
};

// The cover of the panel `rect` (tangents: left, bottom, right, top) on a half of `half` pixels,
// which shows the lens's eye half scaled to it. Both boxes are checked pixel by pixel along their
// edges against the lens mapping and a margin is kept, so they hold for the pixels' centres.
panel_cover panel_cover_on_half(const lens_model& lens, int eye, ovrSizei half, const float rect[4]);

#endif
