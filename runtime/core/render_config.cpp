// The checks of the program's render configuration.
#include "render_config.h"

#include <string.h>

#include "panel.h"

// Checks a render configuration step by step and returns the text of the first problem, or null
// when it finds none. Each pointer is tested before it is read, and the API number is obtained by
// copying the field's bytes, so a value outside the enum can still be compared.
int render_config_api_number(const ovrRenderAPIType& api)
{
    int n;
    static_assert(sizeof n == sizeof api, "render API field");
    memcpy(&n, &api, sizeof n);
    return n;
}

static const char* fov_problem(const ovrFovPort& f)
{
    if (!panel_fov_tangents_valid(f))
        return "a field of view has a negative or non-finite tangent";
    // The tangents are known to be non-negative here, so a sum of 0 means both are 0. One side
    // alone may be 0.
    if (!(f.LeftTan + f.RightTan > 0) || !(f.UpTan + f.DownTan > 0))
        return "a field of view is empty";
    return nullptr;
}

const char* render_config_problem(const ovrRenderAPIConfig* config, const ovrFovPort fov[2],
                                  const ovrEyeRenderDesc* desc)
{
    if (!config)
        return "no render configuration was given";
    if (render_config_api_number(config->Header.API) != ovrRenderAPI_OpenGL)
        return "the render API is not OpenGL (1)";
    if (config->Header.BackBufferSize.w <= 0 || config->Header.BackBufferSize.h <= 0)
        return "the back-buffer size is not above 0";
    if (!fov)
        return "no fields of view were given";
    if (!desc)
        return "no eye render descriptors were given to fill";
    for (int eye = 0; eye < 2; eye++)
        if (const char* p = fov_problem(fov[eye]))
            return p;
    return nullptr;
}
