// scripts/build on a project of its own in a scratch folder: a configure that fails shows all it
// said, the line naming what is missing included, and ends the script before the build; one that
// succeeds stays quiet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.h"

namespace {

const char* project = R"(cmake_minimum_required(VERSION 3.16)
project(scratch NONE)
message(STATUS "Checking for module 'x11-xcb'")
if(FAIL)
  message(STATUS "  Package 'x11-xcb', required by 'virtual:world', not found")
  message(FATAL_ERROR "A required package was not found")
endif()
)";

run_result build_scratch(const std::string& folder, const std::string& fail)
{
    std::filesystem::create_directories(folder + "/scripts");
    EXPECT_TRUE(copy_file(VIREO_SOURCE_DIR "/scripts/build", folder + "/scripts/build"));
    EXPECT_TRUE(put_file(folder + "/CMakeLists.txt", project));
    child_setup c;
    c.argv = {folder + "/scripts/build", "-DFAIL=" + fail};
    c.env = {"CI"};
    return run_child(c, 60);
}

TEST(Build, AFailedConfigureShowsWhatItSaidAndStops)
{
    std::string folder = make_temp_dir();
    run_result r = build_scratch(folder, "ON");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Package 'x11-xcb', required by 'virtual:world', not found"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("A required package was not found"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("build: configuring failed (its output above is kept in build/configure.log)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "") << "the build ran after a failed configure";
    remove_tree(folder);
}

TEST(Build, ASuccessfulConfigureIsQuietButKept)
{
    std::string folder = make_temp_dir();
    run_result r = build_scratch(folder, "OFF");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ((r.out + r.err).find("Checking for module"), std::string::npos) << r.out << r.err;
    EXPECT_NE(read_file(folder + "/build/configure.log").find("Checking for module 'x11-xcb'"), std::string::npos);
    remove_tree(folder);
}

}  // namespace
