// Where each eye is: its half of the back buffer, where that shows in the window, and its image in
// the program's texture record.
#ifndef VIREO_RUNTIME_EYE_LAYOUT_H
#define VIREO_RUNTIME_EYE_LAYOUT_H

#include "ovr.h"
#include "render_config.h"

// The part of the back buffer an eye is presented in: the left eye the left half, the right eye the
// right half, which takes the odd column of an odd width so that no column is left out.
inline ovrRecti eye_half(ovrSizei back_buffer, int eye)
{
    int left_w = back_buffer.w / 2;
    if (eye == 0)
        return ovrRecti{{0, 0}, {left_w, back_buffer.h}};
    return ovrRecti{{left_w, 0}, {back_buffer.w - left_w, back_buffer.h}};
}

// Where the back buffer shows in the window: as configured while the window's drawable keeps the
// size it had at the first present; once the window was resized from outside, the back buffer
// scaled to fit the window with its aspect kept and centred, black bars beside or above and below.
inline ovrRecti panel_in_window(ovrSizei back_buffer, ovrSizei drawable_at_first, ovrSizei drawable)
{
    bool kept = drawable.w == drawable_at_first.w && drawable.h == drawable_at_first.h;
    if (kept || drawable.w < 1 || drawable.h < 1 || back_buffer.w < 1 || back_buffer.h < 1)
        return ovrRecti{{0, 0}, back_buffer};
    long long w = drawable.w, h = (long long)back_buffer.h * drawable.w / back_buffer.w;
    if (h > drawable.h) {
        h = drawable.h;
        w = (long long)back_buffer.w * drawable.h / back_buffer.h;
    }
    return ovrRecti{{(int)((drawable.w - w) / 2), (int)((drawable.h - h) / 2)}, {(int)w, (int)h}};
}

// An eye's half of the back buffer as it shows in the window, the back buffer being at `shown`
// (panel_in_window); the half itself when the back buffer shows as configured.
inline ovrRecti eye_in_window(ovrSizei back_buffer, const ovrRecti& shown, int eye)
{
    ovrRecti half = eye_half(back_buffer, eye);
    auto across = [&](long long x) { return shown.Pos.x + (int)(x * shown.Size.w / back_buffer.w); };
    int x0 = across(half.Pos.x), x1 = across(half.Pos.x + half.Size.w);
    return ovrRecti{{x0, shown.Pos.y}, {x1 - x0, shown.Size.h}};
}

// The OpenGL texture name of an eye's image record.
inline unsigned int eye_image_name(const ovrTexture& t) { return ((const ovrGLTexture&)t).OGL.TexId; }

// The one check of an eye image, whoever presents it: an OpenGL record (its API field read as a
// number, as the program may have stored anything there) with a texture, and a viewport of some
// size inside the texture. Other records are skipped for the frame.
inline bool eye_image_usable(const ovrTexture& t)
{
    const ovrTextureHeader& h = t.Header;
    const ovrRecti& vp = h.RenderViewport;
    return render_config_api_number(h.API) == ovrRenderAPI_OpenGL && eye_image_name(t) && vp.Size.w > 0 &&
           vp.Size.h > 0 && vp.Pos.x >= 0 && vp.Pos.y >= 0 && (long long)vp.Pos.x + vp.Size.w <= h.TextureSize.w &&
           (long long)vp.Pos.y + vp.Size.h <= h.TextureSize.h;
}

#endif
