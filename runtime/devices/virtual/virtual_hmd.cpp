// The virtual debug HMD's panel and lenses, and the kind of HMD it is.
#include "virtual_hmd.h"

#include <string.h>

#include "hmd_record.h"
#include "panel.h"

// A 5.7-inch panel of 1920 by 1080 pixels; each eye's lens sits 464 pixels from the panel's centre
// line, so each eye sees a little more on its outer side than towards the nose. A lens unit is
// 480 pixels; the radial polynomial and channel factors are those of hand-calibrated lenses of this
// class of headset, and the tangent per unit gives about 94 by 105 degrees per eye.
const lens_model vhmd_lens = {
    {0.795f, 0.103f, -0.145f, 0.247f}, {0.985f, 1.0f, 1.015f}, 480, 1.0735f, {{496, 540}, {464, 540}}, {960, 1080},
};

void vhmd_describe(ovrHmdDesc* d, bool extended)
{
    memset(d, 0, sizeof *d);
    d->Type = ovrHmd_PositionTracked;
    d->ProductName = VHMD_PRODUCT;
    d->Manufacturer = VHMD_MANUFACTURER;
    strcpy(d->SerialNumber, "VIREO-VIRTUAL-0001");
    d->FirmwareMajor = 1;
    // The virtual position camera: a cone of 74 by 54 degrees from 0.4 to 2.5 metres.
    d->CameraFrustumHFovInRadians = 1.2915f;
    d->CameraFrustumVFovInRadians = 0.9425f;
    d->CameraFrustumNearZInMeters = 0.4f;
    d->CameraFrustumFarZInMeters = 2.5f;
    d->HmdCaps = extended ? ovrHmdCap_ExtendDesktop : 0;
    d->TrackingCaps = ovrTrackingCap_Orientation | ovrTrackingCap_MagYawCorrection | ovrTrackingCap_Position;
    d->DistortionCaps = ovrDistortionCap_TimeWarp | ovrDistortionCap_Overdrive;
    panel_describe(d, vhmd_lens);
    d->DisplayDeviceName = extended ? "Vireo virtual panel" : "";
    d->DisplayId = extended ? 1 : -1;
}

// The virtual HMD is the one HMD of its kind; its head comes from the virtual head sources.
static bool open_virtual(hmd_record& h, int index)
{
    if (index != 0)
        return false;
    vhmd_describe(&h.desc, setting_on(h.settings, setting_hmd_extended));
    h.lens = vhmd_lens;
    h.refresh_hz = VHMD_REFRESH_HZ;
    return true;
}

static void close_virtual(hmd_record&) {}

const device_kind virtual_device = {
    "virtual", open_virtual, close_virtual, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,
};
