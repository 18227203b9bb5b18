// Loading OpenHMD at run time.
#include "openhmd_api.h"

#include <dlfcn.h>
#include <string.h>

#include "core/say.h"
#include "library_file.h"

// Finds one function by its name; false, after one line naming it, when the library lacks it.
template <typename F>
static bool find(void* library, const char* path, outside_fn<F>& out)
{
    void* f = dlsym(library, out.name);
    if (!f) {
        say_line("OpenHMD: %s has no function %s; no headset is offered through it",
                 say_escaped(path).c_str(), out.name);
        return false;
    }
    out.f = reinterpret_cast<F>(f);
    return true;
}

static bool find_all(openhmd_api& a, const char* path)
{
    void* l = a.library;
    return find(l, path, a.ctx_create) && find(l, path, a.ctx_destroy) && find(l, path, a.ctx_get_error) &&
           find(l, path, a.ctx_update) && find(l, path, a.ctx_probe) && find(l, path, a.list_gets) &&
           find(l, path, a.list_geti) && find(l, path, a.list_open_device_s) &&
           find(l, path, a.device_settings_create) && find(l, path, a.device_settings_destroy) &&
           find(l, path, a.device_settings_seti) && find(l, path, a.close_device) && find(l, path, a.device_getf) &&
           find(l, path, a.device_geti);
}

// A library named by its path is checked before the dynamic loader maps it; a bare name is looked
// up by the loader in the system's folders.
static bool library_sound(const char* path)
{
    if (!strchr(path, '/'))
        return true;
    int open_error;
    std::string fault = library_file_fault(path, open_error);
    if (fault.empty())
        return true;
    // The reason may name a folder on the way to the file.
    std::string p = say_escaped(path), why = say_escaped(fault);
    if (open_error)
        say_line("OpenHMD: cannot load %s: %s", p.c_str(), why.c_str());
    else
        say_line("OpenHMD: %s %s; no headset is offered through it", p.c_str(), why.c_str());
    return false;
}

bool openhmd_load(openhmd_api& api, const char* path, bool quiet_if_missing)
{
    api = openhmd_api{};
    if (!library_sound(path))
        return false;
    // Local: OpenHMD's symbols (and those of the hidapi it brings) stay out of the program's way.
    outside_library_loading();
    api.library = dlopen(path, RTLD_LOCAL | RTLD_NOW);
    if (!api.library) {
        outside_library_unloaded();
        std::string p = say_escaped(path), why = say_escaped(dlerror());
        if (quiet_if_missing)
            say_why("OpenHMD: cannot load %s: %s", p.c_str(), why.c_str());
        else
            say_line("OpenHMD: cannot load %s: %s", p.c_str(), why.c_str());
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
    if (api.library) {
        dlclose(api.library);
        outside_library_unloaded();
    }
    api = openhmd_api{};
}
