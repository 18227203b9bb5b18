// The headset's monitor: OpenHMD leaves the headset's panel to the X desktop, where it is one more
// monitor. The runtime finds it among SDL's displays and moves the program's window there.
#ifndef VIREO_RUNTIME_OPENHMD_DISPLAY_H
#define VIREO_RUNTIME_OPENHMD_DISPLAY_H

#include <SDL.h>

#include <string>
#include <vector>

#include "ovr.h"

struct desktop_display {
    std::string name;  // SDL's name of the display: on X, the output's name ("HDMI-1")
    SDL_Rect bounds;   // in desktop coordinates
};

// SDL's displays in its order; the first is the primary one.
std::vector<desktop_display> openhmd_desktop_displays();

// The displays as a list for a line: "0 DUMMY0 1920x1080, 1 DUMMY1 1280x800", or "none".
std::string openhmd_desktop_listing(const std::vector<desktop_display>& displays);

// Which display shows the headset's panel of `panel` pixels: the one `wanted` names (its index in
// SDL's order, or its name), else the first one other than the primary that has the panel's size.
// -1 when there is none, with the reason, fit to end the line that reports it, in `why`.
int openhmd_headset_display(const std::vector<desktop_display>& displays, ovrSizei panel, const char* wanted,
                            std::string& why);

// Moves the window onto the display and makes it fill it (full screen at the desktop's mode).
// False, with SDL's reason in `why`, when SDL refuses.
bool openhmd_show_on_display(SDL_Window* window, const desktop_display& display, std::string& why);

// The X server's screen layout watched through RandR, on a connection of the runtime's own so that
// SDL's events stay SDL's. SDL keeps the displays it found at start-up: what became of an output
// since is asked of the server.
struct _XDisplay;  // Xlib's Display

struct monitor_watch {
    _XDisplay* x = nullptr;  // null: not watching
    int randr_events = 0;    // RandR's first event number on that connection
};

// Starts watching the X display that `window` is on. False (and nothing watched) when the window is
// not on X or the server has no RandR.
bool openhmd_watch_start(monitor_watch& w, SDL_Window* window);

// True when the layout has changed since the last call (the events are used up).
bool openhmd_watch_changed(monitor_watch& w);

// Where the output named `name` shows now: false when it is switched off or gone.
bool openhmd_watch_bounds(monitor_watch& w, const std::string& name, SDL_Rect& bounds);

void openhmd_watch_stop(monitor_watch& w);

// Takes the window out of full screen and puts it at `size` in the middle of the primary display.
void openhmd_show_on_desktop(SDL_Window* window, ovrSizei size);

#endif
