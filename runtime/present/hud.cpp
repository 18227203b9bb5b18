// The frame-timing overlay's figures and its image.
#include "hud.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/say.h"
#include "hsw.h"

// Gathers frame times over intervals of at least half a second and turns each interval into an
// overlay image. The shares of a frame arrive either through the begin, end-began and end-done
// stamps or in one call to hud_frame_shares; both add to the same sums. hud_frame_returned then
// counts the frame and, once the interval is over, sets the text, replaces the image and clears
// the sums, so a frame's shares belong before its return.
static const double interval = 0.5;  // seconds between two updates of the text
static const int image_w = 480, font_px = 22, margin = 10, line_gap = 2;

void hud_frame_began(hud_state& h, double now) { h.began = now; }

void hud_frame_end_began(hud_state& h, double now) { h.end_began = now; }

void hud_frame_end_done(hud_state& h, double now) { hud_frame_shares(h, h.began, h.end_began, now); }

void hud_frame_shares(hud_state& h, double began, double program_done, double swapped)
{
    h.program_sum += program_done - began;
    h.end_sum += swapped - program_done;
}

void hud_frame_returned(hud_state& h, double now, double refresh_hz)
{
    if (h.last_returned > 0) {
        double period = now - h.last_returned;
        h.frame_sum += period;
        h.frames++;
        // A frame that took n refresh periods left n - 1 refreshes showing the one before.
        long periods = lround(period * refresh_hz);
        // At 90 Hz a period of 0.025 s is 2.25 refreshes, rounded to 2, so 1 is missed; a very
        // short period rounds to 0 and must not subtract.
        h.missed += periods > 1 ? periods - 1 : 0;
    } else {
        // The first return has no earlier one to measure from, so it only starts both windows.
        h.since = h.rate_since = now;
    }
    h.last_returned = now;
    if (now - h.since < interval || h.frames == 0)
        return;
    char text[256];
    // Set before the resets below, which clear the sums it reads, and after last_returned, which
    // ends its rate span.
    hud_text(h, text, sizeof text);
    if (h.image)
        SDL_FreeSurface(h.image);
    // Null when rendering fails; changed is set all the same, so whoever takes the image must
    // expect null.
    h.image = hud_render(text);
    h.changed = true;
    h.frames = 0;
    h.frame_sum = h.program_sum = h.end_sum = 0;
    // The old start moves here before since is overwritten. With returns at 10.0, 10.5 and 11.0
    // closing intervals, the text at 11.0 spans 10.0 to 11.0.
    h.rate_since = h.since;
    h.missed_at_rate_since = h.missed_at_since;
    h.since = now;
    h.missed_at_since = h.missed;
}

void hud_text(const hud_state& h, char* out, int size)
{
    double n = h.frames > 0 ? h.frames : 1;
    double frame = 1000 * h.frame_sum / n, program = 1000 * h.program_sum / n, end = 1000 * h.end_sum / n;
    double span = h.last_returned - h.rate_since;
    double missed_rate = span > 0 ? (h.missed - h.missed_at_rate_since) / span : 0.0;
    snprintf(out, (size_t)size,
             "frame %.1f ms, %.0f per second\nprogram %.1f ms, frame end %.1f ms\n%ld refreshes missed, %.0f per second",
             frame, frame > 0 ? 1000 / frame : 0.0, program, end, h.missed, missed_rate);
}

// The font is opened for each image, twice a second, so that the record holds none.
SDL_Surface* hud_render(const char* text)
{
    std::lock_guard<std::mutex> hold(hsw_font_lock());
    if (TTF_Init() < 0)
        return nullptr;
    std::string why;
    TTF_Font* font = hsw_open_font(HSW_FONT_PATH, font_px, why);
    if (!font) {
        say_line("vireo runtime: cannot open the overlay font %s (%s); the overlay is not shown",
                 HSW_FONT_PATH, say_escaped(why).c_str());
        TTF_Quit();
        return nullptr;
    }
    int lines = 1;
    for (const char* p = text; *p; p++)
        lines += *p == '\n';
    int line_h = TTF_FontLineSkip(font) + line_gap;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, image_w, 2 * margin + lines * line_h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s) {
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 176));
        const SDL_Color colour = {128, 255, 128, 255};
        char line[256];
        const char* p = text;
        for (int i = 0; i < lines; i++) {
            const char* nl = strchr(p, '\n');
            size_t len = nl ? (size_t)(nl - p) : strlen(p);
            // Cut to 255 bytes to leave room for the terminator; p still moves past the whole
            // line.
            len = len < sizeof line - 1 ? len : sizeof line - 1;
            memcpy(line, p, len);
            line[len] = 0;
            // An empty line draws nothing but keeps its row, since the height comes from i.
            if (SDL_Surface* t = len ? TTF_RenderUTF8_Blended(font, line, colour) : nullptr) {
                SDL_Rect at = {margin, margin + i * line_h, t->w, t->h};
                SDL_BlitSurface(t, nullptr, s, &at);
                SDL_FreeSurface(t);
            }
            p = nl ? nl + 1 : p + len;
        }
    }
    // Closed before TTF_Quit, which may shut down the library the font belongs to.
    TTF_CloseFont(font);
    TTF_Quit();
    return s;
}

void hud_free(hud_state& h)
{
    if (h.image)
        SDL_FreeSurface(h.image);
    // Cleared so that a second call, or a later frame, does not free it again.
    h.image = nullptr;
}
