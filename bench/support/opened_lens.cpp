// The runtime's hook for the lens of an HMD, found once in the loaded runtime.
#include "opened_lens.h"

#include <dlfcn.h>
#include <stdlib.h>

#include "core/settings.h"
#include "runtime_hooks.h"

using lens_hook = const void* (*)(ovrHmd);

static lens_hook find_hook()
{
    const char* path = getenv(settings_table[setting_runtime].name);
    void* lib = path ? dlopen(path, RTLD_NOW | RTLD_NOLOAD) : nullptr;
    lens_hook hook = lib ? (lens_hook)dlsym(lib, VIREO_RUNTIME_LENS) : nullptr;
    if (lib)
        dlclose(lib);
    return hook;
}

const lens_model* bench_opened_lens(ovrHmd hmd)
{
    static lens_hook hook = find_hook();
    return hook ? static_cast<const lens_model*>(hook(hmd)) : nullptr;
}
