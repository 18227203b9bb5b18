// Real headsets through OpenHMD, as a kind of HMD: OpenHMD gives the panel, the lenses and the
// head's orientation; the headset's panel is a monitor of the X desktop, so the frame is presented
// by moving the program's window onto that monitor, full screen. One window and one OpenGL
// context: a window of the runtime's own would need a second context sharing the program's eye
// textures, a switch of contexts and a synchronisation between them every frame, and a second
// swap held by vertical sync.
#include "openhmd_kind.h"

#include <SDL.h>
#include <stdio.h>

#include "core/hmd_record.h"
#include "core/outside_call.h"
#include "core/say.h"
#include "core/settings.h"
#include "openhmd_display.h"
#include "openhmd_headset.h"
#include "openhmd_hook.h"

// The rate frames are timed for while the headset's monitor is not found: the common desktop rate.
static const double fallback_refresh_hz = 60;

static openhmd_headset* headset_of(const hmd_record& h) { return static_cast<openhmd_headset*>(h.device); }

// The headset's monitor now, or -1 (why: the reason, to end a line).
static int find_monitor(const hmd_record& h, std::vector<desktop_display>& displays, std::string& why)
{
    displays = openhmd_desktop_displays();
    return openhmd_headset_display(displays, h.desc.Resolution, setting_text(h.settings, setting_openhmd_display), why);
}

// The descriptor names the monitor when it is there already (the program may place its window by it).
static void describe_monitor(hmd_record& h)
{
    std::vector<desktop_display> displays;
    std::string why;
    int i = find_monitor(h, displays, why);
    openhmd_headset& hs = *headset_of(h);
    h.refresh_hz = fallback_refresh_hz;
    if (i < 0)
        return;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(i, &mode) == 0 && mode.refresh_rate > 0)
        h.refresh_hz = mode.refresh_rate;
    hs.display_name = displays[i].name;
    h.desc.DisplayDeviceName = hs.display_name.c_str();
    h.desc.DisplayId = i;
    h.desc.WindowsPos = ovrVector2i{displays[i].bounds.x, displays[i].bounds.y};
}

static bool open_openhmd(hmd_record& h, int index)
{
    openhmd_options options = {setting_text(h.settings, setting_openhmd_library),
                               setting_text(h.settings, setting_openhmd_test_device),
                               setting_on(h.settings, setting_openhmd_print)};
    openhmd_headset* hs = openhmd_open(index, options);
    if (!hs)
        return false;
    h.device = hs;
    h.lens = hs->lens;
    openhmd_describe(&h.desc, hs->lens, hs->positional);
    h.desc.Manufacturer = hs->manufacturer.c_str();
    h.desc.ProductName = hs->product.c_str();
    describe_monitor(h);
    return true;
}

static void close_openhmd(hmd_record& h)
{
    openhmd_watch_stop(headset_of(h)->watch);
    openhmd_close(headset_of(h));
    h.device = nullptr;
}

static ovrPosef read_openhmd(hmd_record& h, double) { return openhmd_read_pose(*headset_of(h)); }

// Without the monitor the frame still shows, in the program's window where it is: configuring
// succeeds either way.
static bool configure_openhmd(hmd_record& h, const ovrRenderAPIConfig&, const ovrFovPort*)
{
    const char* elsewhere = "; the headset's frame shows in the program's window";
    std::vector<desktop_display> displays;
    std::string why;
    int i = find_monitor(h, displays, why);
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (i < 0) {
        say_line("OpenHMD: %s%s (%s names the headset's display)", why.c_str(), elsewhere,
                 settings_table[setting_openhmd_display].name);
        return true;
    }
    openhmd_headset& hs = *headset_of(h);
    openhmd_watch_stop(hs.watch);
    if (!window)
        say_line("OpenHMD: no window is current to show the frame on display %d", i);
    else if (!openhmd_show_on_display(window, displays[i], why))
        say_line("OpenHMD: cannot fill display %d (%s) with the window: %s%s", i,
                 say_escaped(displays[i].name.c_str()).c_str(),
                 say_escaped(why.c_str()).c_str(), elsewhere);
    else if (openhmd_watch_start(hs.watch, window))
        hs.watched_window = window;
    return true;
}

// The headset's monitor switched off, given another mode or taken away while the frame fills it:
// the window comes back to the desktop at the panel's size, where the frame goes on showing.
static void watch_monitor(hmd_record& h)
{
    openhmd_headset& hs = *headset_of(h);
    if (!openhmd_watch_changed(hs.watch))
        return;
    SDL_Rect now;
    ovrSizei panel = h.desc.Resolution;
    bool on = openhmd_watch_bounds(hs.watch, hs.display_name, now);
    if (on && now.w == panel.w && now.h == panel.h)
        return;
    char mode[64] = "switched off";
    if (on)
        snprintf(mode, sizeof mode, "now %dx%d, not the headset's %dx%d", now.w, now.h, panel.w, panel.h);
    say_line("OpenHMD: the headset's display %s is %s; the headset's frame shows in the program's window on "
             "the desktop",
             say_escaped(hs.display_name).c_str(), mode);
    openhmd_watch_stop(hs.watch);
    if (hs.watched_window == SDL_GL_GetCurrentWindow())
        openhmd_show_on_desktop(hs.watched_window, panel);
}

// The library, each device it lists, and the displays a headset's monitor is looked for among:
// SDL's, which need the program's display.
static std::vector<kind_fact> openhmd_facts(const hmd_settings& s)
{
    const char* library = setting_text(s, setting_openhmd_library);
    openhmd_options options = {library, setting_text(s, setting_openhmd_test_device), false};
    std::vector<kind_fact> facts = {
        {"library", outside_library_fact(library ? library : OPENHMD_LIBRARY,
                                         library ? settings_table[setting_openhmd_library].name : nullptr)}};
    std::vector<std::string> devices = openhmd_listing(options);
    for (const std::string& d : devices)
        facts.push_back({"device", d});
    if (devices.empty())
        facts.push_back({"device", "none listed"});
    std::vector<desktop_display> displays = openhmd_desktop_displays();
    facts.push_back({"displays", displays.empty() ? "none: no display to find the headset's monitor on"
                                                  : openhmd_desktop_listing(displays)});
    return facts;
}

const device_kind openhmd_kind = {
    "openhmd", "OpenHMD", open_openhmd, close_openhmd, read_openhmd, configure_openhmd, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, watch_monitor, openhmd_facts,
};

// The OpenHMD device an HMD of the openhmd kind reads; null for any other HMD.
static ohmd_device* openhmd_device_of(const hmd_record& h)
{
    return h.kind == &openhmd_kind && h.device ? headset_of(h)->device : nullptr;
}

// Beside the kind's table, which the runtime links in, so that the library exports the hook.
void* vireo_runtime_openhmd_device(ovrHmd hmd)
{
    hmd_record* r = hmd_record_of(hmd);
    return r ? openhmd_device_of(*r) : nullptr;
}
