// Brings the program up in this process the way its entry does (harness/program_start.h), against a
// chosen runtime library, and reads back what a frame drew.
#ifndef VIREO_TESTS_RENDER_PROGRAM_FIXTURE_H
#define VIREO_TESTS_RENDER_PROGRAM_FIXTURE_H

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/image.h"

// The program's start-up with the client layer pointed at runtime_path, in run_dir (where "tex.bmp"
// is read); a failure of the test when it cannot start. The set-up runs once per process: a test
// program does it through program_environment.
SDL_Window* start_program(const std::string& runtime_path, const std::string& run_dir);

// The program's start-up for a whole test program, once however often its tests are repeated or
// in whatever order they run: prepare (the stand-in's answers, settings), start_program in the
// folder run_dir gives (unset: the build's run folder), then started (checks, a first frame).
class program_environment : public testing::Environment {
  public:
    program_environment(std::string runtime_path, std::function<void()> prepare, std::function<void()> started,
                        std::function<std::string()> run_dir = {})
        : runtime_path_(std::move(runtime_path)), prepare_(std::move(prepare)), started_(std::move(started)),
          run_dir_(std::move(run_dir))
    {
    }
    void SetUp() override
    {
        prepare_();
        ASSERT_NE(start_program(runtime_path_, run_dir_ ? run_dir_() : VIREO_BIN_DIR), nullptr);
        started_();
    }

  private:
    std::string runtime_path_;
    std::function<void()> prepare_, started_;
    std::function<std::string()> run_dir_;
};

// The eye render target's colour (rows bottom-up, as OpenGL reads them) and window depth.
struct eye_image : image {
    std::vector<float> depth;
    float depth_at(int x, int y) const { return depth[(size_t)y * w + x]; }
};

// Colour and depth of the lower-left fb_width by fb_height of the eye render target; leaves
// framebuffer 0 bound.
eye_image read_eye_target();

// Writes the picture where a failed test can be looked at, and says so in a failure.
void keep_for_a_look(const image& img, const std::string& name);

#endif
