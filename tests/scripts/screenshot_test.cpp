// scripts/screenshot, what scripts/run does without a display: a VIREO_DEMO_SECONDS that is not a
// positive number is refused at once with one line and status 2; a program that ends before its
// window shows, or never shows one, ends the script within its bounds with a line that gives the
// program's status and last lines; the built program's whole window is saved as a screenshot, on
// the largest model's panel too.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/image.h"
#include "support/process.h"

namespace {

const std::string script = VIREO_SOURCE_DIR "/scripts/screenshot";

struct script_run {
    run_result r;
    double seconds;
};

script_run run_script(const std::vector<std::string>& args, const std::vector<std::string>& env,
                      const std::string& cwd, double timeout_s)
{
    child_setup setup;
    setup.argv = {script};
    setup.argv.insert(setup.argv.end(), args.begin(), args.end());
    setup.env = env;
    setup.env.push_back("DISPLAY");
    setup.cwd = cwd;
    auto start = std::chrono::steady_clock::now();
    run_result r = run_child(setup, timeout_s);
    return {r, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

class Setting : public testing::TestWithParam<const char*> {};

TEST_P(Setting, ThatIsNoPositiveNumberIsRefusedAtOnce)
{
    std::string folder = make_temp_dir();
    script_run s = run_script({"/bin/false", folder + "/shot.png"}, {std::string("VIREO_DEMO_SECONDS=") + GetParam()},
                              folder, 20);
    EXPECT_EQ(s.r.code, 2) << s.r.err;
    EXPECT_EQ(s.r.out, "");
    std::vector<std::string> lines = split_lines(s.r.err);
    ASSERT_EQ(lines.size(), 1u) << s.r.err;
    EXPECT_EQ(lines[0].rfind("run: VIREO_DEMO_SECONDS must be a positive number of seconds, not ", 0), 0u) << lines[0];
    EXPECT_EQ(s.r.err.find('\x1b'), std::string::npos) << "a raw escape byte reached the terminal";
    EXPECT_LT(s.seconds, 5) << "no virtual display is started for a refused setting";
    remove_tree(folder);
}

INSTANTIATE_TEST_SUITE_P(Values, Setting, testing::Values("0", "0.0", "abc", "-1", "1e3", " 5", "5s", "\x1b[2J"));

// Stand-ins for the program, written into the folder the script runs in.
struct standin {
    const char* name;
    const char* script;
    const char* says;  // the start of the script's line about it
    const char* last_line;  // the last line the stand-in wrote on standard error, which is repeated
};

class Standin : public testing::TestWithParam<standin> {};

TEST_P(Standin, EndsTheScriptWithinItsBoundsAndSaysWhy)
{
    const standin& p = GetParam();
    std::string folder = make_temp_dir();
    ASSERT_TRUE(put_file(folder + "/program", p.script));
    ASSERT_EQ(chmod((folder + "/program").c_str(), 0755), 0);

    script_run s = run_script({"./program", folder + "/shot.png", "2"}, {"VIREO_DEMO_SECONDS=1"}, folder, 60);
    EXPECT_EQ(s.r.code, 1) << s.r.err;
    EXPECT_LT(s.seconds, 50) << "the script waited too long";
    EXPECT_NE(s.r.err.find(p.says), std::string::npos) << s.r.err;
    EXPECT_NE(s.r.err.find(std::string("\n  ") + p.last_line + "\n"), std::string::npos) << s.r.err;
    EXPECT_EQ(read_file(folder + "/shot.png"), "") << "no screenshot without a window";
    std::string pid = read_file(folder + "/pid");
    if (!pid.empty()) {
        EXPECT_NE(kill(std::stoi(pid), 0), 0) << "the program was left running";
    }
    remove_tree(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Standin,
    testing::Values(standin{"FailsAtStart",
                            "#!/bin/sh\necho 'initialized HMD: none' >&2\necho 'Error loading bitmap.' >&2\nexit 5\n",
                            "run: the demo ended with status 5 before it showed its window", "Error loading bitmap."},
                    standin{"NeverShowsAWindow", "#!/bin/sh\necho $$ > pid\necho 'waiting' >&2\nexec sleep 600\n",
                            "run: the demo showed no window within 2 seconds", "waiting"},
                    standin{"IgnoresTheEndSignal",
                            "#!/bin/sh\necho $$ > pid\ntrap '' TERM\necho 'stubborn' >&2\nwhile :; do sleep 1; done\n",
                            "run: the demo did not end within 30 seconds of SIGTERM", "stubborn"}),
    [](const testing::TestParamInfo<standin>& p) { return std::string(p.param.name); });

// The PNG file's picture, read through ImageMagick's convert into the tests' PPM.
image read_png(const std::string& png)
{
    std::string ppm = png + ".ppm";
    child_setup convert;
    convert.argv = {"/usr/bin/convert", png, "-depth", "8", ppm};
    run_result r = run_child(convert, 60);
    EXPECT_EQ(r.code, 0) << r.err;
    return read_ppm(ppm);
}

struct model {
    const char* name;
    int w, h;
};

class Screenshot : public testing::TestWithParam<model> {};

// The whole window: a model's window larger than a 1920x1080 screen was cut off at its edges.
TEST_P(Screenshot, OfTheBuiltProgramHoldsItsWholeWindow)
{
    const model& m = GetParam();
    std::string folder = make_temp_dir();
    script_run s = run_script({VIREO_BIN_DIR "/vireo", folder + "/shot.png"},
                              {"VIREO_DEMO_SECONDS=1", std::string("VIREO_VIRTUAL_HMD=") + m.name}, VIREO_BIN_DIR, 120);
    EXPECT_EQ(s.r.code, 0) << s.r.err;
    EXPECT_NE(s.r.out.find("initialized HMD: Vireo - Vireo Virtual HMD"), std::string::npos) << s.r.out;
    EXPECT_NE(s.r.out.find("screenshot: " + folder + "/shot.png\n"), std::string::npos) << s.r.out;
    EXPECT_EQ(s.r.err, "Error could not create device..\n");
    // What the window shows a second after it appears depends on how soon a loaded machine draws
    // the first frame; its size does not.
    image shot = read_png(folder + "/shot.png");
    EXPECT_EQ(shot.w, m.w);
    EXPECT_EQ(shot.h, m.h);
    remove_tree(folder);
}

INSTANTIATE_TEST_SUITE_P(Models, Screenshot,
                         testing::Values(model{"1920x1080-75hz", 1920, 1080}, model{"2880x1600-90hz", 2880, 1600}),
                         [](const testing::TestParamInfo<model>& p) { return "Panel" + std::to_string(p.param.w); });

}  // namespace
