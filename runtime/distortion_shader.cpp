// Building the lens pass's shader program and finding its uniforms.
#include "distortion_shader.h"

#include <GL/glew.h>
#include <stdio.h>
#include <string.h>

#include <string>

// Builds the lens pass's shader program in a plain or a panel variant from one pair of sources,
// then looks up its uniforms. The vertex stage is compiled first, then the fragment stage, then
// both are linked; the first step to fail leaves its log in a shared buffer, which becomes the one
// line printed. A failed build yields id 0, which callers test before drawing. The OpenGL context
// must be current throughout.
static_assert(sizeof(GLuint) == sizeof(unsigned int) && sizeof(GLint) == sizeof(int),
              "pass_program keeps OpenGL names and locations as plain integers");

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
    // Skipped after a vertex failure, so the log still holds that stage's message.
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fs_source, log, sizeof log) : 0;
    GLuint prog = 0;
    if (vs && fs) {
        prog = glCreateProgram();
        glAttachShader(prog, vs);
        glAttachShader(prog, fs);
        // Attribute bindings take effect only at linking, so this comes first; it fixes the mesh's
        // position at index 0 in both variants.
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
    // A linked program keeps its attached shaders alive, so deleting them here only drops our
    // names for them.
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

pass_program distortion_build_pass(bool panel)
{
    // GLSL wants #version ahead of everything but comments and blanks, so the define follows it.
    std::string head = panel ? "#version 120\n#define PANEL 1\n" : "#version 120\n";
    pass_program p = {};
    p.id = distortion_build_program((head + distortion_vertex_source).c_str(),
                                    (head + distortion_fragment_source).c_str());
    if (!p.id)
        return p;
    // A uniform the linked program does not use gets location -1, which glUniform calls silently
    // ignore, so the draw code can set the panel's uniforms for either variant.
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
