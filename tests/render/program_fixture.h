// Brings the program's core up in this process the way its entry does, against a chosen runtime
// library, and reads back what a frame drew.
#ifndef VIREO_TESTS_RENDER_PROGRAM_FIXTURE_H
#define VIREO_TESTS_RENDER_PROGRAM_FIXTURE_H

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/image.h"

// Points the client layer at runtime_path, opens the 1280 by 720 window "Vireo" with its context and
// GLEW, changes into run_dir (where "tex.bmp" is read) and runs init_device and load_surfaces.
// The set-up runs once per process: a test program does it through program_environment.
SDL_Window* start_program(const std::string& runtime_path, const std::string& run_dir);

// The program's start-up for a whole test program, once however often its tests are repeated or
// in whatever order they run: prepare (the stand-in's answers, settings), start_program, started.
class program_environment : public testing::Environment {
  public:
    explicit program_environment(std::string runtime_path) : runtime_path_(std::move(runtime_path)) {}
    void SetUp() override;

  protected:
    virtual void prepare() {}
    virtual std::string run_dir() { return VIREO_BIN_DIR; }
    virtual void started() {}

  private:
    std::string runtime_path_;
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
