// Points of the demo scene with the material seen there, for checking a read-back frame, and the
// check of one such point in one eye's half.
#ifndef VIREO_TESTS_RENDER_SCENE_SAMPLES_H
#define VIREO_TESTS_RENDER_SCENE_SAMPLES_H

#include <gtest/gtest.h>

#include <cmath>

#include "eye_math.h"
#include "program_fixture.h"

// A point of the scene and the material seen there; no material for the textured room.
struct sample {
    const char* what;
    double x[3];
    const float* material;
};

inline const float grey[3] = {0.8f, 0.8f, 0.8f};
inline const float green[3] = {0.3f, 1, 0.3f};
inline const float red[3] = {1, 0.3f, 0.3f};
inline const float blue[3] = {0.3f, 0.3f, 1};
inline const float magenta[3] = {1, 0.3f, 1};
inline const float yellow[3] = {1, 1, 0.4f};

// Seen from 4 m behind the origin: the far pillars, the four cubes' faces towards the viewer (off
// the floor strip that runs through two of them), the strips' upper halves and the room.
inline const sample seen_from_behind[] = {
    {"left far pillar", {-5, 1.2, -4.75}, grey},
    {"right far pillar", {5, 1.2, -4.75}, grey},
    {"green cube, front", {-2, 0.25, 0.25}, green},
    {"green cube, top", {-2, 0.5, 0.15}, green},
    {"red cube", {0.12, 0.25, -1.75}, red},
    {"blue cube", {2, 0.25, 0.25}, blue},
    {"magenta cube, front", {0.12, 0.25, 2.25}, magenta},
    {"magenta cube, top", {-0.12, 0.5, 2}, magenta},
    {"strip along x, left", {-1, 0.3, 0.025}, yellow},
    {"strip along x, right", {1, 0.3, 0.025}, yellow},
    {"strip along z, top", {0, 0.6, 1}, yellow},
    {"room floor", {1, 0, 2}, nullptr},
    {"room back wall", {0, 6, -15}, nullptr},
};

// Seen from 4 m along -x, looking along +x: the sides of the cubes and of the strip along z that
// face -x (towards the brighter light), the far pillars' sides and the floor.
inline const sample seen_from_the_side[] = {
    {"green cube", {-2.25, 0.25, 0.12}, green},
    {"blue cube", {1.75, 0.25, 0.12}, blue},
    {"red cube", {-0.25, 0.25, -2}, red},
    {"magenta cube", {-0.25, 0.25, 2}, magenta},
    {"pillar at +z", {4.75, 1.2, 5}, grey},
    {"pillar at -z", {4.75, 1.2, -5}, grey},
    {"strip along z", {-0.025, 0.3, 0.8}, yellow},
    {"room floor", {-2, 0, 1.5}, nullptr},
};

// Checks sample p in eye e's half: its colour at the pixel the projection gives, and the depth
// there, which must be the sample's own distance (a box in the wrong place shows another surface).
inline void check_sample(const eye_image& img, const eye_setup& e, const sample& p)
{
    SCOPED_TRACE(p.what);
    double col, row;
    ASSERT_TRUE(world_to_pixel(e, p.x, &col, &row));
    int c = (int)std::lround(col), r = (int)std::lround(row);
    ASSERT_TRUE(c >= e.vp_x && c < e.vp_x + e.vp_w && r >= 0 && r < e.vp_h) << "off screen";
    if (p.material)
        EXPECT_TRUE(lit_like(img.at(c, r), p.material)) << "at " << c << ", " << r;
    else
        EXPECT_FALSE(is_clear_grey(img.at(c, r))) << "at " << c << ", " << r;
    double want = expected_distance(e, p.x);
    EXPECT_NEAR(eye_distance(img.depth_at(c, r)), want, 0.01 * want) << "at " << c << ", " << r;
}

#endif
