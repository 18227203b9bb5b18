// A runtime library of the right interface version whose table fills only its first two entries:
// a client that took it would call through a null pointer at the first HMD operation.
#include "ovr_runtime.h"

static ovrBool initialize(const ovrInitParams*) { return ovrTrue; }
static void shutdown() {}

static vireo_runtime partial_table()
{
    vireo_runtime t = {};
    t.initialize = initialize;
    t.shutdown = shutdown;
    return t;
}

extern "C" {
const unsigned int vireo_runtime_version = VIREO_RUNTIME_VERSION;

const vireo_runtime* vireo_runtime_get(unsigned int)
{
    static const vireo_runtime table = partial_table();
    return &table;
}
}
