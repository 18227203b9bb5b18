// The stereo frame with the right eye drawn first and an odd width: each eye still draws its own
// half with its own field of view and pose, the poses reach the frame end by eye index, and the
// column that belongs to neither eye keeps the clear colour.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "eye_math.h"
#include "frame_moments.h"
#include "hmd/hmd.h"
#include "program_fixture.h"
#include "recorder.h"
#include "render/render.h"
#include "scene_samples.h"

namespace {

const ovrFovPort fovs[2] = {{1.2f, 1.1f, 1.3f, 0.9f}, {1.2f, 1.1f, 0.9f, 1.3f}};
const ovrVector3f offsets[2] = {{0.032f, 0, 0}, {-0.032f, 0, 0}};
// The left eye stands behind the origin looking along -z, the right eye beside it looking along +x:
// views that no mix-up of the two can pass for.
const ovrPosef poses[2] = {{{0, 0, 0, 1}, {0, 0, 4}}, {{0, -0.7071068f, 0, 0.7071068f}, {-4, 0, 0}}};
const int half = 499;  // 999 / 2

// The stand-in's answers: an odd total width, the right eye first, each eye its own view.
void prepare_stand_in()
{
    recorder_settings* s = recorder_settings_get();
    s->eyeres[0] = {500, 600};
    s->eyeres[1] = {499, 600};
    s->order[0] = ovrEye_Right;
    s->order[1] = ovrEye_Left;
    for (int e = 0; e < 2; e++) {
        s->fov[e] = fovs[e];
        s->view_offset[e] = offsets[e];
        s->pose[e] = poses[e];
    }
}
const testing::Environment* const program_env = testing::AddGlobalTestEnvironment(new program_environment(
    VIREO_TEST_BIN "/libvireo_recorder.so", prepare_stand_in,
    [] {
        EXPECT_EQ(fb_width, 999);
        EXPECT_EQ(fb_height, 600);
    }));

// One frame, looked at by every test here.
class RightEyeFirst : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        moments.clear();
        capture_moments(&moments);
        log_start = strlen(recorder_log());
        render();
        recorder_settings_get()->on_call = nullptr;
        log = recorder_log() + log_start;
        img = read_eye_target();
    }

    static std::vector<gl_moment> moments;
    static size_t log_start;
    static std::string log;
    static eye_image img;
};

std::vector<gl_moment> RightEyeFirst::moments;
size_t RightEyeFirst::log_start;
std::string RightEyeFirst::log;
eye_image RightEyeFirst::img;

eye_setup eye(int e)
{
    return eye_setup{fovs[e], offsets[e], poses[e], 1.65f, e == 0 ? 0 : half, half, 600};
}

std::string pose_line(const char* name, const ovrPosef& p)
{
    char buf[200];
    snprintf(buf, sizeof buf, "  %s %g %g %g %g %g %g %g\n", name, p.Orientation.x, p.Orientation.y,
             p.Orientation.z, p.Orientation.w, p.Position.x, p.Position.y, p.Position.z);
    return buf;
}

TEST_F(RightEyeFirst, PosesAreAskedInDrawingOrderAndHandedOverByEye)
{
    size_t right = log.find("ovrHmd_GetHmdPosePerEye 1\n"), left = log.find("ovrHmd_GetHmdPosePerEye 0\n");
    size_t end = log.find("ovrHmd_EndFrame\n");
    ASSERT_NE(right, std::string::npos);
    ASSERT_NE(left, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(right, left);
    EXPECT_LT(left, end);
    EXPECT_NE(log.find("ovrHmd_EndFrame\n" + pose_line("pose0", poses[0]) + pose_line("pose1", poses[1])),
              std::string::npos)
        << log;
}

// Each eye's viewport, projection and view as they stand when it is drawn (its pose is asked after
// its viewport and projection are set, and the scene leaves its view in place until the next one).
TEST_F(RightEyeFirst, EachEyeGetsItsHalfFieldOfViewAndView)
{
    const char* at_pose[2] = {"ovrHmd_GetHmdPosePerEye 0", "ovrHmd_GetHmdPosePerEye 1"};
    const char* after[2] = {"ovrHmd_EndFrame", "ovrHmd_GetHmdPosePerEye 0"};
    for (int e = 0; e < 2; e++) {
        SCOPED_TRACE(e == 0 ? "left eye" : "right eye");
        const gl_moment* m = moment_at(moments, at_pose[e]);
        ASSERT_NE(m, nullptr);
        const int vp[4] = {e == 0 ? 0 : half, 0, half, 600};
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(m->viewport[i], vp[i]);
        ovrMatrix4f p = ovrMatrix4f_Projection(fovs[e], 0.5f, 500, ovrProjection_RightHanded);
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                EXPECT_FLOAT_EQ(m->projection[c * 4 + r], p.M[r][c]) << "row " << r << " column " << c;

        const gl_moment* v = moment_at(moments, after[e]);
        ASSERT_NE(v, nullptr);
        const double x[3] = {1, 2, -3};
        double want[3];
        world_to_eye(eye(e), x, want);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(v->modelview[i] * x[0] + v->modelview[4 + i] * x[1] + v->modelview[8 + i] * x[2] +
                            v->modelview[12 + i],
                        want[i], 1e-5);
    }
}

TEST_F(RightEyeFirst, EachHalfShowsItsOwnEyesView)
{
    for (const sample& p : seen_from_behind)
        check_sample(img, eye(0), p);
    for (const sample& p : seen_from_the_side)
        check_sample(img, eye(1), p);
    if (HasFailure())
        keep_for_a_look(img, "render_order_test");
}

// Column 998 belongs to neither eye and keeps the clear grey; the columns at the halves' edges are
// drawn (the room surrounds both eyes).
TEST_F(RightEyeFirst, LastColumnOfAnOddWidthKeepsTheClearColour)
{
    for (int r = 0; r < img.h; r++)
        ASSERT_TRUE(is_clear_grey(img.at(998, r))) << "row " << r;
    for (int c : {0, half - 1, half, 2 * half - 1}) {
        int grey_rows = 0;
        for (int r = 0; r < img.h; r++)
            grey_rows += is_clear_grey(img.at(c, r));
        EXPECT_LT(grey_rows, img.h / 20) << "column " << c << " looks undrawn";
    }
}

}  // namespace
