// What follows from a panel and its lenses, for every kind of HMD: the fields of view, the
// descriptor's panel fields, the texture size for a field of view and its fit to the program's
// target, and the eye render descriptors.
#ifndef VIREO_RUNTIME_PANEL_H
#define VIREO_RUNTIME_PANEL_H

#include "lens.h"
#include "ovr.h"

// Largest texture side fov_texture_size computes: keeps absurd fields of view or densities within int.
static const int max_texture_side = 16384;

// The largest target, both eye images side by side with each side rounded up to a power of two (as
// a program's render texture is), that the runtime recommends eye images for: 8192 by 8192 with its
// depth buffer is half a gigabyte; the next power of two, 2 GiB.
static const int max_target_side = 8192;

// The tangents that the panel of `eye` shows through its lens in the green channel: at the middle
// of each edge of the eye's half (the default field of view), or at its corners (the largest).
ovrFovPort panel_fov(const lens_model& m, int eye, bool corners);

// Display pixels per unit of view tangent at the lens centre (green channel), on the panel.
double panel_pixels_per_tan(const lens_model& m);

// The descriptor's fields that follow from a panel and its lenses: both eyes' default and largest
// fields of view, the eye order (left, then right) and the panel's resolution.
void panel_describe(ovrHmdDesc* d, const lens_model& m);

// Every tangent of the field of view finite and not negative.
bool panel_fov_tangents_valid(const ovrFovPort& f);

// The texture size that gives `density` render-target pixels per display pixel at the centre of a
// panel of `pixels_per_tan` for a field of view; 0 by 0 for a negative or non-finite tangent or
// density, or a density of 0.
ovrSizei panel_fov_texture_size(double pixels_per_tan, ovrFovPort fov, float density);

// `size` scaled down, its shape kept, to fit within `most` (each side at least 1); unchanged when it
// fits already or is empty.
ovrSizei panel_fit_within(ovrSizei size, ovrSizei most);

// An eye image size that fits twice side by side in a target of `largest` by `largest` (a power of
// two): at most largest / 2 wide and largest tall.
ovrSizei panel_fit_side_by_side(ovrSizei eye, int largest);

// A program draws both eyes side by side into one texture, each side rounded up to a power of two:
// the eye image size recommended for `size` fits that within max_target_side and `gl_largest`, the
// largest side the program's OpenGL context can make (0: unknown), so that no recommendation leads to
// an incomplete framebuffer or gigabytes of one. The first size cut down for an HMD gets a line
// naming it (`hmd_name`); `said` keeps that it has.
ovrSizei panel_fit_program_target(ovrSizei size, int gl_largest, const char* hmd_name, bool& said);

// The render descriptor of an eye for a back buffer over which a panel of eye halves `eye_px` is
// stretched: its half of the back buffer, pixels per tangent there, and the view offset of half
// the interpupillary distance (+x for the left eye).
ovrEyeRenderDesc panel_eye_render_desc(ovrSizei eye_px, double pixels_per_tan, int eye, ovrFovPort fov,
                                       ovrSizei back_buffer, float ipd);

#endif
