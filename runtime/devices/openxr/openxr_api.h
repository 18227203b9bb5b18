// The OpenXR loader, found at run time: the runtime never links it, so that a machine without it
// runs the program on the virtual HMD. One table holds the loader's library handle and every entry
// point the OpenXR device uses, fetched through xrGetInstanceProcAddr.
#ifndef VIREO_RUNTIME_OPENXR_API_H
#define VIREO_RUNTIME_OPENXR_API_H

#define XR_NO_PROTOTYPES
#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_PLATFORM_XLIB
#define XR_USE_TIMESPEC
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <time.h>
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <vector>

#include "core/outside_call.h"
#include "core/say.h"

// An OpenXR record of type T, zeroed but for its structure type (brace-initialising only the
// type would leave the other members to a warning).
template <typename T>
inline T xr_struct(XrStructureType type)
{
    T v{};
    v.type = type;
    return v;
}

// What a two-call enumeration gave.
enum class xr_listed { ok, failed, too_many };

// The two-call idiom with the runtime's count capped at `most`: call(capacity, &count, items) is
// asked the count, then that many items, each made from `blank`. A count above `most` is refused
// before anything is made (too_many, the count in `count`); a failed call gives failed, `r` its
// result. A runtime that counts fewer the second time gives only those.
template <typename T, typename Call>
xr_listed xr_enumerate(Call call, uint32_t most, const T& blank, std::vector<T>& items, uint32_t& count, XrResult& r)
{
    items.clear();
    count = 0;
    r = call(0, &count, nullptr);
    if (XR_FAILED(r))
        return xr_listed::failed;
    if (count > most)
        return xr_listed::too_many;
    items.assign(count, blank);
    uint32_t given = count;
    r = call(count, &given, items.data());
    if (XR_FAILED(r)) {
        items.clear();
        return xr_listed::failed;
    }
    if (given < count)
        items.resize(given);
    return xr_listed::ok;
}

// The line for a count above its cap: what the runtime lists, and what follows.
inline void xr_say_too_many(uint32_t count, const char* what, uint32_t most, const char* consequence)
{
    say_line("OpenXR: the runtime lists %u %s, more than the %u this program takes; %s", count, what, most,
             consequence);
}

// The loader's file name as Debian's libopenxr-loader1 installs it.
#define OPENXR_LOADER_FILE "libopenxr_loader.so.1"

// Entry points available before an instance exists.
#define OPENXR_GLOBAL_FUNCTIONS(X) \
    X(EnumerateInstanceExtensionProperties) \
    X(CreateInstance)

// Core entry points of an instance; the device cannot work without any of them.
#define OPENXR_INSTANCE_FUNCTIONS(X) \
    X(DestroyInstance) X(GetInstanceProperties) X(PollEvent) X(ResultToString) X(GetSystem) \
    X(GetSystemProperties) X(EnumerateViewConfigurations) X(EnumerateViewConfigurationViews) \
    X(EnumerateEnvironmentBlendModes) X(CreateSession) X(DestroySession) X(BeginSession) X(EndSession) \
    X(CreateReferenceSpace) X(DestroySpace) X(LocateSpace) X(LocateViews) X(EnumerateSwapchainFormats) \
    X(CreateSwapchain) X(DestroySwapchain) X(EnumerateSwapchainImages) X(AcquireSwapchainImage) \
    X(WaitSwapchainImage) X(ReleaseSwapchainImage) X(WaitFrame) X(BeginFrame) X(EndFrame)

// Entry points of the extensions the device enables: OpenGL sessions (required) and the
// conversion between OpenXR's time and the monotonic clock (used when offered).
#define OPENXR_EXTENSION_FUNCTIONS(X) \
    X(GetOpenGLGraphicsRequirementsKHR) X(ConvertTimespecTimeToTimeKHR) X(ConvertTimeToTimespecTimeKHR)

// Each entry point is called as the function itself; every call is marked with its name while in
// progress (outside_call.h), so that a runtime that never returns from one can be named.
#define OPENXR_MEMBER(name) outside_fn<PFN_xr##name> name{nullptr, "xr" #name};
struct openxr_api {
    void* library = nullptr;
    OPENXR_MEMBER(GetInstanceProcAddr)
    OPENXR_GLOBAL_FUNCTIONS(OPENXR_MEMBER)
    OPENXR_INSTANCE_FUNCTIONS(OPENXR_MEMBER)
    OPENXR_EXTENSION_FUNCTIONS(OPENXR_MEMBER)
};
#undef OPENXR_MEMBER

// Opens the loader library at `path` and fetches the global entry points. False, quietly, when
// there is no such library or it is not an OpenXR loader.
bool openxr_api_load(openxr_api& api, const char* path);

// Fetches the instance's entry points; false when a core one is missing. Extension entry points
// the runtime does not offer stay null.
bool openxr_api_load_instance(openxr_api& api, XrInstance instance);

// Clears the instance's entry points once it is destroyed: they may lead into a runtime library
// the loader has unloaded with it.
void openxr_api_forget_instance(openxr_api& api);

// Closes the loader library and clears the table.
void openxr_api_unload(openxr_api& api);

#endif
