// The program when OpenXR cannot give it a headset, or takes it away: no loader, no runtime, no
// headset, a runtime without OpenGL sessions or without core functions, a refused session, an
// OpenGL too old for the runtime, a session that is never visible or ended by the runtime (one that
// goes away is waited for: outage_test.cpp); hostile files for the loader, and a runtime's hostile
// text.
// Each ends with status 0 after a clear line, on the virtual HMD where no session could be made on
// the program's context. Eye images recommended larger than the runtime's largest, or too large to
// draw side by side, are scaled down.
#include <gtest/gtest.h>

#include <regex>

#include "support/app_run.h"
#include "support/openxr_files.h"
#include "standin_run.h"

namespace {

const char device_error[] = "Error could not create device..\n";
const char virtual_line[] = "initialized HMD: Vireo - Vireo Virtual HMD\n";
const char standin_line[] = "initialized HMD: OpenXR vendor 0x1209 - Stand-in Headset\n";

struct failure_case {
    const char* name;
    std::vector<std::string> env;
    const char* hmd_line;   // the "initialized HMD: " line expected
    const char* err;        // standard error as a regular expression
    bool quits_by_itself;   // the runtime ends the session: no Escape needed
};

const failure_case cases[] = {
    {"no loader", {"VIREO_OPENXR_LOADER=/nonexistent/libopenxr_loader.so.1"}, virtual_line, device_error, false},
    {"no runtime", {"XR_RUNTIME_JSON=/nonexistent/runtime.json"}, virtual_line, device_error, false},
    {"no headset", {"STANDIN_XR_VARIANT=no-hmd"}, virtual_line, device_error, false},
    {"no OpenGL sessions", {"STANDIN_XR_VARIANT=no-opengl"}, virtual_line,
     "OpenXR: the runtime offers no OpenGL sessions \\(XR_KHR_opengl_enable\\); the headset is not used\n"
     "Error could not create device\\.\\.\n",
     false},
    {"refused session", {"STANDIN_XR_VARIANT=refuse-session"}, virtual_line,
     "OpenXR: the runtime refused a session \\(XR_ERROR_RUNTIME_FAILURE\\); the headset is not used\n"
     "Error could not create device\\.\\.\n",
     false},
    {"OpenGL too old", {"STANDIN_XR_GL_MIN=9.9"}, virtual_line,
     "OpenXR: the runtime needs OpenGL 9\\.9 or newer, but the program's context is OpenGL \\d+\\.\\d+; the "
     "headset is not used\nError could not create device\\.\\.\n",
     false},
    {"runtime without core functions",
     {"VIREO_OPENXR_LOADER=" VIREO_TEST_BIN "/openxr/libstandin_openxr.so", "STANDIN_XR_VARIANT=no-destroy-instance"},
     virtual_line,
     "OpenXR: the runtime lacks core functions; the headset is not used\nError could not create device\\.\\.\n",
     false},
    {"never visible", {"STANDIN_XR_VARIANT=hidden"}, standin_line, "", false},
    {"session ended", {"STANDIN_XR_VARIANT=exit-session"}, standin_line,
     "OpenXR: the runtime ended the session; the program quits\n", true},
    // The runtime's text for a result, with controls in UTF-8 and raw, filling its array without
    // an end: escaped, and not read past the array.
    {"result text with controls",
     {"STANDIN_XR_VARIANT=refuse-session",
      "STANDIN_XR_RESULT_TEXT=XR_ERROR\x1b]0;PWNED\x07\xc2\x9b" "2J\x9b" + std::string(60, 'x')},
     virtual_line,
     "OpenXR: the runtime refused a session \\(XR_ERROR\\\\x1b\\]0;PWNED\\\\x07\\\\xc2\\\\x9b2J\\\\x9bx{41}\\); "
     "the headset is not used\nError could not create device\\.\\.\n",
     false},
    // jsoncpp, as the loader reads it, takes trailing commas and ignores what follows the root.
    {"a manifest with trailing commas and text after it",
     {"XR_RUNTIME_JSON=" VIREO_TEST_BIN "/openxr/standin_runtime_loose.json"}, standin_line, "", false},
    // A runtime's largest image below the size it recommends: the largest is kept to.
    {"a view's largest image below the recommended size", {"STANDIN_XR_VARIANT=small-views"},
     "initialized HMD: OpenXR vendor 0x1209 - Stand-in Headset\ncreated render target: 600x330 (texture size: "
     "1024x512)\n",
     "OpenXR: the headset recommends eye images of 400x440, more than its largest \\(300x330\\) or two side by side "
     "in 8192x8192 allow; using 300x330\n",
     false},
    {"swapchain images smaller than recommended", {"STANDIN_XR_VARIANT=small-swapchains"},
     "initialized HMD: OpenXR vendor 0x1209 - Stand-in Headset\ncreated render target: 362x200 (texture size: "
     "512x256)\n",
     "OpenXR: the headset recommends eye images of 400x440, more than its largest \\(200x200\\) or two side by side "
     "in 8192x8192 allow; using 181x200\n",
     false},
    {"eye images too large to draw side by side", {"STANDIN_XR_VARIANT=huge-views"},
     "initialized HMD: OpenXR vendor 0x1209 - Stand-in Headset\ncreated render target: 8192x512 (texture size: "
     "8192x512)\n",
     "OpenXR: the headset recommends eye images of 16384x2048, more than its largest \\(16384x16384\\) or two side "
     "by side in 8192x8192 allow; using 4096x512\n",
     false},
};

TEST(OpenXRFailures, ClearLineOrFallbackAndStatusZero)
{
    for (const failure_case& f : cases) {
        SCOPED_TRACE(f.name);
        standin_run r;
        ASSERT_TRUE(standin_start(r, f.env));
        if (!f.quits_by_itself)
            focus_and_press({"Escape"});
        child_wait(r.c, 20);
        EXPECT_FALSE(r.c.timed_out);
        EXPECT_EQ(child_exit_code(r.c), 0);
        std::string out = child_stdout(r.c), err = without_layer_lines(child_stderr(r.c));
        EXPECT_NE(out.find(f.hmd_line), std::string::npos) << out;
        EXPECT_TRUE(std::regex_match(err, std::regex(f.err))) << err;
        EXPECT_EQ(standin_validation(r), "");
        standin_release(r);
    }
}

// Files the OpenXR loader would be given are checked before it runs (the hostile files of
// support/openxr_files.h): each is refused at once with one line, and the program runs on the
// virtual HMD.
TEST(OpenXRFailures, HostileFilesAreRefusedBeforeTheLoaderRuns)
{
    hostile_files files;
    ASSERT_TRUE(files.made);
    for (const hostile_file_case& c : files.cases) {
        SCOPED_TRACE(c.name);
        standin_run r;
        ASSERT_TRUE(standin_start(r, c.env));
        focus_and_press({"Escape"});
        child_wait(r.c, 20);
        EXPECT_FALSE(r.c.timed_out);
        EXPECT_EQ(child_exit_code(r.c), 0);
        EXPECT_NE(child_stdout(r.c).find(virtual_line), std::string::npos) << child_stdout(r.c);
        EXPECT_EQ(without_cut_figures(without_layer_lines(child_stderr(r.c))),
                  "OpenXR: " + c.line + "; the headset is not used\n" + device_error);
        standin_release(r);
    }
}

// A runtime that never shows the session gets frames without layers; one that ends it gets no
// frame after that.
TEST(OpenXRFailures, FramesWhileNotVisibleOrAfterTheEndSubmitNothing)
{
    standin_run hidden;
    ASSERT_TRUE(standin_start(hidden, {"STANDIN_XR_VARIANT=hidden"}));
    EXPECT_TRUE(standin_wait_frames(hidden, 10));
    focus_and_press({"Escape"});
    child_wait(hidden.c, 20);
    for (const xr_frame& f : standin_read(hidden).frames)
        EXPECT_EQ(f.layers, 0);
    standin_release(hidden);

    standin_run ended;
    ASSERT_TRUE(standin_start(ended, {"STANDIN_XR_VARIANT=exit-session", "STANDIN_XR_FRAMES=12"}));
    child_wait(ended.c, 20);
    standin_log log = standin_read(ended);
    EXPECT_EQ(log.frames.size(), 12u);
    EXPECT_EQ(log.lines.back(), "instance destroyed");
    standin_release(ended);
}

// Asked for, the loader and the device say why there is no headset.
TEST(OpenXRFailures, VerboseSettingShowsWhyThereIsNoHeadset)
{
    standin_run r;
    ASSERT_TRUE(standin_start(r, {"XR_RUNTIME_JSON=/nonexistent/runtime.json", "VIREO_OPENXR_VERBOSE=1"}));
    focus_and_press({"Escape"});
    child_wait(r.c, 20);
    std::string err = child_stderr(r.c);
    EXPECT_NE(err.find("OpenXR-Loader"), std::string::npos) << err;
    EXPECT_NE(err.find("OpenXR: no runtime answers"), std::string::npos) << err;
    EXPECT_NE(err.find(device_error), std::string::npos) << err;
    standin_release(r);
}

}  // namespace
