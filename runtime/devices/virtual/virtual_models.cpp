// The virtual HMD's models, one record each. A model is named by its panel and refresh rate; its
// lens figures are those of hand-calibrated lenses of its class of headset.
#include "virtual_hmd.h"

const virtual_model virtual_models[] = {
    // A 5.7-inch panel; each lens 464 pixels from the centre line, so each eye sees a little more
    // on its outer side than towards the nose, about 94 by 105 degrees.
    {"1920x1080-75hz", "Vireo Virtual HMD", {1920, 1080}, 1, 5.7f, 75.0, 0.0610f,
     {0.795f, 0.103f, -0.145f, 0.247f}, {0.985f, 1.0f, 1.015f}, 1.0735f, true},
    // The same optics over a 5-inch panel of two thirds the pixels, turned only: its window fits a
    // laptop's screen.
    {"1280x720-60hz", "Vireo Virtual HMD 1280x720 60 Hz", {1280, 720}, 1, 5.0f, 60.0, 0.0535f,
     {0.795f, 0.103f, -0.145f, 0.247f}, {0.985f, 1.0f, 1.015f}, 1.0735f, false},
    // Two 3.6-inch panels of 1440 by 1600, a lens centred on each, and a wider view: about 103 by
    // 112 degrees.
    {"2880x1600-90hz", "Vireo Virtual HMD 2880x1600 90 Hz", {2880, 1600}, 2, 3.6f, 90.0, 0.0612f,
     {0.795f, 0.103f, -0.145f, 0.247f}, {0.98f, 1.0f, 1.02f}, 1.25f, true},
};

const int virtual_model_count = sizeof virtual_models / sizeof virtual_models[0];
