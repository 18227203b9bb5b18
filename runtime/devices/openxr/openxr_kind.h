// Headsets behind an OpenXR runtime, when the OpenXR loader is installed, as a kind of HMD: what the
// list of kinds takes from this folder.
#ifndef VIREO_RUNTIME_OPENXR_KIND_H
#define VIREO_RUNTIME_OPENXR_KIND_H

#include "core/device.h"

extern const device_kind openxr_kind;

#endif
