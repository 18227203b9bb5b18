// The OpenGL state record.
#include "support/gl_state.h"

#include <GL/glew.h>

#include <sstream>

namespace {

// Reads OpenGL state into a flat list of named number vectors and reports where two such lists
// differ. gl_state_snapshot records the texture units first and then a fixed table of queries, and
// both go through get. Because the order is the same at each call, gl_state_changes can pair the
// entries by position. Reading needs a current context with GLEW loaded; comparing needs neither.
void get(gl_state& s, const std::string& name, GLenum what, int n)
{
    // OpenGL writes as many values as the queried state has, whatever n says, so the buffer has
    // room for a 4 by 4 matrix, the largest item asked for. The resize then drops the unused
    // zeros, leaving for example 4 values for the viewport.
    std::vector<double> v(16);
    glGetDoublev(what, v.data());
    v.resize(n);
    s.items.push_back({name, v});
}

// The texture units the program and a renderer beside it use.
void get_units(gl_state& s)
{
    // The bindings below belong to the active unit, so the loop has to switch units, and the
    // caller's choice is kept here to be put back.
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int u = 0; u < 3; u++) {
        std::string unit = ", unit " + std::to_string(u);
        glActiveTexture(GL_TEXTURE0 + u);
        get(s, "2D texture" + unit, GL_TEXTURE_BINDING_2D, 1);
        get(s, "sampler" + unit, GL_SAMPLER_BINDING, 1);
        get(s, "2D texturing enabled" + unit, GL_TEXTURE_2D, 1);
        // The environment mode is not a glGet value; it has its own query and is stored as a
        // double to fit the record.
        GLint env = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
        s.items.push_back({"texture environment" + unit, {(double)env}});
    }
    glActiveTexture((GLenum)active);
}

}  // namespace

gl_state gl_state_snapshot()
{
    gl_state s;
    // This runs before the table and restores the active unit, so the active unit, texture matrix
    // and texture coordinate recorded below are the caller's and not those of unit 2.
    get_units(s);
    const struct {
        const char* name;
        GLenum what;
        int n;
    } items[] = {
        {"program", GL_CURRENT_PROGRAM, 1},
        {"active texture unit", GL_ACTIVE_TEXTURE, 1},
        {"draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING, 1},
        {"read framebuffer", GL_READ_FRAMEBUFFER_BINDING, 1},
        {"renderbuffer", GL_RENDERBUFFER_BINDING, 1},
        {"viewport", GL_VIEWPORT, 4},
        {"scissor box", GL_SCISSOR_BOX, 4},
        {"matrix mode", GL_MATRIX_MODE, 1},
        {"modelview matrix", GL_MODELVIEW_MATRIX, 16},
        {"projection matrix", GL_PROJECTION_MATRIX, 16},
        {"texture matrix", GL_TEXTURE_MATRIX, 16},
        {"modelview stack depth", GL_MODELVIEW_STACK_DEPTH, 1},
        {"projection stack depth", GL_PROJECTION_STACK_DEPTH, 1},
        {"vertex array", GL_VERTEX_ARRAY_BINDING, 1},
        {"array buffer", GL_ARRAY_BUFFER_BINDING, 1},
        {"element buffer", GL_ELEMENT_ARRAY_BUFFER_BINDING, 1},
        {"pixel unpack buffer", GL_PIXEL_UNPACK_BUFFER_BINDING, 1},
        {"unpack alignment", GL_UNPACK_ALIGNMENT, 1},
        {"unpack row length", GL_UNPACK_ROW_LENGTH, 1},
        {"pack alignment", GL_PACK_ALIGNMENT, 1},
        {"polygon mode", GL_POLYGON_MODE, 2},
        {"front face", GL_FRONT_FACE, 1},
        {"cull face mode", GL_CULL_FACE_MODE, 1},
        {"shade model", GL_SHADE_MODEL, 1},
        {"blend source", GL_BLEND_SRC_RGB, 1},
        {"blend destination", GL_BLEND_DST_RGB, 1},
        {"depth function", GL_DEPTH_FUNC, 1},
        {"clear colour", GL_COLOR_CLEAR_VALUE, 4},
        {"colour write mask", GL_COLOR_WRITEMASK, 4},
        {"depth write mask", GL_DEPTH_WRITEMASK, 1},
        {"current colour", GL_CURRENT_COLOR, 4},
        {"current texture coordinate", GL_CURRENT_TEXTURE_COORDS, 4},
        {"depth test", GL_DEPTH_TEST, 1},
        {"cull face", GL_CULL_FACE, 1},
        {"lighting", GL_LIGHTING, 1},
        {"light 0", GL_LIGHT0, 1},
        {"light 1", GL_LIGHT1, 1},
        {"normalize", GL_NORMALIZE, 1},
        {"colour material", GL_COLOR_MATERIAL, 1},
        {"blend", GL_BLEND, 1},
        {"scissor test", GL_SCISSOR_TEST, 1},
        {"stencil test", GL_STENCIL_TEST, 1},
        {"alpha test", GL_ALPHA_TEST, 1},
        {"sRGB framebuffer", GL_FRAMEBUFFER_SRGB, 1},
    };
    // The n of each row must be the number of values the state has: too small would hide changes
    // in the later ones, too large would add zeros.
    for (auto& i : items)
        get(s, i.name, i.what, i.n);
    return s;
}

static std::string values(const std::vector<double>& v)
{
    // A space goes before each value but the first, so a viewport reads "0 0 64 64".
    std::ostringstream out;
    for (size_t i = 0; i < v.size(); i++)
        out << (i ? " " : "") << v[i];
    return out.str();
}

std::string gl_state_changes(const gl_state& before, const gl_state& after)
{
    std::string changes;
    // Entries are matched by index, so lists of different length cannot be compared; the text
    // returned is not empty and so still counts as a change.
    if (before.items.size() != after.items.size())
        return "the records differ in length\n";
    // Values are compared exactly, without a tolerance: state that was saved and restored should
    // read back the same.
    for (size_t i = 0; i < before.items.size(); i++)
        if (before.items[i].value != after.items[i].value)
            changes += before.items[i].name + ": " + values(before.items[i].value) + " -> " +
                       values(after.items[i].value) + "\n";
    return changes;
}
