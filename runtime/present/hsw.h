// The health-and-safety warning panel: its image, made once from the warning text, which the
// distortion renderer shows head-locked in front of both eyes while the warning is displayed.
#ifndef VIREO_RUNTIME_HSW_H
#define VIREO_RUNTIME_HSW_H

#include <SDL.h>
#include <SDL_ttf.h>

#include <mutex>
#include <string>

// The font the warning is set in (Debian's fonts-dejavu-core).
#define HSW_FONT_PATH "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

// The panel's colours (red, green, blue), also read by tests that look for the panel on screen.
extern const SDL_Color hsw_background;  // written here, read by distortion.cpp and tests
extern const SDL_Color hsw_border;      // written here, read by tests

// Held while SDL2_ttf is in use: its library and its count of initialisations are the process's,
// and the warning is set on the asynchronous frame end's thread while the overlay is set on the
// program's.
std::mutex& hsw_font_lock();

// The font at `path` in `px` pixels, opened without blocking and only when it is a regular file.
// Null, with the reason as raw text in `why`, when it cannot be had. Called with
// hsw_font_lock() held and SDL2_ttf started.
TTF_Font* hsw_open_font(const char* path, int px, std::string& why);

// Renders the opaque panel (background, border, the warning text) into a new 32-bit ARGB surface
// that the caller frees. When the font cannot be opened it writes one line on standard error and
// gives the same panel without text. Null only when SDL cannot allocate the surface.
SDL_Surface* hsw_render(const char* font_path);

#endif
