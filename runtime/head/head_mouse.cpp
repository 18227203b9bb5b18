// Mouse look for a desktop without a headset: while a button is held over the window, dragging
// turns the head. It only reads the state that the program's own event polling keeps up to date,
// so no event is taken from the program.
#include <SDL.h>
#include <math.h>

#include "head.h"

// Pitch stops short of straight up and down, where the heading would be lost.
static const double max_pitch = 1.5;

void head_mouse_start(mouse_look& m, double degrees_per_pixel)
{
    m.yaw = m.pitch = 0;
    m.speed = degrees_per_pixel * M_PI / 180;
    m.dragging = false;
}

// Dragging right looks right and dragging up looks up, as in a desktop first-person viewer.
ovrPosef head_mouse_read(mouse_look& m)
{
    int x = 0, y = 0;
    Uint32 buttons = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetMouseState(&x, &y) : 0;
    bool held = buttons != 0 && SDL_GetMouseFocus() != nullptr;
    if (held && m.dragging) {
        m.yaw -= (x - m.x) * m.speed;
        m.pitch = fmin(max_pitch, fmax(-max_pitch, m.pitch - (y - m.y) * m.speed));
        m.yaw = remainder(m.yaw, 2 * M_PI);
    }
    m.dragging = held;
    m.x = x;
    m.y = y;
    ovrPosef p = {quat_yaw_pitch_roll(m.yaw, m.pitch, 0), {0, 0, 0}};
    return p;
}
