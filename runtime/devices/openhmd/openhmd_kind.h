// Real headsets through OpenHMD, when its library is installed, as a kind of HMD: what the list of
// kinds takes from this folder.
#ifndef VIREO_RUNTIME_OPENHMD_KIND_H
#define VIREO_RUNTIME_OPENHMD_KIND_H

#include "core/device.h"

extern const device_kind openhmd_kind;

#endif
