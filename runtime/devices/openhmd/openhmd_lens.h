// A headset's display and lenses as OpenHMD reports them, and the runtime's lens model and HMD
// descriptor made from those figures. Figures a device reports badly (zero, negative, not finite,
// out of the panel) are replaced by sound ones, so that a confused driver still gives a lens the
// distortion renderer can use.
#ifndef VIREO_RUNTIME_OPENHMD_LENS_H
#define VIREO_RUNTIME_OPENHMD_LENS_H

#include "core/lens.h"
#include "ovr.h"

struct openhmd_figures {
    int resolution[2];       // the whole panel in pixels, both eyes side by side
    float screen_size[2];    // the whole panel in metres
    float lens_separation;   // metres between the two lens centres
    float lens_height;       // metres from the panel's bottom edge up to the lens centres
    float eye_fov;           // vertical field of view of one eye's image, in radians
    float distortion[4];     // "universal" distortion a, b, c, d: r' = r (d + c r + b r^2 + a r^3)
    float aberration[3];     // radius factors of the red, green and blue channels
};

// Which figures could not be used and were replaced.
enum {
    openhmd_bad_resolution = 1,  // a 1920 by 1080 panel with all the replacements below
    openhmd_bad_geometry = 2,    // lens centres in the middle of each eye's half
    openhmd_bad_distortion = 4,  // no distortion (scale 1)
    openhmd_bad_aberration = 8,  // the same factor for every channel
    openhmd_bad_fov = 16,        // a common headset's tangent per unit (about 94 by 105 degrees)
};

// The lens the figures describe; `replaced`, when not null, receives the openhmd_bad_* bits.
lens_model openhmd_lens(const openhmd_figures& f, unsigned* replaced);

// Fills the descriptor of a headset with this lens, presented as a monitor of the extended
// desktop (Handle and the strings are left to the caller).
void openhmd_describe(ovrHmdDesc* d, const lens_model& lens, bool positional);

#endif
