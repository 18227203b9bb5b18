// The built program with the project's runtime: its start-up lines and their streams, the end by
// Escape, arguments that change nothing, and the end without a runtime beside the program.
#include <gtest/gtest.h>

#include <regex>

#include "support/app_run.h"
#include "support/process.h"

namespace {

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
    EXPECT_EQ(f.err, "Error initailizing..\nvireo: SDL2 could not start: nonexistent not available\n");
}

// Copied to a folder of its own, the program finds no runtime (the current folder, which holds
// one, must not be used): both creations fail and the process ends at once with status 4.
TEST(Program, WithoutItsRuntimeEndsAfterTheTwoDeviceLines)
{
    std::string dir = make_temp_dir();
    ASSERT_TRUE(copy_file(VIREO_BIN_DIR "/vireo", dir + "/vireo"));
    ASSERT_TRUE(copy_file(VIREO_BIN_DIR "/tex.bmp", dir + "/tex.bmp"));
    child_setup setup = vireo_setup();
    setup.argv[0] = dir + "/vireo";

    run_result r = run_child(setup, 20);
    remove_tree(dir);
    EXPECT_EQ(r.code, 4);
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
