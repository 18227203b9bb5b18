// Mouse look for a desktop without a headset: while a button is held over the window, dragging
// turns the head. It only reads the state that the program's own event polling keeps up to date,
// so no event is taken from the program.
#include <SDL.h>
#include <math.h>

#include "head.h"

// Pitch stops short of straight up and down, where the heading would be lost.
static const double max_pitch = 1.5;

static double mouse_yaw, mouse_pitch;  // radians, as dragged so far
static double mouse_speed;              // radians per pixel
static bool mouse_dragging;             // a button was held over the window at the last reading
static int mouse_x, mouse_y;            // where the pointer was then

void head_mouse_start(double degrees_per_pixel)
{
    mouse_yaw = mouse_pitch = 0;
    mouse_speed = degrees_per_pixel * M_PI / 180;
    mouse_dragging = false;
}

// Dragging right looks right and dragging up looks up, as in a desktop first-person viewer.
ovrPosef head_mouse_read()
{
    int x = 0, y = 0;
    Uint32 buttons = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetMouseState(&x, &y) : 0;
    bool held = buttons != 0 && SDL_GetMouseFocus() != nullptr;
    if (held && mouse_dragging) {
        mouse_yaw -= (x - mouse_x) * mouse_speed;
        mouse_pitch = fmin(max_pitch, fmax(-max_pitch, mouse_pitch - (y - mouse_y) * mouse_speed));
        mouse_yaw = remainder(mouse_yaw, 2 * M_PI);
    }
    mouse_dragging = held;
    mouse_x = x;
    mouse_y = y;
    ovrPosef p = {quat_yaw_pitch_roll(mouse_yaw, mouse_pitch, 0), {0, 0, 0}};
    return p;
}
