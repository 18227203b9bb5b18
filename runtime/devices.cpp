// The kinds of HMD built in, the one place that names them: the real ones and the choice among
// them that VIREO_DEVICES makes, and the debug HMD.
#include <string.h>

#include <string>
#include <vector>

#include "core/device.h"
#include "core/hmd_record.h"
#include "core/panel.h"
#include "core/settings.h"
#include "devices/openhmd/openhmd_kind.h"
#include "core/say.h"
#include "devices/openxr/openxr_kind.h"
#include "devices/virtual/virtual_kind.h"

// In the order ovrHmd_Create asks them when VIREO_DEVICES is unset, each from its folder under
// devices/; the list ends with a null.
static const device_kind* const real_kinds[] = {
    &openxr_kind,
    &openhmd_kind,
    nullptr,
};

// What ovrHmd_CreateDebug builds: the virtual HMD, one of its kind, which no search for a real
// headset asks.
static const device_kind& debug_kind = virtual_kind;

// Joins the names of real_kinds for a refusal line, with a comma between names and " or " before
// the last: two kinds a and b give "a or b", three give "a, b or c".
static std::string kind_names()
{
    std::string names;
    int n = 0;
    while (real_kinds[n])
        n++;
    for (int i = 0; i < n; i++)
        names += std::string(i == 0 ? "" : i == n - 1 ? " or " : ", ") + real_kinds[i]->name;
    return n ? names : "none are built in";
}

static const device_kind* kind_named(const std::string& word)
{
    for (int i = 0; real_kinds[i]; i++)
        if (word == real_kinds[i]->name)
            return real_kinds[i];
    return nullptr;
}

// Kinds come back in the order the setting names them, which is also the order device_open_real
// counts HMDs in. Words are compared as they stand, so a blank after a comma makes a word unknown.
std::vector<const device_kind*> device_kinds_asked(const hmd_settings& s)
{
    std::vector<const device_kind*> all;
    for (int i = 0; real_kinds[i]; i++)
        all.push_back(real_kinds[i]);
    const char* list = setting_text(s, setting_devices);
    if (!list)
        return all;
    std::vector<const device_kind*> chosen;
    std::string text = list;
    // The bound is <= so that an empty word after a trailing comma is looked up too instead of
    // being dropped.
    for (size_t at = 0; at <= text.size();) {
        size_t comma = text.find(',', at);
        std::string word = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const device_kind* k = kind_named(word);
        // One unknown word discards the whole choice, including kinds already accepted, because a
        // refused setting keeps its default.
        if (!k) {
            setting_refuse(setting_devices, word.c_str(), kind_names().c_str());
            return all;
        }
        // A repeated kind keeps its first place: "b,a,b" asks b, then a.
        bool seen = false;
        for (const device_kind* c : chosen)
            seen = seen || c == k;
        if (!seen)
            chosen.push_back(k);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return chosen;
}

// Clears what an open fills in but leaves the settings, which the next open on the same record
// still needs.
static void forget_device(hmd_record& h)
{
    h.desc = ovrHmdDesc{};
    h.lens = lens_model{};
    h.refresh_hz = 0;
    h.device = nullptr;
    h.kind = nullptr;
}

// One record serves every HMD in turn, so `found` must copy whatever it wants to keep before the
// close that follows it.
int device_open_each(const device_kind* k, hmd_record& h, int most, void (*found)(hmd_record& h, void* user),
                     void* user)
{
    int n = 0;
    while (n < most && k->open(h, n)) {
        h.kind = k;
        if (found)
            found(h, user);
        k->close(h);
        forget_device(h);
        n++;
    }
    // The clear in the loop follows only a successful open; this one also covers a failed open
    // that left fields half filled.
    forget_device(h);
    return n;
}

bool device_open_real(hmd_record& h, int index)
{
    if (index < 0)
        return false;
    int left = index;
    for (const device_kind* k : device_kinds_asked(h.settings)) {
        if (k->open(h, left)) {
            h.kind = k;
            return true;
        }
        forget_device(h);
        // The index runs across kinds. For index 2 with one HMD in the first kind, the count here
        // is 1 and the next kind is asked for its index 1. Capping the count at `left` keeps it
        // from going below 0.
        left -= device_open_each(k, h, left, nullptr, nullptr);
    }
    return false;
}

bool device_debug_offers(ovrHmdType type)
{
    if (type == ovrHmd_PositionTracked)
        return true;
    say_line("%s: type %d is not offered; ask for type %d", debug_kind.display_name, (int)type,
             (int)ovrHmd_PositionTracked);
    return false;
}

void device_open_debug(hmd_record& h)
{
    debug_kind.open(h, 0);
    h.kind = &debug_kind;
}

const device_kind& device_debug_kind() { return debug_kind; }

ovrSizei device_fov_texture_size(const hmd_record& h, ovrFovPort fov, float density)
{
    // A kind may leave this function null; the size then follows from the record's lens. Either
    // way h.kind must already be set.
    if (h.kind->fov_texture_size)
        return h.kind->fov_texture_size(h, fov, density);
    return panel_fov_texture_size(panel_pixels_per_tan(h.lens), fov, density);
}

const char* device_hmd_name(const hmd_record& h)
{
    return h.kind == &debug_kind || !h.desc.ProductName ? debug_kind.display_name : h.desc.ProductName;
}
