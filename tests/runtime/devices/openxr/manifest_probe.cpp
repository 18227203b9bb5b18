// Asks the system's OpenXR loader for the extensions of the runtime its manifest names, which
// makes it read the manifest (XR_RUNTIME_JSON) and load that runtime: prints "taken" when it did,
// "refused <result>" when it took no runtime of it.
#include <dlfcn.h>
#include <openxr/openxr.h>
#include <stdio.h>

int main()
{
    void* loader = dlopen("libopenxr_loader.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!loader) {
        printf("no loader: %s\n", dlerror());
        return 1;
    }
    auto get = (PFN_xrGetInstanceProcAddr)dlsym(loader, "xrGetInstanceProcAddr");
    PFN_xrEnumerateInstanceExtensionProperties enumerate = nullptr;
    if (!get || XR_FAILED(get(XR_NULL_HANDLE, "xrEnumerateInstanceExtensionProperties",
                              (PFN_xrVoidFunction*)&enumerate))) {
        printf("no xrEnumerateInstanceExtensionProperties\n");
        return 1;
    }
    uint32_t count = 0;
    XrResult r = enumerate(nullptr, 0, &count, nullptr);
    if (XR_SUCCEEDED(r))
        printf("taken\n");
    else
        printf("refused %d\n", (int)r);
    return 0;
}
