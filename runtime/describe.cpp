// What the runtime finds here, for vireo-info (runtime_describe.h): the settings, the kinds of HMD
// asked as ovrHmd_Create asks them with each HMD opened and closed again, and the virtual HMD as
// ovrHmd_CreateDebug makes it; every line the runtime writes meanwhile is collected through the
// voice's sink instead of reaching the console.
#include <SDL.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/device.h"
#include "core/hmd_record.h"
#include "core/panel.h"
#include "core/say.h"
#include "core/settings.h"
#include "present/gl_limits.h"
#include "printable.h"
#include "runtime_describe.h"

// The most HMDs of one kind described: more than any desk has.
static const int most_per_kind = 16;

struct said_line {
    vireo_said_stream stream;
    std::string text;
};

struct found_kind {
    const device_kind* kind;
    bool real;
    std::vector<kind_fact> facts;
    std::vector<said_line> said;
    int hmds;
};

struct found_hmd {
    int kind;
    int create_index;
    ovrHmdDesc desc;
    std::string product, manufacturer, display;
    double refresh_hz;
    ovrSizei eye_texture[2];
};

struct found_setting {
    std::string name, value, refusal;
    bool refused;
};

// What a walk finds, and where the lines the voice hands over go: a setting's refusal to the
// setting, any other line to the kind being asked (`current`), or, before the first, to `said`.
struct findings {
    std::vector<found_setting> settings;
    std::vector<found_kind> kinds;
    std::vector<found_hmd> hmds;
    std::vector<said_line> said;
    int current = -1;
    int next_create_index = 0;
};

static vireo_said_stream stream_of(say_stream s)
{
    return s == say_stream::progress ? vireo_said_output : s == say_stream::why ? vireo_said_why : vireo_said_error;
}

// The setting a line refuses: a refusal starts with the setting's name.
static found_setting* refused_by(findings& f, const char* line)
{
    for (found_setting& s : f.settings) {
        size_t n = s.name.size();
        if (!s.refused && strncmp(line, s.name.c_str(), n) == 0 && strncmp(line + n, ": ", 2) == 0)
            return &s;
    }
    return nullptr;
}

// A kind's later look at its facts may say what its opening said already: each line once.
static void add_line(std::vector<said_line>& to, vireo_said_stream stream, const char* line)
{
    for (const said_line& s : to)
        if (s.stream == stream && s.text == line)
            return;
    to.push_back({stream, line});
}

static void collect(void* user, say_stream stream, const char* line)
{
    findings& f = *static_cast<findings*>(user);
    if (found_setting* s = stream == say_stream::line ? refused_by(f, line) : nullptr) {
        s->refused = true;
        s->refusal = line;
        return;
    }
    add_line(f.current >= 0 ? f.kinds[f.current].said : f.said, stream_of(stream), line);
}

// Every setting set in the environment, the client layer's too; reading them says each refusal.
static void find_settings(findings& f)
{
    for (int id = 0; id < setting_count; id++) {
        const char* value = getenv(settings_table[id].name);
        if (value && *value)
            f.settings.push_back({settings_table[id].name, say_escaped(cut_value(value)), "", false});
    }
    settings_read(true);
}

// Texts of the descriptor are the record's, which the kind frees when it closes: they are copied.
// The product and manufacturer are printable as kinds make them; a display's name is SDL's own.
static void describe_hmd(hmd_record& h, void* user)
{
    findings& f = *static_cast<findings*>(user);
    found_hmd x;
    x.kind = f.current;
    x.create_index = f.kinds[f.current].real ? f.next_create_index++ : -1;
    x.desc = h.desc;
    x.desc.Handle = nullptr;
    x.desc.SerialNumber[sizeof x.desc.SerialNumber - 1] = 0;
    x.product = h.desc.ProductName ? h.desc.ProductName : "";
    x.manufacturer = h.desc.Manufacturer ? h.desc.Manufacturer : "";
    x.display = h.desc.DisplayDeviceName ? say_escaped(h.desc.DisplayDeviceName) : "";
    x.refresh_hz = h.refresh_hz;
    // As ovrHmd_GetFovTextureSize gives them to a program for its default fields of view.
    bool said = false;
    for (int eye = 0; eye < 2; eye++)
        x.eye_texture[eye] = panel_fit_program_target(device_fov_texture_size(h, h.desc.DefaultEyeFov[eye], 1.0f),
                                                      gl_largest_target_side(), device_hmd_name(h), said);
    f.hmds.push_back(x);
    f.kinds[f.current].hmds++;
}

static void ask_kind(findings& f, const device_kind& k, bool real, const hmd_settings& s)
{
    f.kinds.push_back({&k, real, {}, {}, 0});
    f.current = (int)f.kinds.size() - 1;
    hmd_record h{};
    h.settings = s;
    if (real) {
        device_open_each(&k, h, most_per_kind, describe_hmd, &f);
    } else {
        device_open_debug(h);
        describe_hmd(h, &f);
        h.kind->close(h);
    }
    if (k.facts)
        f.kinds[f.current].facts = k.facts(s);
}

// A kind finds a headset's monitor among SDL's displays, which need SDL's video: it is started
// for the walk when the environment names a display. True when it was started here.
static bool start_displays(findings& f)
{
    const char *x = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
    if (SDL_WasInit(SDL_INIT_VIDEO) || (!(x && *x) && !(wayland && *wayland)))
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    f.said.push_back({vireo_said_why, "SDL cannot reach the display (" + say_escaped(SDL_GetError()) +
                                          "): no headset's monitor is looked for"});
    return false;
}

static void walk(findings& f)
{
    say_set_sink(collect, &f);
    find_settings(f);
    bool displays = start_displays(f);
    hmd_settings s = settings_read(false);
    for (const device_kind* k : device_kinds_asked(s))
        ask_kind(f, *k, true, s);
    ask_kind(f, device_debug_kind(), false, s);
    if (displays)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    say_set_sink(nullptr, nullptr);
}

// The last description and everything it points into, kept until the next call or until the
// runtime is unloaded: process-wide, as it answers a call of the process, not of an HMD.
static struct {
    findings f;
    std::vector<std::vector<vireo_fact>> facts;
    std::vector<std::vector<vireo_said>> said;
    std::vector<vireo_said> general;
    std::vector<vireo_kind_found> kinds;
    std::vector<vireo_hmd_found> hmds;
    std::vector<vireo_setting_found> settings;
    vireo_description d;
} last;

static std::vector<vireo_said> said_records(const std::vector<said_line>& lines)
{
    std::vector<vireo_said> out;
    for (const said_line& l : lines)
        out.push_back({l.stream, l.text.c_str()});
    return out;
}

static void make_kind_records()
{
    for (const found_kind& k : last.f.kinds) {
        last.facts.emplace_back();
        for (const kind_fact& fact : k.facts)
            last.facts.back().push_back({fact.name.c_str(), fact.value.c_str()});
        last.said.push_back(said_records(k.said));
    }
    for (size_t i = 0; i < last.f.kinds.size(); i++) {
        const found_kind& k = last.f.kinds[i];
        last.kinds.push_back({k.kind->name, k.kind->display_name, k.real, last.facts[i].data(),
                              (int)last.facts[i].size(), last.said[i].data(), (int)last.said[i].size(), k.hmds});
    }
}

static void make_hmd_records()
{
    for (found_hmd& h : last.f.hmds) {
        vireo_hmd_found r = {h.kind, h.create_index, h.desc, h.refresh_hz, {h.eye_texture[0], h.eye_texture[1]}};
        r.desc.ProductName = h.product.c_str();
        r.desc.Manufacturer = h.manufacturer.c_str();
        r.desc.DisplayDeviceName = h.display.c_str();
        last.hmds.push_back(r);
    }
}

static void make_records()
{
    make_kind_records();
    make_hmd_records();
    for (const found_setting& s : last.f.settings)
        last.settings.push_back({s.name.c_str(), s.value.c_str(), s.refused ? s.refusal.c_str() : nullptr});
    last.general = said_records(last.f.said);
    last.d = {VIREO_DESCRIPTION_VERSION, last.kinds.data(), (int)last.kinds.size(), last.hmds.data(),
              (int)last.hmds.size(), last.settings.data(), (int)last.settings.size(), last.general.data(),
              (int)last.general.size()};
}

extern "C" const vireo_description* vireo_runtime_describe(unsigned int version)
{
    if (version != VIREO_DESCRIPTION_VERSION)
        return nullptr;
    last.facts.clear();
    last.said.clear();
    last.kinds.clear();
    last.hmds.clear();
    last.settings.clear();
    last.f = findings();
    walk(last.f);
    make_records();
    return &last.d;
}
