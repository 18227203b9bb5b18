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

#endif
