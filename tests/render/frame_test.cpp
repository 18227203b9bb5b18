// The stereo frame against the recording stand-in: each eye's view, projection and viewport as the
// frame sets them, and the scene read back from the eye render target where the projection puts it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "eye_math.h"
#include "frame_moments.h"
#include "hmd/hmd.h"
#include "hmd/rtarg.h"
#include "program_fixture.h"
#include "recorder.h"
#include "scene_samples.h"
#include "render/render.h"

namespace {

// The stand-in's default answers, but the left eye has no view offset (so its view is the head's
// alone) and the right eye's offset has all three components.
const ovrVector3f left_offset = {0, 0, 0};
const ovrVector3f right_offset = {-0.064f, 0.004f, 0.01f};

const testing::Environment* const program_env = testing::AddGlobalTestEnvironment(new program_environment(
    VIREO_TEST_BIN "/libvireo_recorder.so",
    [] {
        recorder_settings_get()->view_offset[0] = left_offset;
        recorder_settings_get()->view_offset[1] = right_offset;
    },
    [] {
        EXPECT_EQ(fb_width, 2010);
        EXPECT_EQ(fb_height, 1200);
    }));

class Frame : public testing::Test {
protected:
    void SetUp() override
    {
        moments.clear();
        capture_moments(&moments);
    }

    void TearDown() override { recorder_settings_get()->on_call = nullptr; }

    // One frame with both eyes at pose p; the stand-in holds the eye height h when has_h.
    void frame(const ovrPosef& p, bool has_h = false, float h = 0)
    {
        recorder_settings* s = recorder_settings_get();
        s->pose[0] = s->pose[1] = p;
        s->has_eye_height = has_h;
        s->eye_height = h;
        moments.clear();
        render();
    }

    // The state when eye e's pose is asked for: its viewport and projection are set.
    const gl_moment* at_pose(int e) const
    {
        return moment_at(moments, e == 0 ? "ovrHmd_GetHmdPosePerEye 0" : "ovrHmd_GetHmdPosePerEye 1");
    }

    // The state just after eye e was drawn: the scene leaves its caller's modelview as found, so the
    // left eye's view is still loaded when the right eye's pose is asked for, and the right eye's at
    // the frame end.
    const gl_moment* after_eye(int e) const
    {
        return moment_at(moments, e == 0 ? "ovrHmd_GetHmdPosePerEye 1" : "ovrHmd_EndFrame");
    }

    std::vector<gl_moment> moments;
};

eye_setup eye(int e, const ovrPosef& p, float h)
{
    eye_setup s;
    s.fov = {1, 1, 1, 1};
    s.offset = e == 0 ? left_offset : right_offset;
    s.pose = p;
    s.eye_height = h;
    s.vp_x = e == 0 ? 0 : 1005;
    s.vp_w = 1005;
    s.vp_h = 1200;
    return s;
}

// Column-major m applied to (x, y, z, w).
void apply(const float m[16], const double v[4], double out[4])
{
    for (int r = 0; r < 4; r++)
        out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
}

const ovrPosef identity_pose = {{0, 0, 0, 1}, {0, 0, 0}};

TEST_F(Frame, IdentityPoseIsTheEyeHeightAboveTheOrigin)
{
    frame(identity_pose);
    const gl_moment* m = after_eye(0);
    ASSERT_NE(m, nullptr);
    const float translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1.65f, 0, 1};
    for (int k = 0; k < 16; k++)
        EXPECT_FLOAT_EQ(m->modelview[k], translation[k]) << "slot " << k;
}

TEST_F(Frame, QuarterTurnLooksAlongWorldMinusX)
{
    frame({{0, 0.7071068f, 0, 0.7071068f}, {0, 0, 0}});
    const gl_moment* m = after_eye(0);
    ASSERT_NE(m, nullptr);
    const double ahead[4] = {-1, 0, 0, 0}, up[4] = {0, 1, 0, 0};
    double a[4], u[4];
    apply(m->modelview, ahead, a);
    apply(m->modelview, up, u);
    const double want_a[4] = {0, 0, -1, 0}, want_u[4] = {0, 1, 0, 0};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(a[i], want_a[i], 1e-6) << "ahead " << i;
        EXPECT_NEAR(u[i], want_u[i], 1e-6) << "up " << i;
    }
}

// Every part of the view in one table: offsets, rotation, position and the eye height the runtime
// holds (or the default 1.65 where it holds none), for both eyes.
TEST_F(Frame, ViewCarriesWorldPointsIntoEachEye)
{
    const struct {
        const char* name;
        ovrPosef pose;
        bool has_h;
        float h;
    } cases[] = {
        {"still head, default height", identity_pose, false, 0},
        {"still head, profile height", identity_pose, true, 1.8f},
        {"zero quaternion draws unrotated", {{0, 0, 0, 0}, {0, 0, 0}}, false, 0},
        {"turned and moved head", {{0.1f, 0.3f, -0.2f, 0.927362f}, {0.2f, -0.1f, 0.5f}}, true, 1.2f},
    };
    const double points[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, -2, -5}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame(c.pose, c.has_h, c.h);
        // A zero quaternion turns nothing: compare with the still head.
        ovrPosef expect_pose = c.pose;
        if (c.pose.Orientation.w == 0)
            expect_pose.Orientation = {0, 0, 0, 1};
        for (int e = 0; e < 2; e++) {
            SCOPED_TRACE(e == 0 ? "left eye" : "right eye");
            const gl_moment* m = after_eye(e);
            ASSERT_NE(m, nullptr);
            eye_setup s = eye(e, expect_pose, c.has_h ? c.h : 1.65f);
            for (auto& x : points) {
                double v[4] = {x[0], x[1], x[2], 1}, got[4], want[3];
                apply(m->modelview, v, got);
                world_to_eye(s, x, want);
                for (int i = 0; i < 3; i++)
                    EXPECT_NEAR(got[i], want[i], 1e-5) << "point " << x[0] << "," << x[1] << "," << x[2];
                EXPECT_NEAR(got[3], 1, 1e-6);
            }
        }
    }
}

// The runtime's row-major projection is loaded transposed, and each eye gets its half of the target.
TEST_F(Frame, EachEyeHasItsProjectionAndHalf)
{
    frame(identity_pose);
    const float rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.001001f, -0.5005005f}, {0, 0, -1, 0}};
    const int viewports[2][4] = {{0, 0, 1005, 1200}, {1005, 0, 1005, 1200}};
    for (int e = 0; e < 2; e++) {
        SCOPED_TRACE(e == 0 ? "left eye" : "right eye");
        const gl_moment* m = at_pose(e);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->matrix_mode, GL_PROJECTION);
        EXPECT_EQ(m->framebuffer, (int)fbo);
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                EXPECT_NEAR(m->projection[c * 4 + r], rows[r][c], 1e-6) << "row " << r << " column " << c;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(m->viewport[i], viewports[e][i]);
    }
    const gl_moment* end = moment_at(moments, "ovrHmd_EndFrame");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->framebuffer, 0) << "the target is unbound before the frame end";
    EXPECT_EQ(end->matrix_mode, GL_MODELVIEW);
}

TEST_F(Frame, BothHalvesShowTheSceneWhereTheProjectionPutsIt)
{
    const ovrPosef behind = {{0, 0, 0, 1}, {0, 0, 4}};
    frame(behind);
    eye_image img = read_eye_target();
    for (int e = 0; e < 2; e++) {
        SCOPED_TRACE(e == 0 ? "left half" : "right half");
        eye_setup s = eye(e, behind, 1.65f);
        for (const sample& p : seen_from_behind)
            check_sample(img, s, p);
        // The room box surrounds the viewer: no pixel of the half keeps the clear colour.
        int grey_px = 0;
        for (int r = 0; r < img.h; r += 7)
            for (int c = s.vp_x; c < s.vp_x + s.vp_w; c += 7)
                grey_px += is_clear_grey(img.at(c, r));
        EXPECT_LT(grey_px, 50) << "pixels of the clear colour where the room should be";
    }
    if (HasFailure())
        keep_for_a_look(img, "render_frame_test");
}

}  // namespace
