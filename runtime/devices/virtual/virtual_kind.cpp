// The virtual debug HMD as a kind of HMD: the model VIREO_VIRTUAL_HMD chooses, opened as the one HMD
// of its kind.
#include "virtual_kind.h"

#include <string>

#include "core/hmd_record.h"
#include "core/settings.h"
#include "virtual_hmd.h"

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

const device_kind virtual_kind = {
    "virtual", "virtual HMD", open_virtual, close_virtual, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, virtual_facts,
};
