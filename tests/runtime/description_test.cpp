// The virtual HMD's description (strings, panel, eye order, fields of view from the lens), its
// recommended texture sizes, and creation and destruction in the orders a program uses.
#include <gtest/gtest.h>
#include <math.h>

#include "runtime_fixture.h"

static const double pi = 3.14159265358979;

// The lens by its published figures: the view tangent at `px` display pixels from its centre.
static double lens_tangent_at(double px)
{
    double r = px / 480;
    return r * (0.795 + 0.103 * r - 0.145 * r * r + 0.247 * r * r * r) * 1.0735;
}

// Display pixels per tangent at the lens centre, where the tangent grows as r * 0.795 * 1.0735.
static const double centre_px_per_tan = 480 / (0.795 * 1.0735);

static double degrees(double tan_a, double tan_b) { return (atan(tan_a) + atan(tan_b)) * 180 / pi; }

TEST(Description, PanelNamesAndOrder)
{
    created_hmd c = create_hmd();
    ASSERT_NE(c.hmd, nullptr);
    EXPECT_EQ(c.err, "");
    EXPECT_STREQ(c.hmd->Manufacturer, "Vireo");
    EXPECT_STREQ(c.hmd->ProductName, "Vireo Virtual HMD");
    EXPECT_EQ(c.hmd->Type, ovrHmd_PositionTracked);
    EXPECT_EQ(c.hmd->Resolution.w, 1920);
    EXPECT_EQ(c.hmd->Resolution.h, 1080);
    EXPECT_EQ(c.hmd->EyeRenderOrder[0], ovrEye_Left);
    EXPECT_EQ(c.hmd->EyeRenderOrder[1], ovrEye_Right);
    EXPECT_EQ(c.hmd->HmdCaps & ovrHmdCap_ExtendDesktop, 0u) << "direct-HMD mode unless asked otherwise";
    EXPECT_EQ(c.hmd->DistortionCaps, (unsigned)(ovrDistortionCap_TimeWarp | ovrDistortionCap_Overdrive));
    ovrHmd_Destroy(c.hmd);
}

// Each eye sees what its half of the panel shows through the lens: the tangents at the middle of
// the half's edges, its lens centre 496 pixels from the outer edge and 464 from the inner one.
TEST(Description, FieldsOfViewComeFromTheLens)
{
    created_hmd c = create_hmd();
    ASSERT_NE(c.hmd, nullptr);
    const ovrFovPort& left = c.hmd->DefaultEyeFov[0];
    const ovrFovPort& right = c.hmd->DefaultEyeFov[1];

    EXPECT_NEAR(left.LeftTan, lens_tangent_at(496), 1e-4);
    EXPECT_NEAR(left.RightTan, lens_tangent_at(464), 1e-4);
    EXPECT_NEAR(left.UpTan, lens_tangent_at(540), 1e-4);
    EXPECT_NEAR(left.DownTan, lens_tangent_at(540), 1e-4);

    EXPECT_GT(left.LeftTan, left.RightTan) << "the outer side sees further than the nose side";
    EXPECT_FLOAT_EQ(right.LeftTan, left.RightTan);
    EXPECT_FLOAT_EQ(right.RightTan, left.LeftTan);
    EXPECT_FLOAT_EQ(right.UpTan, left.UpTan);
    EXPECT_FLOAT_EQ(right.DownTan, left.DownTan);

    EXPECT_NEAR(degrees(left.LeftTan, left.RightTan), 95, 1.5);
    EXPECT_NEAR(degrees(left.UpTan, left.DownTan), 105, 1.5);

    // The corners of the panel reach further out than the middles of its edges.
    for (int eye = 0; eye < 2; eye++) {
        const ovrFovPort& d = c.hmd->DefaultEyeFov[eye];
        const ovrFovPort& m = c.hmd->MaxEyeFov[eye];
        EXPECT_GT(m.UpTan, d.UpTan);
        EXPECT_GT(m.DownTan, d.DownTan);
        EXPECT_GT(m.LeftTan, d.LeftTan);
        EXPECT_GT(m.RightTan, d.RightTan);
    }
    ovrHmd_Destroy(c.hmd);
}

TEST(Description, TextureSizeGivesOnePixelPerDisplayPixelAtTheCentre)
{
    created_hmd c = create_hmd();
    ASSERT_NE(c.hmd, nullptr);
    const ovrFovPort def = c.hmd->DefaultEyeFov[0];
    const float nan = NAN, inf = INFINITY;
    struct {
        const char* what;
        ovrFovPort fov;
        float density;
        int w, h;
    } cases[] = {
        {"default field of view", def, 1.0f, (int)ceil((def.LeftTan + def.RightTan) * centre_px_per_tan),
         (int)ceil((def.UpTan + def.DownTan) * centre_px_per_tan)},
        {"half density", def, 0.5f, (int)ceil((def.LeftTan + def.RightTan) * centre_px_per_tan * 0.5),
         (int)ceil((def.UpTan + def.DownTan) * centre_px_per_tan * 0.5)},
        {"90 degrees square", {1, 1, 1, 1}, 1.0f, 1125, 1125},
        {"off-centre", {0.5f, 1.5f, 0.25f, 1.0f}, 2.0f, 1407, 2250},
        {"no field of view", {0, 0, 0, 0}, 1.0f, 0, 0},
        {"density 0", def, 0.0f, 0, 0},
        {"negative density", def, -1.0f, 0, 0},
        {"density not a number", def, nan, 0, 0},
        {"infinite density", def, inf, 0, 0},
        {"negative tangent", {1, 1, -0.1f, 1}, 1.0f, 0, 0},
        {"tangent not a number", {nan, 1, 1, 1}, 1.0f, 0, 0},
        {"infinite tangent", {1, 1, 1, inf}, 1.0f, 0, 0},
        // Two eye images side by side fit an 8192 by 8192 texture, their shape kept.
        {"beyond any texture", {1e30f, 1e30f, 1e30f, 1e30f}, 1.0f, 4096, 4096},
        {"huge density", def, 1e30f, 4096, 4096},
        {"wider than half the target", {1, 1, 4, 4}, 1.0f, 4096, 1024},
        {"taller than the target", {4, 4, 1, 1}, 2.0f, 2048, 8192},
    };
    testing::internal::CaptureStderr();
    for (auto& k : cases) {
        ovrSizei s = ovrHmd_GetFovTextureSize(c.hmd, ovrEye_Left, k.fov, k.density);
        EXPECT_EQ(s.w, k.w) << k.what;
        EXPECT_EQ(s.h, k.h) << k.what;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "virtual HMD: eye images of 16384x16384 do not fit side by side in a render target of 8192x8192; "
              "recommending 4096x4096\n")
        << "one line, for the first size cut down";
    // The lens is the same for both eyes; an eye that does not exist gets nothing.
    ovrSizei l = ovrHmd_GetFovTextureSize(c.hmd, ovrEye_Left, c.hmd->DefaultEyeFov[0], 1);
    ovrSizei r = ovrHmd_GetFovTextureSize(c.hmd, ovrEye_Right, c.hmd->DefaultEyeFov[1], 1);
    EXPECT_EQ(l.w, r.w);
    EXPECT_EQ(l.h, r.h);
    ovrSizei none = ovrHmd_GetFovTextureSize(c.hmd, (ovrEyeType)2, def, 1);
    EXPECT_EQ(none.w, 0);
    EXPECT_EQ(none.h, 0);
    ovrHmd_Destroy(c.hmd);
}

TEST(Description, OnlyTheVirtualHmdOfType6IsOffered)
{
    EXPECT_EQ(ovrHmd_Create(0), nullptr) << "there is no headset to find";
    for (int type : {0, 3, 7}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(ovrHmd_CreateDebug((ovrHmdType)type), nullptr) << type;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("type " + std::to_string(type) + " is not offered"), std::string::npos) << err;
    }
}

// Destroy then shut down, as the program does; shut down with an HMD still open; calls on a
// destroyed HMD; creation after shutdown; and a fresh start after it.
TEST(Lifecycle, AnyOrderTheProgramUsesIsSafe)
{
    ovrHmd a = create_hmd().hmd;
    ovrHmd b = create_hmd().hmd;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    ovrHmd_Destroy(a);
    ovrHmd_Destroy(a);
    EXPECT_EQ(ovrHmd_GetFloat(a, "EyeHeight", 1.65f), 1.65f);
    EXPECT_FALSE(ovrHmd_DismissHSWDisplay(a));
    ovrHmd_RecenterPose(a);
    ovrHmd_BeginFrame(a, 0);
    ovrHmd_EndFrame(a, nullptr, nullptr);
    ovrHSWDisplayState hsw;
    ovrHmd_GetHSWDisplayState(a, &hsw);
    EXPECT_FALSE(hsw.Displayed);

    ovrHmd_RecenterPose(b);
    EXPECT_TRUE(ovrHmd_DismissHSWDisplay(b));
    ovr_Shutdown();  // b still open
    EXPECT_EQ(ovrHmd_CreateDebug(ovrHmd_PositionTracked), nullptr);
    ovrHmd_Destroy(b);
    ovr_Shutdown();

    ASSERT_TRUE(ovr_Initialize(nullptr));
    ovrHmd c = create_hmd().hmd;
    ASSERT_NE(c, nullptr);
    ovrHmd_GetHSWDisplayState(c, &hsw);
    EXPECT_TRUE(hsw.Displayed) << "a new HMD shows the warning again";
    ovrHmd_Destroy(c);
}
