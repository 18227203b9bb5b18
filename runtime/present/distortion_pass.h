// The lens pass: each eye's image drawn through its lens into its half of the back buffer.
#ifndef VIREO_RUNTIME_DISTORTION_PASS_H
#define VIREO_RUNTIME_DISTORTION_PASS_H

#include "distortion.h"

// Works out where the warning panel can show on each half (s.panel), for the configuration and the
// panel image made; called once they are known.
void distortion_pass_place_panel(distortion_state& s);

// Works out where the overlay can show on each half (s.overlay.cover), for its image's size.
void distortion_pass_place_overlay(distortion_state& s);

// Works out, for each eye whose record is usable, where on its half its image reaches (s.image) for
// its time warp turn this frame, when not yet known for its viewport size and a turn that large.
void distortion_pass_place_image(distortion_state& s, const ovrTexture eye_texture[2], const ovrQuatf* warp);

// Draws the eyes whose records are usable, with the warning panel while `show_warning` (when its
// shader and texture were made). Called with the pass state set and s.gl.plain built.
void distortion_pass_draw(const distortion_state& s, const ovrTexture eye_texture[2], const ovrQuatf* warp,
                          bool show_warning);

#endif
