// The virtual debug HMD, which ovrHmd_CreateDebug builds: one of a table of models (VIREO_VIRTUAL_HMD),
// each a panel at a refresh rate behind two lenses.
#ifndef VIREO_RUNTIME_VIRTUAL_HMD_H
#define VIREO_RUNTIME_VIRTUAL_HMD_H

#include "core/lens.h"
#include "ovr.h"

// One model: everything that tells it from the others. Its lens follows from these figures
// (virtual_model_lens), and its fields of view, recommended texture size, warning layout and
// distortion from its lens, through the arithmetic every kind shares.
struct virtual_model {
    const char* name;         // the VIREO_VIRTUAL_HMD value: the panel and its refresh rate
    const char* product;      // the descriptor's product name
    int resolution[2];        // the whole display in pixels, both eyes side by side
    int panels;               // 1: one panel the eyes share; 2: one panel per eye, side by side
    float panel_inches;       // the diagonal of one panel
    double refresh_hz;
    float lens_separation;    // metres between the two lens centres
    float k[4];               // the lens polynomial, scale(r) = k0 + k1 r + k2 r^2 + k3 r^3
    float chroma[3];          // radius factors of the red, green and blue channels
    float tan_per_unit;       // tangent of the view angle per lens unit (half an eye's width)
    bool positional;          // tracks the head's position (a virtual camera), not only its orientation
};

// The models, the default first.
extern const virtual_model virtual_models[];
extern const int virtual_model_count;

// The model of that name; null for a name no model has.
const virtual_model* virtual_model_named(const char* name);

// The model's lens: a lens unit of half an eye's width, the lens centres at mid-height and the
// separation apart, each a whole number of pixels from the centre line.
lens_model virtual_model_lens(const virtual_model& m);

// Fills the descriptor of a model (all of it; Handle is left to the caller).
void virtual_model_describe(ovrHmdDesc* d, const virtual_model& m, bool extended);

#endif
