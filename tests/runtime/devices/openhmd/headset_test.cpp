// Finding and opening a headset through OpenHMD: the real library (which here lists only its own
// devices), its null HMD opened on request, and stand-ins for a connected headset, one that
// refuses to open, and broken libraries.
#include <gtest/gtest.h>
#include <math.h>
#include <openhmd/openhmd.h>
#include <sys/stat.h>

#include <string>

#include "devices/openhmd/openhmd_headset.h"
#include "head/head.h"
#include "support/capture.h"
#include "support/openhmd_standin.h"
#include "support/process.h"

namespace {

const std::string standin = OPENHMD_STANDIN;
const std::string refusing = OPENHMD_REFUSING;
const std::string no_functions = VIREO_TEST_BIN "/libopenhmd_no_functions.so";

struct opened {
    openhmd_headset* headset;
    std::string err;
};

opened open_with(int index, const char* library, const char* test_device = nullptr)
{
    stream_capture c;
    capture_begin(c, 2);
    openhmd_headset* h = openhmd_open(index, openhmd_options{library, test_device, false});
    return opened{h, capture_end(c)};
}

TEST(OpenhmdHeadset, OpenhmdsOwnDevicesAreNoHeadsets)
{
    opened o = open_with(0, nullptr);
    EXPECT_EQ(o.headset, nullptr) << "this machine has no headset; OpenHMD lists only its null and external devices";
    EXPECT_EQ(o.err, "") << "no headset is no news";
    opened controller = open_with(0, nullptr, "Left Controller Null Device");
    EXPECT_EQ(controller.headset, nullptr) << "a controller never counts";
}

// The null HMD opened behind the test setting: its strings and figures are OpenHMD's own, read here
// straight from the library.
TEST(OpenhmdHeadset, NullHmdGivesOpenhmdsFigures)
{
    opened o = open_with(0, nullptr, "HMD Null Device");
    ASSERT_NE(o.headset, nullptr) << o.err;
    EXPECT_EQ(o.err, "");
    const openhmd_headset& h = *o.headset;
    EXPECT_EQ(h.manufacturer, "OpenHMD");
    EXPECT_EQ(h.product, "HMD Null Device");
    EXPECT_FALSE(h.positional);

    ohmd_context* ctx = ohmd_ctx_create();
    int n = ohmd_ctx_probe(ctx), i = 0;
    while (i < n && std::string(ohmd_list_gets(ctx, i, OHMD_PRODUCT)) != "HMD Null Device")
        i++;
    ASSERT_LT(i, n);
    ohmd_device* d = ohmd_list_open_device(ctx, i);
    int w = 0, hres = 0;
    float hsize, sep, fov, k[4];
    ohmd_device_geti(d, OHMD_SCREEN_HORIZONTAL_RESOLUTION, &w);
    ohmd_device_geti(d, OHMD_SCREEN_VERTICAL_RESOLUTION, &hres);
    ohmd_device_getf(d, OHMD_SCREEN_HORIZONTAL_SIZE, &hsize);
    ohmd_device_getf(d, OHMD_LENS_HORIZONTAL_SEPARATION, &sep);
    ohmd_device_getf(d, OHMD_LEFT_EYE_FOV, &fov);
    ohmd_device_getf(d, OHMD_UNIVERSAL_DISTORTION_K, k);
    ohmd_ctx_destroy(ctx);

    EXPECT_EQ(h.figures.resolution[0], w);
    EXPECT_EQ(h.figures.resolution[1], hres);
    EXPECT_FLOAT_EQ(h.figures.screen_size[0], hsize);
    EXPECT_FLOAT_EQ(h.figures.lens_separation, sep);
    EXPECT_FLOAT_EQ(h.figures.eye_fov, fov);
    for (int j = 0; j < 4; j++)
        EXPECT_FLOAT_EQ(h.figures.distortion[j], k[j]) << j;
    EXPECT_EQ(h.replaced, 0u) << "the null HMD's figures are all usable";
    EXPECT_EQ(h.lens.eye_px[0], w / 2);
    openhmd_close(o.headset);
}

// The stand-in lists OpenHMD's own devices, then one headset: index 0 is that headset and there is
// no second. It is opened with OpenHMD's update threads off, and each pose reading updates first.
TEST(OpenhmdHeadset, ConnectedHeadsetOpensWithoutUpdateThreads)
{
    standin_log log;
    opened none = open_with(1, standin.c_str());
    EXPECT_EQ(none.headset, nullptr);
    EXPECT_EQ(none.err, "");

    opened o = open_with(0, standin.c_str());
    ASSERT_NE(o.headset, nullptr) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.headset->manufacturer, "Vireo Test Optics");
    EXPECT_EQ(o.headset->product, "Stand-in Headset");
    EXPECT_TRUE(o.headset->positional);
    EXPECT_NE(log.calls().find("open 3 automatic_update 0\n"), std::string::npos) << log.calls();

    std::string before = log.calls();
    ovrPosef p = openhmd_read_pose(*o.headset);
    EXPECT_EQ(log.calls(), before + "ctx_update\n");
    EXPECT_NEAR(quat_yaw(p.Orientation), 0.5, 1e-5);
    EXPECT_NEAR(p.Position.y, 1.6, 1e-6);
    EXPECT_NEAR(p.Position.z, 0.25, 1e-6);

    openhmd_close(o.headset);
    EXPECT_EQ(split_lines(log.calls()).back(), "ctx_destroy 1") << "the context goes, closing its device";
}

TEST(OpenhmdHeadset, FailuresSayWhatToDoInOneLine)
{
    opened refused = open_with(0, refusing.c_str());
    EXPECT_EQ(refused.headset, nullptr);
    ASSERT_EQ(split_lines(refused.err).size(), 1u) << refused.err;
    EXPECT_NE(refused.err.find("Stand-in Headset"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("Check your permissions"), std::string::npos) << "OpenHMD's reason: " << refused.err;
    EXPECT_NE(refused.err.find("udev rules of the xr-hardware package"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("plug it in again"), std::string::npos) << refused.err;

    // A copy cut short would end the process with SIGBUS once mapped, a FIFO would hold the
    // start for good, a library others could change may not be what it was: all are refused
    // before the dynamic loader is given them, the folder's name escaped in the reason too.
    std::string dir = make_temp_dir(), cut = dir + "/libopenhmd.so.0", fifo = dir + "/fifo.so.0";
    std::string open_dir = dir + "/\x1b[2Jopen", in_open_dir = open_dir + "/libopenhmd.so.0";
    ASSERT_TRUE(copy_cut_short(standin, cut));
    ASSERT_TRUE(make_fifo(fifo));
    ASSERT_EQ(mkdir(open_dir.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open_dir.c_str(), 0777), 0);
    ASSERT_TRUE(copy_file(standin, in_open_dir));
    struct { std::string library; std::string says; } broken[] = {
        {"/nonexistent/libopenhmd.so.0", "OpenHMD: cannot load /nonexistent/libopenhmd.so.0: No such file"},
        {no_functions, "has no function ohmd_ctx_destroy; no headset is offered through it\n"},
        {cut, "OpenHMD: " + cut + " is cut short: a segment reaches byte "},
        {fifo, "OpenHMD: " + fifo + " is not a regular file; no headset is offered through it\n"},
        {"/nonexistent/\x1b]0;PWNED\x07.so", "OpenHMD: cannot load /nonexistent/\\x1b]0;PWNED\\x07.so: No such file"},
        {in_open_dir, "can be changed by other users (" + dir + "/\\x1b[2Jopen is writable by all users); "},
    };
    for (const auto& b : broken) {
        opened o = open_with(0, b.library.c_str());
        EXPECT_EQ(o.headset, nullptr) << b.library;
        EXPECT_EQ(split_lines(o.err).size(), 1u) << o.err;
        EXPECT_NE(o.err.find(b.says), std::string::npos) << o.err;
    }
    remove_tree(dir);
}

// OpenHMD's error text reaches the console on one line, and nothing in it acts as a control of the
// terminal: C0 and C1 controls, in UTF-8 or as raw bytes, are escaped.
TEST(OpenhmdHeadset, ErrorTextIsEscaped)
{
    setenv("VIREO_STANDIN_OPENHMD_ERROR", "bad\n\x1b]0;PWNED\x07 csi\xc2\x9b" "2J raw\x9b" "2J", 1);
    opened refused = open_with(0, refusing.c_str());
    unsetenv("VIREO_STANDIN_OPENHMD_ERROR");
    EXPECT_EQ(refused.headset, nullptr);
    ASSERT_EQ(split_lines(refused.err).size(), 1u) << refused.err;
    EXPECT_NE(refused.err.find("(0003:0004:00): bad \\x1b]0;PWNED\\x07 csi\\xc2\\x9b2J raw\\x9b2J; to allow it"),
              std::string::npos)
        << refused.err;
}

}  // namespace
