// The distortion renderer: shows each eye's image through its lens in the window's back buffer,
// with the health-and-safety warning over it while shown. It shares the program's OpenGL
// context, so it restores every piece of state it changes. Each HMD has its own renderer, a
// distortion_state kept with its record.
//
// Distortion capability bits: time warp (0x02) is honoured whenever the frame end passes warp
// rotations; overdrive (0x80) is accepted and does nothing, as no panel the runtime drives has a
// slow pixel response to make up for.
#ifndef VIREO_RUNTIME_DISTORTION_H
#define VIREO_RUNTIME_DISTORTION_H

#include <SDL.h>

#include <vector>

#include "core/lens.h"
#include "distortion_resources.h"
#include "ovr.h"
#include "panel_cover.h"

struct distortion_config {
    ovrSizei back_buffer;      // window size the frame is presented at
    unsigned int caps;         // distortion capability bits
    ovrFovPort fov[2];         // fields of view the eye images are rendered with
    const lens_model* lens;
    bool undistorted;          // VIREO_DISTORTION=off: each eye's image copied as rendered
};

// A head-locked image over both eyes besides the warning (the frame-timing overlay): its pixels as
// the renderer copied them, and where it shows.
struct distortion_overlay {
    std::vector<Uint32> pixels;  // ARGB, rows top first; empty: none shown
    int w, h;
    bool uploaded;               // pixels are in the overlay texture
    panel_cover cover[2];        // where it can show on each half, for its size and the configuration
    bool placed;
};

// Turn limits of time warp (radians, the first for no turn at all) for which the lens pass keeps
// each eye half in bands: where no channel reaches the eye image (drawn black), where every
// channel lands well inside it (drawn without the clamp and edge tests), and the rest.
constexpr float inside_turn_limits[] = {0.0f, 0.0044f, 0.0087f, 0.0175f, 0.035f};
constexpr int inside_levels = sizeof inside_turn_limits / sizeof inside_turn_limits[0];
constexpr int band_rows = 32;

// Those bands of one eye, each level worked out when a frame first needs it, for the viewport size
// they were worked out for; none for a lens they cannot be worked out for.
struct image_cover {
    ovrSizei viewport;
    bool placed[inside_levels];
    std::vector<lens_band> bands[inside_levels];
};

// Everything of one distortion renderer; value-initialised ({}) it is unconfigured and has no
// OpenGL objects.
struct distortion_state {
    distortion_config config;
    bool configured;
    distortion_gl gl;
    panel_cover panel[2];  // where the warning panel can show on each half
    bool panel_placed;     // panel holds for the configuration and the panel image made
    image_cover image[2];
    distortion_overlay overlay;
    ovrSizei drawable_at_first;  // the window's drawable at the first present of the configuration
    ovrRecti shown;              // where the back buffer shows in the window this frame (eye_layout.h)
};

// Called by ovrHmd_ConfigureRendering with the OpenGL context current; false when it cannot render
// (no lens, or a back buffer too small to split into two eye halves).
bool distortion_configure(distortion_state& s, const distortion_config& cfg);

// Draws both eyes into framebuffer 0, each in its half of the back buffer (eye_layout.h). `warp`,
// when not null, holds per eye the rotation (as a unit quaternion, eye space) by which to turn its
// view before looking it up in the image. The shader and the warning panel are made on the first
// call; if the shader cannot be built, each eye's image is copied undistorted instead (so it is
// when the configuration asks for that). `drawable` is the window's drawable size (null: the
// current window's), which a window resized from outside scales the back buffer into.
void distortion_present(distortion_state& s, const ovrTexture eye_texture[2], const ovrQuatf* warp,
                        bool show_warning, const ovrSizei* drawable = nullptr);

// Shows `image` (32-bit ARGB; copied) head-locked below the centre of each eye from the next
// present on, its translucent pixels over the eye image; null takes the overlay down.
void distortion_set_overlay(distortion_state& s, const SDL_Surface* image);

// Deletes the renderer's OpenGL objects, with the context they were made in current, and keeps its
// configuration: the next present makes them anew.
void distortion_free_objects(distortion_state& s);

// Forgets the configuration and the OpenGL objects of this renderer (deleting them if their context
// is current, as it is when the program destroys its HMD before its window); the next present makes
// them anew. Other renderers' objects are untouched.
void distortion_shutdown(distortion_state& s);

#endif
