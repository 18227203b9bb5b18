// Real headsets through OpenHMD, as ovrHmd_Create offers them: OpenHMD's null HMD (behind the
// test setting) described from its figures, the External Device turned by synthetic gyro samples
// through the runtime's pose, the stand-in headset's pose and profile, the library setting, and
// rendering configured without the headset's monitor.
#include <GL/glew.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>
#include <unistd.h>

#include <algorithm>

#include "devices/openhmd/openhmd_hook.h"
#include "head/tracker.h"
#include "runtime/runtime_fixture.h"
#include "support/openhmd_standin.h"

namespace {

const char standin[] = OPENHMD_STANDIN;

created_hmd create_real(int index, std::initializer_list<std::pair<const char*, const char*>> values)
{
    scoped_settings s(values);
    testing::internal::CaptureStderr();
    ovrHmd hmd = ovrHmd_Create(index);
    return created_hmd{hmd, testing::internal::GetCapturedStderr()};
}

// Feeds OpenHMD's External Device of `hmd` with `count` samples of `dt` seconds each, turning at
// `rate` radians per second about +y with gravity straight down.
void feed_turn(ovrHmd hmd, int count, float dt, float rate)
{
    void* runtime = dlopen(VIREO_BIN_DIR "/libvireo_runtime.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(runtime, nullptr);
    auto device_of = (void* (*)(ovrHmd))dlsym(runtime, VIREO_RUNTIME_OPENHMD_DEVICE);
    ASSERT_NE(device_of, nullptr);
    void* device = device_of(hmd);
    ASSERT_NE(device, nullptr) << "not an OpenHMD headset";
    void* openhmd = dlopen("libopenhmd.so.0", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(openhmd, nullptr) << "the runtime has not loaded OpenHMD";
    auto setf = (int (*)(void*, int, const float*))dlsym(openhmd, "ohmd_device_setf");
    ASSERT_NE(setf, nullptr);
    const int external_sensor_fusion = 19;
    const float sample[10] = {dt, 0, rate, 0, 0, 9.81f, 0, 0, 0, 0};
    for (int i = 0; i < count; i++)
        ASSERT_EQ(setf(device, external_sensor_fusion, sample), 0);
    dlclose(openhmd);
    dlclose(runtime);
}

double yaw_now(ovrHmd hmd) { return quat_yaw(ovrHmd_GetHmdPosePerEye(hmd, ovrEye_Left).Orientation); }

TEST(Openhmd, NoHeadsetHereAndOpenhmdsOwnDevicesDoNotCount)
{
    created_hmd c = create_real(0, {});
    EXPECT_EQ(c.hmd, nullptr);
    EXPECT_EQ(c.err, "") << "a start without a headset prints nothing new";
}

// The null HMD's figures (1280x800, lenses at 43.1 and 31.75 mm from the eyes' outer and inner
// edges, no distortion, 2.19 rad per eye up and down) become its descriptor.
TEST(Openhmd, NullHmdIsDescribedFromItsFigures)
{
    created_hmd c = create_real(0, {{"VIREO_OPENHMD_TEST_DEVICE", "HMD Null Device"}});
    ASSERT_NE(c.hmd, nullptr) << c.err;
    EXPECT_EQ(c.err, "");
    EXPECT_STREQ(c.hmd->Manufacturer, "OpenHMD");
    EXPECT_STREQ(c.hmd->ProductName, "HMD Null Device");
    EXPECT_EQ(c.hmd->Resolution.w, 1280);
    EXPECT_EQ(c.hmd->Resolution.h, 800);
    EXPECT_EQ(c.hmd->HmdCaps & ovrHmdCap_ExtendDesktop, (unsigned)ovrHmdCap_ExtendDesktop);
    EXPECT_EQ(c.hmd->TrackingCaps, (unsigned)ovrTrackingCap_Orientation) << "the null HMD does not track position";
    double half = tan(2.19064 / 2);
    const ovrFovPort& left = c.hmd->DefaultEyeFov[0];
    EXPECT_NEAR(left.UpTan, half, 1e-3);
    EXPECT_NEAR(left.DownTan, half, 1e-3);
    EXPECT_NEAR(left.LeftTan, half * 368.63 / 400, 1e-3);
    EXPECT_NEAR(left.RightTan, half * 271.37 / 400, 1e-3);
    EXPECT_NEAR(c.hmd->DefaultEyeFov[1].LeftTan, left.RightTan, 1e-5);
    EXPECT_GE(c.hmd->MaxEyeFov[0].UpTan, left.UpTan);
    ovrSizei size = ovrHmd_GetFovTextureSize(c.hmd, ovrEye_Left, left, 1.0f);
    EXPECT_NEAR(size.w, 640, 1) << "one render pixel per panel pixel at the lens centre";
    EXPECT_NEAR(size.h, 800, 1);
    EXPECT_EQ(ovrHmd_Create(1), nullptr) << "there is one such device";
    ovrHmd_Destroy(c.hmd);
}

// The program draws both eyes side by side: at a density that would need more, the recommendation
// keeps the eye's shape within half of an 8192 by 8192 target, after one line naming the headset.
TEST(Openhmd, RecommendedSizesFitTheProgramsTarget)
{
    created_hmd c = create_real(0, {{"VIREO_OPENHMD_TEST_DEVICE", "HMD Null Device"}});
    ASSERT_NE(c.hmd, nullptr) << c.err;
    testing::internal::CaptureStderr();
    ovrSizei size[2];
    for (int eye = 0; eye < 2; eye++)
        size[eye] = ovrHmd_GetFovTextureSize(c.hmd, (ovrEyeType)eye, c.hmd->DefaultEyeFov[eye], 16.0f);
    std::string err = testing::internal::GetCapturedStderr();
    for (int eye = 0; eye < 2; eye++) {
        EXPECT_EQ(size[eye].w, 4096) << eye;
        EXPECT_NEAR(size[eye].h, 4096 * 800 / 640, 2) << eye;
    }
    EXPECT_EQ(err.rfind("HMD Null Device: eye images of 102", 0), 0u) << err;
    EXPECT_NE(err.find(" do not fit side by side in a render target of 8192x8192; recommending 4096x51"),
              std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    ovrHmd_Destroy(c.hmd);
}

// One second at 1 rad/s about +y turns the head 1 rad to the left; recentring makes that ahead.
TEST(Openhmd, ExternalDeviceTurnsTheRuntimesPose)
{
    created_hmd c = create_real(0, {{"VIREO_OPENHMD_TEST_DEVICE", "External Device"}});
    ASSERT_NE(c.hmd, nullptr) << c.err;
    EXPECT_NEAR(yaw_now(c.hmd), 0, 1e-6);
    feed_turn(c.hmd, 100, 0.01f, 1.0f);
    step_clock(0.01);
    EXPECT_NEAR(yaw_now(c.hmd), 1.0, 1e-3);
    ovrHmd_RecenterPose(c.hmd);
    EXPECT_NEAR(yaw_now(c.hmd), 0, 1e-5);
    feed_turn(c.hmd, 50, 0.01f, -1.0f);
    step_clock(0.01);
    EXPECT_NEAR(yaw_now(c.hmd), -0.5, 1e-3) << "turning back right from the new straight ahead";
    ovrHmd_Destroy(c.hmd);
}

// The stand-in headset reports itself turned 0.5 rad left, 1.6 m up; the wearer's eye height and
// IPD are the profile's, as for any HMD.
TEST(Openhmd, ConnectedHeadsetPoseAndProfile)
{
    created_hmd c =
        create_real(0, {{"VIREO_OPENHMD_LIBRARY", standin}, {"VIREO_IPD", "0.07"}, {"VIREO_EYE_HEIGHT", "1.7"}});
    ASSERT_NE(c.hmd, nullptr) << c.err;
    EXPECT_STREQ(c.hmd->ProductName, "Stand-in Headset");
    EXPECT_EQ(c.hmd->TrackingCaps, (unsigned)(ovrTrackingCap_Orientation | ovrTrackingCap_Position));
    ovrPosef p = ovrHmd_GetHmdPosePerEye(c.hmd, ovrEye_Right);
    EXPECT_NEAR(quat_yaw(p.Orientation), 0.5, 1e-4);
    EXPECT_NEAR(p.Position.y, 1.6, 1e-5);
    EXPECT_NEAR(p.Position.z, 0.25, 1e-5);
    EXPECT_FLOAT_EQ(ovrHmd_GetFloat(c.hmd, "IPD", 0), 0.07f);
    EXPECT_FLOAT_EQ(ovrHmd_GetFloat(c.hmd, "EyeHeight", 0), 1.7f);
    ovrHmd_Destroy(c.hmd);
}

// OpenHMD's context is updated once a frame, however often the program reads poses in it: with
// time warp the frame end's reading serves the next frame's eye poses; without, the first eye
// pose of a frame reads the headset. Outside frames (recentring) every reading is fresh.
TEST(Openhmd, HeadsetIsUpdatedOnceAFrame)
{
    const struct {
        const char* name;
        bool presented;  // rendering configured and frames handed textures: the frame end time-warps
    } cases[] = {{"frames presented with time warp", true}, {"frames not presented", false}};
    unsigned int texture = make_texture(64);
    for (const auto& c : cases) {
        standin_log log;
        created_hmd h = create_real(0, {{"VIREO_OPENHMD_LIBRARY", standin}});
        ASSERT_NE(h.hmd, nullptr) << h.err;
        ovrEyeRenderDesc desc[2];
        ovrGLConfig cfg = gl_config(64, 64);
        testing::internal::CaptureStderr();
        bool configured = c.presented && ovrHmd_ConfigureRendering(h.hmd, &cfg.Config, ovrDistortionCap_TimeWarp,
                                                                   h.hmd->DefaultEyeFov, desc);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(configured, c.presented) << c.name;
        ovrGLTexture tex[2];
        eye_textures(texture, 64, tex);
        auto run_frames = [&](int frames) {
            for (int f = 0; f < frames; f++) {
                ovrHmd_BeginFrame(h.hmd, 0);
                ovrPosef pose[2];
                for (int read = 0; read < 3; read++)
                    for (int eye = 0; eye < 2; eye++)
                        pose[eye] = ovrHmd_GetHmdPosePerEye(h.hmd, (ovrEyeType)eye);
                ovrHmd_EndFrame(h.hmd, pose, &tex[0].Texture);
            }
        };
        // The first frame has no reading from a frame before; with time warp it reads twice.
        run_frames(1);
        EXPECT_EQ(log.count("ctx_update"), c.presented ? 2 : 1) << c.name;
        const int frames = 12, before = log.count("ctx_update");
        run_frames(frames);
        EXPECT_EQ(log.count("ctx_update") - before, frames) << c.name;
        ovrHmd_RecenterPose(h.hmd);
        ovrHmd_RecenterPose(h.hmd);
        EXPECT_EQ(log.count("ctx_update") - before, frames + 2) << c.name << ": recentring reads anew";
        EXPECT_NEAR(quat_yaw(ovrHmd_GetHmdPosePerEye(h.hmd, ovrEye_Left).Orientation), 0, 1e-4) << c.name;
        ovrHmd_Destroy(h.hmd);
    }
    glDeleteTextures(1, &texture);
}

// A library named by a relative path would depend on the folder the program runs in: refused, and
// OpenHMD is looked for where the system keeps it (which lists no headset here).
TEST(Openhmd, LibrarySettingTakesOnlyAbsolutePaths)
{
    char* folder = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(VIREO_TEST_BIN), 0);
    created_hmd c = create_real(0, {{"VIREO_OPENHMD_LIBRARY", "openhmd_standin/libopenhmd.so.0"}});
    EXPECT_EQ(chdir(folder), 0);
    free(folder);
    EXPECT_EQ(c.hmd, nullptr) << "the stand-in was loaded by its relative path";
    created_hmd d = create_hmd({{"VIREO_OPENHMD_LIBRARY", "openhmd_standin/libopenhmd.so.0"}});
    ASSERT_NE(d.hmd, nullptr);
    EXPECT_EQ(d.err, "VIREO_OPENHMD_LIBRARY: \"openhmd_standin/libopenhmd.so.0\" is not an absolute path (absolute "
                     "path); keeping the default\n");
    ovrHmd_Destroy(d.hmd);
}

// Rendering for a headset: refusals name it; without its monitor (the offscreen display has one
// display only) the frame goes to the program's window after one line, and configuring succeeds.
TEST(Openhmd, ConfigureRenderingWithoutTheHeadsetsMonitor)
{
    created_hmd c = create_real(0, {{"VIREO_OPENHMD_TEST_DEVICE", "HMD Null Device"}});
    ASSERT_NE(c.hmd, nullptr) << c.err;
    ovrEyeRenderDesc desc[2];
    ovrGLConfig cfg = gl_config(1280, 800);
    ovrGLConfig wrong = cfg;
    wrong.OGL.Header.API = ovrRenderAPI_None;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ovrHmd_ConfigureRendering(c.hmd, &wrong.Config, 0, c.hmd->DefaultEyeFov, desc));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "HMD Null Device: cannot configure rendering: the render API is not OpenGL (1)\n");

    testing::internal::CaptureStderr();
    EXPECT_TRUE(ovrHmd_ConfigureRendering(c.hmd, &cfg.Config, 0, c.hmd->DefaultEyeFov, desc));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("OpenHMD: no display besides the first is 1280x800 (the displays: 0 ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(desc[1].DistortedViewport.Pos.x, 640);
    ovrHmd_Destroy(c.hmd);
}

}  // namespace
