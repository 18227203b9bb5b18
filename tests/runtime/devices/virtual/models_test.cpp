// The virtual HMD's models, chosen by VIREO_VIRTUAL_HMD, each from its one record (the runtime's own
// table): its panel, lenses and tracking as the descriptor tells them, paced to its own refresh
// rate, and a name no model has refused in the settings' one line, which lists them.
#include <gtest/gtest.h>
#include <math.h>

#include <string>

#include "devices/virtual/virtual_hmd.h"
#include "runtime/runtime_fixture.h"

namespace {

// Destroys the HMD at the end of a model's turn, whichever way the turn ends.
struct destroyed_after {
    ovrHmd hmd;
    ~destroyed_after() { ovrHmd_Destroy(hmd); }
};

// The clock at the HMD's creation, where the panel's refreshes are counted from.
double created_at(ovrHmd hmd)
{
    ovrHSWDisplayState s;
    ovrHmd_GetHSWDisplayState(hmd, &s);
    return s.StartTime;
}

double degrees(double tan_a, double tan_b) { return (atan(tan_a) + atan(tan_b)) * 180 / M_PI; }

TEST(VirtualModels, EachIsDescribedAsItsRecordSays)
{
    double default_across = 0;
    for (int i = 0; i < virtual_model_count; i++) {
        const virtual_model& m = virtual_models[i];
        created_hmd c = create_hmd({{"VIREO_VIRTUAL_HMD", m.name}, {"VIREO_HEAD", "scripted"}});
        ASSERT_NE(c.hmd, nullptr) << m.name;
        destroyed_after guard = {c.hmd};
        EXPECT_EQ(c.err, "") << m.name;
        EXPECT_STREQ(c.hmd->ProductName, m.product);
        EXPECT_EQ(c.hmd->Resolution.w, m.resolution[0]) << m.name;
        EXPECT_EQ(c.hmd->Resolution.h, m.resolution[1]) << m.name;
        EXPECT_EQ((c.hmd->TrackingCaps & ovrTrackingCap_Position) != 0, m.positional) << m.name;

        // The eyes mirror each other, and each sees at least as far out as towards the nose (as far,
        // with a lens centred on its own panel).
        const ovrFovPort& left = c.hmd->DefaultEyeFov[0];
        const ovrFovPort& right = c.hmd->DefaultEyeFov[1];
        EXPECT_FLOAT_EQ(right.LeftTan, left.RightTan) << m.name;
        EXPECT_FLOAT_EQ(right.RightTan, left.LeftTan) << m.name;
        if (m.panels == 2) {
            EXPECT_NEAR(left.LeftTan, left.RightTan, 1e-5) << m.name;
        } else {
            EXPECT_GT(left.LeftTan, left.RightTan) << m.name;
        }
        double across = degrees(left.LeftTan, left.RightTan);
        if (i == 0)
            default_across = across;
        EXPECT_GT(across, 85) << m.name;
        EXPECT_LT(across, 120) << m.name;
        if (m.tan_per_unit > virtual_models[0].tan_per_unit) {
            EXPECT_GT(across, default_across + 5) << m.name << " has the wider view";
        }

        // The lens magnifies the middle of the image: one image pixel per panel pixel there takes
        // more pixels than the eye's half of the panel has.
        ovrSizei size = ovrHmd_GetFovTextureSize(c.hmd, ovrEye_Left, left, 1.0f);
        EXPECT_GT(size.w, m.resolution[0] / 2) << m.name;
        EXPECT_GT(size.h, m.resolution[1]) << m.name;
        EXPECT_LT(size.w, m.resolution[0]) << m.name;
        EXPECT_LT(size.h, 2 * m.resolution[1]) << m.name;

        // A head tracked in orientation only stays at the origin while the scripted head sways.
        bool moved = false;
        for (int k = 0; k < 20; k++) {
            step_clock(0.25);
            ovrVector3f p = ovrHmd_GetHmdPosePerEye(c.hmd, ovrEye_Left).Position;
            moved = moved || p.x != 0 || p.y != 0 || p.z != 0;
        }
        EXPECT_EQ(moved, m.positional) << m.name;
    }
}

TEST(VirtualModels, EachIsPacedToItsOwnRefreshRate)
{
    for (int i = 0; i < virtual_model_count; i++) {
        const virtual_model& m = virtual_models[i];
        created_hmd c = create_hmd({{"VIREO_VIRTUAL_HMD", m.name}});
        ASSERT_NE(c.hmd, nullptr) << m.name;
        destroyed_after guard = {c.hmd};
        double t0 = created_at(c.hmd), period = 1 / m.refresh_hz;
        step_clock(0.004);
        ovrFrameTiming first = ovrHmd_BeginFrame(c.hmd, 0);
        ovrHmd_EndFrame(c.hmd, nullptr, nullptr);
        step_clock(period);
        ovrFrameTiming second = ovrHmd_BeginFrame(c.hmd, 0);
        ovrHmd_EndFrame(c.hmd, nullptr, nullptr);
        EXPECT_NEAR(first.NextFrameSeconds, t0 + period, 1e-9) << m.name;
        EXPECT_NEAR(second.NextFrameSeconds, t0 + 2 * period, 1e-9) << m.name;
    }
}

TEST(VirtualModels, AnUnknownNameIsRefusedWithTheModelsNamed)
{
    std::string names;
    for (int i = 0; i < virtual_model_count; i++)
        names += std::string(i == 0 ? "" : i == virtual_model_count - 1 ? " or " : ", ") + virtual_models[i].name;
    for (const char* wrong : {"1920x1080", "laptop", "1280X720-60HZ"}) {
        created_hmd c = create_hmd({{"VIREO_VIRTUAL_HMD", wrong}});
        ASSERT_NE(c.hmd, nullptr) << wrong;
        EXPECT_EQ(c.err, "VIREO_VIRTUAL_HMD: \"" + std::string(wrong) + "\" is not a virtual HMD model (" + names +
                             "); keeping the default\n");
        EXPECT_STREQ(c.hmd->ProductName, virtual_models[0].product) << "the first model is the default";
        EXPECT_EQ(c.hmd->Resolution.w, virtual_models[0].resolution[0]);
        ovrHmd_Destroy(c.hmd);
    }
}

}  // namespace
