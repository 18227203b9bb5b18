// The undistorted copy: each eye's viewport scaled into its half (nearest texel, as a filtered blit
// would blend in texels from beyond the viewport at its edges), and the warning as a plain panel.
#include "distortion_copy.h"

#include <GL/glew.h>

#include "core/eye_layout.h"
#include "hsw.h"

static void copy_eye(const ovrTexture& t, const ovrRecti& half)
{
    const ovrRecti& vp = t.Header.RenderViewport;
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, eye_image_name(t), 0);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glBlitFramebuffer(vp.Pos.x, vp.Pos.y, vp.Pos.x + vp.Size.w, vp.Pos.y + vp.Size.h, half.Pos.x, half.Pos.y,
                          half.Pos.x + half.Size.w, half.Pos.y + half.Size.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// The middle half across and third up of the eye's half.
static void clear_panel(const ovrRecti& half)
{
    glScissor(half.Pos.x + half.Size.w / 4, half.Pos.y + half.Size.h / 3, half.Size.w / 2, half.Size.h / 3);
    glClear(GL_COLOR_BUFFER_BIT);
}

void distortion_copy_draw(const distortion_state& s, const ovrTexture eye_texture[2], bool show_warning)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.gl.copy_fbo);
    for (int eye = 0; eye < 2; eye++)
        if (eye_image_usable(eye_texture[eye]))
            copy_eye(eye_texture[eye], eye_in_window(s.config.back_buffer, s.shown, eye));
    // Detached again, so that the program's texture is not left attached to a framebuffer of ours.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    if (!show_warning)
        return;
    glEnable(GL_SCISSOR_TEST);
    glClearColor(hsw_background.r / 255.0f, hsw_background.g / 255.0f, hsw_background.b / 255.0f, 1);
    for (int eye = 0; eye < 2; eye++)
        clear_panel(eye_in_window(s.config.back_buffer, s.shown, eye));
}
