// The floor of an exact lens pass: each fragment takes its panel point's radius, the lens
// polynomial and one filtered fetch of the eye image per colour channel, and that is all. No time
// warp, no test for the image's edges (past them it shows whatever the texture holds), no black
// outside the lens, no warning: what remains is what any pass must do to sample every channel
// where the lens puts it.
#include "lens_floor.h"

#include <GL/glew.h>
#include <stdio.h>

#include <chrono>

#include "present/distortion_map.h"
#include "present/distortion_shader.h"
#include "present/gl_state.h"

namespace {

const char* const vertex_source = R"(#version 120
attribute vec2 position;   // -1 to 1 across the eye half
uniform vec2 center;       // lens centre, panel pixels of the eye half
uniform vec2 eye_px;       // size of the eye half in panel pixels
uniform float unit_px;     // panel pixels per lens unit
varying vec2 d;            // the panel point in lens units from the centre
void main()
{
    d = ((position * 0.5 + 0.5) * eye_px - center) / unit_px;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

const char* const fragment_source = R"(#version 120
uniform vec4 k;            // scale(r) = k.x + k.y r + k.z r^2 + k.w r^3
uniform vec3 chroma;       // channel factors times the tangent per lens unit
uniform vec4 tex_map;      // view tangent to texture coordinates: scale (xy), offset (zw)
uniform sampler2D eye_image;
varying vec2 d;
void main()
{
    float r = length(d);
    vec2 t = d * (k.x + r * (k.y + r * (k.z + r * k.w)));
    gl_FragColor = vec4(texture2D(eye_image, t * (chroma.r * tex_map.xy) + tex_map.zw).r,
                        texture2D(eye_image, t * (chroma.g * tex_map.xy) + tex_map.zw).g,
                        texture2D(eye_image, t * (chroma.b * tex_map.xy) + tex_map.zw).b, 1.0);
}
)";

GLuint program, vao, quad, sampler;
struct {
    GLint center, eye_px, unit_px, k, chroma, tex_map, eye_image;
} at;

// The eye's lens and where its image lies in the texture, as the runtime's pass takes them.
void set_eye(const lens_model& m, int eye, const ovrGLTexture& t, const ovrFovPort& f)
{
    glUniform2f(at.center, m.center_px[eye][0], m.center_px[eye][1]);
    glUniform2f(at.eye_px, (float)m.eye_px[0], (float)m.eye_px[1]);
    glUniform1f(at.unit_px, m.unit_px);
    glUniform4f(at.k, m.k[0], m.k[1], m.k[2], m.k[3]);
    glUniform3f(at.chroma, m.chroma[0] * m.tan_per_unit, m.chroma[1] * m.tan_per_unit, m.chroma[2] * m.tan_per_unit);
    fov_uv map = fov_to_texture(f, viewport_in_texture(t.Texture));
    glUniform4f(at.tex_map, map.scale[0], map.scale[1], map.offset[0], map.offset[1]);
    glUniform1i(at.eye_image, 0);
    glBindTexture(GL_TEXTURE_2D, t.OGL.TexId);
}

void find_uniforms()
{
    auto find = [](const char* name) { return glGetUniformLocation(program, name); };
    at = {find("center"), find("eye_px"), find("unit_px"), find("k"), find("chroma"), find("tex_map"),
          find("eye_image")};
}

}  // namespace

bool lens_floor_start()
{
    if (!GLEW_VERSION_3_3) {
        fputs("frame_bench: the lens floor needs OpenGL 3.3 (vertex arrays and samplers)\n", stderr);
        return false;
    }
    program = distortion_build_program(vertex_source, fragment_source);
    if (!program) {
        fputs("frame_bench: the lens floor's shader does not build\n", stderr);
        return false;
    }
    find_uniforms();
    GLint vao_was = 0, buffer_was = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao_was);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer_was);
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &quad);
    glBindBuffer(GL_ARRAY_BUFFER, quad);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray((GLuint)vao_was);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)buffer_was);
    // Filtered, clamped to the edge and without mipmaps, as the runtime samples the eye image.
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

double lens_floor_draw(const lens_model& lens, const ovrGLTexture eye[2], const ovrFovPort fov[2], int w, int h)
{
    // Saved, set and put back as the runtime does around its pass, so that both draw alike.
    saved_gl saved;
    gl_state_save(saved);
    gl_state_set_for_pass({w, h});
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(program);
    glBindVertexArray(vao);
    glBindSampler(0, sampler);
    glFinish();
    auto t0 = std::chrono::steady_clock::now();
    for (int e = 0; e < 2; e++) {
        glViewport(e * w / 2, 0, w / 2, h);
        set_eye(lens, e, eye[e], fov[e]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glFinish();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    gl_state_restore(saved);
    return ms;
}

void lens_floor_stop()
{
    glDeleteSamplers(1, &sampler);
    glDeleteBuffers(1, &quad);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}
