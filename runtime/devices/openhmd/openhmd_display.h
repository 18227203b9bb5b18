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
std::vector<desktop_display> desktop_displays();

// Which display shows the headset's panel of `panel` pixels: the one `wanted` names (its index in
// SDL's order, or its name), else the first one other than the primary that has the panel's size.
// -1 when there is none, with the reason, fit to end the line that reports it, in `why`.
int headset_display(const std::vector<desktop_display>& displays, ovrSizei panel, const char* wanted,
                    std::string& why);

// Moves the window onto the display and makes it fill it (full screen at the desktop's mode).
// False, with SDL's reason in `why`, when SDL refuses.
bool show_on_display(SDL_Window* window, const desktop_display& display, std::string& why);

#endif
