// The floor of an exact lens pass: each fragment takes its panel point's radius, the lens
// polynomial and one filtered fetch of the eye image per colour channel, and that is all. No time
// warp, no test for the image's edges (past them it shows whatever the texture holds), no black
// outside the lens, no warning: what remains is what any pass must do to sample every channel
// where the lens puts it.
#include "lens_floor.h"

#include <GL/glew.h>
#include <stdio.h>

#include <chrono>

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

GLuint compile(GLenum type, const char* source)
{
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = "";
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        fprintf(stderr, "frame_bench: the lens floor's shader does not build: %s\n", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// The eye's lens and where its image lies in the texture, as the runtime's pass takes them.
void set_eye(const lens_model& m, int eye, const ovrGLTexture& t, const ovrFovPort& f)
{
    auto at = [](const char* name) { return glGetUniformLocation(program, name); };
    glUniform2f(at("center"), m.center_px[eye][0], m.center_px[eye][1]);
    glUniform2f(at("eye_px"), (float)m.eye_px[0], (float)m.eye_px[1]);
    glUniform1f(at("unit_px"), m.unit_px);
    glUniform4f(at("k"), m.k[0], m.k[1], m.k[2], m.k[3]);
    glUniform3f(at("chroma"), m.chroma[0] * m.tan_per_unit, m.chroma[1] * m.tan_per_unit,
                m.chroma[2] * m.tan_per_unit);
    float fw = f.LeftTan + f.RightTan, fh = f.UpTan + f.DownTan;
    float tw = (float)t.OGL.Header.TextureSize.w, th = (float)t.OGL.Header.TextureSize.h;
    const ovrRecti& vp = t.OGL.Header.RenderViewport;
    float w = (float)vp.Size.w / tw, h = (float)vp.Size.h / th;
    glUniform4f(at("tex_map"), w / fw, h / fh, (float)vp.Pos.x / tw + f.LeftTan / fw * w,
                (float)vp.Pos.y / th + f.DownTan / fh * h);
    glUniform1i(at("eye_image"), 0);
    glBindTexture(GL_TEXTURE_2D, t.OGL.TexId);
}

}  // namespace

bool lens_floor_start()
{
    if (!GLEW_VERSION_3_3) {
        fputs("frame_bench: the lens floor needs OpenGL 3.3 (vertex arrays and samplers)\n", stderr);
        return false;
    }
    GLuint vs = compile(GL_VERTEX_SHADER, vertex_source), fs = vs ? compile(GL_FRAGMENT_SHADER, fragment_source) : 0;
    if (!fs)
        return false;
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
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
    GLint program_was = 0, vao_was = 0, framebuffer_was = 0, unit_was = 0, texture_was = 0, sampler_was = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_was);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao_was);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer_was);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit_was);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_was);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler_was);
    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_DEPTH_TEST), glDisable(GL_BLEND), glDisable(GL_CULL_FACE), glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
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
    glPopAttrib();
    glBindSampler(0, (GLuint)sampler_was);
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture_was);
    glActiveTexture((GLenum)unit_was);
    glBindVertexArray((GLuint)vao_was);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)framebuffer_was);
    glUseProgram((GLuint)program_was);
    return ms;
}

void lens_floor_stop()
{
    glDeleteSamplers(1, &sampler);
    glDeleteBuffers(1, &quad);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}
