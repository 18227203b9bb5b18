// Building the lens pass's shader program and finding its uniforms.
#include "distortion_shader.h"

#include <GL/glew.h>
#include <string.h>

#include <string>

#include "core/say.h"


// Turns the two shared GLSL sources into one program for each pass kind. The kind picks the
// #define lines that go before both sources, the stages are compiled and linked, and the finished
// program is asked for its uniform locations. A failure at any of the building steps ends in id 0
// and a single console line, made from the first line of the log.
static_assert(sizeof(GLuint) == sizeof(unsigned int) && sizeof(GLint) == sizeof(int),
              "pass_program keeps OpenGL names and locations as plain integers");

// The first line of a shader or link log, so that a failure stays one line on the console.
static void first_line(char* log)
{
    char* nl = strchr(log, '\n');
    if (nl)
        *nl = 0;
}

// Writes to `log` only on failure, so the caller's text stays until something goes wrong.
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

unsigned int distortion_build_program(const char* vs_source, const char* fs_source, const char* fallback)
{
    char log[512] = "no log";
    GLuint vs = compile(GL_VERTEX_SHADER, vs_source, log, sizeof log);
    // Skipped once the vertex shader has failed, so that the log still tells of that failure.
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fs_source, log, sizeof log) : 0;
    GLuint prog = 0;
    if (vs && fs) {
        prog = glCreateProgram();
        glAttachShader(prog, vs);
        glAttachShader(prog, fs);
        // Takes effect only at linking, so it must come before it; 0 is the attribute index
        // make_quad sets up.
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
    // A shader still attached to a program is only marked here and goes when that program is
    // deleted.
    if (vs)
        glDeleteShader(vs);
    if (fs)
        glDeleteShader(fs);
    if (!prog) {
        // The driver's log may quote the source, or anything else: it is outside text.
        first_line(log);
        say_line("vireo runtime: the distortion shader failed to build (%s)%s%s",
                 say_escaped(log).c_str(), fallback ? "; " : "", fallback ? fallback : "");
    }
    return prog;
}

pass_program distortion_build_pass(pass_kind kind, const char* fallback)
{
    // Indexed by pass_kind, so the order must match the enum: pass_eye_inside is 4 and picks
    // INSIDE.
    static const char* const defines[] = {"",
                                          "#define STRAIGHT 1\n",
                                          "#define PANEL 1\n",
                                          "#define PANEL_ONLY 1\n",
                                          "#define INSIDE 1\n",
                                          "#define STRAIGHT 1\n#define INSIDE 1\n",
                                          "#define BLACK 1\n"};
    // GLSL wants #version ahead of everything else, so the defines go between it and the source.
    std::string head = std::string("#version 120\n") + defines[kind];
    pass_program p = {};
    p.id = distortion_build_program((head + distortion_vertex_source).c_str(),
                                    (head + distortion_fragment_source).c_str(), fallback);
    if (!p.id)
        return p;
    auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
    p.rect = at("rect");
    p.eye_px = at("eye_px");
    p.center = at("center");
    p.unit_px = at("unit_px");
    p.k = at("k");
    p.chroma = at("chroma");
    p.warp = at("warp");
    p.warp_to_tex = at("warp_to_tex");
    p.tex_map = at("tex_map");
    p.viewport = at("viewport");
    p.clamp_rect = at("clamp_rect");
    p.panel_rect = at("panel_rect");
    p.eye_image = at("eye_image");
    p.panel = at("panel");
    return p;
}
