// Where the stereo frame should put a world point: the eye's view and projection worked out
// independently of the program (quaternion rotation, tangent-space projection), and colour checks
// for lit surfaces.
#ifndef VIREO_TESTS_RENDER_EYE_MATH_H
#define VIREO_TESTS_RENDER_EYE_MATH_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ovr.h"

struct eye_setup {
    ovrFovPort fov;
    ovrVector3f offset;   // view offset, eye space
    ovrPosef pose;        // head pose for this eye
    float eye_height;
    int vp_x, vp_w, vp_h; // the eye's viewport
};

// v turned by the inverse of unit quaternion q: v + 2w(u x v) + 2u x (u x v) with u = -q.xyz.
inline void rotate_inverse(const ovrQuatf& q, const double v[3], double out[3])
{
    double u[3] = {-q.x, -q.y, -q.z}, w = q.w;
    double t[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    double ut[3] = {u[1] * t[2] - u[2] * t[1], u[2] * t[0] - u[0] * t[2], u[0] * t[1] - u[1] * t[0]};
    for (int i = 0; i < 3; i++)
        out[i] = v[i] + 2 * w * t[i] + 2 * ut[i];
}

// Eye space of world point x: the eye stands at the pose position raised by the eye height, turned
// with the head, then shifted by its view offset.
inline void world_to_eye(const eye_setup& e, const double x[3], double out[3])
{
    double rel[3] = {x[0] - e.pose.Position.x, x[1] - e.pose.Position.y - e.eye_height, x[2] - e.pose.Position.z};
    rotate_inverse(e.pose.Orientation, rel, out);
    out[0] += e.offset.x;
    out[1] += e.offset.y;
    out[2] += e.offset.z;
}

// The pixel (column, row from the bottom) that world point x lands on; false when it is not in
// front of the eye. The field of view's edges map to the viewport's edges.
inline bool world_to_pixel(const eye_setup& e, const double x[3], double* col, double* row)
{
    double v[3];
    world_to_eye(e, x, v);
    if (v[2] >= 0)
        return false;
    double tx = v[0] / -v[2], ty = v[1] / -v[2];
    double ndc_x = -1 + 2 * (tx + e.fov.LeftTan) / (e.fov.LeftTan + e.fov.RightTan);
    double ndc_y = -1 + 2 * (ty + e.fov.DownTan) / (e.fov.UpTan + e.fov.DownTan);
    *col = e.vp_x + (ndc_x + 1) / 2 * e.vp_w;
    *row = (ndc_y + 1) / 2 * e.vp_h;
    return true;
}

// Distance along the view axis of the surface at window depth d, for the frame's projection (near
// 0.5 at depth 0, far 500 at depth 1 in normalised device coordinates).
inline double eye_distance(float d)
{
    const double n = 0.5, f = 500, a = f / (n - f), b = f * n / (n - f);
    double ndc = 2.0 * d - 1;
    return b / (ndc + a);
}

// Distance along the view axis of world point x from eye e.
inline double expected_distance(const eye_setup& e, const double x[3])
{
    double v[3];
    world_to_eye(e, x, v);
    return -v[2];
}

// A surface of material colour m facing a light: brighter than ambient light alone could make it,
// and of m's hue (each channel relative to the brightest within 0.25 of the material's own ratios;
// the lights are near white).
inline testing::AssertionResult lit_like(const unsigned char* px, const float m[3])
{
    double pmax = std::max({px[0], px[1], px[2]}), mmax = std::max({m[0], m[1], m[2]});
    bool ok = pmax >= 120;
    for (int i = 0; i < 3 && ok; i++)
        ok = std::fabs(px[i] / pmax - m[i] / mmax) <= 0.25;
    if (ok)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel (" << (int)px[0] << ", " << (int)px[1] << ", " << (int)px[2]
                                       << ") is not lit material (" << m[0] << ", " << m[1] << ", " << m[2] << ")";
}

// The frame's clear colour, 0.3 grey.
inline bool is_clear_grey(const unsigned char* px)
{
    for (int i = 0; i < 3; i++)
        if (px[i] < 75 || px[i] > 78)
            return false;
    return true;
}

#endif
