// A lens like the virtual HMD's, fixed here so that tuning the runtime's values does not move the tests.
#ifndef VIREO_TESTS_DISTORTION_LENS_FIXTURE_H
#define VIREO_TESTS_DISTORTION_LENS_FIXTURE_H

#include "core/lens.h"
#include "ovr.h"

inline const lens_model test_lens = {
    {0.795f, 0.103f, -0.145f, 0.247f}, {0.985f, 1.0f, 1.015f}, 480, 1.0735f, {{496, 540}, {464, 540}}, {960, 1080},
};

// Fields of view of the two eyes: the outer tangent larger than the inner one, mirrored.
inline const ovrFovPort test_fov[2] = {{1.33f, 1.33f, 1.19f, 1.06f}, {1.33f, 1.33f, 1.06f, 1.19f}};

// The records of both eye images in one texture, side by side from its lower-left corner, each
// vp_w by vp_h, as the program hands them to the frame end.
inline void side_by_side_eye_records(unsigned tex, int tex_w, int tex_h, int vp_w, int vp_h, ovrTexture out[2])
{
    for (int eye = 0; eye < 2; eye++) {
        ovrGLTexture t = {};
        t.OGL.Header.API = ovrRenderAPI_OpenGL;
        t.OGL.Header.TextureSize = {tex_w, tex_h};
        t.OGL.Header.RenderViewport = {{eye * vp_w, 0}, {vp_w, vp_h}};
        t.OGL.TexId = tex;
        out[eye] = t.Texture;
    }
}

#endif
