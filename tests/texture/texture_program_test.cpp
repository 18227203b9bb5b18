// The built program with a tex.bmp of each kind beside it: the ones it cannot use end it with
// "Error loading bitmap.\n" and status 0 before any frame, the ones of other depths are converted
// and rendered until it is interrupted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "texture/bmp_fixture.h"

namespace fs = std::filesystem;

struct program_run {
    bool exited = false;  // on its own, with a status
    int status = -1;
    std::string err;
    std::string log;  // the recording runtime's calls
};

static std::string read_text(const fs::path& p)
{
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

static double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Waits up to `seconds` for the child to end; true if it did.
static bool wait_exit(pid_t pid, double seconds, int& wstatus)
{
    for (double end = now() + seconds; now() < end; usleep(10000))
        if (waitpid(pid, &wstatus, WNOHANG) == pid)
            return true;
    return false;
}

// Runs the program in a folder of its own with `bitmap` as tex.bmp (none if not given). With
// `until_frames`, waits for the first frames to reach the runtime, then interrupts the program.
static program_run run_program(const std::optional<std::vector<uint8_t>>& bitmap, bool until_frames)
{
    program_run r;
    char tmpl[] = "/tmp/vireo-texture-run-XXXXXX";
    if (!mkdtemp(tmpl)) {
        ADD_FAILURE() << "no temporary folder";
        return r;
    }
    const fs::path dir = tmpl;
    for (const char* f : {"vireo", "libvireo_runtime.so"})
        fs::copy_file(fs::path(VIREO_BIN_DIR) / f, dir / f);
    if (bitmap && !write_file(dir / "tex.bmp", *bitmap))
        ADD_FAILURE() << "cannot write tex.bmp";
    const fs::path log = dir / "runtime.log";

    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        setenv("VIREO_RUNTIME", VIREO_TEST_BIN "/libvireo_recorder.so", 1);
        setenv("VIREO_RECORDER_LOG", log.c_str(), 1);
        int out = open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        execl((dir / "vireo").c_str(), "vireo", (char*)nullptr);
        _exit(127);
    }

    int wstatus = 0;
    bool ended = false;
    if (until_frames) {
        for (double end = now() + 30; !ended && now() < end; usleep(20000)) {
            ended = waitpid(pid, &wstatus, WNOHANG) == pid;
            if (read_text(log).find("ovrHmd_BeginFrame") != std::string::npos)
                break;
        }
        if (!ended)
            kill(pid, SIGINT);  // SDL turns it into a quit request
    }
    if (!ended)
        ended = wait_exit(pid, 30, wstatus);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
        ADD_FAILURE() << "the program did not end";
    }
    r.exited = WIFEXITED(wstatus);
    r.status = r.exited ? WEXITSTATUS(wstatus) : -1;
    r.err = read_text(dir / "err.txt");
    r.log = read_text(log);
    fs::remove_all(dir);
    return r;
}

static bool has_line(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line) != std::string::npos;
}

struct refused_file {
    const char* name;
    std::optional<std::vector<uint8_t>> bitmap;
};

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
    };
}

TEST(TextureProgram, BitmapItCannotUseEndsItBeforeAnyFrame)
{
    for (const refused_file& f : refused_files()) {
        program_run r = run_program(f.bitmap, false);
        EXPECT_TRUE(r.exited) << f.name << ": ended by a signal";
        EXPECT_EQ(r.status, 0) << f.name;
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
