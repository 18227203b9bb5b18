// A lens like the virtual HMD's, fixed here so that tuning the runtime's values does not move the tests.
#ifndef VIREO_TESTS_DISTORTION_LENS_FIXTURE_H
#define VIREO_TESTS_DISTORTION_LENS_FIXTURE_H

#include "lens.h"

inline const lens_model test_lens = {
    {0.795f, 0.103f, -0.145f, 0.247f}, {0.985f, 1.0f, 1.015f}, 480, 1.0735f, {{496, 540}, {464, 540}}, {960, 1080},
};

// Fields of view of the two eyes: the outer tangent larger than the inner one, mirrored.
inline const ovrFovPort test_fov[2] = {{1.33f, 1.33f, 1.19f, 1.06f}, {1.33f, 1.33f, 1.06f, 1.19f}};

#endif
