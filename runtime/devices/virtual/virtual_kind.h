// The virtual debug HMD as a kind of HMD: what the list of kinds takes from this folder.
#ifndef VIREO_RUNTIME_VIRTUAL_KIND_H
#define VIREO_RUNTIME_VIRTUAL_KIND_H

#include "core/device.h"

extern const device_kind virtual_kind;

#endif
