// From the figures OpenHMD reports to the runtime's lens and descriptor: where the lenses sit, the
// polynomial's order, the field of view the image spans, and sound replacements for figures a
// driver reports badly.
#include <gtest/gtest.h>
#include <float.h>
#include <math.h>
#include <string.h>

#include "core/panel.h"
#include "devices/openhmd/openhmd_lens.h"

namespace {

// What OpenHMD 0.3's null HMD reports.
const openhmd_figures null_hmd = {
    {1280, 800}, {0.14976f, 0.0936f}, 0.0635f, 0.0468f, 2.19064f, {0, 0, 0, 1}, {1, 1, 1},
};

openhmd_figures with(openhmd_figures f, void (*change)(openhmd_figures&))
{
    change(f);
    return f;
}

TEST(OpenhmdLens, LensesSitWhereOpenhmdsShaderPutsThem)
{
    unsigned replaced = 99;
    lens_model m = openhmd_lens(null_hmd, &replaced);
    EXPECT_EQ(replaced, 0u);
    EXPECT_EQ(m.eye_px[0], 640);
    EXPECT_EQ(m.eye_px[1], 800);
    // 8547 pixels per metre: the left lens 43.1 mm from the left eye's outer edge, the right lens
    // 31.75 mm from the right eye's inner edge, both at mid-height; the larger is the unit.
    EXPECT_NEAR(m.center_px[0][0], 368.63, 0.01);
    EXPECT_NEAR(m.center_px[1][0], 271.37, 0.01);
    EXPECT_NEAR(m.center_px[0][1], 400, 0.01);
    EXPECT_NEAR(m.center_px[1][1], 400, 0.01);
    EXPECT_NEAR(m.unit_px, 368.63, 0.01);
    EXPECT_FLOAT_EQ(m.k[0], 1);
    EXPECT_FLOAT_EQ(m.k[1] + m.k[2] + m.k[3], 0);
}

// Without distortion, the panel's top and bottom edges show half the eye's field of view, and the
// sides what the lens centre's place gives.
TEST(OpenhmdLens, ImageSpansTheEyesFieldOfView)
{
    lens_model m = openhmd_lens(null_hmd, nullptr);
    double half = tan(2.19064 / 2);
    for (int eye = 0; eye < 2; eye++) {
        ovrFovPort f = panel_fov(m, eye, false);
        EXPECT_NEAR(f.UpTan, half, 1e-4) << eye;
        EXPECT_NEAR(f.DownTan, half, 1e-4) << eye;
    }
    ovrFovPort left = panel_fov(m, 0, false), right = panel_fov(m, 1, false);
    EXPECT_NEAR(left.LeftTan, half * 368.63 / 400, 1e-3);
    EXPECT_NEAR(left.RightTan, half * 271.37 / 400, 1e-3);
    EXPECT_NEAR(right.LeftTan, left.RightTan, 1e-5) << "the eyes mirror each other";
    EXPECT_NEAR(right.RightTan, left.LeftTan, 1e-5);
    // One render pixel per panel pixel at the lens centre (rounded up).
    ovrSizei size = panel_fov_texture_size(panel_pixels_per_tan(m), left, 1.0f);
    EXPECT_NEAR(size.w, 640, 1);
    EXPECT_NEAR(size.h, 800, 1);
}

TEST(OpenhmdLens, UniversalCoefficientsAreTheRuntimesInReverseOrder)
{
    openhmd_figures f = null_hmd;
    const float abcd[4] = {0.1f, -0.2f, 0.3f, 0.8f};
    memcpy(f.distortion, abcd, sizeof abcd);
    f.aberration[0] = 0.98f;
    f.aberration[2] = 1.02f;
    unsigned replaced = 99;
    lens_model m = openhmd_lens(f, &replaced);
    EXPECT_EQ(replaced, 0u);
    EXPECT_FLOAT_EQ(m.k[0], 0.8f);
    EXPECT_FLOAT_EQ(m.k[1], 0.3f);
    EXPECT_FLOAT_EQ(m.k[2], -0.2f);
    EXPECT_FLOAT_EQ(m.k[3], 0.1f);
    EXPECT_FLOAT_EQ(m.chroma[0], 0.98f);
    EXPECT_FLOAT_EQ(m.chroma[2], 1.02f);
}

struct bad_case {
    const char* name;
    openhmd_figures figures;
    unsigned replaced;
};

const bad_case bad_cases[] = {
    {"zero screen size", with(null_hmd, [](openhmd_figures& f) { f.screen_size[0] = 0; }), openhmd_bad_geometry},
    {"nan lens height", with(null_hmd, [](openhmd_figures& f) { f.lens_height = NAN; }), openhmd_bad_geometry},
    {"lenses wider apart than the panel",
     with(null_hmd, [](openhmd_figures& f) { f.lens_separation = 0.2f; }), openhmd_bad_geometry},
    {"all-zero polynomial", with(null_hmd, [](openhmd_figures& f) { f.distortion[3] = 0; }), openhmd_bad_distortion},
    {"polynomial folding back before the corners",
     with(null_hmd, [](openhmd_figures& f) { f.distortion[0] = -2; }), openhmd_bad_distortion},
    {"infinite coefficient", with(null_hmd, [](openhmd_figures& f) { f.distortion[1] = INFINITY; }),
     openhmd_bad_distortion},
    {"zero aberration", with(null_hmd, [](openhmd_figures& f) { f.aberration[0] = f.aberration[1] = f.aberration[2] = 0; }),
     openhmd_bad_aberration},
    {"nan field of view", with(null_hmd, [](openhmd_figures& f) { f.eye_fov = NAN; }), openhmd_bad_fov},
    {"half-turn field of view", with(null_hmd, [](openhmd_figures& f) { f.eye_fov = 3.1416f; }), openhmd_bad_fov},
    {"nothing reported",
     with(null_hmd, [](openhmd_figures& f) {
         f.screen_size[0] = f.screen_size[1] = f.lens_separation = f.lens_height = f.eye_fov = NAN;
         for (float& k : f.distortion)
             k = NAN;
     }),
     openhmd_bad_geometry | openhmd_bad_distortion | openhmd_bad_fov},
    {"zero resolution", with(null_hmd, [](openhmd_figures& f) { f.resolution[0] = 0; }), openhmd_bad_resolution},
    {"huge resolution", with(null_hmd, [](openhmd_figures& f) { f.resolution[1] = 1 << 20; }), openhmd_bad_resolution},
    {"a panel of 16384 a side", with(null_hmd, [](openhmd_figures& f) { f.resolution[0] = f.resolution[1] = 16384; }),
     openhmd_bad_resolution},
    {"coefficients of 1e30", with(null_hmd, [](openhmd_figures& f) { f.distortion[0] = f.distortion[1] = f.distortion[2] = f.distortion[3] = 1e30f; }),
     openhmd_bad_distortion},
    {"a centre scale of 1e30", with(null_hmd, [](openhmd_figures& f) { f.distortion[3] = 1e30f; }),
     openhmd_bad_distortion},
    {"the largest float", with(null_hmd, [](openhmd_figures& f) { f.distortion[2] = FLT_MAX; }),
     openhmd_bad_distortion},
    {"a centre scale of 1e-30", with(null_hmd, [](openhmd_figures& f) { f.distortion[3] = 1e-30f; }),
     openhmd_bad_distortion},
    {"a rim scaled ten times the centre", with(null_hmd, [](openhmd_figures& f) { f.distortion[0] = 3; }),
     openhmd_bad_distortion},
    {"a rim scaled down to a tenth", with(null_hmd, [](openhmd_figures& f) {
         f.distortion[0] = 0.26f;
         f.distortion[1] = -0.8f;
     }),
     openhmd_bad_distortion},
    {"nearly a half-turn field of view", with(null_hmd, [](openhmd_figures& f) { f.eye_fov = 3.0f; }),
     openhmd_bad_fov},
    // Its scale stays within a quarter and four times the centre's (1 up to 1.28, then down to 0.62),
    // but the radius it gives turns back at 0.97 lens units, before the corners at 1.48.
    {"polynomial folding back with its scale in bounds", with(null_hmd, [](openhmd_figures& f) {
         const float abcd[4] = {1.1f, -2.95f, 1.7f, 1};
         memcpy(f.distortion, abcd, sizeof abcd);
     }),
     openhmd_bad_distortion},
};

// Every degenerate figure is named as replaced, and what is left is a lens the renderer can use:
// fields of view and texture sizes finite and above zero, the panel corners beyond the edges.
TEST(OpenhmdLens, DegenerateFiguresFallBackToASoundLens)
{
    for (const bad_case& c : bad_cases) {
        unsigned replaced = 0;
        lens_model m = openhmd_lens(c.figures, &replaced);
        EXPECT_EQ(replaced, c.replaced) << c.name;
        for (int eye = 0; eye < 2; eye++) {
            ovrFovPort edge = panel_fov(m, eye, false), corner = panel_fov(m, eye, true);
            for (float t : {edge.UpTan, edge.DownTan, edge.LeftTan, edge.RightTan})
                EXPECT_TRUE(isfinite(t) && t > 0.1f && t < 10) << c.name << ": tangent " << t;
            EXPECT_GE(corner.UpTan, edge.UpTan) << c.name;
            EXPECT_GE(corner.LeftTan, edge.LeftTan) << c.name;
            ovrSizei size = panel_fov_texture_size(panel_pixels_per_tan(m), edge, 1.0f);
            EXPECT_TRUE(size.w > 100 && size.w < 16384 && size.h > 100 && size.h < 16384)
                << c.name << ": " << size.w << "x" << size.h;
        }
    }
}

// Lenses of real headsets' strength are kept: the stand-in's mild barrel and a strong one whose rim
// scales three times the centre.
TEST(OpenhmdLens, SoundPolynomialsAreKept)
{
    const struct {
        const char* name;
        float abcd[4];
    } sound[] = {{"plain", {0, 0, 0, 1}}, {"mild barrel", {0.08f, -0.12f, 0.2f, 0.82f}},
                 {"strong barrel", {0.394f, -0.508f, 0.323f, 0.791f}}, {"scaled down", {0, 0, 0, 0.5f}}};
    for (const auto& c : sound) {
        openhmd_figures f = null_hmd;
        memcpy(f.distortion, c.abcd, sizeof c.abcd);
        unsigned replaced = 99;
        lens_model m = openhmd_lens(f, &replaced);
        EXPECT_EQ(replaced, 0u) << c.name;
        EXPECT_FLOAT_EQ(m.k[0], c.abcd[3]) << c.name;
    }
}

TEST(OpenhmdLens, WhatEachReplacementIs)
{
    lens_model no_fov = openhmd_lens(bad_cases[7].figures, nullptr);
    lens_model no_panel = openhmd_lens(bad_cases[10].figures, nullptr);
    EXPECT_EQ(no_panel.eye_px[0], 960) << "no panel: a 1920 by 1080 one";
    EXPECT_EQ(no_panel.eye_px[1], 1080);
    EXPECT_FLOAT_EQ(no_panel.center_px[0][0], 480) << "with its lenses centred";
    EXPECT_FLOAT_EQ(no_panel.center_px[1][1], 540);
    EXPECT_FLOAT_EQ(no_panel.unit_px, 480);
    EXPECT_FLOAT_EQ(no_panel.k[0], 1) << "and no distortion";
    EXPECT_FLOAT_EQ(no_panel.k[2], 0);
    EXPECT_FLOAT_EQ(no_panel.chroma[0], 1);
    EXPECT_FLOAT_EQ(no_panel.tan_per_unit, no_fov.tan_per_unit);

    lens_model no_geometry = openhmd_lens(bad_cases[0].figures, nullptr);
    EXPECT_FLOAT_EQ(no_geometry.center_px[0][0], 320);
    EXPECT_FLOAT_EQ(no_geometry.center_px[1][1], 400);
    EXPECT_FLOAT_EQ(no_geometry.unit_px, 320);

    lens_model no_polynomial = openhmd_lens(bad_cases[4].figures, nullptr);
    EXPECT_FLOAT_EQ(no_polynomial.k[0], 1);
    EXPECT_FLOAT_EQ(no_polynomial.k[3], 0);

    // A common headset's view: about 94 degrees across two lens units through a plain lens.
    double across = 2 * atan(no_fov.tan_per_unit * 1.0) * 180 / M_PI;
    EXPECT_NEAR(across, 94, 1);
}

TEST(OpenhmdLens, DescriptorIsAnExtendedDesktopHeadset)
{
    lens_model m = openhmd_lens(null_hmd, nullptr);
    for (bool positional : {false, true}) {
        ovrHmdDesc d;
        openhmd_describe(&d, m, positional);
        EXPECT_EQ(d.HmdCaps, (unsigned)ovrHmdCap_ExtendDesktop);
        EXPECT_EQ(d.TrackingCaps, (unsigned)(ovrTrackingCap_Orientation | (positional ? ovrTrackingCap_Position : 0)));
        EXPECT_EQ(d.Resolution.w, 1280);
        EXPECT_EQ(d.Resolution.h, 800);
        EXPECT_FLOAT_EQ(d.DefaultEyeFov[0].UpTan, panel_fov(m, 0, false).UpTan);
        EXPECT_FLOAT_EQ(d.MaxEyeFov[1].RightTan, panel_fov(m, 1, true).RightTan);
        EXPECT_EQ(d.EyeRenderOrder[0], ovrEye_Left);
        EXPECT_EQ(d.EyeRenderOrder[1], ovrEye_Right);
    }
}

}  // namespace
