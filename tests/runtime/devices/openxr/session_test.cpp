// The OpenXR headset in-process, through the client layer and the real runtime library, on a GLX
// context of the test's display and the stand-in OpenXR runtime (validation layer on): the eye
// poses with the descriptors' view offsets give the located views, frames leave the program's
// OpenGL state and objects as they were, and the headset keeps its frames while the desktop window
// that mirrors them is off the screen.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <map>
#include <string>

#include "ovr.h"
#include "standin_run.h"
#include "support/gl_census.h"
#include "support/gl_environment.h"
#include "support/gl_state.h"
#include "support/image.h"
#include "support/xwin.h"

namespace {

const std::string dir = make_temp_dir();

class openxr_environment : public gl_environment {
  public:
    openxr_environment() : gl_environment(800, 440, SDL_WINDOW_HIDDEN, "openxr test") {}
    void SetUp() override
    {
        unsetenv("VIREO_IPD");
        setenv("VIREO_RUNTIME", VIREO_BIN_DIR "/libvireo_runtime.so", 1);
        setenv("XR_RUNTIME_JSON", VIREO_TEST_BIN "/openxr/standin_runtime.json", 1);
        setenv("XR_ENABLE_API_LAYERS", "XR_APILAYER_LUNARG_core_validation", 1);
        setenv("XR_CORE_VALIDATION_FILE_NAME", (dir + "/validation.txt").c_str(), 1);
        setenv("STANDIN_XR_LOG", (dir + "/log.txt").c_str(), 1);
        setenv("STANDIN_XR_HEAD", "20 -10 0.1 0.05 -0.3", 1);
        gl_environment::SetUp();
        ASSERT_NE(window(), nullptr);
        ASSERT_TRUE(ovr_Initialize(nullptr));
    }
    void TearDown() override
    {
        ovr_Shutdown();
        gl_environment::TearDown();
        EXPECT_EQ(read_file(dir + "/validation.txt"), "");
        remove_tree(dir);
    }
};

testing::Environment* const env = testing::AddGlobalTestEnvironment(new openxr_environment);

// v turned by unit quaternion q.
ovrVector3f rotate(const ovrQuatf& q, const ovrVector3f& v)
{
    double u[3] = {q.x, q.y, q.z}, w = q.w, x[3] = {v.x, v.y, v.z};
    double t[3] = {2 * (u[1] * x[2] - u[2] * x[1]), 2 * (u[2] * x[0] - u[0] * x[2]), 2 * (u[0] * x[1] - u[1] * x[0])};
    double c[3] = {u[1] * t[2] - u[2] * t[1], u[2] * t[0] - u[0] * t[2], u[0] * t[1] - u[1] * t[0]};
    return ovrVector3f{(float)(x[0] + w * t[0] + c[0]), (float)(x[1] + w * t[1] + c[1]), (float)(x[2] + w * t[2] + c[2])};
}

struct configured {
    ovrHmd hmd;
    ovrEyeRenderDesc desc[2];
    bool ok;
};

// Rendering configured on the current context, into a back buffer of the HMD's resolution.
bool configure(ovrHmd hmd, ovrEyeRenderDesc desc[2])
{
    ovrGLConfig config = {};
    config.OGL.Header.API = ovrRenderAPI_OpenGL;
    config.OGL.Header.BackBufferSize = hmd->Resolution;
    config.OGL.Header.Multisample = 1;
    return ovrHmd_ConfigureRendering(hmd, &config.Config, ovrDistortionCap_TimeWarp, hmd->DefaultEyeFov, desc);
}

configured open_and_configure()
{
    configured c = {ovrHmd_Create(0), {}, false};
    if (c.hmd)
        c.ok = configure(c.hmd, c.desc);
    return c;
}

// A texture of `size` holding both eyes' 400x440 images side by side, and its two descriptions.
GLuint make_eye_texture(ovrSizei size, ovrGLTexture tex[2])
{
    GLuint name;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.w, size.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    for (int eye = 0; eye < 2; eye++) {
        tex[eye] = ovrGLTexture{};
        tex[eye].OGL.Header.API = ovrRenderAPI_OpenGL;
        tex[eye].OGL.Header.TextureSize = size;
        tex[eye].OGL.Header.RenderViewport = ovrRecti{{eye * 400, 0}, {400, 440}};
        tex[eye].OGL.TexId = name;
    }
    return name;
}

// The descriptor before rendering is configured: names from the system's properties, its
// tracking, and the view configuration's recommended size for the default field of view.
TEST(OpenXRSession, DescriptorComesFromTheSystemAndItsViews)
{
    ovrHmd hmd = ovrHmd_Create(0);
    ASSERT_NE(hmd, nullptr);
    EXPECT_STREQ(hmd->Manufacturer, "OpenXR vendor 0x1209");
    EXPECT_STREQ(hmd->ProductName, "Stand-in Headset");
    EXPECT_EQ(hmd->VendorId, 0x1209);
    EXPECT_EQ(hmd->TrackingCaps, (unsigned)(ovrTrackingCap_Orientation | ovrTrackingCap_Position));
    EXPECT_EQ(hmd->HmdCaps & ovrHmdCap_ExtendDesktop, 0u);
    EXPECT_EQ(hmd->EyeRenderOrder[0], ovrEye_Left);
    EXPECT_EQ(hmd->EyeRenderOrder[1], ovrEye_Right);
    EXPECT_EQ(hmd->Resolution.w, 800);
    EXPECT_EQ(hmd->Resolution.h, 440);
    for (int eye = 0; eye < 2; eye++) {
        ovrSizei size = ovrHmd_GetFovTextureSize(hmd, (ovrEyeType)eye, hmd->DefaultEyeFov[eye], 1.0f);
        EXPECT_EQ(size.w, 400);
        EXPECT_EQ(size.h, 440);
    }
    ovrHmd_Destroy(hmd);
    EXPECT_EQ(ovrHmd_Create(1), nullptr) << "OpenXR offers one head-mounted system";
}

// The system's name reaches the program's console: its control characters are shown, not sent.
TEST(OpenXRSession, SystemNameIsMadePrintable)
{
    setenv("STANDIN_XR_VARIANT", "control-name", 1);
    ovrHmd hmd = ovrHmd_Create(0);
    unsetenv("STANDIN_XR_VARIANT");
    ASSERT_NE(hmd, nullptr);
    EXPECT_STREQ(hmd->ProductName, "Stand-in\\x0a\\x1b[2JHeadset");
    ovrHmd_Destroy(hmd);
}

// The program places an eye at its pose's position less the pose-turned view offset; that place and
// the pose's orientation must be the view the runtime located for the frame, with the headset's own
// eye distance (the stand-in's 68 mm, not the default 64 mm) in the offsets, and the located fields
// of view in the descriptor.
TEST(OpenXRSession, EyePoseWithTheViewOffsetIsTheLocatedView)
{
    configured c = open_and_configure();
    ASSERT_NE(c.hmd, nullptr);
    ASSERT_TRUE(c.ok);
    EXPECT_NEAR(c.desc[0].HmdToEyeViewOffset.x - c.desc[1].HmdToEyeViewOffset.x, 0.068, 1e-5);
    EXPECT_NEAR(ovrHmd_GetFloat(c.hmd, "IPD", 0), 0.068, 1e-5);
    // The frame is shown at the runtime's predicted display time: a frame period or so ahead.
    ovrFrameTiming timing = ovrHmd_BeginFrame(c.hmd, 0);
    EXPECT_NEAR(timing.DeltaSeconds, 1.0 / 90, 1e-6);
    EXPECT_GT(timing.ScanoutMidpointSeconds, timing.ThisFrameSeconds);
    EXPECT_LT(timing.ScanoutMidpointSeconds, timing.ThisFrameSeconds + 3.0 / 90);
    ovrPosef pose[2];
    for (int eye = 0; eye < 2; eye++)
        pose[eye] = ovrHmd_GetHmdPosePerEye(c.hmd, (ovrEyeType)eye);
    ovrHmd_EndFrame(c.hmd, pose, nullptr);
    standin_log log = read_standin_log(dir + "/log.txt");
    ASSERT_FALSE(log.waits.empty());
    for (int eye = 0; eye < 2; eye++) {
        SCOPED_TRACE(eye);
        const xr_located* l = nullptr;
        for (const xr_located& x : log.located)
            if (x.time == log.waits.back() && x.view == eye)
                l = &x;
        ASSERT_NE(l, nullptr);
        ovrVector3f off = rotate(pose[eye].Orientation, c.desc[eye].HmdToEyeViewOffset);
        EXPECT_NEAR(pose[eye].Position.x - off.x, l->v.pose.p[0], 1e-5);
        EXPECT_NEAR(pose[eye].Position.y - off.y, l->v.pose.p[1], 1e-5);
        EXPECT_NEAR(pose[eye].Position.z - off.z, l->v.pose.p[2], 1e-5);
        const float q[4] = {pose[eye].Orientation.x, pose[eye].Orientation.y, pose[eye].Orientation.z,
                            pose[eye].Orientation.w};
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(q[i], l->v.pose.q[i], 1e-5);
        EXPECT_NEAR(c.hmd->DefaultEyeFov[eye].LeftTan, std::tan(-l->v.fov[0]), 1e-5);
        EXPECT_NEAR(c.hmd->DefaultEyeFov[eye].UpTan, std::tan(l->v.fov[2]), 1e-5);
    }
    ovrHmd_Destroy(c.hmd);
}

// A program that opens the HMD before it has a context gets its session when it configures
// rendering: a refusal then is one line, and a later configuration can still make the session.
TEST(OpenXRSession, WithoutAContextAtCreationTheSessionIsMadeAtConfiguration)
{
    SDL_GLContext ctx = SDL_GL_GetCurrentContext();
    ASSERT_EQ(SDL_GL_MakeCurrent(gl_environment::window(), nullptr), 0);
    ovrHmd hmd = ovrHmd_Create(0);
    ASSERT_EQ(SDL_GL_MakeCurrent(gl_environment::window(), ctx), 0);
    ASSERT_NE(hmd, nullptr);
    size_t lines_before = read_standin_log(dir + "/log.txt").lines.size();

    ovrGLConfig config = {};
    config.OGL.Header.API = ovrRenderAPI_OpenGL;
    config.OGL.Header.BackBufferSize = hmd->Resolution;
    config.OGL.Header.Multisample = 1;
    ovrEyeRenderDesc desc[2];
    setenv("STANDIN_XR_VARIANT", "refuse-session", 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ovrHmd_ConfigureRendering(hmd, &config.Config, ovrDistortionCap_TimeWarp, hmd->DefaultEyeFov, desc));
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("STANDIN_XR_VARIANT");
    EXPECT_EQ(err, "OpenXR: the runtime refused a session (XR_ERROR_RUNTIME_FAILURE); the headset shows nothing\n");
    ovrHmd_BeginFrame(hmd, 0);
    ovrHmd_EndFrame(hmd, nullptr, nullptr);

    EXPECT_TRUE(ovrHmd_ConfigureRendering(hmd, &config.Config, ovrDistortionCap_TimeWarp, hmd->DefaultEyeFov, desc));
    ovrHmd_BeginFrame(hmd, 0);
    ovrHmd_EndFrame(hmd, nullptr, nullptr);
    ovrHmd_Destroy(hmd);
    standin_log log = read_standin_log(dir + "/log.txt");
    std::vector<std::string> made(log.lines.begin() + (long)lines_before, log.lines.end());
    ASSERT_GE(made.size(), 2u);
    EXPECT_EQ(made[0], "session refused");
    EXPECT_EQ(made[1].rfind("session created", 0), 0u) << made[1];
}

// Rendering configured again on another context remakes the session there, and the copies into
// the swapchains then use framebuffers of that context: names made on the first one would be the
// program's own framebuffers there, whose attachments the copies would take away.
TEST(OpenXRSession, ConfiguringOnAnotherContextLeavesThatContextsFramebuffersAlone)
{
    configured c = open_and_configure();
    ASSERT_NE(c.hmd, nullptr);
    ASSERT_TRUE(c.ok);
    SDL_GLContext first = SDL_GL_GetCurrentContext();
    SDL_GLContext second = SDL_GL_CreateContext(gl_environment::window());
    ASSERT_NE(second, nullptr);
    // Enough of the program's framebuffers to take every name the first context has handed out.
    const int n = 32;
    GLuint fbo[n], colour[n];
    glGenFramebuffers(n, fbo);
    glGenTextures(n, colour);
    for (int i = 0; i < n; i++) {
        glBindTexture(GL_TEXTURE_2D, colour[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo[i]);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour[i], 0);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    ovrGLTexture tex[2];
    GLuint eye_tex = make_eye_texture(ovrSizei{800, 440}, tex);

    EXPECT_TRUE(configure(c.hmd, c.desc));
    ovrHmd_BeginFrame(c.hmd, 0);
    ovrPosef pose[2] = {ovrHmd_GetHmdPosePerEye(c.hmd, ovrEye_Left), ovrHmd_GetHmdPosePerEye(c.hmd, ovrEye_Right)};
    ovrHmd_EndFrame(c.hmd, pose, &tex[0].Texture);
    standin_log log = read_standin_log(dir + "/log.txt");
    ASSERT_FALSE(log.frames.empty());
    EXPECT_EQ(log.frames.back().layers, 2) << "the eyes and the warning";
    for (int i = 0; i < n; i++) {
        GLint attached = 0;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo[i]);
        glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
        EXPECT_EQ((GLuint)attached, colour[i]) << "framebuffer " << fbo[i];
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    ovrHmd_Destroy(c.hmd);
    glDeleteFramebuffers(n, fbo);
    glDeleteTextures(n, colour);
    glDeleteTextures(1, &eye_tex);
    ASSERT_EQ(SDL_GL_MakeCurrent(gl_environment::window(), first), 0);
    SDL_GL_DeleteContext(second);
}

// A program that deletes its context and its window before it destroys the HMD: one frame on a
// window and context of their own, then both deleted, then the HMD destroyed; the environment's
// context is current again afterwards.
void delete_context_and_window_first()
{
    SDL_GLContext first = SDL_GL_GetCurrentContext();
    SDL_Window* win = SDL_CreateWindow("openxr test, second", 0, 0, 800, 440, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(win, nullptr);
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    ASSERT_NE(ctx, nullptr);
    configured c = open_and_configure();
    ASSERT_NE(c.hmd, nullptr);
    ASSERT_TRUE(c.ok);
    ovrGLTexture tex[2];
    GLuint eye_tex = make_eye_texture(ovrSizei{800, 440}, tex);
    // A real runtime begins the session a few frames in.
    for (int frame = 0; frame < 30; frame++) {
        ovrHmd_BeginFrame(c.hmd, 0);
        ovrPosef pose[2] = {ovrHmd_GetHmdPosePerEye(c.hmd, ovrEye_Left), ovrHmd_GetHmdPosePerEye(c.hmd, ovrEye_Right)};
        ovrHmd_EndFrame(c.hmd, pose, &tex[0].Texture);
    }
    glDeleteTextures(1, &eye_tex);

    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(win);
    ovrHmd_Destroy(c.hmd);  // an X error here would end the test program
    ASSERT_EQ(SDL_GL_MakeCurrent(gl_environment::window(), first), 0);
}

// The session's context is the runtime's own, so the stand-in, which makes it current to free the
// swapchains as a real runtime does, still finds it and its drawable, and every handle is destroyed.
TEST(OpenXRSession, ContextAndWindowDeletedFirstLeaveTheSessionToEndCleanly)
{
    size_t lines_before = read_standin_log(dir + "/log.txt").lines.size();
    delete_context_and_window_first();
    standin_log log = read_standin_log(dir + "/log.txt");
    std::vector<std::string> after(log.lines.begin() + (long)lines_before, log.lines.end());
    int swapchains = 0, swapchains_destroyed = 0, destroyed = 0;
    for (const std::string& line : after) {
        bool swapchain = line.rfind("swapchain ", 0) == 0;
        bool gone = line.size() > 10 && line.compare(line.size() - 10, 10, " destroyed") == 0;
        swapchains += swapchain && !gone;
        swapchains_destroyed += swapchain && gone;
        destroyed += line.rfind("session destroyed", 0) == 0 || line == "instance destroyed";
        EXPECT_EQ(line.rfind("gone in", 0), std::string::npos) << line;
    }
    EXPECT_EQ(swapchains, 3) << "two eyes and the warning";
    EXPECT_EQ(swapchains_destroyed, 3) << "each by the program";
    EXPECT_EQ(destroyed, 2) << "the session and the instance";
}

#ifdef VIREO_MONADO_MANIFEST
// The same on Monado, in this process (its OpenGL client makes the session's context current in
// xrDestroySwapchain): no X error, and every swapchain, the session and the instance destroyed, as
// Monado's list of the calls it received says.
TEST(OpenXRSession, OnMonadoContextAndWindowDeletedFirstLeaveTheSessionToEndCleanly)
{
    setenv("XR_RUNTIME_JSON", VIREO_MONADO_MANIFEST, 1);
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 1);
    setenv("XRT_COMPOSITOR_FORCE_XCB", "1", 1);
    setenv("OXR_DEBUG_ENTRYPOINTS", "1", 1);
    setenv("XRT_LOG", "error", 1);  // its warnings come in pieces, which another thread's lines may split
    testing::internal::CaptureStderr();
    delete_context_and_window_first();
    std::string err = testing::internal::GetCapturedStderr();
    setenv("XR_RUNTIME_JSON", VIREO_TEST_BIN "/openxr/standin_runtime.json", 1);
    std::map<std::string, int> calls;
    for (const std::string& line : split_lines(err))
        calls[line]++;
    EXPECT_EQ(err.find("X Error"), std::string::npos) << err;
    EXPECT_EQ(calls["xrCreateSwapchain"], 3);
    EXPECT_EQ(calls["xrDestroySwapchain"], 3);
    EXPECT_EQ(calls["xrDestroySession"], 1);
    EXPECT_EQ(calls["xrDestroyInstance"], 1);
}
#endif

TEST(OpenXRSession, FramesLeaveTheProgramsStateAndNoObjectsBehind)
{
    gl_census at_start = gl_census_take();
    configured c = open_and_configure();
    ASSERT_NE(c.hmd, nullptr);
    ASSERT_TRUE(c.ok);
    ovrGLTexture tex[2];
    GLuint eye_tex = make_eye_texture(ovrSizei{1024, 512}, tex), scene_tex;
    glGenTextures(1, &scene_tex);

    // The program's state at its frame end, with a scissor and pixel store of its own besides.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glScissor(3, 4, 50, 60);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, scene_tex);
    glViewport(400, 0, 400, 440);
    while (glGetError() != GL_NO_ERROR) {
    }
    gl_state before = gl_state_snapshot();
    for (int shown = 0; shown < 2; shown++) {  // with the warning, then without
        ovrHmd_BeginFrame(c.hmd, 0);
        ovrPosef pose[2] = {ovrHmd_GetHmdPosePerEye(c.hmd, ovrEye_Left), ovrHmd_GetHmdPosePerEye(c.hmd, ovrEye_Right)};
        ovrHmd_EndFrame(c.hmd, pose, &tex[0].Texture);
        EXPECT_EQ(gl_state_changes(before, gl_state_snapshot()), "") << (shown ? "without" : "with") << " the warning";
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        ovrHmd_DismissHSWDisplay(c.hmd);
    }
    standin_log log = read_standin_log(dir + "/log.txt");
    ASSERT_GE(log.frames.size(), 2u);
    EXPECT_TRUE(log.frames[log.frames.size() - 2].quad);
    EXPECT_FALSE(log.frames.back().quad);

    glDeleteTextures(1, &eye_tex);
    glDeleteTextures(1, &scene_tex);
    ovrHmd_Destroy(c.hmd);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    EXPECT_EQ(gl_census_take(), at_start);
}

// Taken off the screen by the window system (unmapped by another client), the program's window
// is no longer mirrored into, nor swapped; the headset still gets every frame, its eyes and the
// warning. Once the window is back it is mirrored into again.
TEST(OpenXRSession, HeadsetKeepsItsFramesWhileTheMirrorIsOffTheScreen)
{
    SDL_Window* win = gl_environment::window();
    SDL_ShowWindow(win);
    std::string id = gl_window_x_id(win);
    ASSERT_FALSE(id.empty()) << "the test runs on an X display";
    configured c = open_and_configure();
    ASSERT_NE(c.hmd, nullptr);
    ASSERT_TRUE(c.ok);
    ovrGLTexture tex[2];
    GLuint eye_tex = make_eye_texture(ovrSizei{800, 440}, tex);
    // The eye images white, the back buffer grey before each frame end: a mirrored frame is white.
    GLuint fbo;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, eye_tex, 0);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    auto mirrored_frame = [&c, &tex] {
        glClearColor(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ovrHmd_BeginFrame(c.hmd, 0);
        ovrPosef pose[2] = {ovrHmd_GetHmdPosePerEye(c.hmd, ovrEye_Left), ovrHmd_GetHmdPosePerEye(c.hmd, ovrEye_Right)};
        ovrHmd_EndFrame(c.hmd, pose, &tex[0].Texture);
        glReadBuffer(GL_BACK);
        return read_gl_pixels(200, 220, 1, 1).rgb == std::vector<unsigned char>{255, 255, 255};
    };
    EXPECT_TRUE(mirrored_frame()) << "a shown window";
    size_t frames_before = read_standin_log(dir + "/log.txt").frames.size();

    ASSERT_TRUE(take_off_screen(id, off_screen::unmapped));
    ASSERT_TRUE(gl_window_wait_minimised(win, true));
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(mirrored_frame()) << "frame " << i << " off the screen";
    standin_log log = read_standin_log(dir + "/log.txt");
    ASSERT_EQ(log.frames.size(), frames_before + 3) << "every frame on the headset";
    EXPECT_EQ(log.frames.back().layers, 2) << "the eyes and the warning";

    ASSERT_TRUE(put_back_on_screen(id, off_screen::unmapped));
    ASSERT_TRUE(gl_window_wait_minimised(win, false));
    EXPECT_TRUE(mirrored_frame()) << "back on the screen";
    glClearColor(0, 0, 0, 0);
    glDeleteTextures(1, &eye_tex);
    ovrHmd_Destroy(c.hmd);
    SDL_HideWindow(win);
}

}  // namespace
