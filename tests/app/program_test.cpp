// The built program with the project's runtime: its start-up lines and their streams, the end by
// Escape, arguments that change nothing, and the early ends (SDL2 failing, no OpenGL context, no
// runtime beside the program).
#include <gtest/gtest.h>

#include <regex>

#include "app_run.h"
#include "support/process.h"

namespace {

const char device_error[] = "Error could not create device..\n";

// The four lines of a normal start, in order, and nothing else.
void expect_normal_start(const run_result& r)
{
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d+\.\d+\S*( .*)?)"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("initialized HMD: .+ - .+"))) << lines[1];
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[2], m, std::regex(R"(created render target: (\d+)x(\d+) \(texture size: (\d+)x(\d+)\))")))
        << lines[2];
    for (int i = 1; i <= 2; i++) {
        long asked = std::stol(m[i]), storage = std::stol(m[i + 2]);
        EXPECT_GE(storage, asked) << lines[2];
        EXPECT_LT(storage, 2 * asked) << lines[2];
        EXPECT_EQ(storage & (storage - 1), 0) << lines[2];
    }
    EXPECT_TRUE(lines[3] == "running in \"direct-hmd\" mode" || lines[3] == "running in \"extended desktop\" mode")
        << lines[3];
    EXPECT_EQ(r.err, device_error);
}

TEST(Program, NormalStartPrintsFourLinesAndEscapeEndsWithStatusZero)
{
    run_result r = run_to_escape(vireo_setup());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, 0);
    expect_normal_start(r);
}

TEST(Program, ArgumentsChangeNothing)
{
    run_result r = run_to_escape(vireo_setup({}, {"--help", "-v", "tex.bmp", "", "--width=640"}));
    EXPECT_EQ(r.code, 0);
    expect_normal_start(r);

    child_setup failing = vireo_setup({"SDL_VIDEODRIVER=nonexistent"}, {"--help", "-v"});
    run_result f = run_child(failing, 10);
    EXPECT_EQ(f.code, 255);
    EXPECT_EQ(f.err, "Error initailizing..\n");
}

TEST(Program, SdlThatCannotInitialiseGivesOnlyItsLineAndStatus255)
{
    run_result r = run_child(vireo_setup({"SDL_VIDEODRIVER=nonexistent"}), 10);
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error initailizing..\n");
}

// SDL's dummy video driver initialises but offers no OpenGL: there is no version to print.
TEST(Program, NoOpenGLContextEndsWithItsOwnLineAndNonZeroStatus)
{
    run_result r = run_child(vireo_setup({"SDL_VIDEODRIVER=dummy"}), 10);
    EXPECT_NE(r.code, 0);
    EXPECT_GT(r.code, 0) << "ended by a signal";
    EXPECT_EQ(r.out, "");
    std::vector<std::string> lines = split_lines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_NE(lines[0].find("OpenGL"), std::string::npos) << lines[0];
}

// Copied to a folder of its own, the program finds no runtime (the current folder, which holds
// one, must not be used): both creations fail and the process ends at once with status 0.
TEST(Program, WithoutItsRuntimeEndsAfterTheTwoDeviceLines)
{
    std::string dir = make_temp_dir();
    ASSERT_TRUE(copy_file(VIREO_BIN_DIR "/vireo", dir + "/vireo"));
    ASSERT_TRUE(copy_file(VIREO_BIN_DIR "/tex.bmp", dir + "/tex.bmp"));
    child_setup setup = vireo_setup();
    setup.argv[0] = dir + "/vireo";

    run_result r = run_child(setup, 20);
    remove_tree(dir);
    EXPECT_EQ(r.code, 0);
    std::vector<std::string> out = split_lines(r.out);
    ASSERT_EQ(out.size(), 1u) << r.out;
    EXPECT_TRUE(std::regex_match(out[0], std::regex(R"(\d+\.\d+.*)"))) << out[0];
    std::vector<std::string> err = split_lines(r.err);
    ASSERT_GE(err.size(), 2u) << r.err;
    EXPECT_LE(err.size(), 3u) << "only the client layer's own line may come first:\n" << r.err;
    EXPECT_EQ(err[err.size() - 2], "Error could not create device..");
    EXPECT_EQ(err[err.size() - 1], "failed to create virtual debug device");
    EXPECT_EQ(r.err.back(), '\n');
}

}  // namespace
