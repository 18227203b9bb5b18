// The report for scripts: the text report's content as one JSON object.
#include <initializer_list>
#include <utility>

#include "json_writer.h"
#include "report.h"

// An object of texts, in the order given; a null text writes null.
static void write_texts(json_writer& w, std::initializer_list<std::pair<const char*, const char*>> members)
{
    json_begin_object(w);
    for (const auto& m : members) {
        json_key(w, m.first);
        // The null case is used by write_settings, where a setting without a refusal gets
        // "refusal": null.
        json_string(w, m.second);
    }
    json_end_object(w);
}

// Writes only the array, so the caller gives the key first. With a count of 0 it is [] and the key
// is still there.
static void write_said(json_writer& w, const vireo_said* said, int count)
{
    json_begin_array(w);
    for (int i = 0; i < count; i++)
        write_texts(w, {{"stream", said_stream_name(said[i].stream)}, {"text", said[i].text}});
    json_end_array(w);
}

// The facts and lines are read by their counts without checks here; description_fault has to have
// passed the description before.
static void write_kind(json_writer& w, const vireo_kind_found& k)
{
    json_begin_object(w);
    json_key(w, "name");
    json_string(w, k.name);
    json_key(w, "display_name");
    json_string(w, k.display_name);
    json_key(w, "real");
    json_bool(w, k.real);
    json_key(w, "hmd_count");
    json_integer(w, k.hmd_count);
    json_key(w, "facts");
    json_begin_array(w);
    for (int f = 0; f < k.fact_count; f++)
        write_texts(w, {{"name", k.facts[f].name}, {"value", k.facts[f].value}});
    json_end_array(w);
    json_key(w, "said");
    write_said(w, k.said, k.said_count);
    json_end_object(w);
}

// Writes its own key, then width and height in that order on one line, such as [1280, 800].
static void write_size(json_writer& w, const char* key, ovrSizei size)
{
    json_key(w, key);
    json_begin_row(w);
    json_integer(w, size.w);
    json_integer(w, size.h);
    json_end_array(w);
}

static void write_fov(json_writer& w, const ovrFovPort& f)
{
    json_begin_object(w);
    // The four tangents are written as the runtime gave them, and the two angles are worked out
    // from them, so a script needs no trigonometry of its own.
    const struct {
        const char* key;
        double value;
    } members[] = {{"up_tan", f.UpTan},
                   {"down_tan", f.DownTan},
                   {"left_tan", f.LeftTan},
                   {"right_tan", f.RightTan},
                   {"across_degrees", fov_across_degrees(f)},
                   {"up_degrees", fov_up_degrees(f)}};
    for (const auto& m : members) {
        json_key(w, m.key);
        json_number(w, m.value);
    }
    json_end_object(w);
}

// The parameter is a pointer despite its [2], so the caller must pass two entries. Their place in
// the array tells the eyes apart: the left first, as in the text report.
static void write_eyes_fov(json_writer& w, const char* key, const ovrFovPort fov[2])
{
    json_key(w, key);
    json_begin_array(w);
    write_fov(w, fov[0]);
    write_fov(w, fov[1]);
    json_end_array(w);
}

// Gives the capabilities both as one integer and as names: the integer lets a script test a bit,
// and a bit without a name still appears among the names in hexadecimal.
static void write_caps(json_writer& w, const char* key, caps_of which, unsigned int bits)
{
    json_key(w, key);
    json_begin_object(w);
    json_key(w, "bits");
    // Widened from unsigned to long long, so a set top bit stays positive: 0x80000000 is written
    // as 2147483648.
    json_integer(w, bits);
    json_key(w, "names");
    json_begin_row(w);
    for (const std::string& name : cap_names(which, bits))
        json_string(w, name.c_str());
    json_end_array(w);
    json_end_object(w);
}

static void write_display(json_writer& w, const ovrHmdDesc& desc)
{
    json_key(w, "display");
    json_begin_object(w);
    json_key(w, "name");
    // A missing name becomes an empty string, where json_string would write null, so "name" is a
    // string in every report.
    json_string(w, desc.DisplayDeviceName ? desc.DisplayDeviceName : "");
    json_key(w, "id");
    json_integer(w, desc.DisplayId);
    json_key(w, "position");
    json_begin_row(w);
    json_integer(w, desc.WindowsPos.x);
    json_integer(w, desc.WindowsPos.y);
    json_end_array(w);
    json_end_object(w);
}

static void write_ids(json_writer& w, const ovrHmdDesc& desc)
{
    json_key(w, "vendor_id");
    // The cast keeps an id with its top bit set from being written as a negative number: -1
    // becomes 65535.
    json_integer(w, (unsigned short)desc.VendorId);
    json_key(w, "product_id");
    json_integer(w, (unsigned short)desc.ProductId);
    json_key(w, "serial_number");
    // The temporary string lives until the call returns, by which time json_string has copied its
    // text.
    json_string(w, serial_of(desc).c_str());
    json_key(w, "firmware");
    json_begin_row(w);
    json_integer(w, desc.FirmwareMajor);
    json_integer(w, desc.FirmwareMinor);
    json_end_array(w);
}

// `i` is the HMD's place in the description's list, which is separate from its create_index.
// h.kind indexes d.kinds unchecked here, relying on description_fault.
static void write_hmd(json_writer& w, const vireo_description& d, int i, bool used)
{
    const vireo_hmd_found& h = d.hmds[i];
    const ovrHmdDesc& desc = h.desc;
    json_begin_object(w);
    json_key(w, "kind");
    json_string(w, d.kinds[h.kind].name);
    json_key(w, "create_index");
    // A negative index marks an HMD that ovrHmd_Create does not give; null keeps a script from
    // passing it on as an index.
    if (h.create_index >= 0)
        json_integer(w, h.create_index);
    else
        json_null(w);
    json_key(w, "used");
    json_bool(w, used);
    json_key(w, "product_name");
    json_string(w, desc.ProductName);
    json_key(w, "manufacturer");
    json_string(w, desc.Manufacturer);
    write_ids(w, desc);
    write_size(w, "resolution", desc.Resolution);
    json_key(w, "refresh_hz");
    json_number(w, h.refresh_hz);
    json_key(w, "mode");
    json_string(w, mode_name(desc));
    write_eyes_fov(w, "default_fov", desc.DefaultEyeFov);
    write_eyes_fov(w, "max_fov", desc.MaxEyeFov);
    json_key(w, "eye_render_order");
    json_begin_row(w);
    // Any value other than ovrEye_Right is written as "left", so each entry has one of two names.
    for (ovrEyeType eye : desc.EyeRenderOrder)
        json_string(w, eye == ovrEye_Right ? "right" : "left");
    json_end_array(w);
    json_key(w, "recommended_eye_texture");
    json_begin_array(w);
    // Rows within an ordinary array: each eye's size stands on a line of its own, as [width,
    // height].
    for (const ovrSizei& size : h.eye_texture) {
        json_begin_row(w);
        json_integer(w, size.w);
        json_integer(w, size.h);
        json_end_array(w);
    }
    json_end_array(w);
    write_caps(w, "hmd_caps", caps_of::hmd, desc.HmdCaps);
    write_caps(w, "tracking_caps", caps_of::tracking, desc.TrackingCaps);
    write_caps(w, "distortion_caps", caps_of::distortion, desc.DistortionCaps);
    write_display(w, desc);
    json_end_object(w);
}

// Every setting has the same three members, so a script tells a refused value by "refusal" not
// being null.
static void write_settings(json_writer& w, const vireo_description& d)
{
    json_begin_array(w);
    for (int i = 0; i < d.setting_count; i++)
        write_texts(w, {{"name", d.settings[i].name}, {"value", d.settings[i].value}, {"refusal", d.settings[i].refusal}});
    json_end_array(w);
}

std::string report_json(const vireo_description& d, const std::string& runtime)
{
    // The writer only appends, so the order of the calls below is the order of the members, and
    // each begin needs its end before the next key.
    json_writer w;
    json_begin_object(w);
    json_key(w, "vireo_info");
    json_string(w, VIREO_VERSION);
    json_key(w, "runtime");
    json_string(w, runtime.c_str());
    json_key(w, "said");
    // These are the lines of the description itself; the ones each kind wrote are inside that
    // kind's object.
    write_said(w, d.said, d.said_count);
    json_key(w, "kinds");
    json_begin_array(w);
    for (int i = 0; i < d.kind_count; i++)
        write_kind(w, d.kinds[i]);
    json_end_array(w);
    // Worked out once over the whole list, so at most one HMD has "used" true. With -1 no index
    // matches and all have false.
    int used = hmd_used(d);
    json_key(w, "hmds");
    json_begin_array(w);
    for (int i = 0; i < d.hmd_count; i++)
        write_hmd(w, d, i, i == used);
    json_end_array(w);
    json_key(w, "settings");
    write_settings(w, d);
    json_end_object(w);
    // Closing the outermost object has already added the final newline, so the text is ready to
    // print.
    return w.text;
}
