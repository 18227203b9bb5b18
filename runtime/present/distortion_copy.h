// The undistorted copy, shown when the lens shader cannot be built or is switched off.
#ifndef VIREO_RUNTIME_DISTORTION_COPY_H
#define VIREO_RUNTIME_DISTORTION_COPY_H

#include "distortion.h"

// Copies each usable eye image into its half of the back buffer, and while `show_warning` a plain
// panel of the warning's colour over each half. Called with the pass state set.
void distortion_copy_draw(const distortion_state& s, const ovrTexture eye_texture[2], bool show_warning);

#endif
