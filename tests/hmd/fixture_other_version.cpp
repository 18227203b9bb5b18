// A runtime library of another interface version. Its table is empty, so a client that used it
// anyway would crash on the first call.
#include "ovr_runtime.h"

extern "C" {
const unsigned int vireo_runtime_version = 99;

static const vireo_runtime empty_table = {};

const vireo_runtime* vireo_runtime_get(unsigned int) { return &empty_table; }
}
