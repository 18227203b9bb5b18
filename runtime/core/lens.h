// The geometry of a panel and its lenses, which the HMD's description (fields of view, recommended
// texture sizes, panel.h) and the distortion renderer share.
#ifndef VIREO_RUNTIME_LENS_H
#define VIREO_RUNTIME_LENS_H

#include "ovr.h"

// Lens units: a radius of 1 is unit_px display pixels from the lens centre.
struct lens_model {
    float k[4];            // scale(r) = k0 + k1 r + k2 r^2 + k3 r^3
    float chroma[3];       // radius factors of the red, green and blue channels
    float unit_px;         // display pixels per lens unit
    float tan_per_unit;    // tangent of the view angle per lens unit of undistorted radius
    float center_px[2][2]; // lens centre of each eye, in pixels of that eye's half (x from its left, y from its bottom)
    int eye_px[2];         // size of one eye's half of the panel in pixels
};

inline float lens_scale(const lens_model& m, float r)
{
    return m.k[0] + r * (m.k[1] + r * (m.k[2] + r * m.k[3]));
}

// Tangents (x right, y up) of the view direction that a panel pixel of an eye shows in one colour
// channel (0 red, 1 green, 2 blue): the panel radius scaled by the lens polynomial and the channel.
inline ovrVector2f lens_tangent(const lens_model& m, int eye, float px, float py, int channel)
{
    float dx = (px - m.center_px[eye][0]) / m.unit_px;
    float dy = (py - m.center_px[eye][1]) / m.unit_px;
    float r2 = dx * dx + dy * dy;
    float s = lens_scale(m, r2 > 0 ? __builtin_sqrtf(r2) : 0.0f) * m.chroma[channel] * m.tan_per_unit;
    return ovrVector2f{dx * s, dy * s};
}

#endif
