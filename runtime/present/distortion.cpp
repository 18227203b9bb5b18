// The distortion renderer's steps: configure, and per frame save the program's state, make the
// objects on the first frame, draw through the lens (or copy undistorted), restore.
#include "distortion.h"

#include <GL/glew.h>
#include <SDL.h>
#include <string.h>

#include "core/eye_layout.h"
#include "core/say.h"
#include "distortion_copy.h"
#include "distortion_pass.h"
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
    s.overlay.placed = false;
    s.drawable_at_first = {};
    s.image[0] = s.image[1] = {};
    return true;
}

// Where the back buffer shows this frame, from the window's drawable size (the current window's
// when not given).
static void place_in_window(distortion_state& s, const ovrSizei* drawable)
{
    ovrSizei now = {0, 0};
    if (drawable)
        now = *drawable;
    else if (SDL_Window* win = SDL_GL_GetCurrentWindow())
        SDL_GL_GetDrawableSize(win, &now.w, &now.h);
    if (s.drawable_at_first.w == 0 && s.drawable_at_first.h == 0)
        s.drawable_at_first = now;
    s.shown = panel_in_window(s.config.back_buffer, s.drawable_at_first, now);
}

// True when the back buffer shows scaled in a window resized from outside, with bars to clear.
static bool resized_from_outside(const distortion_state& s)
{
    const ovrRecti& r = s.shown;
    return r.Pos.x != 0 || r.Pos.y != 0 || r.Size.w != s.config.back_buffer.w || r.Size.h != s.config.back_buffer.h;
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
    say_line("vireo runtime: this OpenGL lacks shaders, vertex arrays or framebuffer blits; the eye images "
             "are not shown");
}

// The overlay's pixels into its texture, on the first present after they changed; and where it
// shows, on the first present of a configuration or of a new size, even for pixels already uploaded.
static void prepare_overlay(distortion_state& s)
{
    distortion_overlay& o = s.overlay;
    if (o.pixels.empty())
        return;
    if (!o.uploaded) {
        distortion_resources_upload_image(s.gl.overlay_tex, o.w, o.h, o.w, o.pixels.data());
        o.uploaded = true;
    }
    if (!o.placed)
        distortion_pass_place_overlay(s);
}

void distortion_present(distortion_state& s, const ovrTexture eye_texture[2], const ovrQuatf* warp,
                        bool show_warning, const ovrSizei* drawable)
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
        s.overlay.uploaded = false;
    }
    if (s.gl.plain.id && !s.panel_placed)
        distortion_pass_place_panel(s);
    if (s.gl.plain.id)
        distortion_pass_place_image(s, eye_texture, warp);
    if (s.gl.with_panel.id)
        prepare_overlay(s);
    if (s.gl.copy_fbo) {
        place_in_window(s, drawable);
        gl_state_set_for_pass(s.config.back_buffer);
        bool lens = s.gl.plain.id != 0;
        // The lens pass writes every pixel of each half it draws; black is cleared in only when a
        // half is left out, for the bars of a resized window, or for the copy, whose warning panel
        // is drawn over it by clears.
        if (!lens || !eye_image_usable(eye_texture[0]) || !eye_image_usable(eye_texture[1]) ||
            resized_from_outside(s))
            glClear(GL_COLOR_BUFFER_BIT);
        if (lens)
            distortion_pass_draw(s, eye_texture, warp, show_warning);
        else
            distortion_copy_draw(s, eye_texture, show_warning);
    }
    gl_state_restore(saved);
}

void distortion_set_overlay(distortion_state& s, const SDL_Surface* image)
{
    distortion_overlay& o = s.overlay;
    bool same_size = image && o.w == image->w && o.h == image->h;
    o.pixels.clear();
    o.uploaded = false;
    o.placed = o.placed && same_size;
    if (!image || image->format->format != SDL_PIXELFORMAT_ARGB8888 || image->w < 1 || image->h < 1)
        return;
    o.w = image->w, o.h = image->h;
    o.pixels.resize((size_t)o.w * o.h);
    for (int y = 0; y < o.h; y++)
        memcpy(&o.pixels[(size_t)y * o.w], (const Uint8*)image->pixels + (size_t)y * image->pitch, (size_t)o.w * 4);
}

void distortion_free_objects(distortion_state& s) { distortion_resources_free(s.gl); }

void distortion_shutdown(distortion_state& s)
{
    s.configured = false;
    distortion_resources_free(s.gl);
}
