// Saving, setting and restoring the OpenGL state around the distortion renderer.
#include "gl_state.h"

// Lets the distortion renderer draw inside another program's context and hand its OpenGL state
// back. Bindings, masks, unpack settings and switches are read into a saved_gl, set to known
// values for the pass and for uploads, and written back from the same record. Saving must come
// first, since the two setters overwrite what it reads. Saving and restoring walk the same lists
// of switches and unpack names, so each saved entry returns to its own name.
static bool have_samplers() { return GLEW_VERSION_3_3 || GLEW_ARB_sampler_objects; }

void gl_state_save(saved_gl& s)
{
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    // Read before the loop below, which changes the active unit.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.active_texture);
    for (int unit = 0; unit < saved_gl::units; unit++) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture[unit]);
        s.sampler[unit] = 0;
        // The query answers for the active unit, and without sampler objects it would be an OpenGL
        // error.
        if (have_samplers())
            glGetIntegerv(GL_SAMPLER_BINDING, &s.sampler[unit]);
    }
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.draw_fbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.read_fbo);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertex_array);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.array_buffer);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_SCISSOR_BOX, s.scissor);
    glGetIntegerv(GL_POLYGON_MODE, s.polygon_mode);
    for (size_t i = 0; i < std::size(saved_gl::unpack_names); i++)
        glGetIntegerv(saved_gl::unpack_names[i], &s.unpack[i]);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &s.unpack_buffer);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clear_colour);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colour_mask);
    for (size_t i = 0; i < std::size(saved_gl::switches); i++)
        s.enabled[i] = glIsEnabled(saved_gl::switches[i]);
}

void gl_state_set_for_pass(ovrSizei back_buffer)
{
    for (GLenum cap : saved_gl::switches)
        glDisable(cap);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Only drawing is sent to the window; the read framebuffer binding stays as it was.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, back_buffer.w, back_buffer.h);
    glClearColor(0, 0, 0, 1);
}

void gl_state_set_unpack(int row_length)
{
    // With a buffer bound here, glTexImage2D would take its pixel pointer as an offset into that
    // buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // A length of 0 makes OpenGL use the width of the uploaded image.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
}

void gl_state_restore(const saved_gl& s)
{
    for (size_t i = 0; i < std::size(saved_gl::switches); i++)
        (s.enabled[i] ? glEnable : glDisable)(saved_gl::switches[i]);
    glColorMask(s.colour_mask[0], s.colour_mask[1], s.colour_mask[2], s.colour_mask[3]);
    glClearColor(s.clear_colour[0], s.clear_colour[1], s.clear_colour[2], s.clear_colour[3]);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, (GLuint)s.unpack_buffer);
    for (size_t i = 0; i < std::size(saved_gl::unpack_names); i++)
        glPixelStorei(saved_gl::unpack_names[i], s.unpack[i]);
    // The compatibility profile keeps one mode per face; the query gives front then back.
    glPolygonMode(GL_FRONT, (GLenum)s.polygon_mode[0]);
    glPolygonMode(GL_BACK, (GLenum)s.polygon_mode[1]);
    glScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)s.read_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)s.draw_fbo);
    // The element buffer binding belongs to the vertex array, so it comes back with it.
    glBindVertexArray((GLuint)s.vertex_array);
    // This binding is not part of the vertex array's state, so it is put back on its own.
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)s.array_buffer);
    for (int unit = saved_gl::units - 1; unit >= 0; unit--) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, (GLuint)s.texture[unit]);
        if (have_samplers())
            glBindSampler(unit, (GLuint)s.sampler[unit]);
    }
    // Comes after the loop, which leaves unit 0 active.
    glActiveTexture((GLenum)s.active_texture);
    glUseProgram((GLuint)s.program);
}
