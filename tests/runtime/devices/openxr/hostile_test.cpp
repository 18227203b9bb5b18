// The program on an OpenXR runtime that answers what no sound runtime does: counts of 0xFFFFFFFF in
// its two-call enumerations, no swapchain it can use, an endless stream of events, display times
// near the ends of XrTime, fields of view and view positions that are no such thing. Each gets one
// line, said once however many frames the program runs, then the fallback: the virtual HMD when the
// headset cannot be opened, the mirror alone when it cannot show the frames, the last sound view
// when one is not, also for recentring; the program ends with status 0 on Escape.
#include <gtest/gtest.h>

#include <math.h>

#include <regex>

#include "support/app_run.h"
#include "standin_run.h"

namespace {

const char virtual_line[] = "initialized HMD: Vireo - Vireo Virtual HMD\n";
const char standin_line[] = "initialized HMD: OpenXR vendor 0x1209 - Stand-in Headset\n";
const std::string not_used = "; the headset is not used\nError could not create device\\.\\.\n";
const std::string shows_nothing = "; the headset shows nothing\n";
const std::string standin_loader = "VIREO_OPENXR_LOADER=" VIREO_TEST_BIN "/openxr/libstandin_openxr.so";

enum class headset { not_used, shows_nothing, shows_frames };

struct hostile_case {
    const char* name;
    std::vector<std::string> env;
    headset outcome;
    std::string err;         // standard error, a regular expression
    const char* wait_for;    // the stand-in's log line the program runs to before Escape, counted
    size_t count;
};

const hostile_case cases[] = {
    {"extensions from the loader", {standin_loader, "STANDIN_XR_VARIANT=many-extensions"}, headset::not_used,
     "OpenXR: the runtime lists 4294967295 extensions, more than the 1024 this program takes" + not_used, "", 0},
    {"view configurations", {"STANDIN_XR_VARIANT=many-view-configurations"}, headset::not_used,
     "OpenXR: the runtime lists 4294967295 view configurations, more than the 64 this program takes" + not_used, "",
     0},
    {"blend modes", {"STANDIN_XR_VARIANT=many-blend-modes"}, headset::not_used,
     "OpenXR: the runtime lists 4294967295 environment blend modes, more than the 16 this program takes" + not_used,
     "", 0},
    {"swapchain formats", {"STANDIN_XR_VARIANT=many-formats"}, headset::shows_nothing,
     "OpenXR: the runtime lists 4294967295 swapchain formats, more than the 256 this program takes" + shows_nothing,
     "end ", 30},
    {"swapchain images", {"STANDIN_XR_VARIANT=many-images"}, headset::shows_nothing,
     "OpenXR: the runtime lists 4294967295 images in a swapchain, more than the 32 this program takes" +
         shows_nothing,
     "end ", 30},
    {"no usable swapchain format", {"STANDIN_XR_VARIANT=no-formats"}, headset::shows_nothing,
     "OpenXR: the runtime offers no 8-bit RGBA swapchain" + shows_nothing, "end ", 30},
    {"swapchains refused", {"STANDIN_XR_VARIANT=refuse-swapchain"}, headset::shows_nothing,
     "OpenXR: the runtime made no 400x440 swapchain \\(XR_ERROR_RUNTIME_FAILURE\\)" + shows_nothing, "end ", 30},
    // Ready on every poll, and the session refused each time: the program mirrors, at its own pace.
    {"ready on every poll", {"STANDIN_XR_VARIANT=ready-flood"}, headset::shows_nothing,
     "OpenXR: the runtime would not begin the session \\(XR_ERROR_RUNTIME_FAILURE\\)" + shows_nothing +
         "OpenXR: the runtime sends more than 64 events a frame; the rest wait for the next frames\n",
     "begin refused", 200},
    {"endless events", {"STANDIN_XR_VARIANT=event-flood"}, headset::shows_frames,
     "OpenXR: the runtime sends more than 64 events a frame; the rest wait for the next frames\n", "end ", 30},
    {"display times near INT64_MIN and INT64_MAX", {"STANDIN_XR_VARIANT=wild-times"}, headset::shows_frames,
     "OpenXR: the runtime predicted a frame for -9223372036854775807 ns, with a period of -9223372036854775808 ns, "
     "at \\d+ ns by its clock; such frames show nothing on the headset\n",
     "end ", 30},
    {"field of view NaN", {"STANDIN_XR_VARIANT=nan-fov"}, headset::shows_frames,
     "OpenXR: the runtime gave an eye a field of view of -?nan, -?nan, -?nan, -?nan rad \\(left, right, up, down\\), "
     "which is none; keeping the last sound one\n",
     "end ", 30},
    {"field of view of 3 rad to each side", {"STANDIN_XR_VARIANT=wide-fov"}, headset::shows_frames,
     "OpenXR: the runtime gave an eye a field of view of -3, 3, 3, -3 rad \\(left, right, up, down\\), which is "
     "none; keeping the last sound one\n",
     "end ", 30},
    {"view position NaN", {"STANDIN_XR_VARIANT=nan-position"}, headset::shows_frames,
     "OpenXR: the runtime located an eye at an unusable pose \\(orientation [-0-9.e ]+, position -?nan [-0-9.e]+ "
     "[-0-9.e]+\\); keeping the last sound one\n",
     "end ", 30},
};

// What the frames submitted: nothing shown, or shown only with finite poses, fields of view within
// a quarter turn to each side, and never at a display time the runtime gave out of all reason; no
// NaN handed back to the runtime either, in a frame or a recentred space.
void check_frames(const hostile_case& h, const standin_log& log)
{
    size_t shown = 0;
    for (const std::string& line : log.lines)
        EXPECT_TRUE(line.rfind("locate ", 0) == 0 || line.find("nan") == std::string::npos) << line;
    for (const xr_frame& f : log.frames) {
        if (f.space < 0)
            continue;
        shown++;
        EXPECT_TRUE(f.time > 0 && f.time < (1LL << 62)) << f.time;
        for (const xr_view& v : f.views) {
            for (double a : v.fov)
                EXPECT_LT(fabs(a), M_PI / 2);
            for (double p : v.pose.p)
                EXPECT_TRUE(std::isfinite(p));
        }
    }
    if (h.outcome == headset::shows_frames) {
        EXPECT_GT(shown, 0u);
    } else {
        EXPECT_EQ(shown, 0u);
    }
}

TEST(OpenXRHostileRuntime, OneLineThenTheFallback)
{
    for (const hostile_case& h : cases) {
        SCOPED_TRACE(h.name);
        standin_run r;
        ASSERT_TRUE(standin_start(r, h.env));
        if (h.count) {
            EXPECT_TRUE(standin_wait_lines(r, h.wait_for, h.count)) << child_stderr(r.c);
        }
        // A recentring asks the runtime where the head is, and makes a space of it.
        focus_and_press({"r", "r", "Escape"});
        child_wait(r.c, 20);
        EXPECT_FALSE(r.c.timed_out);
        EXPECT_EQ(child_exit_code(r.c), 0);
        std::string out = child_stdout(r.c), err = without_layer_lines(child_stderr(r.c));
        EXPECT_NE(out.find(h.outcome == headset::not_used ? virtual_line : standin_line), std::string::npos) << out;
        EXPECT_TRUE(std::regex_match(err, std::regex(h.err))) << err;
        EXPECT_EQ(standin_validation(r), "");
        check_frames(h, standin_read(r));
        standin_release(r);
    }
}

}  // namespace
