// Two virtual HMDs side by side keep everything of their own: creating, recentring, reconfiguring
// or destroying one leaves the other's head, settings and distortion renderer as they were.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime_fixture.h"
#include "support/image.h"
#include "support/process.h"

namespace {

double yaw_degrees(ovrQuatf q)
{
    // The heading of the view direction (0, 0, -1) turned by q.
    double x = -2 * (q.x * q.z + q.w * q.y), z = -(1 - 2 * (q.x * q.x + q.y * q.y));
    return atan2(-x, -z) * 180 / M_PI;
}

ovrPosef pose_of(ovrHmd hmd) { return ovrHmd_GetHmdPosePerEye(hmd, ovrEye_Left); }

bool same_pose(const ovrPosef& a, const ovrPosef& b) { return memcmp(&a, &b, sizeof a) == 0; }

TEST(TwoHmds, CreatingASecondLeavesTheFirstsHeadMovingOn)
{
    ovrHmd a = create_hmd({{"VIREO_HEAD", "scripted"}}).hmd;
    ASSERT_NE(a, nullptr);
    step_clock(4);
    ovrPosef before = pose_of(a);
    ASSERT_GT(fabs(yaw_degrees(before.Orientation)), 10) << "the scripted head has turned after 4 s";
    ovrHmd b = create_hmd({{"VIREO_HEAD", "scripted"}}).hmd;
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(same_pose(pose_of(a), before)) << "the second HMD restarted the first one's head";
    EXPECT_NEAR(yaw_degrees(pose_of(b).Orientation), 0, 1e-3) << "the second HMD's head starts straight ahead";
    ovrHmd_Destroy(b);
    EXPECT_TRUE(same_pose(pose_of(a), before));
    ovrHmd_Destroy(a);
}

TEST(TwoHmds, RecentringOneLeavesTheOther)
{
    ovrHmd a = create_hmd({{"VIREO_HEAD", "scripted"}}).hmd;
    ovrHmd b = create_hmd({{"VIREO_HEAD", "scripted"}}).hmd;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    step_clock(4);
    ovrPosef b_before = pose_of(b);
    ovrHmd_RecenterPose(a);
    EXPECT_NEAR(yaw_degrees(pose_of(a).Orientation), 0, 1e-3);
    EXPECT_TRUE(same_pose(pose_of(b), b_before)) << "recentring one HMD turned the other";
    ovrHmd_Destroy(a);
    ovrHmd_Destroy(b);
}

std::string replay_file(const char* name, const char* text)
{
    std::string path = testing::TempDir() + "vireo_runtime_" + std::to_string(getpid()) + "_" + name;
    EXPECT_TRUE(put_file(path, text)) << path;
    return path;
}

// Each HMD has its settings as they were at its creation, its own profile and its own recording.
TEST(TwoHmds, EachKeepsTheSettingsAndRecordingItWasCreatedWith)
{
    std::string left = replay_file("left.txt", "0 0 0.38268343 0 0.92387953 0 0 0\n");    // 45 degrees left
    std::string right = replay_file("right.txt", "0 0 -0.70710678 0 0.70710678 0 0 0\n");  // 90 degrees right
    ovrHmd a = create_hmd({{"VIREO_HEAD", ("replay:" + left).c_str()}, {"VIREO_IPD", "0.06"}}).hmd;
    ovrHmd b = create_hmd({{"VIREO_HEAD", ("replay:" + right).c_str()}, {"VIREO_IPD", "0.07"}}).hmd;
    ovrHmd c = create_hmd().hmd;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    step_clock(0.5);
    EXPECT_NEAR(yaw_degrees(pose_of(a).Orientation), 45, 1e-3);
    EXPECT_NEAR(yaw_degrees(pose_of(b).Orientation), -90, 1e-3);
    EXPECT_NEAR(yaw_degrees(pose_of(c).Orientation), 0, 1e-3);
    EXPECT_FLOAT_EQ(ovrHmd_GetFloat(a, "IPD", 0), 0.06f);
    EXPECT_FLOAT_EQ(ovrHmd_GetFloat(b, "IPD", 0), 0.07f);
    EXPECT_FLOAT_EQ(ovrHmd_GetFloat(c, "IPD", 0), 0);
    for (ovrHmd h : {a, b, c})
        ovrHmd_Destroy(h);
    unlink(left.c_str());
    unlink(right.c_str());
}

// Both HMDs present into the lower-left 64 by 64 of the test's window; what one frame end drew is read back after it
// (Mesa's software swap keeps the back buffer).
struct presenter {
    GLuint tex_name = 0;
    ovrGLTexture tex[2] = {};

    presenter()
    {
        std::vector<unsigned char> px(64 * 64 * 4, 200);
        glGenTextures(1, &tex_name);
        glBindTexture(GL_TEXTURE_2D, tex_name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        for (int eye = 0; eye < 2; eye++) {
            tex[eye].OGL.Header.API = ovrRenderAPI_OpenGL;
            tex[eye].OGL.Header.TextureSize = ovrSizei{64, 64};
            tex[eye].OGL.Header.RenderViewport = ovrRecti{{0, 0}, {64, 64}};
            tex[eye].OGL.TexId = tex_name;
        }
    }
    ~presenter() { glDeleteTextures(1, &tex_name); }

    static bool configure(ovrHmd hmd, int w)
    {
        ovrGLConfig config = gl_config(w, 64);
        const ovrFovPort fov[2] = {hmd->DefaultEyeFov[0], hmd->DefaultEyeFov[1]};
        ovrEyeRenderDesc desc[2];
        return ovrHmd_ConfigureRendering(hmd, &config.Config, ovrDistortionCap_TimeWarp, fov, desc);
    }

    // The green of the window at x on its middle row after a frame of `hmd`, over a blue back buffer
    // (blue stays where the frame end draws nothing).
    int frame(ovrHmd hmd, int x)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ovrHmd_BeginFrame(hmd, 0);
        ovrHmd_EndFrame(hmd, nullptr, &tex[0].Texture);
        glReadBuffer(GL_BACK);
        image shot = read_gl_pixels(x, 32, 1, 1);
        const unsigned char* px = shot.at(0, 0);
        return px[2] == 255 && px[1] == 0 ? -1 : px[1];
    }
};

// The right eye's lens centre lies at x 47 of a 64-wide back buffer, and beyond the right eye's
// half of a 32-wide one.
TEST(TwoHmds, ReconfiguringOrDestroyingOneLeavesTheOthersRenderer)
{
    presenter p;
    ovrHmd a = create_hmd().hmd;
    ovrHmd b = create_hmd().hmd;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ovrHmd_DismissHSWDisplay(a);
    ovrHmd_DismissHSWDisplay(b);
    ASSERT_TRUE(p.configure(a, 64));
    ASSERT_TRUE(p.configure(b, 64));
    EXPECT_EQ(p.frame(a, 47), 200);
    EXPECT_EQ(p.frame(b, 47), 200);

    ASSERT_TRUE(p.configure(a, 32));
    EXPECT_EQ(p.frame(a, 47), -1) << "a 32-wide back buffer is neither drawn nor cleared at x 47";
    EXPECT_EQ(p.frame(b, 47), 200) << "reconfiguring one HMD changed the other's renderer";

    ovrHmd_Destroy(a);
    EXPECT_EQ(p.frame(b, 47), 200) << "destroying one HMD took the other's renderer down";
    ovrHmd_Destroy(b);
}

}  // namespace
