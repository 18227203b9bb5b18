// The virtual debug HMD's description: a 1920 by 1080 low-persistence panel at 75 Hz behind two
// lenses (lens.h), and what follows from a panel and its lenses for any kind of HMD: fields of
// view, texture sizes, eye render descriptors.
#ifndef VIREO_RUNTIME_VIRTUAL_HMD_H
#define VIREO_RUNTIME_VIRTUAL_HMD_H

#include "lens.h"
#include "ovr.h"

#define VHMD_MANUFACTURER "Vireo"
#define VHMD_PRODUCT "Vireo Virtual HMD"
#define VHMD_REFRESH_HZ 75.0

// The capability bits a program may enable with ovrHmd_SetEnabledCaps.
#define VHMD_SETTABLE_CAPS (ovrHmdCap_LowPersistence | ovrHmdCap_DynamicPrediction)

// Largest recommended texture side: keeps absurd fields of view or densities within int and GL.
#define VHMD_MAX_TEXTURE_SIDE 16384

// Fills the descriptor (all of it; Handle is left to the caller).
void vhmd_describe(ovrHmdDesc* d, bool extended);

// The descriptor's fields that follow from a panel and its lenses: both eyes' default and largest
// fields of view, the eye order (left, then right) and the panel's resolution.
void vhmd_describe_panel(ovrHmdDesc* d, const lens_model& m);

// The tangents that the panel of `eye` shows through its lens in the green channel: at the middle
// of each edge of the eye's half (the default field of view), or at its corners (the largest).
ovrFovPort vhmd_fov(const lens_model& m, int eye, bool corners);

// Display pixels per unit of view tangent at the lens centre (green channel), on the panel.
double vhmd_pixels_per_tan(const lens_model& m);

// The texture size that gives `density` render-target pixels per display pixel at the lens centre
// for a field of view; 0 by 0 for a negative or non-finite tangent or density, or a density of 0.
ovrSizei vhmd_fov_texture_size(const lens_model& m, ovrFovPort fov, float density);

// The number a record's render API field holds, read without assuming it is one of the enum's
// values (the program may have stored anything there).
int vhmd_api_number(const ovrRenderAPIType& api);

// Null when ovrHmd_ConfigureRendering can render with these, else what is wrong with them.
const char* vhmd_config_problem(const ovrRenderAPIConfig* config, const ovrFovPort fov[2],
                                const ovrEyeRenderDesc* desc);

// The render descriptor of an eye for a back buffer: its half of the back buffer, pixels per tangent
// there, and the view offset of half the interpupillary distance (+x for the left eye).
ovrEyeRenderDesc vhmd_eye_desc(const lens_model& m, int eye, ovrFovPort fov, ovrSizei back_buffer, float ipd);

#endif
