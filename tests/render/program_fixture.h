// Brings the program's core up in this process the way its entry does, against a chosen runtime
// library, and reads back what a frame drew.
#ifndef VIREO_TESTS_RENDER_PROGRAM_FIXTURE_H
#define VIREO_TESTS_RENDER_PROGRAM_FIXTURE_H

#include <SDL.h>

#include <string>
#include <vector>

// Points the client layer at runtime_path, opens the 1280 by 720 window "Vireo" with its context and
// GLEW, changes into run_dir (where "tex.bmp" is read) and runs init_device and load_surfaces.
// The set-up runs once per process: call it once, before the first frame.
SDL_Window* start_program(const std::string& runtime_path, const std::string& run_dir);

struct image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;  // rows bottom-up, as OpenGL reads them
    std::vector<float> depth;        // window depth, same layout
    const unsigned char* at(int x, int y) const { return &rgb[((size_t)y * w + x) * 3]; }
    float depth_at(int x, int y) const { return depth[(size_t)y * w + x]; }
};

// Colour and depth of the lower-left fb_width by fb_height of the eye render target; leaves
// framebuffer 0 bound.
image read_eye_target();

// Writes img as a binary PPM, top row first, so that a failed frame can be looked at.
void save_ppm(const image& img, const std::string& path);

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
