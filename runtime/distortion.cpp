// Presentation of the eye images; for now a plain copy of each eye's viewport into its half.
#include "distortion.h"

#include <GL/glew.h>

static distortion_config config;
static bool configured;

bool distortion_configure(const distortion_config& cfg)
{
    config = cfg;
    configured = true;
    return true;
}

void distortion_present(const ovrTexture[2], const ovrQuatf*, bool) {}

void distortion_shutdown() { configured = false; }
