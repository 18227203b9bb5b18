// The OpenGL window of a whole gtest program: one window and context, made before the first test
// and kept to the last. Bringing SDL's video down and up between tests would cost time and, on
// some drivers, the current display; and the program's core keeps its OpenGL names in
// process-wide variables that must stay valid from one test to the next.
#ifndef VIREO_TEST_GL_ENVIRONMENT_H
#define VIREO_TEST_GL_ENVIRONMENT_H

#include <gtest/gtest.h>

#include "support/gl_window.h"

class gl_environment : public testing::Environment {
  public:
    explicit gl_environment(int width = 64, int height = 64, Uint32 flags = SDL_WINDOW_HIDDEN,
                            const char* title = "gl test");
    void SetUp() override;
    void TearDown() override;

    // The window of the environment that is set up, else null.
    static SDL_Window* window();

  private:
    int width_, height_;
    Uint32 flags_;
    const char* title_;
    gl_window gl_;
};

#endif
