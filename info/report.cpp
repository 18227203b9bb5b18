// What both reports make of the description's records.
#include "report.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// One row of a capability table. cap_names compares `bit` for equality with a single set bit, so a
// row whose mask held two bits would never match.
struct cap_name {
    unsigned int bit;
    const char* name;
};

// Each kind of capability's bits with a name, as ovr.h gives them.
static const std::vector<cap_name>& names_of(caps_of which)
{
    // Static, so the returned reference stays valid after the call and each table is built once.
    static const std::vector<cap_name> hmd = {
        {ovrHmdCap_ExtendDesktop, "extended desktop"},
        {ovrHmdCap_LowPersistence, "low persistence"},
        {ovrHmdCap_DynamicPrediction, "dynamic prediction"},
    };
    static const std::vector<cap_name> tracking = {
        {ovrTrackingCap_Orientation, "orientation"},
        {ovrTrackingCap_MagYawCorrection, "magnetometer yaw correction"},
        {ovrTrackingCap_Position, "position"},
    };
    static const std::vector<cap_name> distortion = {
        {ovrDistortionCap_TimeWarp, "time warp"},
        {ovrDistortionCap_Overdrive, "overdrive"},
    };
    return which == caps_of::hmd ? hmd : which == caps_of::tracking ? tracking : distortion;
}

// Walks the bits from lowest to highest, so the order of the names follows the bits and not the
// order of the tables' rows.
std::vector<std::string> cap_names(caps_of which, unsigned int bits)
{
    std::vector<std::string> out;
    // The loop ends when the top bit is shifted out and `bit` becomes 0. For bits 0x6 it skips 0x1
    // and handles 0x2, then 0x4.
    for (unsigned int bit = 1; bit; bit <<= 1) {
        if (!(bits & bit))
            continue;
        char name[16];
        snprintf(name, sizeof name, "0x%x", bit);
        // The hexadecimal form goes in first and is overwritten when a row matches, so no set bit
        // is dropped from the list.
        out.push_back(name);
        for (const cap_name& c : names_of(which))
            if (c.bit == bit)
                out.back() = c.name;
    }
    return out;
}

static double degrees(double radians) { return radians * 180 / M_PI; }

// The angles to either side of the axis are added, not their tangents: with both tangents 1 it is
// 45 + 45 = 90 degrees.
double fov_across_degrees(const ovrFovPort& f) { return degrees(atan(f.LeftTan) + atan(f.RightTan)); }

double fov_up_degrees(const ovrFovPort& f) { return degrees(atan(f.UpTan) + atan(f.DownTan)); }

const char* said_stream_name(vireo_said_stream stream)
{
    switch (stream) {
    case vireo_said_output:
        return "output";
    case vireo_said_error:
        return "error";
    case vireo_said_why:
        return "why";
    }
    // Reached by a value outside the enumeration, which a runtime library could hand over; the
    // report still gets a name.
    return "error";
}

// An HMD with create_index 0 wins wherever it stands; one with a negative index is taken only
// while nothing is chosen. Indexes 1, -1, 0 give first 1, then 2.
int hmd_used(const vireo_description& d)
{
    int used = -1;
    for (int i = 0; i < d.hmd_count; i++)
        if (d.hmds[i].create_index == 0 || (used < 0 && d.hmds[i].create_index < 0))
            used = i;
    return used;
}

const char* mode_name(const ovrHmdDesc& desc)
{
    return desc.HmdCaps & ovrHmdCap_ExtendDesktop ? "extended desktop" : "direct-hmd";
}

// A null list is accepted when its count is 0, since the loops over it then read nothing.
static bool list_sound(const void* list, int count) { return count >= 0 && (count == 0 || list); }

static bool said_sound(const vireo_said* said, int count)
{
    if (!list_sound(said, count))
        return false;
    for (int i = 0; i < count; i++)
        if (!said[i].text)
            return false;
    return true;
}

static bool kind_sound(const vireo_kind_found& k)
{
    if (!k.name || !k.display_name || !list_sound(k.facts, k.fact_count) || !said_sound(k.said, k.said_count))
        return false;
    for (int f = 0; f < k.fact_count; f++)
        if (!k.facts[f].name || !k.facts[f].value)
            return false;
    return true;
}

// The kind is an index into the description's kinds, which both reports use without a further
// check.
static bool hmd_sound(const vireo_hmd_found& h, int kind_count)
{
    return h.kind >= 0 && h.kind < kind_count && h.desc.ProductName && h.desc.Manufacturer;
}

const char* description_fault(const vireo_description& d)
{
    // The lists come first: the loops below index them by their counts, and would read through a
    // null pointer otherwise.
    if (!list_sound(d.kinds, d.kind_count) || !list_sound(d.hmds, d.hmd_count) ||
        !list_sound(d.settings, d.setting_count) || !said_sound(d.said, d.said_count))
        return "a list it counts is missing";
    for (int i = 0; i < d.kind_count; i++)
        if (!kind_sound(d.kinds[i]))
            return "a kind of HMD lacks a name, a fact or a line";
    for (int i = 0; i < d.hmd_count; i++)
        if (!hmd_sound(d.hmds[i], d.kind_count))
            return "an HMD has no name or is of no kind it lists";
    for (int i = 0; i < d.setting_count; i++)
        if (!d.settings[i].name || !d.settings[i].value)
            return "a setting lacks its name or value";
    return nullptr;
}

// strnlen stops at the array's end, so a serial number that fills it without a terminator is read
// no further.
std::string serial_of(const ovrHmdDesc& desc)
{
    return std::string(desc.SerialNumber, strnlen(desc.SerialNumber, sizeof desc.SerialNumber));
}
