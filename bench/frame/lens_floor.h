// The least an exact lens pass costs here, for the frame benchmark to set beside the runtime's.
#ifndef VIREO_BENCH_LENS_FLOOR_H
#define VIREO_BENCH_LENS_FLOOR_H

#include "core/lens.h"
#include "ovr.h"

// Builds the floor's shader; false (with a line) when it does not build.
bool lens_floor_start();

// Draws both eyes of the window (w by h) through `lens` from the program's eye images, one quad per
// eye, and returns its wall-clock milliseconds (glFinish before and after). OpenGL state it touches
// is put back.
double lens_floor_draw(const lens_model& lens, const ovrGLTexture eye[2], const ovrFovPort fov[2], int w, int h);

void lens_floor_stop();

#endif
