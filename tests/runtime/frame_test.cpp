// The per-frame calls on the runtime's stepped clock: frame timing against the 75 Hz panel, the
// health-and-safety warning's timing and dismissal, frame ends out of order or without images, and
// the OpenGL state a frame end leaves behind.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "runtime_fixture.h"
#include "support/gl_state.h"

static const double period = 1.0 / 75;

// The clock at the HMD's creation, where the warning starts and the panel's refreshes are counted from.
static double created_at(ovrHmd hmd)
{
    ovrHSWDisplayState s;
    ovrHmd_GetHSWDisplayState(hmd, &s);
    return s.StartTime;
}

TEST(FrameTiming, FollowsThePanelsRefreshes)
{
    ovrHmd hmd = create_hmd().hmd;
    ASSERT_NE(hmd, nullptr);
    double t0 = created_at(hmd);
    struct {
        const char* what;
        double step;   // clock advance before the frame begins
        float delta;
        int refresh;   // the refresh (counted from creation) that shows the frame
        double warp;   // the time-warp point, from t0
    } cases[] = {
        {"first frame: a nominal delta", 0.004, (float)period, 1, period - 0.003},
        {"begun after the first refresh", 0.010, 0.010f, 2, 2 * period - 0.003},
        {"begun 1 ms before its refresh: warp point not before now", 2 * period - 0.015, (float)(2 * period - 0.015),
         2, 2 * period - 0.001},
        {"a slow frame skips refreshes", 0.050, 0.050f, 6, 6 * period - 0.003},
    };
    double now = t0;
    for (auto& k : cases) {
        step_clock(k.step);
        now += k.step;
        ovrFrameTiming t = ovrHmd_BeginFrame(hmd, 0);
        double shown = t0 + k.refresh * period;
        EXPECT_NEAR(t.DeltaSeconds, k.delta, 1e-6) << k.what;
        EXPECT_NEAR(t.ThisFrameSeconds, now, 1e-9) << k.what;
        EXPECT_NEAR(t.NextFrameSeconds, shown, 1e-9) << k.what;
        EXPECT_NEAR(t.TimewarpPointSeconds, t0 + k.warp, 1e-9) << k.what;
        EXPECT_NEAR(t.ScanoutMidpointSeconds, shown + period / 2, 1e-9) << k.what;
        EXPECT_NEAR(t.EyeScanoutSeconds[0], shown + period / 4, 1e-9) << k.what;
        EXPECT_NEAR(t.EyeScanoutSeconds[1], shown + 3 * period / 4, 1e-9) << k.what;
        ovrHmd_EndFrame(hmd, nullptr, nullptr);
    }
    ovrHmd_Destroy(hmd);
}

// On a clock stepped by VIREO_CLOCK_STEP every frame end moves the clock on by the step, whether or
// not the frame showed anything, and the next frame begins that much later.
TEST(FrameTiming, ClockStepSettingMovesTheClockOnAtEachFrameEnd)
{
    ovrHmd hmd = create_hmd({{"VIREO_CLOCK_STEP", "0.25"}}).hmd;
    ASSERT_NE(hmd, nullptr);
    double t0 = created_at(hmd);
    for (int frame = 0; frame < 3; frame++) {
        ovrFrameTiming t = ovrHmd_BeginFrame(hmd, 0);
        EXPECT_NEAR(t.ThisFrameSeconds, t0 + 0.25 * frame, 1e-9) << frame;
        if (frame > 0) {
            EXPECT_FLOAT_EQ(t.DeltaSeconds, 0.25f) << frame;
        }
        ovrHmd_EndFrame(hmd, nullptr, nullptr);
    }
    ovrHmd_Destroy(hmd);
    // An HMD without the setting leaves the clock where the test's steps put it.
    hmd = create_hmd().hmd;
    ASSERT_NE(hmd, nullptr);
    double t1 = created_at(hmd);
    EXPECT_NEAR(t1, t0 + 0.75, 1e-9);
    ovrHmd_BeginFrame(hmd, 0);
    ovrHmd_EndFrame(hmd, nullptr, nullptr);
    EXPECT_NEAR(ovrHmd_BeginFrame(hmd, 0).ThisFrameSeconds, t1, 1e-9);
    ovrHmd_EndFrame(hmd, nullptr, nullptr);
    ovrHmd_Destroy(hmd);
}

static float pose_distance(const ovrPosef& a, const ovrPosef& b)
{
    const float* x = &a.Orientation.x;
    const float* y = &b.Orientation.x;
    float d = 0;
    for (int i = 0; i < 7; i++)
        d = fmaxf(d, fabsf(x[i] - y[i]));
    return d;
}

// Inside a frame both eyes get the head as it will be in the middle of the frame's scan-out; outside
// one, the head as it is now. A moving head shows the difference.
TEST(FrameTiming, PosesArePredictedForTheScanOut)
{
    ovrHmd hmd = create_hmd({{"VIREO_HEAD", "scripted"}}).hmd;
    ASSERT_NE(hmd, nullptr);
    step_clock(0.003);
    ovrPosef at_begin = ovrHmd_GetHmdPosePerEye(hmd, ovrEye_Left);
    ovrFrameTiming t = ovrHmd_BeginFrame(hmd, 0);
    ovrPosef in_frame[2] = {ovrHmd_GetHmdPosePerEye(hmd, ovrEye_Left), ovrHmd_GetHmdPosePerEye(hmd, ovrEye_Right)};
    ovrHmd_EndFrame(hmd, nullptr, nullptr);
    step_clock(t.ScanoutMidpointSeconds - t.ThisFrameSeconds);
    ovrPosef at_scanout = ovrHmd_GetHmdPosePerEye(hmd, ovrEye_Left);
    ovrHmd_Destroy(hmd);
    if (pose_distance(at_begin, at_scanout) == 0)
        GTEST_SKIP() << "the scripted head does not move in this build";
    EXPECT_LT(pose_distance(in_frame[0], at_scanout), 1e-5f);
    EXPECT_LT(pose_distance(in_frame[1], at_scanout), 1e-5f);
    EXPECT_GT(pose_distance(in_frame[0], at_begin), 1e-5f);
}

TEST(Warning, ShownFromCreationUntilDismissed)
{
    created_hmd c = create_hmd();
    ASSERT_NE(c.hmd, nullptr);
    ovrHSWDisplayState s;
    memset(&s, 0xCD, sizeof s);
    ovrHmd_GetHSWDisplayState(c.hmd, &s);
    EXPECT_EQ(s.Displayed, 1);
    const unsigned char* bytes = (const unsigned char*)&s;
    for (int i = 1; i < 8; i++)
        EXPECT_EQ(bytes[i], 0) << "byte " << i << " of the warning state";
    EXPECT_EQ(s.DismissibleTime, s.StartTime) << "dismissible at once by default";

    // Frames do not end the warning; only dismissal does, and only once.
    for (int i = 0; i < 3; i++) {
        step_clock(period);
        ovrHmd_BeginFrame(c.hmd, 0);
        ovrHmd_EndFrame(c.hmd, nullptr, nullptr);
    }
    ovrHSWDisplayState after_frames;
    ovrHmd_GetHSWDisplayState(c.hmd, &after_frames);
    EXPECT_EQ(after_frames.Displayed, 1);
    EXPECT_TRUE(ovrHmd_DismissHSWDisplay(c.hmd));
    EXPECT_FALSE(ovrHmd_DismissHSWDisplay(c.hmd));
    ovrHSWDisplayState gone;
    ovrHmd_GetHSWDisplayState(c.hmd, &gone);
    EXPECT_EQ(gone.Displayed, 0);
    EXPECT_EQ(gone.StartTime, s.StartTime);
    EXPECT_EQ(gone.DismissibleTime, s.DismissibleTime);
    ovrHmd_Destroy(c.hmd);
}

TEST(Warning, LeastDisplayTime)
{
    struct {
        const char* value;
        double least;
        bool refused;
    } cases[] = {{"0.5", 0.5, false}, {"0", 0, false}, {"soon", 0, true}, {"31", 0, true}, {"-1", 0, true}};
    for (auto& k : cases) {
        std::string what = std::string("VIREO_HSW_SECONDS=") + k.value;
        created_hmd c = create_hmd({{"VIREO_HSW_SECONDS", k.value}});
        ASSERT_NE(c.hmd, nullptr) << what;
        EXPECT_EQ(c.err.find("VIREO_HSW_SECONDS: \"") == 0, k.refused) << what << ": " << c.err;
        ovrHSWDisplayState s;
        ovrHmd_GetHSWDisplayState(c.hmd, &s);
        EXPECT_NEAR(s.DismissibleTime - s.StartTime, k.least, 1e-9) << what;
        if (k.least > 0) {
            EXPECT_FALSE(ovrHmd_DismissHSWDisplay(c.hmd)) << what << ": right after creation";
            step_clock(k.least - 0.01);
            EXPECT_FALSE(ovrHmd_DismissHSWDisplay(c.hmd)) << what << ": just before its time";
            ovrHmd_GetHSWDisplayState(c.hmd, &s);
            EXPECT_EQ(s.Displayed, 1) << what;
            step_clock(0.01);
        }
        EXPECT_TRUE(ovrHmd_DismissHSWDisplay(c.hmd)) << what;
        ovrHmd_Destroy(c.hmd);
    }
}

// The capabilities the program enables once at set-up and relies on in every frame.
static const GLenum program_enables[6] = {GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING,
                                          GL_LIGHT0,     GL_LIGHT1,    GL_NORMALIZE};

TEST(FrameEnd, LeavesTheProgramsOpenGLStateAsItWas)
{
    ovrHmd hmd = create_hmd().hmd;
    ASSERT_NE(hmd, nullptr);
    ovrGLConfig config = gl_config(64, 64);
    const ovrFovPort fov[2] = {hmd->DefaultEyeFov[0], hmd->DefaultEyeFov[1]};
    ovrEyeRenderDesc desc[2];
    ASSERT_TRUE(ovrHmd_ConfigureRendering(hmd, &config.Config, ovrDistortionCap_TimeWarp | ovrDistortionCap_Overdrive,
                                          fov, desc));
    GLuint eye_tex = make_texture(128);
    ovrGLTexture tex[2];
    eye_textures(eye_tex, 128, tex);
    GLuint scene_tex = make_texture(4);

    // The program's frame state just before its frame end: its enables, modelview selected with a
    // view loaded, its scene texture bound, framebuffer 0, its eye viewport and clear colour.
    for (GLenum e : program_enables)
        glEnable(e);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 0.5, 500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.032f, -1.65f, 0);
    glBindTexture(GL_TEXTURE_2D, scene_tex);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(7, 0, 33, 64);
    glClearColor(0.3f, 0.3f, 0.3f, 1);
    glUseProgram(0);
    while (glGetError() != GL_NO_ERROR) {
    }
    gl_state before = gl_state_snapshot();

    const ovrPosef pose[2] = {{{0, 0, 0, 1}, {0, 0, 0}}, {{0, 0, 0, 1}, {0, 0, 0}}};
    for (int shown = 0; shown < 2; shown++) {  // with the warning, then without
        ovrHmd_BeginFrame(hmd, 0);
        ovrHmd_EndFrame(hmd, pose, &tex[0].Texture);
        EXPECT_EQ(gl_state_changes(before, gl_state_snapshot()), "") << (shown ? "without" : "with") << " the warning";
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        ovrHmd_DismissHSWDisplay(hmd);
    }
    glDeleteTextures(1, &eye_tex);
    glDeleteTextures(1, &scene_tex);
    ovrHmd_Destroy(hmd);
}

// None of these may crash or show anything; only an unbegun frame end says so, once.
TEST(FrameEnd, OutOfOrderOrWithoutImagesIsHarmless)
{
    ovrHmd hmd = create_hmd().hmd;
    ASSERT_NE(hmd, nullptr);
    testing::internal::CaptureStderr();
    ovrHmd_EndFrame(hmd, nullptr, nullptr);
    ovrHmd_EndFrame(hmd, nullptr, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "virtual HMD: ovrHmd_EndFrame without ovrHmd_BeginFrame; nothing is shown until a frame is "
                   "begun\n");

    // Not configured: the images are not shown. Then configured, with missing or foreign images.
    GLuint name = make_texture(64);
    ovrGLTexture tex[2];
    eye_textures(name, 64, tex);
    const ovrPosef pose[2] = {{{0, 0, 0, 1}, {0, 0, 0}}, {{0, 0, 0, 1}, {0, 0, 0}}};
    testing::internal::CaptureStderr();
    ovrHmd_BeginFrame(hmd, 0);
    ovrHmd_EndFrame(hmd, pose, &tex[0].Texture);
    ovrGLConfig config = gl_config(64, 64);
    const ovrFovPort fov[2] = {hmd->DefaultEyeFov[0], hmd->DefaultEyeFov[1]};
    ovrEyeRenderDesc desc[2];
    ASSERT_TRUE(ovrHmd_ConfigureRendering(hmd, &config.Config, ovrDistortionCap_TimeWarp, fov, desc));
    ovrHmd_BeginFrame(hmd, 0);
    ovrHmd_BeginFrame(hmd, 0);
    ovrHmd_EndFrame(hmd, nullptr, &tex[0].Texture);
    ovrHmd_BeginFrame(hmd, 0);
    ovrHmd_EndFrame(hmd, pose, nullptr);
    ovrGLTexture foreign[2];
    memcpy(foreign, tex, sizeof foreign);
    foreign[1].OGL.Header.API = ovrRenderAPI_None;
    ovrHmd_BeginFrame(hmd, 0);
    ovrHmd_EndFrame(hmd, pose, &foreign[0].Texture);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    glDeleteTextures(1, &name);
    ovrHmd_Destroy(hmd);
}
