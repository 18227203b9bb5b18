// The OpenGL state at each call into the recording stand-in, for looking inside a frame.
#ifndef VIREO_TESTS_RENDER_FRAME_MOMENTS_H
#define VIREO_TESTS_RENDER_FRAME_MOMENTS_H

#include <string>
#include <vector>

// The OpenGL state at one call into the stand-in runtime.
struct gl_moment {
    std::string call;      // the stand-in's log line
    float modelview[16];
    float projection[16];
    int viewport[4];
    int matrix_mode;
    int framebuffer;
};

// From now on the stand-in appends the OpenGL state to *out at every call it records.
void capture_moments(std::vector<gl_moment>* out);

// The state at the first recorded call whose line starts with prefix; fails the test when none.
const gl_moment* moment_at(const std::vector<gl_moment>& moments, const std::string& prefix);

#endif
