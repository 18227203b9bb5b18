// Making and deleting the distortion renderer's OpenGL objects.
#include "distortion_resources.h"

#include <GL/glew.h>
#include <SDL.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "gl_state.h"
#include "hsw.h"

// Makes the lens pass's OpenGL objects in one call and deletes them in another, keeping their
// names in the distortion_gl given. The plain build decides the rest: once it is there, the other
// builds, the vertex arrays, the sampler and the panel texture follow, and a build, sampler or
// panel that cannot be made leaves 0 for the drawing code to test. Making records the current
// context, which freeing compares before it deletes.
static_assert(sizeof(GLuint) == sizeof(unsigned int) && sizeof(GLsizei) == sizeof(int),
              "distortion_gl keeps OpenGL names and counts as plain integers");

// One quad, 0 to 1 both ways, as a triangle strip: the vertex shader places it on a rectangle; and
// the vertex array of the bands' boxes, given as triangles across the whole half.
static void make_quad(distortion_gl& gl)
{
    static const GLfloat corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glGenVertexArrays(1, &gl.vao);
    glBindVertexArray(gl.vao);
    glGenBuffers(1, &gl.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vertices);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenVertexArrays(1, &gl.band_vao);
    glBindVertexArray(gl.band_vao);
    glGenBuffers(1, &gl.band_vertices);
    glBindBuffer(GL_ARRAY_BUFFER, gl.band_vertices);
    glEnableVertexAttribArray(0);
    // The vertex array keeps the buffer bound at this call, so band_vertices must be bound before
    // it. The buffer has no storage yet; later glBufferData calls fill the same name, and this
    // setup stays valid.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

void distortion_resources_upload_image(unsigned int& tex, int w, int h, int row_length, const void* pixels)
{
    // A later upload keeps the name and replaces the storage below, so the size may change between
    // calls.
    if (!tex)
        glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_state_set_unpack(row_length);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
}

// The warning panel, set once.
static void make_panel_texture(distortion_gl& gl)
{
    SDL_Surface* s = hsw_render(HSW_FONT_PATH);
    // Without an image panel_tex stays 0, and the drawing code then leaves the warning out.
    if (!s)
        return;
    // The pitch counts bytes, the row length pixels of four bytes: a pitch of 2048 gives 512.
    distortion_resources_upload_image(gl.panel_tex, s->w, s->h, s->pitch / 4, s->pixels);
    gl.panel_aspect = (float)s->h / (float)s->w;
    SDL_FreeSurface(s);
}

static void make_sampler(distortion_gl& gl)
{
    // Without sampler objects the name stays 0 and the textures' own filtering applies.
    if (!GLEW_VERSION_3_3 && !GLEW_ARB_sampler_objects)
        return;
    glGenSamplers(1, &gl.sampler);
    glSamplerParameteri(gl.sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(gl.sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(gl.sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(gl.sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void distortion_resources_make(distortion_gl& gl, bool lens_pass)
{
    gl.tried = true;
    gl.context = SDL_GL_GetCurrentContext();
    if (lens_pass)
        gl.plain = distortion_build_pass(pass_eye, "showing the eye images undistorted");
    if (gl.plain.id) {
        gl.straight = distortion_build_pass(pass_eye_straight);
        gl.with_panel = distortion_build_pass(pass_eye_and_panel);
        gl.panel_only = distortion_build_pass(pass_panel_only);
        gl.inside = distortion_build_pass(pass_eye_inside);
        gl.straight_inside = distortion_build_pass(pass_eye_straight_inside);
        gl.black = distortion_build_pass(pass_black);
        make_quad(gl);
        make_sampler(gl);
        make_panel_texture(gl);
    }
    // Outside the branch, because the undistorted copy is needed when the lens shader is not
    // there.
    glGenFramebuffers(1, &gl.copy_fbo);
}

void distortion_resources_free(distortion_gl& gl)
{
    // Names belong to their context; in another one the same numbers could be other objects. The
    // null test keeps an unset context from matching when none is current.
    if (gl.tried && gl.context && gl.context == SDL_GL_GetCurrentContext()) {
        for (GLuint prog : {gl.plain.id, gl.straight.id, gl.with_panel.id, gl.panel_only.id, gl.inside.id,
                           gl.straight_inside.id, gl.black.id})
            if (prog)
                glDeleteProgram(prog);
        for (GLuint vao : {gl.vao, gl.band_vao})
            if (vao)
                glDeleteVertexArrays(1, &vao);
        for (GLuint buffer : {gl.vertices, gl.band_vertices})
            if (buffer)
                glDeleteBuffers(1, &buffer);
        if (gl.sampler)
            glDeleteSamplers(1, &gl.sampler);
        for (GLuint tex : {gl.panel_tex, gl.overlay_tex})
            if (tex)
                glDeleteTextures(1, &tex);
        if (gl.copy_fbo)
            glDeleteFramebuffers(1, &gl.copy_fbo);
    }
    // Clears `tried` as well, so the objects can be made again.
    gl = {};
}
