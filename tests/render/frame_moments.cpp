// Captures the OpenGL state through the recording stand-in's call hook.
#include "frame_moments.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "recorder.h"

// Runs inside the runtime call being recorded, before it answers, so the queries see the frame's
// state at that instant.
static void on_call(const char* line, void* user)
{
    gl_moment m;
    m.call = line;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, m.projection);
    glGetIntegerv(GL_VIEWPORT, m.viewport);
    glGetIntegerv(GL_MATRIX_MODE, &m.matrix_mode);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m.framebuffer);
    static_cast<std::vector<gl_moment>*>(user)->push_back(m);
}

// Only the pointer is kept, so out must outlive the hook or on_call be cleared first.
void capture_moments(std::vector<gl_moment>* out)
{
    recorder_settings* s = recorder_settings_get();
    s->on_call = on_call;
    s->on_call_user = out;
}

// The result points into moments, so a later append or clear can leave it dangling.
const gl_moment* moment_at(const std::vector<gl_moment>& moments, const std::string& prefix)
{
    for (const gl_moment& m : moments)
        if (m.call.compare(0, prefix.size(), prefix) == 0)
            return &m;
    ADD_FAILURE() << "no runtime call " << prefix << " in this frame";
    return nullptr;
}
