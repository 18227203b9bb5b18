// The census of OpenGL objects by name.
#include "gl_census.h"

#include <GL/glew.h>

namespace {

// Counts live OpenGL objects by putting every name in a range to one query per kind. The kinds
// table ties a label, a counter in gl_census and a query together, and counting, comparing and
// printing all walk it. A new kind therefore needs a counter, a query and a row, or it is left out
// of all three.
struct kind {
    const char* name;
    int gl_census::*count;
    bool (*is)(GLuint);
};

// The queries through GLEW are read at the call, after GLEW is loaded; one the context lacks
// answers no.
bool is_texture(GLuint n) { return glIsTexture(n); }
// GLEW's entry points are function pointers, null when not loaded, so the pointer is tested before
// the call.
bool is_buffer(GLuint n) { return glIsBuffer && glIsBuffer(n); }
bool is_framebuffer(GLuint n) { return glIsFramebuffer && glIsFramebuffer(n); }
bool is_renderbuffer(GLuint n) { return glIsRenderbuffer && glIsRenderbuffer(n); }
bool is_program(GLuint n) { return glIsProgram && glIsProgram(n); }
bool is_shader(GLuint n) { return glIsShader && glIsShader(n); }
bool is_sampler(GLuint n) { return glIsSampler && glIsSampler(n); }
bool is_vertex_array(GLuint n) { return glIsVertexArray && glIsVertexArray(n); }

const kind kinds[] = {
    {"textures", &gl_census::textures, is_texture},
    {"buffers", &gl_census::buffers, is_buffer},
    {"framebuffers", &gl_census::framebuffers, is_framebuffer},
    {"renderbuffers", &gl_census::renderbuffers, is_renderbuffer},
    {"programs", &gl_census::programs, is_program},
    {"shaders", &gl_census::shaders, is_shader},
    {"samplers", &gl_census::samplers, is_sampler},
    {"vertex arrays", &gl_census::vertex_arrays, is_vertex_array},
};

}  // namespace

gl_census gl_census_take(unsigned int last_name)
{
    gl_census c = {};
    // Names start at 1 because 0 is never an object. A name that was generated but never bound is
    // not yet a texture or buffer and adds nothing.
    for (const kind& k : kinds)
        for (GLuint n = 1; n <= last_name; n++)
            c.*k.count += k.is(n);
    return c;
}

bool operator==(const gl_census& a, const gl_census& b)
{
    for (const kind& k : kinds)
        if (a.*k.count != b.*k.count)
            return false;
    return true;
}

std::ostream& operator<<(std::ostream& out, const gl_census& c)
{
    const char* sep = "";
    for (const kind& k : kinds) {
        out << sep << k.name << " " << c.*k.count;
        sep = ", ";
    }
    return out;
}
