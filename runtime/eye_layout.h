// Where each eye is: its half of the back buffer, and its image in the program's texture record.
#ifndef VIREO_RUNTIME_EYE_LAYOUT_H
#define VIREO_RUNTIME_EYE_LAYOUT_H

#include "ovr.h"

// The part of the back buffer an eye is presented in: the left eye the left half, the right eye the
// right half, which takes the odd column of an odd width so that no column is left out.
inline ovrRecti eye_half(ovrSizei back_buffer, int eye)
{
    int left_w = back_buffer.w / 2;
    if (eye == 0)
        return ovrRecti{{0, 0}, {left_w, back_buffer.h}};
    return ovrRecti{{left_w, 0}, {back_buffer.w - left_w, back_buffer.h}};
}

// The OpenGL texture name of an eye's image record.
inline unsigned int eye_image_name(const ovrTexture& t) { return ((const ovrGLTexture&)t).OGL.TexId; }

// An OpenGL record with a texture and a viewport to show; others are skipped for the frame.
inline bool eye_image_usable(const ovrTexture& t)
{
    const ovrTextureHeader& h = t.Header;
    return h.API == ovrRenderAPI_OpenGL && eye_image_name(t) && h.TextureSize.w > 0 && h.TextureSize.h > 0 &&
           h.RenderViewport.Size.w > 0 && h.RenderViewport.Size.h > 0;
}

#endif
