// init_device against the recording stand-in, one fresh process per case: the runtime calls in
// order and with their arguments, the render-target size from the recommended sizes, the eye
// texture records and their viewports, the window and glcfg, both modes, a refused distortion
// set-up, and the end when no HMD of either kind can be had.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/process.h"

namespace {

struct probe_run {
    run_result r;
    std::vector<std::string> report, calls;
};

probe_run run_probe(const std::vector<std::string>& settings)
{
    std::string dir = make_temp_dir();
    child_setup setup;
    setup.argv = {VIREO_TEST_BIN "/init_device_probe", dir + "/report"};
    setup.argv.insert(setup.argv.end(), settings.begin(), settings.end());
    setup.env = {"VIREO_RECORDER_LOG=" + dir + "/calls"};
    probe_run p;
    p.r = run_child(setup, 20);
    p.report = split_lines(read_file(dir + "/report"));
    p.calls = split_lines(read_file(dir + "/calls"));
    remove_tree(dir);
    return p;
}

// Report lines that the case expects, each present exactly as given.
void expect_lines(const std::vector<std::string>& have, const std::vector<std::string>& want)
{
    for (const std::string& line : want)
        EXPECT_NE(std::find(have.begin(), have.end(), line), have.end()) << "missing: " << line;
}

std::string join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

// The stand-in's default fields of view as the probe sets them: left, right.
const char fov_left[] = "1.5 1.25 1.125 1";
const char fov_right[] = "1.5 1.25 1 1.125";

struct setup_case {
    const char* name;
    std::vector<std::string> settings;
    std::string err;                     // the whole of standard error
    std::string target_line;             // the render-target line on standard output
    const char* mode_line;
    std::vector<std::string> set_calls;  // runtime calls from ConfigureTracking on
    std::vector<std::string> report;     // lines the report must hold
};

class InitDevice : public testing::TestWithParam<setup_case> {};

TEST_P(InitDevice, SetsUpAsDescribed)
{
    const setup_case& c = GetParam();
    probe_run p = run_probe(c.settings);
    ASSERT_EQ(p.r.code, 0) << p.r.err;
    EXPECT_EQ(p.r.err, c.err);
    EXPECT_EQ(p.r.out, "initialized HMD: Recorder - Stand-in HMD\n" + c.target_line + "\n" + c.mode_line + "\n");

    std::vector<std::string> calls = {"ovr_Initialize null", "ovrHmd_Create 0"};
    if (c.err.rfind("Error could not create device..\n", 0) == 0)
        calls.push_back("ovrHmd_CreateDebug 6");
    calls.insert(calls.end(), c.set_calls.begin(), c.set_calls.end());
    EXPECT_EQ(join(p.calls), join(calls));
    expect_lines(p.report, c.report);
}

const std::string device_error = "Error could not create device..\n";
const std::string left_size = std::string("ovrHmd_GetFovTextureSize 0 ") + fov_left + " 1";
const std::string right_size = std::string("ovrHmd_GetFovTextureSize 1 ") + fov_right + " 1";
const char direct[] = "running in \"direct-hmd\" mode";
const char extended[] = "running in \"extended desktop\" mode";

INSTANTIATE_TEST_SUITE_P(
    Cases, InitDevice,
    testing::Values(
        // Left taller than right; the stand-in offers only the virtual HMD; direct-HMD mode.
        setup_case{"RecommendedSizes",
                   {},
                   device_error,
                   "created render target: 2010x1200 (texture size: 2048x2048)",
                   direct,
                   {"ovrHmd_ConfigureTracking 0x70 0x0", left_size, right_size, "ovrHmd_SetEnabledCaps 0x280",
                    "ovrHmd_ConfigureRendering api=1 1920x1080 ms=1 caps=0x82 fov=1.125,1"},
                   {"eyeres 1000x1200,1010x1190", "fb 2010x1200",
                    "tex0 api=1 size=2048x2048 viewport=0,0,1005,1200 name=fb_tex rest=zero",
                    "tex1 api=1 size=2048x2048 viewport=1005,0,1005,1200 name=fb_tex rest=zero",
                    "glcfg api=1 size=1920x1080 ms=1 rest=zero", "caps hmd=0x280 distort=0x82",
                    "offsets 0.032,-0.032", "win vars=1920x1080 window=1920x1080 at=0,0",
                    "gl enabled=depth,cull,lighting,light0,light1,normalize clear=1,1,1,1 framebuffer=0",
                    // Before the target: nothing set yet. Before distortion set-up: target and
                    // window done, clear colour white, the six capabilities not yet enabled.
                    "at ovrHmd_GetFovTextureSize 1: target=no window=1280x720 enabled=none clear=0,0,0,0",
                    "at ovrHmd_SetEnabledCaps: target=yes window=1920x1080 enabled=none clear=1,1,1,1",
                    "at ovrHmd_ConfigureRendering: target=yes window=1920x1080 enabled=none clear=1,1,1,1"}},
        // An odd total width: the right half starts at 1005 and the last column is nobody's.
        // Equal heights; another display size; the extended-desktop bit set.
        setup_case{"OddWidthEqualHeightsExtendedDesktop",
                   {"eyeres=1000x1000,1011x1000", "resolution=1280x800", "caps=0x8"},
                   device_error,
                   "created render target: 2011x1000 (texture size: 2048x1024)",
                   extended,
                   {"ovrHmd_ConfigureTracking 0x70 0x0", left_size, right_size,
                    "ovrHmd_ConfigureRendering api=1 1280x800 ms=1 caps=0x82 fov=1.125,1"},
                   {"fb 2011x1000", "tex0 api=1 size=2048x1024 viewport=0,0,1005,1000 name=fb_tex rest=zero",
                    "tex1 api=1 size=2048x1024 viewport=1005,0,1005,1000 name=fb_tex rest=zero",
                    "glcfg api=1 size=1280x800 ms=1 rest=zero", "caps hmd=0x0 distort=0x82",
                    "win vars=1280x800 window=1280x800 at=320,140",
                    "gl enabled=depth,cull,lighting,light0,light1,normalize clear=1,1,1,1 framebuffer=0"}},
        // A real HMD is used as it is: no fallback, no error line. Right eye taller.
        setup_case{"RealHmdRightTaller",
                   {"real_hmd=1", "eyeres=1182x1464,1182x1500", "caps=0x88"},
                   "",
                   "created render target: 2364x1500 (texture size: 4096x2048)",
                   extended,
                   {"ovrHmd_ConfigureTracking 0x70 0x0", left_size, right_size,
                    "ovrHmd_ConfigureRendering api=1 1920x1080 ms=1 caps=0x82 fov=1.125,1"},
                   {"fb 2364x1500", "tex1 api=1 size=4096x2048 viewport=1182,0,1182,1500 name=fb_tex rest=zero"}},
        // Refused distortion set-up: one line, and the rest of set-up still happens.
        setup_case{"ConfigureRenderingRefused",
                   {"configure_ok=0"},
                   device_error + "failed to configure distortion renderer\n",
                   "created render target: 2010x1200 (texture size: 2048x2048)",
                   direct,
                   {"ovrHmd_ConfigureTracking 0x70 0x0", left_size, right_size, "ovrHmd_SetEnabledCaps 0x280",
                    "ovrHmd_ConfigureRendering api=1 1920x1080 ms=1 caps=0x82 fov=1.125,1"},
                   {"gl enabled=depth,cull,lighting,light0,light1,normalize clear=1,1,1,1 framebuffer=0",
                    "caps hmd=0x280 distort=0x82", "win vars=1920x1080 window=1920x1080 at=0,0"}}),
    [](const testing::TestParamInfo<setup_case>& p) { return std::string(p.param.name); });

// Neither HMD: the two lines in order, status 4 at once, nothing on standard output, and no
// runtime call after the failed creations.
TEST(InitDeviceNoHmd, EndsTheProcessAfterTheTwoLines)
{
    probe_run p = run_probe({"debug_hmd=0"});
    EXPECT_EQ(p.r.code, 4);
    EXPECT_EQ(p.r.err, "Error could not create device..\nfailed to create virtual debug device\n");
    EXPECT_EQ(p.r.out, "");
    EXPECT_EQ(join(p.calls), "ovr_Initialize null\novrHmd_Create 0\novrHmd_CreateDebug 6\n");
    EXPECT_EQ(std::find(p.report.begin(), p.report.end(), "fb 0x0"), p.report.end()) << "init_device returned";
    EXPECT_TRUE(p.report.empty()) << join(p.report);
}

}  // namespace
