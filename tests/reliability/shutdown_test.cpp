// The built program's shutdown after Escape, seen in one log written by the recording runtime and
// by a preloaded logger of SDL's release calls: HMD, runtime, working surface, pristine surface,
// context, window, SDL, in that order, each once, and nothing else released but the loader's own
// surfaces that a conversion replaced.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bitmap_seeds.h"
#include "bmp_writer.h"
#include "support/process.h"
#include "support/xwin.h"

namespace {

bool is_release(const std::string& line)
{
    for (const char* name : {"SDL_GL_DeleteContext", "SDL_DestroyWindow", "ovrHmd_Destroy", "ovr_Shutdown",
                             "SDL_FreeSurface", "SDL_Quit"})
        if (line.compare(0, strlen(name), name) == 0)
            return true;
    return false;
}

std::vector<std::string> releases(const std::string& log)
{
    std::vector<std::string> out;
    for (const std::string& line : split_lines(log))
        if (is_release(line))
            out.push_back(line);
    return out;
}

std::vector<uint8_t> seed(const std::string& name)
{
    for (const bitmap_seed& s : bitmap_seeds())
        if (s.name == name)
            return s.bytes;
    ADD_FAILURE() << "no seed " << name;
    return {};
}

struct shutdown_case {
    const char* name;
    const char* bitmap;  // seed written as tex.bmp; null: the shipped tex.bmp
    std::vector<std::string> expected;
};

class Shutdown : public testing::TestWithParam<shutdown_case> {};

TEST_P(Shutdown, ReleasesEverythingOnceInOrder)
{
    const shutdown_case& c = GetParam();
    std::string dir = make_temp_dir(), log = dir + "/calls.log";
    child_setup setup;
    setup.argv = {VIREO_BIN_DIR "/vireo"};
    setup.cwd = VIREO_BIN_DIR;
    if (c.bitmap) {
        ASSERT_TRUE(write_file(dir + "/tex.bmp", seed(c.bitmap)));
        setup.cwd = dir;
    }
    // Added to what the test run preloads already (the sanitizer build keeps libraries mapped).
    std::string preload = VIREO_TEST_BIN "/libsdl_release_log.so";
    if (const char* already = getenv("LD_PRELOAD"); already && *already)
        preload = std::string(already) + " " + preload;
    setup.env = {"VIREO_RUNTIME=" VIREO_TEST_BIN "/libvireo_recorder.so", "VIREO_RECORDER_LOG=" + log,
                "VIREO_RECORDER_DELAY_MS=10", "LD_PRELOAD=" + preload};

    child prog;
    ASSERT_TRUE(child_start(prog, setup));
    std::string win = find_window("^Vireo$");
    ASSERT_FALSE(win.empty()) << "no window; stderr: " << child_stderr(prog);
    ASSERT_TRUE(focus_window(win));
    ASSERT_TRUE(press_keys({"Escape"}));
    ASSERT_TRUE(child_wait(prog, 20)) << "the program did not end after Escape";
    EXPECT_EQ(child_exit_code(prog), 0) << child_stderr(prog);

    EXPECT_EQ(releases(read_file(log)), c.expected);
    child_release(prog);
    remove_tree(dir);
}

const std::vector<std::string> shutdown_sequence(const char* working, const char* pristine)
{
    return {"ovrHmd_Destroy", "ovr_Shutdown", std::string("SDL_FreeSurface ") + working,
            std::string("SDL_FreeSurface ") + pristine, "SDL_GL_DeleteContext", "SDL_DestroyWindow", "SDL_Quit"};
}

std::vector<std::string> after(std::vector<std::string> first, const std::vector<std::string>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The working surface is the first bitmap read, the pristine one the second. A 24-bit file is
// converted on load; the loader's surfaces go right then, their conversions at shutdown.
INSTANTIATE_TEST_SUITE_P(
    Bitmaps, Shutdown,
    testing::Values(shutdown_case{"shipped_32_bit", nullptr, shutdown_sequence("bitmap 1", "bitmap 2")},
                    shutdown_case{"converted_24_bit", "bgr24_padded_rows",
                                  after({"SDL_FreeSurface bitmap 1", "SDL_FreeSurface bitmap 2"},
                                        shutdown_sequence("bitmap 1 converted", "bitmap 2 converted"))}),
    [](const testing::TestParamInfo<shutdown_case>& info) { return std::string(info.param.name); });

}  // namespace
