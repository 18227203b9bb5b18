// The checks of the program's render configuration that every kind of HMD makes alike.
#ifndef VIREO_RUNTIME_RENDER_CONFIG_H
#define VIREO_RUNTIME_RENDER_CONFIG_H

#include "ovr.h"

// The number a record's render API field holds, read without assuming it is one of the enum's
// values (the program may have stored anything there).
int render_config_api_number(const ovrRenderAPIType& api);

// Null when ovrHmd_ConfigureRendering can render with these, else what is wrong with them.
const char* render_config_problem(const ovrRenderAPIConfig* config, const ovrFovPort fov[2],
                                  const ovrEyeRenderDesc* desc);

#endif
