// The distortion renderer: shows each eye's image through its lens in the window's back buffer,
// with the health-and-safety warning over it while shown. It shares the program's OpenGL
// context, so it restores every piece of state it changes.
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

// Called by ovrHmd_ConfigureRendering with the OpenGL context current; false when it cannot render.
bool distortion_configure(const distortion_config& cfg);

// Draws both eyes into the current framebuffer 0. `warp`, when not null, holds per eye the rotation
// (as a unit quaternion, eye space) by which to turn its image for time warp.
void distortion_present(const ovrTexture eye_texture[2], const ovrQuatf* warp, bool show_warning);

// Forgets the configuration; the OpenGL objects end with the context.
void distortion_shutdown();

#endif
