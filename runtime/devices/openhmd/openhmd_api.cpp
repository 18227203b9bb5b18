// Loading OpenHMD at run time.
#include "openhmd_api.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

// Finds one function; false, after one line naming it, when the library lacks it.
template <typename F>
static bool find(void* library, const char* path, const char* name, F& out)
{
    void* f = dlsym(library, name);
    if (!f) {
        fprintf(stderr, "OpenHMD: %s has no function %s; no headset is offered through it\n", path, name);
        return false;
    }
    out = reinterpret_cast<F>(f);
    return true;
}

static bool find_all(openhmd_api& a, const char* path)
{
    void* l = a.library;
    return find(l, path, "ohmd_ctx_create", a.ctx_create) && find(l, path, "ohmd_ctx_destroy", a.ctx_destroy) &&
           find(l, path, "ohmd_ctx_get_error", a.ctx_get_error) && find(l, path, "ohmd_ctx_update", a.ctx_update) &&
           find(l, path, "ohmd_ctx_probe", a.ctx_probe) && find(l, path, "ohmd_list_gets", a.list_gets) &&
           find(l, path, "ohmd_list_geti", a.list_geti) &&
           find(l, path, "ohmd_list_open_device_s", a.list_open_device_s) &&
           find(l, path, "ohmd_device_settings_create", a.device_settings_create) &&
           find(l, path, "ohmd_device_settings_destroy", a.device_settings_destroy) &&
           find(l, path, "ohmd_device_settings_seti", a.device_settings_seti) &&
           find(l, path, "ohmd_close_device", a.close_device) && find(l, path, "ohmd_device_getf", a.device_getf) &&
           find(l, path, "ohmd_device_geti", a.device_geti);
}

bool openhmd_load(openhmd_api& api, const char* path, bool quiet_if_missing)
{
    memset(&api, 0, sizeof api);
    // Local: OpenHMD's symbols (and those of the hidapi it brings) stay out of the program's way.
    api.library = dlopen(path, RTLD_LOCAL | RTLD_NOW);
    if (!api.library) {
        if (!quiet_if_missing)
            fprintf(stderr, "OpenHMD: cannot load %s: %s\n", path, dlerror());
        return false;
    }
    if (!find_all(api, path)) {
        openhmd_unload(api);
        return false;
    }
    return true;
}

void openhmd_unload(openhmd_api& api)
{
    if (api.library)
        dlclose(api.library);
    memset(&api, 0, sizeof api);
}
