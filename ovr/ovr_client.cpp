// The client layer: loads a runtime library and forwards every operation to it. Without a
// runtime every operation is harmless and the creation operations give null.
#include "ovr_runtime.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

static void* runtime_lib;                 // dlopen handle of the loaded runtime
static const vireo_runtime* runtime;      // its operations; null when none is loaded

// The runtime beside the program, found from the program's own path (never the working directory),
// unless the environment names one; that name must be absolute so it cannot resolve elsewhere.
static std::string runtime_path()
{
    const char* env = getenv(VIREO_RUNTIME_ENV);
    if (env && *env) {
        if (env[0] != '/') {
            fprintf(stderr, "HMD runtime not loaded: %s must be an absolute path, not \"%s\"\n",
                    VIREO_RUNTIME_ENV, env);
            return "";
        }
        return env;
    }
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        fprintf(stderr, "HMD runtime not loaded: the program's own folder is unknown\n");
        return "";
    }
    exe[n] = 0;
    std::string dir(exe);
    return dir.substr(0, dir.rfind('/') + 1) + VIREO_RUNTIME_FILE;
}

static const vireo_runtime* load_runtime(const std::string& path)
{
    runtime_lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!runtime_lib) {
        fprintf(stderr, "HMD runtime not loaded: %s\n", dlerror());
        return nullptr;
    }
    auto version = (const unsigned int*)dlsym(runtime_lib, "vireo_runtime_version");
    auto get = (const vireo_runtime* (*)(unsigned int))dlsym(runtime_lib, "vireo_runtime_get");
    const vireo_runtime* table = nullptr;
    if (!version || !get)
        fprintf(stderr, "HMD runtime not loaded: %s is not an HMD runtime library\n", path.c_str());
    else if (*version != VIREO_RUNTIME_VERSION)
        fprintf(stderr, "HMD runtime not loaded: %s has interface version %u, this program needs %u\n",
                path.c_str(), *version, VIREO_RUNTIME_VERSION);
    else if (!(table = get(VIREO_RUNTIME_VERSION)))
        fprintf(stderr, "HMD runtime not loaded: %s refused interface version %u\n", path.c_str(),
                VIREO_RUNTIME_VERSION);
    if (!table) {
        dlclose(runtime_lib);
        runtime_lib = nullptr;
    }
    return table;
}

extern "C" {

ovrBool ovr_Initialize(const ovrInitParams* params)
{
    if (runtime)
        return ovrTrue;
    std::string path = runtime_path();
    if (path.empty() || !(runtime = load_runtime(path)))
        return ovrFalse;
    if (!runtime->initialize(params)) {
        ovr_Shutdown();
        return ovrFalse;
    }
    return ovrTrue;
}

void ovr_Shutdown(void)
{
    if (!runtime)
        return;
    runtime->shutdown();
    runtime = nullptr;
    dlclose(runtime_lib);
    runtime_lib = nullptr;
}

ovrHmd ovrHmd_Create(int index) { return runtime ? runtime->create(index) : nullptr; }

ovrHmd ovrHmd_CreateDebug(ovrHmdType type) { return runtime ? runtime->create_debug(type) : nullptr; }

void ovrHmd_Destroy(ovrHmd hmd)
{
    if (runtime && hmd)
        runtime->destroy(hmd);
}

ovrBool ovrHmd_ConfigureTracking(ovrHmd hmd, unsigned int supportedCaps, unsigned int requiredCaps)
{
    return runtime && hmd ? runtime->configure_tracking(hmd, supportedCaps, requiredCaps) : ovrFalse;
}

void ovrHmd_RecenterPose(ovrHmd hmd)
{
    if (runtime && hmd)
        runtime->recenter_pose(hmd);
}

void ovrHmd_SetEnabledCaps(ovrHmd hmd, unsigned int hmdCaps)
{
    if (runtime && hmd)
        runtime->set_enabled_caps(hmd, hmdCaps);
}

ovrSizei ovrHmd_GetFovTextureSize(ovrHmd hmd, ovrEyeType eye, ovrFovPort fov, float pixelsPerDisplayPixel)
{
    if (runtime && hmd)
        return runtime->get_fov_texture_size(hmd, eye, fov, pixelsPerDisplayPixel);
    return ovrSizei{0, 0};
}

ovrBool ovrHmd_ConfigureRendering(ovrHmd hmd, const ovrRenderAPIConfig* apiConfig, unsigned int distortionCaps,
                                  const ovrFovPort eyeFovIn[2], ovrEyeRenderDesc eyeRenderDescOut[2])
{
    if (runtime && hmd)
        return runtime->configure_rendering(hmd, apiConfig, distortionCaps, eyeFovIn, eyeRenderDescOut);
    return ovrFalse;
}

ovrFrameTiming ovrHmd_BeginFrame(ovrHmd hmd, unsigned int frameIndex)
{
    if (runtime && hmd)
        return runtime->begin_frame(hmd, frameIndex);
    return ovrFrameTiming{};
}

ovrPosef ovrHmd_GetHmdPosePerEye(ovrHmd hmd, ovrEyeType eye)
{
    if (runtime && hmd)
        return runtime->get_hmd_pose_per_eye(hmd, eye);
    return ovrPosef{{0, 0, 0, 1}, {0, 0, 0}};
}

void ovrHmd_EndFrame(ovrHmd hmd, const ovrPosef renderPose[2], const ovrTexture eyeTexture[2])
{
    if (runtime && hmd)
        runtime->end_frame(hmd, renderPose, eyeTexture);
}

float ovrHmd_GetFloat(ovrHmd hmd, const char* propertyName, float defaultVal)
{
    if (runtime && hmd && propertyName)
        return runtime->get_float(hmd, propertyName, defaultVal);
    return defaultVal;
}

void ovrHmd_GetHSWDisplayState(ovrHmd hmd, ovrHSWDisplayState* hasWarningState)
{
    if (!hasWarningState)
        return;
    if (runtime && hmd)
        runtime->get_hsw_display_state(hmd, hasWarningState);
    else
        memset(hasWarningState, 0, sizeof *hasWarningState);
}

ovrBool ovrHmd_DismissHSWDisplay(ovrHmd hmd)
{
    return runtime && hmd ? runtime->dismiss_hsw_display(hmd) : ovrFalse;
}

ovrMatrix4f ovrMatrix4f_Projection(ovrFovPort fov, float znear, float zfar, unsigned int projectionModFlags)
{
    // handed is the sign of clip w against z: -1 for a right-handed view looking along -z.
    float handed = (projectionModFlags & ovrProjection_RightHanded) ? -1.0f : 1.0f;
    float L = fov.LeftTan, R = fov.RightTan, U = fov.UpTan, D = fov.DownTan;
    float n = znear, f = zfar;
    if (projectionModFlags & ovrProjection_FarLessThanNear) {
        n = zfar;
        f = znear;
    }

    ovrMatrix4f m;
    memset(&m, 0, sizeof m);
    m.M[0][0] = 2.0f / (L + R);
    m.M[0][2] = -handed * (R - L) / (L + R);
    m.M[1][1] = 2.0f / (U + D);
    m.M[1][2] = -handed * (U - D) / (U + D);
    m.M[3][2] = handed;

    bool gl_range = projectionModFlags & ovrProjection_ClipRangeOpenGL;
    if (projectionModFlags & ovrProjection_FarClipAtInfinity) {
        if (projectionModFlags & ovrProjection_FarLessThanNear) {
            m.M[2][2] = gl_range ? -handed : 0.0f;
            m.M[2][3] = gl_range ? 2.0f * znear : znear;
        } else {
            m.M[2][2] = handed;
            m.M[2][3] = gl_range ? -2.0f * znear : -znear;
        }
    } else if (gl_range) {
        m.M[2][2] = handed * (f + n) / (f - n);
        m.M[2][3] = 2.0f * f * n / (n - f);
    } else {
        m.M[2][2] = handed * f / (f - n);
        m.M[2][3] = f * n / (n - f);
    }
    return m;
}

}  // extern "C"
