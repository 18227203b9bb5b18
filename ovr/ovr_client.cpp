// The client layer: loads a runtime library and forwards every operation to it. Without a
// runtime every operation is harmless and the creation operations give null.
#include "ovr_runtime.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <atomic>
#include <string>

#include "library_file.h"
#include "printable.h"
#include "runtime_describe.h"
#include "runtime_file.h"

static void* runtime_lib;                 // dlopen handle of the loaded runtime
static const vireo_runtime* runtime;      // its operations; null when none is loaded
// Its vireo_runtime_call, when it has one; atomic, as a signal handler reads it.
static std::atomic<const char* (*)(double*)> runtime_call;

static void refuse(const std::string& text)
{
    fprintf(stderr, "HMD runtime not loaded: %s\n", printable(text).c_str());
}

static bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// The runtime beside the program, as in a build folder, or else where an installed program's runtime
// lies (../lib/vireo from its bin folder); both found from the program's own file, never the working
// folder. Either gets the check of its file, its owner included, before it is loaded.
static std::string default_runtime_path()
{
    std::string why, exe = own_program_path(why);
    if (exe.empty()) {
        refuse(why + "; set " VIREO_RUNTIME_ENV " to the runtime's absolute path");
        return "";
    }
    std::string folder = folder_of(exe);
    std::string beside = file_in(folder, VIREO_RUNTIME_FILE);
    std::string installed = file_in(folder_from(folder, VIREO_RUNTIME_FROM_PROGRAM), VIREO_RUNTIME_FILE);
    if (exists(beside) || installed == beside)
        return beside;
    if (!exists(installed)) {
        refuse("neither " + beside + " nor " + installed + " exists");
        return "";
    }
    return installed;
}

// The environment may name the runtime; that name must be absolute so it cannot resolve elsewhere.
static std::string runtime_path()
{
    const char* env = getenv(VIREO_RUNTIME_ENV);
    if (env && *env) {
        if (env[0] != '/' || strlen(env) >= PATH_MAX) {
            refuse(std::string(VIREO_RUNTIME_ENV " must be an absolute path, not \"") + cut_value(env) + "\"");
            return "";
        }
        return env;
    }
    return default_runtime_path();
}

// The file is checked before the loader maps it. The loader then opens it again by its path, so
// that its name shows in the loader's list and in sanitizer reports; the file could change in
// between only by the hand of whoever owns it.
static bool runtime_file_sound(const std::string& path)
{
    int open_error;
    std::string fault = library_file_fault(path.c_str(), open_error);
    if (!fault.empty())
        refuse(path + (open_error ? ": " : " ") + fault);
    return fault.empty();
}

// The name of the first operation the table leaves empty, or null when it has them all.
static const char* missing_operation(const vireo_runtime& t)
{
    const struct {
        const char* name;
        bool present;
    } entries[] = {
        {"initialize", t.initialize != nullptr},
        {"shutdown", t.shutdown != nullptr},
        {"create", t.create != nullptr},
        {"create_debug", t.create_debug != nullptr},
        {"destroy", t.destroy != nullptr},
        {"configure_tracking", t.configure_tracking != nullptr},
        {"recenter_pose", t.recenter_pose != nullptr},
        {"set_enabled_caps", t.set_enabled_caps != nullptr},
        {"get_fov_texture_size", t.get_fov_texture_size != nullptr},
        {"configure_rendering", t.configure_rendering != nullptr},
        {"begin_frame", t.begin_frame != nullptr},
        {"get_hmd_pose_per_eye", t.get_hmd_pose_per_eye != nullptr},
        {"end_frame", t.end_frame != nullptr},
        {"get_float", t.get_float != nullptr},
        {"get_hsw_display_state", t.get_hsw_display_state != nullptr},
        {"dismiss_hsw_display", t.dismiss_hsw_display != nullptr},
    };
    static_assert(sizeof entries / sizeof entries[0] == sizeof(vireo_runtime) / sizeof(void (*)()),
                  "every operation of the table is checked");
    for (const auto& e : entries)
        if (!e.present)
            return e.name;
    return nullptr;
}

static const vireo_runtime* table_of(void* lib, const std::string& path)
{
    auto version = (const unsigned int*)dlsym(lib, "vireo_runtime_version");
    auto get = (const vireo_runtime* (*)(unsigned int))dlsym(lib, "vireo_runtime_get");
    const vireo_runtime* table = nullptr;
    const char* missing = nullptr;
    char number[64];
    if (!version || !get) {
        refuse(path + " is not an HMD runtime library");
    } else if (*version != VIREO_RUNTIME_VERSION) {
        snprintf(number, sizeof number, " has interface version %u, this program needs %u", *version,
                 VIREO_RUNTIME_VERSION);
        refuse(path + number);
    } else if (!(table = get(VIREO_RUNTIME_VERSION))) {
        snprintf(number, sizeof number, " refused interface version %u", VIREO_RUNTIME_VERSION);
        refuse(path + number);
    } else if ((missing = missing_operation(*table))) {
        refuse(path + " has no \"" + missing + "\" operation in its table");
        table = nullptr;
    }
    return table;
}

static const vireo_runtime* load_runtime(const std::string& path)
{
    if (!runtime_file_sound(path))
        return nullptr;
    runtime_lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!runtime_lib) {
        // The loader's text names the dependency that is missing, not always the runtime itself.
        refuse(path + " cannot be loaded: " + dlerror());
        return nullptr;
    }
    const vireo_runtime* table = table_of(runtime_lib, path);
    if (!table) {
        dlclose(runtime_lib);
        runtime_lib = nullptr;
        return nullptr;
    }
    runtime_call = (const char* (*)(double*))dlsym(runtime_lib, VIREO_RUNTIME_CALL);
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
        refuse(path + " would not start (its initialize failed)");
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
    runtime_call = nullptr;
    dlclose(runtime_lib);
    runtime_lib = nullptr;
}

void* ovr_runtime_symbol(const char* name) { return runtime && name ? dlsym(runtime_lib, name) : nullptr; }

const char* ovr_GetCallInProgress(double* seconds)
{
    if (seconds)
        *seconds = 0;
    const char* (*call)(double*) = runtime_call;
    return call ? call(seconds) : nullptr;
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
