// Finding the headset's monitor among the desktop's displays and presenting there.
#include "openhmd_display.h"

#include <SDL_syswm.h>
#include <X11/extensions/Xrandr.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/say.h"
#include "printable.h"

// A display whose name or bounds cannot be read still gets an entry, so that a position in the
// list stays equal to SDL's display index.
std::vector<desktop_display> openhmd_desktop_displays()
{
    std::vector<desktop_display> out;
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; i++) {
        desktop_display d;
        const char* name = SDL_GetDisplayName(i);
        d.name = name ? name : "";
        if (SDL_GetDisplayBounds(i, &d.bounds) != 0)
            d.bounds = SDL_Rect{0, 0, 0, 0};
        out.push_back(d);
    }
    return out;
}

// Gives text such as "0 Left 1920x1080, 1 (no name) 1280x800". Names are appended outside the
// small buffer, so a long one is not cut.
std::string openhmd_desktop_listing(const std::vector<desktop_display>& displays)
{
    std::string s;
    for (size_t i = 0; i < displays.size(); i++) {
        char one[64];
        snprintf(one, sizeof one, "%s%zu ", i ? ", " : "", i);
        s += one;
        s += displays[i].name.empty() ? "(no name)" : say_escaped(displays[i].name.c_str());
        snprintf(one, sizeof one, " %dx%d", displays[i].bounds.w, displays[i].bounds.h);
        s += one;
    }
    return s.empty() ? "none" : s;
}

// A display named by its index in SDL's order (plain digits) or by its name; -1 when none is.
static int named_display(const std::vector<desktop_display>& displays, const std::string& wanted)
{
    // Names are tried before indices: a display actually named "1" wins over the display at index
    // 1.
    for (size_t i = 0; i < displays.size(); i++)
        if (displays[i].name == wanted)
            return (int)i;
    // At most four digits reach atoi, so the result cannot overflow; "-1" or "1a" is no index.
    if (wanted.empty() || wanted.size() > 4 || wanted.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    int index = atoi(wanted.c_str());
    return index < (int)displays.size() ? index : -1;
}

// Gives an index into `displays`, or -1 with the reason in `why`. A display asked for by name or
// index that is not there is an error, with no fallback to matching by size.
int openhmd_headset_display(const std::vector<desktop_display>& displays, ovrSizei panel, const char* wanted,
                            std::string& why)
{
    if (wanted && *wanted) {
        int i = named_display(displays, wanted);
        if (i < 0)
            why = "no display is \"" + say_escaped(cut_value(wanted)) + "\" (the displays: " + openhmd_desktop_listing(displays) +
                  ")";
        return i;
    }
    // Starts at 1 because index 0 is taken as the primary display, which is not picked by size
    // even when its resolution equals the panel's. The first match wins.
    for (size_t i = 1; i < displays.size(); i++)
        if (displays[i].bounds.w == panel.w && displays[i].bounds.h == panel.h)
            return (int)i;
    char size[48];
    snprintf(size, sizeof size, "%dx%d", panel.w, panel.h);
    why = std::string("no display besides the first is ") + size + " (the displays: " + openhmd_desktop_listing(displays) + ")";
    return -1;
}

bool openhmd_show_on_display(SDL_Window* window, const desktop_display& display, std::string& why)
{
    // Full screen on the desktop's mode covers the display the window is on: move it there first.
    SDL_SetWindowFullscreen(window, 0);
    // The bounds are in desktop coordinates, so their corner puts the window on the wanted display
    // and not merely at an offset within the current one.
    SDL_SetWindowPosition(window, display.bounds.x, display.bounds.y);
    SDL_SetWindowSize(window, display.bounds.w, display.bounds.h);
    if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        why = SDL_GetError();
        return false;
    }
    return true;
}

// False when the window is not an X11 one, or the server has no RandR; the watch then holds no
// connection.
bool openhmd_watch_start(monitor_watch& w, SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    // A second connection to the same server gives the watch its own event queue, so reading it
    // takes no events away from SDL.
    w.x = XOpenDisplay(XDisplayString(info.info.x11.display));
    int errors;
    if (!w.x || !XRRQueryExtension(w.x, &w.randr_events, &errors)) {
        openhmd_watch_stop(w);
        return false;
    }
    XRRSelectInput(w.x, DefaultRootWindow(w.x), RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    // Xlib buffers requests; without the flush the server would not learn of the selection until a
    // later call on this connection.
    XFlush(w.x);
    return true;
}

// Empties the queue instead of stopping at the first match, so a burst of events from one change
// is reported once. A watch that is not running reports no change.
bool openhmd_watch_changed(monitor_watch& w)
{
    bool changed = false;
    while (w.x && XPending(w.x) > 0) {
        XEvent e;
        XNextEvent(w.x, &e);
        // RandR numbers its events from a base the server assigns. RRNotify covers both the CRTC
        // and the output changes selected at the start.
        changed = changed || e.type == w.randr_events + RRScreenChangeNotify || e.type == w.randr_events + RRNotify;
    }
    return changed;
}

// An output counts as on only when it is connected and driven by a CRTC with a mode and a size.
// Otherwise `bounds` is left untouched and the result is false.
static bool output_bounds(Display* x, const std::string& name, SDL_Rect& bounds)
{
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(x, DefaultRootWindow(x));
    if (!res)
        return false;
    bool on = false;
    for (int i = 0; i < res->noutput && !on; i++) {
        XRROutputInfo* o = XRRGetOutputInfo(x, res, res->outputs[i]);
        if (o && name == std::string(o->name, o->nameLen) && o->connection == RR_Connected && o->crtc) {
            XRRCrtcInfo* c = XRRGetCrtcInfo(x, res, o->crtc);
            if (c && c->mode != None && c->width > 0 && c->height > 0) {
                bounds = SDL_Rect{c->x, c->y, (int)c->width, (int)c->height};
                on = true;
            }
            if (c)
                XRRFreeCrtcInfo(c);
        }
        if (o)
            XRRFreeOutputInfo(o);
    }
    XRRFreeScreenResources(res);
    return on;
}

static int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// An output or CRTC may go between two requests: the error that brings must not end the process (as
// Xlib's own handler does), so it is ignored while the runtime asks, then SDL's handler is back.
bool openhmd_watch_bounds(monitor_watch& w, const std::string& name, SDL_Rect& bounds)
{
    if (!w.x)
        return false;
    // Xlib has one error handler for the whole process, so errors on SDL's connection are ignored
    // as well until it is put back.
    XErrorHandler before = XSetErrorHandler(ignore_x_error);
    bool on = output_bounds(w.x, name, bounds);
    // Errors arrive asynchronously; the round trip brings in those of the requests above while
    // they are still ignored.
    XSync(w.x, False);
    XSetErrorHandler(before);
    return on;
}

void openhmd_watch_stop(monitor_watch& w)
{
    if (w.x)
        XCloseDisplay(w.x);
    // Resetting the record makes a second stop harmless and lets the other watch functions see
    // that no connection is open.
    w = monitor_watch{};
}

void openhmd_show_on_desktop(SDL_Window* window, ovrSizei size)
{
    SDL_SetWindowFullscreen(window, 0);
    // The size is set before the position because SDL centres the window using its size at that
    // moment.
    SDL_SetWindowSize(window, size.w, size.h);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0));
}
