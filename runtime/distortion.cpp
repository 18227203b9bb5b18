// The distortion pass: per eye half, a mesh over the half whose vertices look their panel point up
// in the eye image through the lens (per colour channel) and turned by time warp; the fragments
// between them fetch the three channels from where their vertices point, with the warning panel
// head-locked over it. It shares the program's OpenGL context, so it saves what it changes.
#include "distortion.h"

#include <GL/glew.h>
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "distortion_map.h"
#include "hsw.h"

// Cells of the mesh across and up one eye half: a cell of about 16 panel pixels, over which the
// lens mapping is as good as straight.
static const int mesh_cols = 60, mesh_rows = 68;

static_assert(sizeof(GLuint) == sizeof(unsigned int) && sizeof(GLint) == sizeof(int) &&
              sizeof(GLsizei) == sizeof(int), "distortion_gl keeps OpenGL names as plain integers");

static const char* const vertex_source = R"(
attribute vec2 position;   // 0 to 1 across and up the eye half
uniform vec2 eye_px;       // size of the eye half in panel pixels
uniform vec2 center;       // lens centre, panel pixels of the eye half
uniform float unit_px;     // panel pixels per lens unit
uniform vec4 k;            // scale(r) = k.x + k.y r + k.z r^2 + k.w r^3
uniform vec3 chroma;       // channel factors times the tangent per lens unit
uniform mat3 warp;         // time warp rotation of the view direction
uniform vec2 uv_scale;     // tangent to 0..1 across the eye image
uniform vec2 uv_offset;
uniform vec4 viewport;     // the eye image in texture coordinates: x, y, width, height
uniform vec4 panel_rect;   // the warning panel in tangents: left, bottom, right, top
varying vec4 tex_rg;       // texture coordinates of the red (xy) and green (zw) channels
varying vec2 tex_b;
#ifdef PANEL
varying vec4 panel_rg;     // panel coordinates, likewise
varying vec2 panel_b;
#endif

// Mirrors distortion_uv of distortion_map.h: the channel looks along (t * factor, -1) turned by
// the warp, which is factor * warp (t, 0) + warp (0, 0, -1). Behind the eye it points off the image.
vec2 texture_point(vec3 along, vec3 ahead, float factor)
{
    vec3 d = factor * along + ahead;
    vec2 uv = d.z < 0.0 ? d.xy / -d.z * uv_scale + uv_offset : vec2(-4.0);
    return viewport.xy + uv * viewport.zw;
}

// The panel is head-locked: it takes the channel's tangent as the lens gives it, before the warp.
vec2 panel_point(vec2 t)
{
    vec2 p = (t - panel_rect.xy) / (panel_rect.zw - panel_rect.xy);
    return vec2(p.x, 1.0 - p.y);
}

void main()
{
    vec2 d = (position * eye_px - center) / unit_px;
    float r = length(d);
    vec2 t = d * (k.x + r * (k.y + r * (k.z + r * k.w)));
    vec3 along = warp * vec3(t, 0.0);
    vec3 ahead = -warp[2];
    tex_rg = vec4(texture_point(along, ahead, chroma.r), texture_point(along, ahead, chroma.g));
    tex_b = texture_point(along, ahead, chroma.b);
#ifdef PANEL
    panel_rg = vec4(panel_point(t * chroma.r), panel_point(t * chroma.g));
    panel_b = panel_point(t * chroma.b);
#endif
    gl_Position = vec4(position * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Branch-free, as software rasterisers run both sides of a branch anyway.
static const char* const fragment_source = R"(
uniform sampler2D eye_image;
uniform sampler2D panel;
uniform vec4 viewport;
uniform vec4 clamp_rect;   // texture coordinates kept half a texel inside the viewport
varying vec4 tex_rg;
varying vec2 tex_b;
#ifdef PANEL
varying vec4 panel_rg;
varying vec2 panel_b;
#endif

bool within(vec2 p, vec2 lo, vec2 hi) { return all(greaterThanEqual(p, lo)) && all(lessThanEqual(p, hi)); }

#ifdef PANEL
#define CHANNEL(tc, pc, ch) channel(tc, pc, ch)
#else
#define CHANNEL(tc, pc, ch) channel(tc, vec2(0.0), ch)
#endif

float channel(vec2 tc, vec2 pc, int ch)
{
    vec4 c = texture2D(eye_image, clamp(tc, clamp_rect.xy, clamp_rect.zw));
    float v = within(tc, viewport.xy, viewport.xy + viewport.zw) ? c[ch] : 0.0;
#ifdef PANEL
    vec4 w = texture2D(panel, pc);
    v = within(pc, vec2(0.0), vec2(1.0)) ? mix(v, w[ch], w.a) : v;
#endif
    return v;
}

void main()
{
    gl_FragColor = vec4(CHANNEL(tex_rg.xy, panel_rg.xy, 0), CHANNEL(tex_rg.zw, panel_rg.zw, 1),
                        CHANNEL(tex_b, panel_b, 2), 1.0);
}
)";

// Objects made on another context than the one current now are not this context's names: they
// are forgotten (they went with their context, or stay with it) and made anew on the next present.
static void forget_other_context(distortion_gl& gl)
{
    if (gl.tried && gl.context != SDL_GL_GetCurrentContext())
        gl = {};
}

bool distortion_configure(distortion_state& s, const distortion_config& cfg)
{
    if (!cfg.lens || cfg.back_buffer.w < 2 || cfg.back_buffer.h < 1)
        return false;
    forget_other_context(s.gl);
    s.config = cfg;
    s.configured = true;
    return true;
}

// The first line of a shader or link log, so that a failure stays one line on the console.
static void first_line(char* log)
{
    char* nl = strchr(log, '\n');
    if (nl)
        *nl = 0;
}

static GLuint compile(GLenum type, const char* source, char* log, int log_size)
{
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok)
        return s;
    glGetShaderInfoLog(s, log_size, nullptr, log);
    glDeleteShader(s);
    return 0;
}

unsigned int distortion_build_program(const char* vs_source, const char* fs_source)
{
    char log[512] = "no log";
    GLuint vs = compile(GL_VERTEX_SHADER, vs_source, log, sizeof log);
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fs_source, log, sizeof log) : 0;
    GLuint prog = 0;
    if (vs && fs) {
        prog = glCreateProgram();
        glAttachShader(prog, vs);
        glAttachShader(prog, fs);
        glBindAttribLocation(prog, 0, "position");
        glLinkProgram(prog);
        GLint ok = 0;
        glGetProgramiv(prog, GL_LINK_STATUS, &ok);
        if (!ok) {
            glGetProgramInfoLog(prog, sizeof log, nullptr, log);
            glDeleteProgram(prog);
            prog = 0;
        }
    }
    if (vs)
        glDeleteShader(vs);
    if (fs)
        glDeleteShader(fs);
    if (!prog) {
        first_line(log);
        fprintf(stderr, "vireo runtime: the distortion shader failed to build (%s); showing the eye images "
                        "undistorted\n", log);
    }
    return prog;
}

// Builds the shader, with the warning panel or without, and finds its uniforms.
static pass_program build_pass(bool panel)
{
    std::string head = panel ? "#version 120\n#define PANEL 1\n" : "#version 120\n";
    pass_program p = {};
    p.id = distortion_build_program((head + vertex_source).c_str(), (head + fragment_source).c_str());
    if (!p.id)
        return p;
    p.eye_px = glGetUniformLocation(p.id, "eye_px");
    p.center = glGetUniformLocation(p.id, "center");
    p.unit_px = glGetUniformLocation(p.id, "unit_px");
    p.k = glGetUniformLocation(p.id, "k");
    p.chroma = glGetUniformLocation(p.id, "chroma");
    p.warp = glGetUniformLocation(p.id, "warp");
    p.uv_scale = glGetUniformLocation(p.id, "uv_scale");
    p.uv_offset = glGetUniformLocation(p.id, "uv_offset");
    p.viewport = glGetUniformLocation(p.id, "viewport");
    p.clamp_rect = glGetUniformLocation(p.id, "clamp_rect");
    p.panel_rect = glGetUniformLocation(p.id, "panel_rect");
    p.eye_image = glGetUniformLocation(p.id, "eye_image");
    p.panel = glGetUniformLocation(p.id, "panel");
    return p;
}

// The grid of one eye half, 0 to 1 both ways, as triangles; the caller has saved the bindings.
static void make_mesh(distortion_gl& gl)
{
    std::vector<GLfloat> v;
    for (int row = 0; row <= mesh_rows; row++)
        for (int col = 0; col <= mesh_cols; col++) {
            v.push_back((GLfloat)col / mesh_cols);
            v.push_back((GLfloat)row / mesh_rows);
        }
    std::vector<GLuint> idx;
    for (int row = 0; row < mesh_rows; row++)
        for (int col = 0; col < mesh_cols; col++) {
            GLuint a = (GLuint)(row * (mesh_cols + 1) + col), b = a + 1, c = a + mesh_cols + 1, d = c + 1;
            idx.insert(idx.end(), {a, b, d, a, d, c});
        }
    gl.index_count = (GLsizei)idx.size();
    glGenVertexArrays(1, &gl.vao);
    glBindVertexArray(gl.vao);
    glGenBuffers(1, &gl.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vertices);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(v.size() * sizeof v[0]), v.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &gl.indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(idx.size() * sizeof idx[0]), idx.data(), GL_STATIC_DRAW);
}

// The warning panel, set once; the caller has saved the texture binding and the unpack state.
static void make_panel_texture(distortion_gl& gl)
{
    SDL_Surface* s = hsw_render(HSW_FONT_PATH);
    if (!s)
        return;
    glGenTextures(1, &gl.panel_tex);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, gl.panel_tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, s->pitch / 4);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s->w, s->h, 0, GL_BGRA, GL_UNSIGNED_BYTE, s->pixels);
    gl.panel_aspect = (float)s->h / (float)s->w;
    SDL_FreeSurface(s);
}

static void make_sampler(distortion_gl& gl)
{
    if (!GLEW_VERSION_3_3 && !GLEW_ARB_sampler_objects)
        return;
    glGenSamplers(1, &gl.sampler);
    glSamplerParameteri(gl.sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(gl.sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(gl.sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(gl.sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// `VIREO_DISTORTION=off` asks for the undistorted copy, to look at the eye images as rendered.
static bool distortion_wanted()
{
    const char* v = getenv("VIREO_DISTORTION");
    return !(v && strcmp(v, "off") == 0);
}

// The entry points the pass, and the saving and restoring around it, cannot do without.
static bool pass_supported()
{
    return glCreateShader && glBlitFramebuffer && glGenVertexArrays && glBindVertexArray;
}

static void make_resources(distortion_gl& gl)
{
    gl.tried = true;
    gl.context = SDL_GL_GetCurrentContext();
    if (distortion_wanted())
        gl.plain = build_pass(false);
    if (gl.plain.id) {
        gl.with_panel = build_pass(true);
        make_mesh(gl);
        make_sampler(gl);
        make_panel_texture(gl);
    }
    glGenFramebuffers(1, &gl.copy_fbo);
}

// Everything the pass changes, as the program had it.
struct saved_gl {
    GLint program, active_texture, texture[2], sampler[2], draw_fbo, read_fbo, vertex_array, array_buffer;
    GLint viewport[4], scissor[4], polygon_mode[2];
    GLint unpack[6], unpack_buffer;
    GLfloat clear_colour[4];
    GLboolean colour_mask[4];
    GLboolean enabled[9];
};

static const GLenum switched_off[9] = {
    GL_DEPTH_TEST, GL_CULL_FACE, GL_BLEND, GL_SCISSOR_TEST, GL_STENCIL_TEST,
    GL_ALPHA_TEST, GL_COLOR_LOGIC_OP, GL_FRAMEBUFFER_SRGB, GL_RASTERIZER_DISCARD,
};

static const GLenum unpack_names[6] = {
    GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
    GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST,
};

static void save_gl(saved_gl& s)
{
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.active_texture);
    for (int unit = 0; unit < 2; unit++) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture[unit]);
        s.sampler[unit] = 0;
        if (GLEW_VERSION_3_3 || GLEW_ARB_sampler_objects)
            glGetIntegerv(GL_SAMPLER_BINDING, &s.sampler[unit]);
    }
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.draw_fbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.read_fbo);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertex_array);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.array_buffer);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_SCISSOR_BOX, s.scissor);
    glGetIntegerv(GL_POLYGON_MODE, s.polygon_mode);
    for (int i = 0; i < 6; i++)
        glGetIntegerv(unpack_names[i], &s.unpack[i]);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &s.unpack_buffer);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clear_colour);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colour_mask);
    for (int i = 0; i < 9; i++)
        s.enabled[i] = glIsEnabled(switched_off[i]);
}

static void restore_gl(const saved_gl& s)
{
    for (int i = 0; i < 9; i++)
        (s.enabled[i] ? glEnable : glDisable)(switched_off[i]);
    glColorMask(s.colour_mask[0], s.colour_mask[1], s.colour_mask[2], s.colour_mask[3]);
    glClearColor(s.clear_colour[0], s.clear_colour[1], s.clear_colour[2], s.clear_colour[3]);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, (GLuint)s.unpack_buffer);
    for (int i = 0; i < 6; i++)
        glPixelStorei(unpack_names[i], s.unpack[i]);
    // The compatibility profile keeps one mode per face; the query gives front then back.
    glPolygonMode(GL_FRONT, (GLenum)s.polygon_mode[0]);
    glPolygonMode(GL_BACK, (GLenum)s.polygon_mode[1]);
    glScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)s.read_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)s.draw_fbo);
    // The element buffer binding belongs to the vertex array, so it comes back with it.
    glBindVertexArray((GLuint)s.vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)s.array_buffer);
    for (int unit = 1; unit >= 0; unit--) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, (GLuint)s.texture[unit]);
        if (GLEW_VERSION_3_3 || GLEW_ARB_sampler_objects)
            glBindSampler(unit, (GLuint)s.sampler[unit]);
    }
    glActiveTexture((GLenum)s.active_texture);
    glUseProgram((GLuint)s.program);
}

// The state the pass draws with: the whole back buffer, every colour written, nothing tested.
static void set_pass_state(ovrSizei back_buffer)
{
    for (GLenum cap : switched_off)
        glDisable(cap);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, back_buffer.w, back_buffer.h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

static GLuint texture_name(const ovrTexture& t) { return ((const ovrGLTexture&)t).OGL.TexId; }

static bool usable(const ovrTexture& t)
{
    const ovrTextureHeader& h = t.Header;
    return h.API == ovrRenderAPI_OpenGL && texture_name(t) && h.TextureSize.w > 0 && h.TextureSize.h > 0 &&
           h.RenderViewport.Size.w > 0 && h.RenderViewport.Size.h > 0;
}

// The lens of the eye and where its image lies: the field of view, the viewport inside the texture
// and the time warp rotation.
static void set_eye_uniforms(const distortion_config& config, const pass_program& p, int eye, const ovrTexture& t, const ovrQuatf* warp)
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
    int half_w = s.config.back_buffer.w / 2;
    glViewport(eye * half_w, 0, half_w, s.config.back_buffer.h);
    set_eye_uniforms(s.config, p, eye, t, warp);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_name(t));
    glDrawElements(GL_TRIANGLES, s.gl.index_count, GL_UNSIGNED_INT, nullptr);
}

static void distort_eyes(const distortion_state& s, const ovrTexture eye_texture[2], const ovrQuatf* warp,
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
        if (usable(eye_texture[eye]))
            draw_eye(s, p, eye, eye_texture[eye], warp);
}

// Without the shader: each eye's viewport scaled into its half (nearest texel, as a filtered blit
// would blend in texels from beyond the viewport at its edges), and the warning as a plain panel.
static void copy_eyes(const distortion_state& s, const ovrTexture eye_texture[2], bool show_warning)
{
    int half_w = s.config.back_buffer.w / 2, h = s.config.back_buffer.h;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.gl.copy_fbo);
    for (int eye = 0; eye < 2; eye++) {
        if (!usable(eye_texture[eye]))
            continue;
        const ovrRecti& vp = eye_texture[eye].Header.RenderViewport;
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               texture_name(eye_texture[eye]), 0);
        if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            glBlitFramebuffer(vp.Pos.x, vp.Pos.y, vp.Pos.x + vp.Size.w, vp.Pos.y + vp.Size.h, eye * half_w, 0,
                              (eye + 1) * half_w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Detached again, so that the program's texture is not left attached to a framebuffer of ours.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    if (!show_warning)
        return;
    glEnable(GL_SCISSOR_TEST);
    glClearColor(hsw_background.r / 255.0f, hsw_background.g / 255.0f, hsw_background.b / 255.0f, 1);
    for (int eye = 0; eye < 2; eye++) {
        glScissor(eye * half_w + half_w / 4, h / 3, half_w / 2, h / 3);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

void distortion_present(distortion_state& s, const ovrTexture eye_texture[2], const ovrQuatf* warp,
                        bool show_warning)
{
    distortion_gl& gl = s.gl;
    if (!s.configured || !eye_texture)
        return;
    // Without these even the state could not be put back (restoring binds a vertex array), so
    // nothing of the program's state is touched.
    if (!gl.tried && !pass_supported()) {
        gl.tried = true;
        fputs("vireo runtime: this OpenGL lacks shaders, vertex arrays or framebuffer blits; the eye images "
              "are not shown\n", stderr);
    }
    if (gl.tried && !gl.copy_fbo)
        return;
    saved_gl saved;
    save_gl(saved);
    if (!gl.tried)
        make_resources(gl);
    if (gl.copy_fbo) {
        set_pass_state(s.config.back_buffer);
        if (gl.plain.id)
            distort_eyes(s, eye_texture, warp, show_warning);
        else
            copy_eyes(s, eye_texture, show_warning);
    }
    restore_gl(saved);
}

void distortion_shutdown(distortion_state& s)
{
    distortion_gl& gl = s.gl;
    s.configured = false;
    // Objects of a context that is still current are deleted; those of a gone context went with it.
    if (gl.tried && gl.context && gl.context == SDL_GL_GetCurrentContext()) {
        for (GLuint prog : {gl.plain.id, gl.with_panel.id})
            if (prog)
                glDeleteProgram(prog);
        if (gl.vao)
            glDeleteVertexArrays(1, &gl.vao);
        for (GLuint buf : {gl.vertices, gl.indices})
            if (buf)
                glDeleteBuffers(1, &buf);
        if (gl.sampler)
            glDeleteSamplers(1, &gl.sampler);
        if (gl.panel_tex)
            glDeleteTextures(1, &gl.panel_tex);
        if (gl.copy_fbo)
            glDeleteFramebuffers(1, &gl.copy_fbo);
    }
    gl = {};
}
