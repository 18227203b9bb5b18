// The virtual debug HMD's models: each one's lens and descriptor.
#include "virtual_hmd.h"

#include <math.h>
#include <string.h>

#include "core/panel.h"

// Turns one record of the model table into what the runtime works with: a lens measured in pixels
// and a filled descriptor. A caller finds the record by its exact, non-null name and passes it to
// the other two functions. The descriptor's optics come from the same lens computation, so
// descriptor and lens agree, and nothing is kept between calls.
const virtual_model* virtual_model_named(const char* name)
{
    for (int i = 0; i < virtual_model_count; i++)
        if (strcmp(virtual_models[i].name, name) == 0)
            return &virtual_models[i];
    return nullptr;
}

lens_model virtual_model_lens(const virtual_model& m)
{
    lens_model lens = {};
    memcpy(lens.k, m.k, sizeof lens.k);
    memcpy(lens.chroma, m.chroma, sizeof lens.chroma);
    lens.tan_per_unit = m.tan_per_unit;
    lens.eye_px[0] = m.resolution[0] / 2;
    lens.eye_px[1] = m.resolution[1];
    lens.unit_px = lens.eye_px[0] / 2.0f;
    // The diagonal is one panel's, so the width is divided by the panel count before the two are
    // compared.
    double px_per_metre = hypot(m.resolution[0] / m.panels, m.resolution[1]) / (m.panel_inches * 0.0254);
    // For 1920x1080 at 5.7 inches: 2202.9 pixels over 0.14478 m is about 15215 per metre, and half
    // of 0.061 m gives 464.07, rounded to 464. The centres then lie at x = 496 in the left half
    // and 464 in the right, each counted from its own half's left edge.
    double half_separation = round(m.lens_separation * px_per_metre / 2);
    for (int eye = 0; eye < 2; eye++)
        lens.center_px[eye][1] = lens.eye_px[1] / 2.0f;
    lens.center_px[0][0] = (float)(lens.eye_px[0] - half_separation);
    lens.center_px[1][0] = (float)half_separation;
    return lens;
}

void virtual_model_describe(ovrHmdDesc* d, const virtual_model& m, bool extended)
{
    memset(d, 0, sizeof *d);
    d->Type = ovrHmd_PositionTracked;
    d->ProductName = m.product;
    d->Manufacturer = "Vireo";
    strcpy(d->SerialNumber, "VIREO-VIRTUAL-0001");
    d->FirmwareMajor = 1;
    d->HmdCaps = extended ? ovrHmdCap_ExtendDesktop : 0;
    d->TrackingCaps = ovrTrackingCap_Orientation | ovrTrackingCap_MagYawCorrection;
    if (m.positional) {
        d->TrackingCaps |= ovrTrackingCap_Position;
        // The virtual position camera: a cone of 74 by 54 degrees from 0.4 to 2.5 metres.
        d->CameraFrustumHFovInRadians = 1.2915f;
        d->CameraFrustumVFovInRadians = 0.9425f;
        d->CameraFrustumNearZInMeters = 0.4f;
        d->CameraFrustumFarZInMeters = 2.5f;
    }
    d->DistortionCaps = ovrDistortionCap_TimeWarp | ovrDistortionCap_Overdrive;
    panel_describe(d, virtual_model_lens(m));
    d->DisplayDeviceName = extended ? "Vireo virtual panel" : "";
    d->DisplayId = extended ? 1 : -1;
}
