// Loading the OpenXR loader with dlopen and filling the table of entry points.
#include "openxr_api.h"

#include <dlfcn.h>

// Looks the entry point up by the name stored in `out`; on failure or a null result `out.f` keeps
// its earlier value.
template <typename F>
static bool fetch(const openxr_api& api, XrInstance instance, outside_fn<F>& out)
{
    PFN_xrVoidFunction f = nullptr;
    if (XR_FAILED(api.GetInstanceProcAddr(instance, out.name, &f)) || !f)
        return false;
    out.f = reinterpret_cast<F>(f);
    return true;
}

bool openxr_api_load(openxr_api& api, const char* path)
{
    api = openxr_api{};
    // Paired with outside_library_unloaded, called below when dlopen fails and otherwise after
    // dlclose in openxr_api_unload.
    outside_library_loading();
    api.library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!api.library) {
        outside_library_unloaded();
        return false;
    }
    void* entry = dlsym(api.library, api.GetInstanceProcAddr.name);
    api.GetInstanceProcAddr.f = reinterpret_cast<PFN_xrGetInstanceProcAddr>(entry);
    bool ok = (bool)api.GetInstanceProcAddr;
// `ok` is tested first: without xrGetInstanceProcAddr, fetch would call through a null pointer.
#define OPENXR_FETCH(name) ok = ok && fetch(api, XR_NULL_HANDLE, api.name);
    OPENXR_GLOBAL_FUNCTIONS(OPENXR_FETCH)
#undef OPENXR_FETCH
    if (!ok)
        openxr_api_unload(api);
    return ok;
}

bool openxr_api_load_instance(openxr_api& api, XrInstance instance)
{
    bool ok = true;
// Here fetch comes before `&& ok`, so one missing function doesn't stop the rest from being
// fetched.
#define OPENXR_FETCH(name) ok = fetch(api, instance, api.name) && ok;
    OPENXR_INSTANCE_FUNCTIONS(OPENXR_FETCH)
#undef OPENXR_FETCH
#define OPENXR_FETCH_OPTIONAL(name) fetch(api, instance, api.name);
    OPENXR_EXTENSION_FUNCTIONS(OPENXR_FETCH_OPTIONAL)
#undef OPENXR_FETCH_OPTIONAL
    return ok;
}

void openxr_api_forget_instance(openxr_api& api)
{
// Only the pointer is cleared; the name stays, as openxr_api_load_instance needs it to fetch again
// for a new instance.
#define OPENXR_FORGET(name) api.name.f = nullptr;
    OPENXR_INSTANCE_FUNCTIONS(OPENXR_FORGET)
    OPENXR_EXTENSION_FUNCTIONS(OPENXR_FORGET)
#undef OPENXR_FORGET
}

void openxr_api_unload(openxr_api& api)
{
    if (api.library) {
        dlclose(api.library);
        outside_library_unloaded();
    }
    // The default members restore the names and leave every pointer null.
    api = openxr_api{};
}
