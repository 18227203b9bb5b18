// The virtual debug HMD: a 1920 by 1080 low-persistence panel at 75 Hz behind two lenses, the HMD
// that ovrHmd_CreateDebug builds.
#ifndef VIREO_RUNTIME_VIRTUAL_HMD_H
#define VIREO_RUNTIME_VIRTUAL_HMD_H

#include "device.h"
#include "lens.h"
#include "ovr.h"

#define VHMD_MANUFACTURER "Vireo"
#define VHMD_PRODUCT "Vireo Virtual HMD"
#define VHMD_REFRESH_HZ 75.0

// The virtual HMD's lens: its panel split into two 960 by 1080 halves.
extern const lens_model vhmd_lens;

// Fills the descriptor (all of it; Handle is left to the caller).
void vhmd_describe(ovrHmdDesc* d, bool extended);

extern const device_kind virtual_device;

#endif
