// The report for people: the kinds of HMD asked and what each found, the HMDs, the settings.
#include <stdarg.h>
#include <stdio.h>

#include "report.h"

// Appends one line, formatted, with its newline.
static void add(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats twice, first to learn the length and then into a string of that size, so a long path or
// value is not cut.
static void add(std::string& out, const char* format, ...)
{
    va_list ap, again;
    va_start(ap, format);
    // vsnprintf uses up the list it is given, so the measuring pass takes a copy and leaves `ap`
    // for the writing pass.
    va_copy(again, ap);
    int size = vsnprintf(nullptr, 0, format, again);
    va_end(again);
    // An empty result or a formatting error, which is negative, adds no text; the newline below is
    // still written.
    if (size > 0) {
        // One byte more for the terminator vsnprintf writes, cut off again below: "abc" measures
        // 3, is written into 4 and ends as 3.
        std::string line((size_t)size + 1, '\0');
        vsnprintf(&line[0], line.size(), format, ap);
        line.resize((size_t)size);
        out += line;
    }
    va_end(ap);
    out += '\n';
}

// The separator goes before each word but the first, and an empty list reads "none", so the
// brackets after a capability value are never empty.
static std::string joined(const std::vector<std::string>& words)
{
    std::string s;
    for (const std::string& w : words)
        s += (s.empty() ? "" : ", ") + w;
    return s.empty() ? "none" : s;
}

static std::string hmds_count(int n) { return n == 0 ? "no HMD" : n == 1 ? "1 HMD" : std::to_string(n) + " HMDs"; }

// How a line the kind wrote is labelled: by where the program would have written it.
static const char* said_label(vireo_said_stream stream)
{
    return stream == vireo_said_output ? "prints" : stream == vireo_said_why ? "why" : "says";
}

// The indent sets whose lines they are: none for the description's own, four spaces for those
// under a kind. The text is passed as an argument, so a percent sign in it is printed as it is.
static void add_said(std::string& out, const char* indent, const vireo_said* said, int count)
{
    for (int i = 0; i < count; i++)
        add(out, "%s%s: %s", indent, said_label(said[i].stream), said[i].text);
}

static void add_kinds(std::string& out, const vireo_description& d)
{
    add(out, "kinds of HMD, in the order ovrHmd_Create asks them:");
    for (int i = 0; i < d.kind_count; i++) {
        const vireo_kind_found& k = d.kinds[i];
        // The brackets hold the display name, and the count is the kind's own hmd_count, not a
        // tally of the HMDs listed further down.
        add(out, "  %s (%s)%s: %s", k.name, k.display_name,
            k.real ? "" : ", which ovrHmd_CreateDebug makes when there is no headset", hmds_count(k.hmd_count).c_str());
        for (int f = 0; f < k.fact_count; f++)
            add(out, "    %s: %s", k.facts[f].name, k.facts[f].value);
        add_said(out, "    ", k.said, k.said_count);
    }
}

// `eye` indexes both field of view arrays, with 0 the left eye and 1 the right.
static void add_eye(std::string& out, const ovrHmdDesc& desc, int eye)
{
    const ovrFovPort &f = desc.DefaultEyeFov[eye], &most = desc.MaxEyeFov[eye];
    // Compared exactly and on all four tangents, because two different fields can span the same
    // angles: left 1 and right 2 spans as much as left 2 and right 1.
    bool same = f.UpTan == most.UpTan && f.DownTan == most.DownTan && f.LeftTan == most.LeftTan &&
                f.RightTan == most.RightTan;
    add(out, "    %s eye: field of view %.1f x %.1f degrees (tangents up %g, down %g, left %g, right %g)",
        eye == 0 ? "left" : "right", fov_across_degrees(f), fov_up_degrees(f), f.UpTan, f.DownTan, f.LeftTan,
        f.RightTan);
    if (same)
        add(out, "      largest: the same");
    else
        add(out, "      largest: %.1f x %.1f degrees (tangents up %g, down %g, left %g, right %g)",
            fov_across_degrees(most), fov_up_degrees(most), most.UpTan, most.DownTan, most.LeftTan, most.RightTan);
}

static void add_display(std::string& out, const ovrHmdDesc& desc)
{
    const char* name = desc.DisplayDeviceName ? desc.DisplayDeviceName : "";
    // Both signs are needed to say there is no display. An unnamed one with id 3 is still printed,
    // as "(no name) (id 3)", and so is a named one with a negative id.
    if (!*name && desc.DisplayId < 0)
        add(out, "    display: none of the desktop's");
    else
        add(out, "    display: %s (id %d) at %d,%d", *name ? name : "(no name)", desc.DisplayId, desc.WindowsPos.x,
            desc.WindowsPos.y);
}

static void add_hmd(std::string& out, const vireo_description& d, int i, bool used)
{
    const vireo_hmd_found& h = d.hmds[i];
    const ovrHmdDesc& desc = h.desc;
    // Names the call that gives this HMD, so index 0 reads ovrHmd_Create(0); a negative index
    // means the debug call.
    std::string which = h.create_index >= 0 ? "ovrHmd_Create(" + std::to_string(h.create_index) + ")"
                                            : std::string("ovrHmd_CreateDebug(6)");
    add(out, "  %s: %s - %s (%s)%s", which.c_str(), desc.Manufacturer, desc.ProductName, d.kinds[h.kind].name,
        used ? ", the one vireo uses" : "");
    add(out, "    panel: %dx%d at %g Hz, %s mode", desc.Resolution.w, desc.Resolution.h, h.refresh_hz, mode_name(desc));
    for (int eye = 0; eye < 2; eye++)
        add_eye(out, desc, eye);
    // Only the first entry is looked at, since with two eyes it settles the order.
    add(out, "    eye order: %s first", desc.EyeRenderOrder[0] == ovrEye_Right ? "right" : "left");
    add(out, "    recommended eye texture: %dx%d left, %dx%d right", h.eye_texture[0].w, h.eye_texture[0].h,
        h.eye_texture[1].w, h.eye_texture[1].h);
    // The raw value stands beside the names so that it can be compared with the header. With no
    // bits set the line ends in "0x0 (none)".
    add(out, "    HMD capabilities: 0x%x (%s)", desc.HmdCaps, joined(cap_names(caps_of::hmd, desc.HmdCaps)).c_str());
    add(out, "    tracking: 0x%x (%s)", desc.TrackingCaps,
        joined(cap_names(caps_of::tracking, desc.TrackingCaps)).c_str());
    add(out, "    distortion: 0x%x (%s)", desc.DistortionCaps,
        joined(cap_names(caps_of::distortion, desc.DistortionCaps)).c_str());
    // Without the casts a negative id would be sign-extended to int and print eight digits: -1
    // gives 0xffff here, not 0xffffffff.
    add(out, "    vendor 0x%04x, product 0x%04x, serial \"%s\", firmware %d.%d", (unsigned short)desc.VendorId,
        (unsigned short)desc.ProductId, serial_of(desc).c_str(), desc.FirmwareMajor, desc.FirmwareMinor);
    add_display(out, desc);
}

static void add_hmds(std::string& out, const vireo_description& d)
{
    // The same choice as in the JSON report, made once before the loop, so at most one HMD is
    // marked as the one used.
    int used = hmd_used(d);
    add(out, "HMDs found:%s", d.hmd_count ? "" : " none");
    for (int i = 0; i < d.hmd_count; i++)
        add_hmd(out, d, i, i == used);
}

static void add_settings(std::string& out, const vireo_description& d)
{
    add(out, "settings set in the environment:%s", d.setting_count ? "" : " none");
    for (int i = 0; i < d.setting_count; i++) {
        const vireo_setting_found& s = d.settings[i];
        // A null refusal means that the value was not refused; the value is shown either way, so
        // the reader sees what was set.
        if (s.refusal)
            add(out, "  %s=%s: refused: %s", s.name, s.value, s.refusal);
        else
            add(out, "  %s=%s", s.name, s.value);
    }
}

// Builds the sections in a fixed order with one blank line between them. Like report_json it
// expects a description that description_fault has passed, since names and texts go to %s
// unchecked.
std::string report_text(const vireo_description& d, const std::string& runtime)
{
    std::string out;
    // VIREO_VERSION is joined to the format when compiled, so it has to be a string literal, and a
    // percent sign in it would be read as a conversion.
    add(out, "vireo-info " VIREO_VERSION ": what the HMD runtime finds here");
    add(out, "runtime: %s", runtime.c_str());
    add_said(out, "", d.said, d.said_count);
    out += "\n";
    add_kinds(out, d);
    out += "\n";
    add_hmds(out, d);
    out += "\n";
    add_settings(out, d);
    return out;
}
