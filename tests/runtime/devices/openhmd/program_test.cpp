// The built program with real headsets through OpenHMD, driven by real key events: OpenHMD's null
// HMD and the stand-in headset are found, initialised and run in extended-desktop mode (on a
// display without the headset's monitor, in the program's window after one line); a headset that
// refuses to open and broken libraries (one cut short and a FIFO among them) give one line each and
// the virtual HMD, as without a headset; names from outside are shown with their controls escaped.
#include <gtest/gtest.h>

#include "support/app_run.h"
#include "support/process.h"

namespace {

const std::string bin = VIREO_TEST_BIN;
const char device_error[] = "Error could not create device..\n";
const char no_monitor_tail[] =
    " (the displays: 0 screen 1920x1080); the headset's frame shows in the program's window "
    "(VIREO_OPENHMD_DISPLAY names the headset's display)\n";

struct start_case {
    const char* name;
    std::vector<std::string> env;
    const char* hmd_line;  // the "initialized HMD: " line
    const char* mode_line;
    std::string err;       // all of standard error
};

TEST(OpenhmdProgram, StartsWithTheHeadsetOrFallsBack)
{
    const std::string virtual_line = "initialized HMD: Vireo - Vireo Virtual HMD";
    // Libraries the dynamic loader must not be given: one cut short (SIGBUS once mapped) and a FIFO
    // (a start that waits for good).
    const std::string dir = make_temp_dir(), cut = dir + "/libopenhmd.so.0", fifo = dir + "/fifo.so.0";
    ASSERT_TRUE(copy_cut_short(bin + "/openhmd_standin/libopenhmd.so.0", cut));
    ASSERT_TRUE(make_fifo(fifo));
    const start_case cases[] = {
        {"OpenHMD's null HMD",
         {"VIREO_OPENHMD_TEST_DEVICE=HMD Null Device"},
         "initialized HMD: OpenHMD - HMD Null Device",
         "running in \"extended desktop\" mode",
         std::string("OpenHMD: no display besides the first is 1280x800") + no_monitor_tail},
        {"a connected headset",
         {"VIREO_OPENHMD_LIBRARY=" + bin + "/openhmd_standin/libopenhmd.so.0"},
         "initialized HMD: Vireo Test Optics - Stand-in Headset",
         "running in \"extended desktop\" mode",
         std::string("OpenHMD: no display besides the first is 2160x1200") + no_monitor_tail},
        {"a headset without permission",
         {"VIREO_OPENHMD_LIBRARY=" + bin + "/openhmd_refusing/libopenhmd.so.0"},
         virtual_line.c_str(),
         "running in \"direct-hmd\" mode",
         "OpenHMD: cannot open the headset Vireo Test Optics - Stand-in Headset (0003:0004:00): Could not open "
         "0003:0004:00. Check your permissions; to allow it, install the udev rules of the xr-hardware package, "
         "then unplug the headset and plug it in again\n" +
             std::string(device_error)},
        {"a library without OpenHMD's functions",
         {"VIREO_OPENHMD_LIBRARY=" + bin + "/libopenhmd_no_functions.so"},
         virtual_line.c_str(),
         "running in \"direct-hmd\" mode",
         "OpenHMD: " + bin + "/libopenhmd_no_functions.so has no function ohmd_ctx_destroy; no headset is offered "
                             "through it\n" + device_error},
        {"a library cut short",
         {"VIREO_OPENHMD_LIBRARY=" + cut},
         virtual_line.c_str(),
         "running in \"direct-hmd\" mode",
         "OpenHMD: " + cut + " is cut short: a segment reaches byte N of a file of N bytes; no headset is offered "
                             "through it\n" + device_error},
        {"a FIFO for the library",
         {"VIREO_OPENHMD_LIBRARY=" + fifo},
         virtual_line.c_str(),
         "running in \"direct-hmd\" mode",
         "OpenHMD: " + fifo + " is not a regular file; no headset is offered through it\n" + device_error},
        {"a display name with controls",
         {"VIREO_OPENHMD_LIBRARY=" + bin + "/openhmd_standin/libopenhmd.so.0",
          "VIREO_OPENHMD_DISPLAY=\x1b]0;PWNED\x07"},
         "initialized HMD: Vireo Test Optics - Stand-in Headset",
         "running in \"extended desktop\" mode",
         "OpenHMD: no display is \"\\x1b]0;PWNED\\x07\"" + std::string(no_monitor_tail)},
    };
    for (const start_case& c : cases) {
        run_result r = run_to_escape(vireo_setup(c.env));
        EXPECT_EQ(r.code, 0) << c.name << "\n" << r.err;
        std::vector<std::string> lines = split_lines(r.out);
        ASSERT_EQ(lines.size(), 4u) << c.name << "\n" << r.out;
        EXPECT_EQ(lines[1], c.hmd_line) << c.name;
        EXPECT_EQ(lines[3], c.mode_line) << c.name;
        EXPECT_EQ(without_cut_figures(r.err), c.err) << c.name;
    }
    remove_tree(dir);
}

// A headset whose driver reports figures no headset has: one line naming them, then a sound lens
// and a render target of a sane size, the frame in the program's window as for any headset.
TEST(OpenhmdProgram, FiguresNoHeadsetHasGetOneLineAndSoundOnes)
{
    const struct {
        const char* variant;  // of the stand-in
        const char* replaced;
        const char* panel;
        const char* target;
    } cases[] = {
        {"wild-lens", "distortion", "2160x1200", "created render target: 2162x1201 (texture size: 4096x2048)"},
        {"huge-panel", "panel", "1920x1080", "created render target: 1920x1080 (texture size: 2048x2048)"},
    };
    for (const auto& c : cases) {
        run_result r = run_to_escape(vireo_setup({"VIREO_OPENHMD_LIBRARY=" + bin + "/openhmd_standin/libopenhmd.so.0",
                                                  std::string("VIREO_STANDIN_OPENHMD_VARIANT=") + c.variant}));
        EXPECT_EQ(r.code, 0) << c.variant << "\n" << r.err;
        EXPECT_EQ(r.err, std::string("OpenHMD: the headset Vireo Test Optics - Stand-in Headset reports figures that "
                                     "cannot be right (") + c.replaced +
                             "); using sound ones instead (VIREO_OPENHMD_PRINT=1 prints them)\n"
                             "OpenHMD: no display besides the first is " + c.panel + no_monitor_tail)
            << c.variant;
        std::vector<std::string> lines = split_lines(r.out);
        ASSERT_EQ(lines.size(), 4u) << c.variant << "\n" << r.out;
        EXPECT_EQ(lines[2], c.target) << c.variant;
    }
}

// A library that cannot be loaded at all: the named one gets a line, its name's controls escaped;
// the program runs on.
TEST(OpenhmdProgram, MissingLibrary)
{
    const struct {
        const char* library;
        const char* shown;
    } cases[] = {
        {"/nonexistent/libopenhmd.so.0", "/nonexistent/libopenhmd.so.0"},
        {"/nonexistent/\x1b]0;PWNED\x07.so", "/nonexistent/\\x1b]0;PWNED\\x07.so"},
    };
    for (const auto& c : cases) {
        run_result r = run_to_escape(vireo_setup({std::string("VIREO_OPENHMD_LIBRARY=") + c.library}));
        EXPECT_EQ(r.code, 0);
        std::vector<std::string> err = split_lines(r.err);
        ASSERT_EQ(err.size(), 2u) << r.err;
        EXPECT_EQ(err[0], std::string("OpenHMD: cannot load ") + c.shown + ": No such file or directory");
        EXPECT_EQ(err[1] + "\n", device_error);
    }
}

// The figures on request, for users who tune or report a device.
TEST(OpenhmdProgram, PrintsTheFiguresOnRequest)
{
    run_result r = run_to_escape(vireo_setup({"VIREO_OPENHMD_LIBRARY=" + bin + "/openhmd_standin/libopenhmd.so.0",
                                              "VIREO_OPENHMD_PRINT=1"}));
    EXPECT_EQ(r.code, 0);
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_GE(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[1], "OpenHMD headset: Vireo Test Optics - Stand-in Headset (0003:0004:00), tracks orientation "
                        "and position");
    EXPECT_NE(r.out.find("panel 2160x1200 pixels, 0.122 x 0.068 m; lens separation 0.0635 m"), std::string::npos);
    EXPECT_NE(r.out.find("distortion a b c d 0.08 -0.12 0.2 0.82"), std::string::npos);
    EXPECT_NE(r.out.find("scale 0.82 +0.2 r -0.12 r^2 +0.08 r^3"), std::string::npos) << "in the runtime's order";
    EXPECT_NE(r.out.find("initialized HMD: Vireo Test Optics - Stand-in Headset\n"), std::string::npos);
}

// OpenHMD is optional: the runtime finds it at run time and never needs it to load.
TEST(OpenhmdProgram, RuntimeDoesNotLinkOpenhmd)
{
    child_setup readelf;
    readelf.argv = {"/usr/bin/readelf", "--dynamic", VIREO_BIN_DIR "/libvireo_runtime.so"};
    run_result r = run_child(readelf, 20);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("(NEEDED)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("openhmd"), std::string::npos) << r.out;
}

}  // namespace
