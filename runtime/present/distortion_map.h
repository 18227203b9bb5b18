// Where each panel pixel of an eye finds its colour in that eye's image: the lens tangent, the time
// warp rotation and the field of view. The distortion shader computes the same for every pixel,
// from the constants these functions give, so the two can be checked against each other.
#ifndef VIREO_RUNTIME_DISTORTION_MAP_H
#define VIREO_RUNTIME_DISTORTION_MAP_H

#include "core/lens.h"
#include "ovr.h"

// A tangent (x right, y up) maps to the eye image as uv = tan * scale + offset, with uv from 0 to 1
// across the image's viewport (v up, as OpenGL stores it).
struct fov_uv {
    float scale[2];
    float offset[2];
};

inline fov_uv fov_to_uv(const ovrFovPort& fov)
{
    float w = fov.LeftTan + fov.RightTan;
    float h = fov.UpTan + fov.DownTan;
    // A degenerate field of view shows nothing rather than dividing by zero.
    if (!(w > 0) || !(h > 0))
        return fov_uv{{0, 0}, {-1, -1}};
    return fov_uv{{1 / w, 1 / h}, {fov.LeftTan / w, fov.DownTan / h}};
}

// Where an eye image's viewport lies in its texture, in texture coordinates: its bottom-left corner
// and its size.
struct texture_viewport {
    float x0, y0, w, h;
};

inline texture_viewport viewport_in_texture(const ovrTexture& t)
{
    float tw = (float)t.Header.TextureSize.w, th = (float)t.Header.TextureSize.h;
    const ovrRecti& vp = t.Header.RenderViewport;
    return texture_viewport{vp.Pos.x / tw, vp.Pos.y / th, vp.Size.w / tw, vp.Size.h / th};
}

// A tangent to the texture coordinates of the eye image in viewport `v` of its texture, as one scale
// and offset: fov_to_uv, then 0..1 across the viewport to where it lies in the texture.
inline fov_uv fov_to_texture(const ovrFovPort& fov, const texture_viewport& v)
{
    fov_uv m = fov_to_uv(fov);
    return fov_uv{{m.scale[0] * v.w, m.scale[1] * v.h}, {v.x0 + m.offset[0] * v.w, v.y0 + m.offset[1] * v.h}};
}

// 3x3 rotation of a quaternion (x, y, z, w; normalised here), column-major as GLSL's mat3 takes it:
// m[col * 3 + row].
inline void quat_to_mat3(const ovrQuatf& q, float m[9])
{
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    float s = n > 0 ? 2 / n : 0;
    float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0] = 1 - s * (y * y + z * z);
    m[1] = s * (x * y + w * z);
    m[2] = s * (x * z - w * y);
    m[3] = s * (x * y - w * z);
    m[4] = 1 - s * (x * x + z * z);
    m[5] = s * (y * z + w * x);
    m[6] = s * (x * z + w * y);
    m[7] = s * (y * z - w * x);
    m[8] = 1 - s * (x * x + y * y);
}

// The identity rotation, for frames without time warp.
inline void mat3_identity(float m[9])
{
    for (int i = 0; i < 9; i++)
        m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

// The rotation followed by the mapping of tangents to texture coordinates, as one 3x3 matrix
// (column-major) in homogeneous form: for a view direction d, M d = (u * w, v * w, w), with
// w = -(warp d).z, the depth ahead, and (u, v) the texture coordinates of the turned direction.
inline void warp_to_texture(const float warp[9], const fov_uv& map, float m[9])
{
    for (int col = 0; col < 3; col++) {
        const float* w = &warp[col * 3];
        m[col * 3 + 0] = map.scale[0] * w[0] - map.offset[0] * w[2];
        m[col * 3 + 1] = map.scale[1] * w[1] - map.offset[1] * w[2];
        m[col * 3 + 2] = -w[2];
    }
}

// Turns a view tangent by a rotation (column-major 3x3) and projects it back onto the image plane
// z = -1. False when the turned direction no longer points forward, so no image can be there.
inline bool warp_tangent(const float m[9], ovrVector2f t, ovrVector2f* out)
{
    float dx = m[0] * t.x + m[3] * t.y - m[6];
    float dy = m[1] * t.x + m[4] * t.y - m[7];
    float dz = m[2] * t.x + m[5] * t.y - m[8];
    if (!(dz < 0))
        return false;
    *out = ovrVector2f{dx / -dz, dy / -dz};
    return true;
}

// The point (0..1 across the eye's viewport, v up) that a panel pixel's colour channel shows, for
// panel pixel (px, py) of the eye's half counted from its bottom-left. False when that channel shows
// black: the turned view is outside the eye image's field of view.
inline bool distortion_uv(const lens_model& lens, const fov_uv& map, const float warp[9], int eye, float px,
                          float py, int channel, ovrVector2f* uv)
{
    ovrVector2f t;
    if (!warp_tangent(warp, lens_tangent(lens, eye, px, py, channel), &t))
        return false;
    uv->x = t.x * map.scale[0] + map.offset[0];
    uv->y = t.y * map.scale[1] + map.offset[1];
    return uv->x >= 0 && uv->x <= 1 && uv->y >= 0 && uv->y <= 1;
}

#endif
