// The virtual debug HMD: a model's lens and descriptor, and the kind of HMD it is.
#include "virtual_hmd.h"

#include <math.h>
#include <string.h>

#include <string>

#include "core/hmd_record.h"
#include "core/panel.h"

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
    double px_per_metre = hypot(m.resolution[0] / m.panels, m.resolution[1]) / (m.panel_inches * 0.0254);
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

// The model VIREO_VIRTUAL_HMD names, or the first after one line for a name no model has.
static const virtual_model& chosen_model(const hmd_settings& s)
{
    const char* name = setting_text(s, setting_virtual_hmd);
    if (!name)
        return virtual_models[0];
    if (const virtual_model* m = virtual_model_named(name))
        return *m;
    std::string names;
    for (int i = 0; i < virtual_model_count; i++)
        names += std::string(i == 0 ? "" : i == virtual_model_count - 1 ? " or " : ", ") + virtual_models[i].name;
    setting_refuse(setting_virtual_hmd, name, names.c_str());
    return virtual_models[0];
}

// The virtual HMD is the one HMD of its kind; its head comes from the virtual head sources.
static bool open_virtual(hmd_record& h, int index)
{
    if (index != 0)
        return false;
    const virtual_model& m = chosen_model(h.settings);
    virtual_model_describe(&h.desc, m, setting_on(h.settings, setting_hmd_extended));
    h.lens = virtual_model_lens(m);
    h.refresh_hz = m.refresh_hz;
    return true;
}

static void close_virtual(hmd_record&) {}

// Its models by name, and the one VIREO_VIRTUAL_HMD chooses.
static std::vector<kind_fact> virtual_facts(const hmd_settings& s)
{
    std::vector<kind_fact> facts;
    for (int i = 0; i < virtual_model_count; i++)
        facts.push_back({"model", virtual_models[i].name});
    const char* name = setting_text(s, setting_virtual_hmd);
    const virtual_model* chosen = name ? virtual_model_named(name) : &virtual_models[0];
    facts.push_back({"model used", chosen ? chosen->name : virtual_models[0].name});
    return facts;
}

const device_kind virtual_device = {
    "virtual", "virtual HMD", open_virtual, close_virtual, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, virtual_facts,
};
