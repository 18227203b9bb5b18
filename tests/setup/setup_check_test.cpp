// tests/setup/check on this build: scripts/setup's lists install every package the build used; a
// package taken off the lists is named, unless another of theirs pulls it in; a header that no
// package holds is named too.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "support/process.h"

namespace {

const std::string check = VIREO_SOURCE_DIR "/tests/setup/check";
const std::string setup = VIREO_SOURCE_DIR "/scripts/setup";
constexpr int no_dpkg = 77;

run_result run_check(const std::string& build, const std::string& setup_script)
{
    child_setup c;
    c.argv = {check, build, setup_script};
    return run_child(c, 60);
}

// A copy of scripts/setup with the package taken off its list; empty when no list names it.
std::string setup_without(const std::string& folder, const std::string& package)
{
    std::string script = read_file(setup);
    for (size_t at = script.find(" " + package); at != std::string::npos; at = script.find(" " + package, at + 1)) {
        size_t end = at + 1 + package.size();
        if (end < script.size() && isspace((unsigned char)script[end])) {
            script.erase(at, end - at);
            std::string copy = folder + "/setup";
            return copy_file(setup, copy) && put_file(copy, script) ? copy : "";
        }
    }
    return "";
}

TEST(SetupCheck, TheListsInstallEverythingThisBuildUsed)
{
    run_result r = run_check(VIREO_BIN_DIR, setup);
    if (r.code == no_dpkg) GTEST_SKIP() << r.out;
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("come from packages of scripts/setup's lists"), std::string::npos) << r.out;
}

struct taken_off {
    const char* package;
    bool missed;       // the check fails and names it
    const char* why;
};

class TakenOff : public testing::TestWithParam<taken_off> {};

TEST_P(TakenOff, IsNamedUnlessAnotherPackageOfTheListsPullsItIn)
{
    const taken_off& p = GetParam();
    std::string folder = make_temp_dir();
    std::string script = setup_without(folder, p.package);
    ASSERT_FALSE(script.empty()) << "no list of scripts/setup names " << p.package;
    run_result r = run_check(VIREO_BIN_DIR, script);
    if (r.code == no_dpkg) GTEST_SKIP() << r.out;
    if (p.missed) {
        EXPECT_EQ(r.code, 1) << p.why << "\n" << r.out;
        EXPECT_NE(r.err.find(std::string("setup check: ") + p.package + " is used by the build ("), std::string::npos)
            << r.err;
    } else {
        EXPECT_EQ(r.code, 0) << p.why << "\n" << r.err;
    }
    remove_tree(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, TakenOff,
    testing::Values(taken_off{"libx11-xcb-dev", true, "the OpenXR stand-in links libX11-xcb, which nothing else brings"},
                    taken_off{"libglew-dev", true, "the program includes GL/glew.h"},
                    taken_off{"libsdl2-dev", false, "libsdl2-ttf-dev depends on it"}),
    [](const testing::TestParamInfo<taken_off>& p) {
        std::string name = p.param.package;
        for (char& c : name) c = isalnum((unsigned char)c) ? c : '_';
        return name;
    });

// A build folder of one compile, whose dependency file names a header of the source tree, which
// counts as the project's own, and one outside any package.
TEST(SetupCheck, NamesAFileThatNoPackageHolds)
{
    std::string folder = make_temp_dir();
    std::string source = folder + "/source", build = folder + "/build", stray = folder + "/stray.h";
    std::filesystem::create_directories(source);
    std::filesystem::create_directories(build + "/CMakeFiles/p.dir");
    ASSERT_TRUE(put_file(source + "/main.cpp", "") && put_file(stray, ""));
    ASSERT_TRUE(put_file(build + "/CMakeCache.txt", "CMAKE_HOME_DIRECTORY:INTERNAL=" + source + "\n"));
    ASSERT_TRUE(put_file(build + "/CMakeFiles/p.dir/main.cpp.o.d",
                         "main.cpp.o: " + source + "/main.cpp \\\n " + stray + " /usr/include/stdio.h\n"));

    run_result r = run_check(build, setup);
    if (r.code == no_dpkg) GTEST_SKIP() << r.out;
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(r.err, "setup check: the build uses " + stray +
                         ", which no Debian package holds: a list of scripts/setup must name what installs it\n");
    remove_tree(folder);
}

}  // namespace
