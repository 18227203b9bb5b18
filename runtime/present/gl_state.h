// The OpenGL state the runtime shares with the program: what the distortion renderer (and the
// OpenXR frame end, which copies instead) saves before drawing, the state it draws with, and the
// restoring after, so the program finds its frame state as it was.
#ifndef VIREO_RUNTIME_GL_STATE_H
#define VIREO_RUNTIME_GL_STATE_H

#include <GL/glew.h>

#include <iterator>

#include "ovr.h"

// Everything the renderer changes, as the program had it.
struct saved_gl {
    // The switches the renderer turns off to draw.
    static constexpr GLenum switches[] = {
        GL_DEPTH_TEST, GL_CULL_FACE, GL_BLEND, GL_SCISSOR_TEST, GL_STENCIL_TEST,
        GL_ALPHA_TEST, GL_COLOR_LOGIC_OP, GL_FRAMEBUFFER_SRGB, GL_RASTERIZER_DISCARD,
    };
    // The pixel unpack parameters it sets to load the warning panel.
    static constexpr GLenum unpack_names[] = {
        GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
        GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST,
    };
    // The texture units it binds: the eye image and the warning panel.
    static constexpr int units = 2;

    GLint program, active_texture, texture[units], sampler[units], draw_fbo, read_fbo, vertex_array, array_buffer;
    GLint viewport[4], scissor[4], polygon_mode[2];
    GLint unpack[std::size(unpack_names)], unpack_buffer;
    GLfloat clear_colour[4];
    GLboolean colour_mask[4];
    GLboolean enabled[std::size(switches)];
};

void gl_state_save(saved_gl& s);

// The state the renderer draws with: framebuffer 0 over the whole back buffer, black to clear with,
// every colour written, nothing tested, filled polygons.
void gl_state_set_for_pass(ovrSizei back_buffer);

// Unpacking from client memory, rows of `row_length` 4-byte pixels, nothing skipped or swapped: for
// the renderer's own images.
void gl_state_set_unpack(int row_length);

void gl_state_restore(const saved_gl& s);

#endif
