// The built program with a tex.bmp of each kind in its folder: the ones it cannot use (a FIFO or a
// folder in its place, or in the installed data folder, among them) end it with "Error loading
// bitmap.\n" and status 5 before any frame, the ones of other depths are converted and rendered
// until it is interrupted.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime_file.h"
#include "support/process.h"
#include "texture/bmp_fixture.h"

struct program_run {
    bool exited = false;  // on its own, with a status
    int status = -1;
    std::string err;
    std::string log;  // the recording runtime's calls
};

// Where a test puts what stands for tex.bmp: the program runs from `run` (its current folder) and
// lies in `bin`, whose installed data folder is `data`.
struct bitmap_place {
    std::string run, bin, data;
};

// Runs the program from a folder of its own with `bitmap` as tex.bmp there (none if not given), after
// `arrange` has put anything else in place. With `until_frames`, waits for the first frames to reach
// the runtime, then interrupts the program.
static program_run run_program(const std::optional<std::vector<uint8_t>>& bitmap, bool until_frames,
                               bool (*arrange)(const bitmap_place&) = nullptr)
{
    program_run r;
    const std::string dir = make_temp_dir();
    if (dir.empty()) {
        ADD_FAILURE() << "no temporary folder";
        return r;
    }
    const bitmap_place at = {dir + "/run", dir + "/bin", folder_from(dir + "/bin", VIREO_DATA_FROM_PROGRAM)};
    std::filesystem::create_directories(at.run);
    std::filesystem::create_directories(at.bin);
    std::filesystem::create_directories(at.data);
    for (const char* f : {"vireo", "libvireo_runtime.so"})
        if (!copy_file(std::string(VIREO_BIN_DIR) + "/" + f, at.bin + "/" + f))
            ADD_FAILURE() << "cannot copy " << f;
    if (bitmap && !write_file(at.run + "/tex.bmp", *bitmap))
        ADD_FAILURE() << "cannot write tex.bmp";
    if (arrange && !arrange(at))
        ADD_FAILURE() << "cannot arrange the files";
    const std::string log = dir + "/runtime.log";

    child_setup setup;
    setup.argv = {at.bin + "/vireo"};
    setup.cwd = at.run;
    setup.env = {"VIREO_RUNTIME=" VIREO_TEST_BIN "/libvireo_recorder.so", "VIREO_RECORDER_LOG=" + log};
    child c;
    if (!child_start(c, setup))
        ADD_FAILURE() << "cannot start the program";
    for (int i = 0; until_frames && i < 1500 && child_running(c); i++) {
        if (read_file(log).find("ovrHmd_BeginFrame") != std::string::npos) {
            child_signal(c, SIGINT);  // SDL turns it into a quit request
            break;
        }
        usleep(20000);
    }
    if (!child_wait(c, 30))
        ADD_FAILURE() << "the program did not end";
    int code = child_exit_code(c);
    r.exited = code >= 0;
    r.status = r.exited ? code : -1;
    r.err = child_stderr(c);
    r.log = read_file(log);
    child_release(c);
    remove_tree(dir);
    return r;
}

static bool has_line(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line) != std::string::npos;
}

struct refused_file {
    const char* name;
    std::optional<std::vector<uint8_t>> bitmap;
    bool (*arrange)(const bitmap_place&) = nullptr;
};

// A FIFO would hold a blocking open for good, and no signal but SIGKILL would end the program.
static bool fifo_here(const bitmap_place& at) { return make_fifo(at.run + "/tex.bmp"); }
static bool fifo_installed(const bitmap_place& at) { return make_fifo(at.data + "/tex.bmp"); }
static bool folder_here(const bitmap_place& at) { return mkdir((at.run + "/tex.bmp").c_str(), 0755) == 0; }

static std::vector<refused_file> refused_files()
{
    std::vector<uint8_t> truncated = make_bmp(64, 64, 32);
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> huge = make_bmp(4, 4, 32);  // SDL's own loader would take it as 30000 square
    set_le32(huge, BMP_WIDTH_AT, 30000);
    set_le32(huge, BMP_HEIGHT_AT, 30000);
    const std::string text = "this is not a bitmap\n";
    return {
        {"missing", std::nullopt},
        {"empty", std::vector<uint8_t>()},
        {"truncated", truncated},
        {"not_a_bitmap", std::vector<uint8_t>(text.begin(), text.end())},
        {"claims_a_huge_size", huge},
        {"a_fifo", std::nullopt, fifo_here},
        {"a_fifo_in_the_installed_data_folder", std::nullopt, fifo_installed},
        {"a_folder", std::nullopt, folder_here},
    };
}

TEST(TextureProgram, BitmapItCannotUseEndsItBeforeAnyFrame)
{
    for (const refused_file& f : refused_files()) {
        program_run r = run_program(f.bitmap, false, f.arrange);
        EXPECT_TRUE(r.exited) << f.name << ": ended by a signal";
        EXPECT_EQ(r.status, 5) << f.name;
        EXPECT_TRUE(has_line(r.err, "Error loading bitmap.\n")) << f.name << ": standard error was\n" << r.err;
        EXPECT_NE(r.log.find("ovrHmd_CreateDebug"), std::string::npos) << f.name << ": HMD set-up comes first";
        EXPECT_EQ(r.log.find("ovrHmd_BeginFrame"), std::string::npos) << f.name << ": a frame was rendered";
    }
}

// Each run starts the whole program; a 24-bit and an 8-bit paletted file are the depths users
// have most often.
TEST(TextureProgram, OtherDepthsAreConvertedAndRendered)
{
    for (int bpp : {24, 8}) {
        program_run r = run_program(make_bmp(16, 16, bpp), true);
        EXPECT_NE(r.log.find("ovrHmd_BeginFrame"), std::string::npos) << bpp << "-bit: no frame";
        EXPECT_TRUE(r.exited) << bpp << "-bit: ended by a signal";
        EXPECT_EQ(r.status, 0) << bpp << "-bit";
        EXPECT_FALSE(has_line(r.err, "Error loading bitmap.\n")) << bpp << "-bit";
    }
}
