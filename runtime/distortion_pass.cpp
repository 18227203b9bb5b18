// The lens pass: per eye half, a mesh over the half whose vertices look their panel point up in the
// eye image through the lens (per colour channel) and turned by time warp; the fragments between
// them fetch the three channels from where their vertices point, with the warning panel head-locked
// over it.
#include "distortion_pass.h"

#include <GL/glew.h>

#include "distortion_map.h"
#include "eye_layout.h"

// The lens of the eye and where its image lies: the field of view, the viewport inside the texture
// and the time warp rotation.
static void set_eye_uniforms(const distortion_config& config, const pass_program& p, int eye, const ovrTexture& t,
                             const ovrQuatf* warp)
{
    const lens_model& m = *config.lens;
    glUniform2f(p.eye_px, (float)m.eye_px[0], (float)m.eye_px[1]);
    glUniform2f(p.center, m.center_px[eye][0], m.center_px[eye][1]);
    glUniform1f(p.unit_px, m.unit_px);
    glUniform4f(p.k, m.k[0], m.k[1], m.k[2], m.k[3]);
    glUniform3f(p.chroma, m.chroma[0] * m.tan_per_unit, m.chroma[1] * m.tan_per_unit, m.chroma[2] * m.tan_per_unit);
    fov_uv map = fov_to_uv(config.fov[eye]);
    glUniform2f(p.uv_scale, map.scale[0], map.scale[1]);
    glUniform2f(p.uv_offset, map.offset[0], map.offset[1]);
    float tw = (float)t.Header.TextureSize.w, th = (float)t.Header.TextureSize.h;
    const ovrRecti& vp = t.Header.RenderViewport;
    glUniform4f(p.viewport, vp.Pos.x / tw, vp.Pos.y / th, vp.Size.w / tw, vp.Size.h / th);
    glUniform4f(p.clamp_rect, (vp.Pos.x + 0.5f) / tw, (vp.Pos.y + 0.5f) / th, (vp.Pos.x + vp.Size.w - 0.5f) / tw,
                (vp.Pos.y + vp.Size.h - 0.5f) / th);
    float r[9];
    if (warp)
        quat_to_mat3(warp[eye], r);
    else
        mat3_identity(r);
    glUniformMatrix3fv(p.warp, 1, GL_FALSE, r);
}

static void draw_eye(const distortion_state& s, const pass_program& p, int eye, const ovrTexture& t,
                     const ovrQuatf* warp)
{
    ovrRecti half = eye_half(s.config.back_buffer, eye);
    glViewport(half.Pos.x, half.Pos.y, half.Size.w, half.Size.h);
    set_eye_uniforms(s.config, p, eye, t, warp);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, eye_image_name(t));
    glDrawElements(GL_TRIANGLES, s.gl.index_count, GL_UNSIGNED_INT, nullptr);
}

void distortion_pass_draw(const distortion_state& s, const ovrTexture eye_texture[2], const ovrQuatf* warp,
                          bool show_warning)
{
    const distortion_gl& gl = s.gl;
    bool panel = show_warning && gl.with_panel.id && gl.panel_tex;
    const pass_program& p = panel ? gl.with_panel : gl.plain;
    glUseProgram(p.id);
    glUniform1i(p.eye_image, 0);
    glUniform1i(p.panel, 1);
    // The panel stands straight ahead, a tangent of 0.5 to either side, as tall as its image asks.
    glUniform4f(p.panel_rect, -0.5f, -0.5f * gl.panel_aspect, 0.5f, 0.5f * gl.panel_aspect);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, gl.panel_tex);
    for (int unit = 0; unit < 2 && gl.sampler; unit++)
        glBindSampler(unit, unit == 0 ? gl.sampler : 0);
    glBindVertexArray(gl.vao);
    for (int eye = 0; eye < 2; eye++)
        if (eye_image_usable(eye_texture[eye]))
            draw_eye(s, p, eye, eye_texture[eye], warp);
}
