// The OpenGL objects of one distortion renderer: the lens shader's builds, the quad it draws, the
// sampler, the warning panel's texture and the framebuffer of the undistorted copy.
#ifndef VIREO_RUNTIME_DISTORTION_RESOURCES_H
#define VIREO_RUNTIME_DISTORTION_RESOURCES_H

#include "distortion_shader.h"

// Made on the first present in the context current then; `tried` keeps a failure from being retried
// (and reported) on every frame. Names as plain integers, so that the HMD record need not include
// OpenGL's headers.
struct distortion_gl {
    bool tried;
    void* context;            // the SDL_GLContext the objects belong to
    pass_program plain;       // id 0: present undistorted copies instead
    pass_program straight;    // the same without a time warp turn; id 0: plain draws those frames
    pass_program with_panel;  // the same with the warning panel; id 0: the warning is not drawn
    pass_program panel_only;  // the warning panel alone, where it covers every channel
    pass_program inside, straight_inside;  // plain and straight where every channel is well inside
    pass_program black;       // where no channel reaches the image; id 0: the others draw there
    unsigned int vao, vertices;
    unsigned int band_vao, band_vertices;  // the boxes of the image's bands, filled each frame
    unsigned int sampler;     // linear, clamped: the eye texture's own parameters stay the program's
    unsigned int panel_tex;
    float panel_aspect;       // panel height over width
    unsigned int overlay_tex; // the frame-timing overlay's image, made when first shown
    unsigned int copy_fbo;    // read framebuffer of the undistorted copy; 0: nothing can be shown
};

// Makes the objects with the program's context current, after its state was saved (it changes
// bindings and the unpack state). Without `lens_pass` (VIREO_DISTORTION=off asks for the
// undistorted copy) the lens shader is left out, and the rest of the pass with it, as it is when
// the shader does not build.
void distortion_resources_make(distortion_gl& gl, bool lens_pass);

// Loads a head-locked image (32-bit ARGB pixels, rows of `row_length` pixels) into the texture
// `tex`, made first when `tex` is 0, filtered and clamped. Called after the program's state was
// saved: it changes unit 1's binding and the unpack state.
void distortion_resources_upload_image(unsigned int& tex, int w, int h, int row_length, const void* pixels);

// Deletes the objects when their context is current (those of a gone context went with it) and
// forgets them in any case.
void distortion_resources_free(distortion_gl& gl);

#endif
