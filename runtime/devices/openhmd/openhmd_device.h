// Real headsets through OpenHMD, when its library is installed, as a kind of HMD.
#ifndef VIREO_RUNTIME_OPENHMD_DEVICE_H
#define VIREO_RUNTIME_OPENHMD_DEVICE_H

#include "core/device.h"
#include "openhmd_api.h"

extern const device_kind openhmd_device;

struct hmd_record;

// The OpenHMD device an HMD of the openhmd kind reads; null for any other HMD.
ohmd_device* openhmd_device_of(const hmd_record& h);

#endif
