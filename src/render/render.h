// The stereo frame: both eyes drawn into the eye render target and handed to the runtime.
#ifndef VIREO_RENDER_H
#define VIREO_RENDER_H

// One frame on the HMD; main calls it once per loop pass.
void render();

// The per-eye draw step: the scene.
void draw();

// Rotation of quaternion q (x, y, z, w) as 16 floats in glMultMatrixf order; q is used unnormalised.
void quat_to_matrix(const float* q, float* mat);

#endif
