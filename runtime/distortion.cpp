// The distortion renderer's steps: configure, and per frame save the program's state, make the
// objects on the first frame, draw through the lens (or copy undistorted), restore.
#include "distortion.h"

#include <GL/glew.h>
#include <SDL.h>
#include <stdio.h>

#include "distortion_copy.h"
#include "distortion_pass.h"
#include "eye_layout.h"
#include "gl_state.h"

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
    s.panel_placed = false;
    return true;
}

// The entry points the pass, and the saving and restoring around it, cannot do without.
static bool pass_supported()
{
    return glCreateShader && glBlitFramebuffer && glGenVertexArrays && glBindVertexArray;
}

// Without these even the state could not be put back (restoring binds a vertex array), so nothing
// of the program's state is touched, and it is said once.
static void refuse_unsupported(distortion_gl& gl)
{
    gl.tried = true;
    gl.context = SDL_GL_GetCurrentContext();
    fputs("vireo runtime: this OpenGL lacks shaders, vertex arrays or framebuffer blits; the eye images "
          "are not shown\n", stderr);
}

void distortion_present(distortion_state& s, const ovrTexture eye_texture[2], const ovrQuatf* warp,
                        bool show_warning)
{
    if (!s.configured || !eye_texture)
        return;
    if (!s.gl.tried && !pass_supported())
        refuse_unsupported(s.gl);
    if (s.gl.tried && !s.gl.copy_fbo)
        return;
    saved_gl saved;
    gl_state_save(saved);
    if (!s.gl.tried) {
        distortion_resources_make(s.gl, !s.config.undistorted);
        s.panel_placed = false;
    }
    if (s.gl.plain.id && !s.panel_placed)
        distortion_pass_place_panel(s);
    if (s.gl.copy_fbo) {
        gl_state_set_for_pass(s.config.back_buffer);
        bool lens = s.gl.plain.id != 0;
        // The lens pass writes every pixel of each half it draws; black is cleared in only when a
        // half is left out, or for the copy, whose warning panel is drawn over it by clears.
        if (!lens || !eye_image_usable(eye_texture[0]) || !eye_image_usable(eye_texture[1]))
            glClear(GL_COLOR_BUFFER_BIT);
        if (lens)
            distortion_pass_draw(s, eye_texture, warp, show_warning);
        else
            distortion_copy_draw(s, eye_texture, show_warning);
    }
    gl_state_restore(saved);
}

void distortion_shutdown(distortion_state& s)
{
    s.configured = false;
    distortion_resources_free(s.gl);
}
