// The real runtime library loaded through the client layer, an OpenGL window for the calls that
// need one, the runtime's stepped clock, settings set for one HMD's creation, and captured stderr.
#ifndef VIREO_TESTS_RUNTIME_FIXTURE_H
#define VIREO_TESTS_RUNTIME_FIXTURE_H

#include <initializer_list>
#include <string>
#include <utility>

#include "ovr.h"

// Every setting the runtime reads; each test starts with none of them set.
extern const char* const runtime_settings[];

// Sets the given settings for its lifetime, unsetting them after.
struct scoped_settings {
    scoped_settings(std::initializer_list<std::pair<const char*, const char*>> values);
    ~scoped_settings();
};

// The virtual HMD created with the given settings in force, and what the runtime wrote to
// standard error meanwhile.
struct created_hmd {
    ovrHmd hmd;
    std::string err;
};
created_hmd create_hmd(std::initializer_list<std::pair<const char*, const char*>> values = {});

// The virtual HMD created with the given settings and rendering configured for a back buffer of w
// by h, time warp on; null when either fails.
ovrHmd configured_hmd(std::initializer_list<std::pair<const char*, const char*>> values, int w, int h);

// Advances the runtime's clock by dt seconds (the clock stays stepped for the rest of the run).
void step_clock(double dt);

// A valid OpenGL configuration for a back buffer of w by h.
ovrGLConfig gl_config(int w, int h);

// A new texture of size by size, every channel 200, left bound to the active unit.
unsigned int make_texture(int size);

// The records of both eye images side by side in the texture `name` of size by size.
void eye_textures(unsigned int name, int size, ovrGLTexture tex[2]);

#endif
