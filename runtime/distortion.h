// The distortion renderer: shows each eye's image through its lens in the window's back buffer,
// with the health-and-safety warning over it while shown. It shares the program's OpenGL
// context, so it restores every piece of state it changes.
//
// Distortion capability bits: time warp (0x02) is honoured whenever the frame end passes warp
// rotations; overdrive (0x80) is accepted and does nothing, as the virtual panel has no pixel
// response to make up for.
#ifndef VIREO_RUNTIME_DISTORTION_H
#define VIREO_RUNTIME_DISTORTION_H

#include "lens.h"
#include "ovr.h"

struct distortion_config {
    ovrSizei back_buffer;      // window size the frame is presented at
    unsigned int caps;         // distortion capability bits
    ovrFovPort fov[2];         // fields of view the eye images are rendered with
    const lens_model* lens;
};

// Uniform locations of one build of the lens shader (GL names and locations as plain integers, so
// that the HMD record need not include OpenGL's headers).
struct pass_program {
    unsigned int id;
    int eye_px, center, unit_px, k, chroma, warp, uv_scale, uv_offset, viewport, clamp_rect, panel_rect;
    int eye_image, panel;
};

// The OpenGL objects of one renderer, made on its first present in the context current then;
// `tried` keeps a failure from being retried (and reported) on every frame.
struct distortion_gl {
    bool tried;
    void* context;            // the SDL_GLContext the objects belong to
    pass_program plain;       // id 0: present undistorted copies instead
    pass_program with_panel;  // the same with the warning panel; id 0: the warning is not drawn
    unsigned int vao, vertices, indices;
    int index_count;
    unsigned int sampler;     // linear, clamped: the eye texture's own parameters stay the program's
    unsigned int panel_tex;
    float panel_aspect;       // panel height over width
    unsigned int copy_fbo;    // read framebuffer of the undistorted copy
};

// Everything of one HMD's distortion renderer; value-initialised ({}) it is unconfigured and has no
// OpenGL objects.
struct distortion_state {
    distortion_config config;
    bool configured;
    distortion_gl gl;
};

// Called by ovrHmd_ConfigureRendering with the OpenGL context current; false when it cannot render
// (no lens, or a back buffer too small to split into two eye halves).
bool distortion_configure(distortion_state& s, const distortion_config& cfg);

// Draws both eyes into framebuffer 0: the left eye's image in the left half of the back buffer, the
// right eye's in the right half. `warp`, when not null, holds per eye the rotation (as a unit
// quaternion, eye space) by which to turn its view before looking it up in the image. The shader
// and the warning panel are made on the first call; if the shader cannot be built, each eye's image
// is copied undistorted instead (so it is with the setting VIREO_DISTORTION=off).
void distortion_present(distortion_state& s, const ovrTexture eye_texture[2], const ovrQuatf* warp, bool show_warning);

// Forgets the configuration and the OpenGL objects of this renderer (deleting them if their context
// is current, as it is when the program destroys its HMD before its window); the next present makes
// them anew. Other renderers' objects are untouched.
void distortion_shutdown(distortion_state& s);

// Builds a shader program from its two sources; 0, and one line on standard error, when either
// does not compile or the two do not link.
unsigned int distortion_build_program(const char* vertex_source, const char* fragment_source);

#endif
