// Sets the health-and-safety warning into one panel image with SDL2_ttf.
#include "hsw.h"

#include <stdio.h>
#include <string.h>

#include "core/say.h"
#include "regular_file.h"

const SDL_Color hsw_background = {24, 32, 48, 255};
const SDL_Color hsw_border = {210, 210, 210, 255};

static const int panel_w = 600;
static const int plain_panel_h = 360;
static const int margin = 28;
static const int border = 4;

static const char* const title = "Health and safety warning";
static const char* const advice =
    "Before you use the headset, sit down and clear the space around you. Take a break of at least ten "
    "minutes every half hour. Stop at once if you feel dizzy, sick or tired, or if your eyes hurt.";
static const char* const dismiss = "Press any key to dismiss";

static const SDL_Color title_colour = {255, 255, 255, 255};
static const SDL_Color advice_colour = {220, 224, 230, 255};
static const SDL_Color dismiss_colour = {255, 204, 64, 255};

static SDL_Surface* new_panel(int h)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, panel_w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s)
        return nullptr;
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, hsw_border.r, hsw_border.g, hsw_border.b, 255));
    SDL_Rect inner = {border, border, panel_w - 2 * border, h - 2 * border};
    SDL_FillRect(s, &inner, SDL_MapRGBA(s->format, hsw_background.r, hsw_background.g, hsw_background.b, 255));
    return s;
}

// The three blocks of text, each wrapped to the panel's inner width; false if one cannot be set.
static bool set_text(TTF_Font* big, TTF_Font* small, SDL_Surface* text[3])
{
    int wrap = panel_w - 2 * margin;
    TTF_SetFontStyle(big, TTF_STYLE_BOLD);
    text[0] = TTF_RenderUTF8_Blended_Wrapped(big, title, title_colour, wrap);
    text[1] = TTF_RenderUTF8_Blended_Wrapped(small, advice, advice_colour, wrap);
    text[2] = TTF_RenderUTF8_Blended_Wrapped(big, dismiss, dismiss_colour, wrap);
    return text[0] && text[1] && text[2];
}

// Stacks the blocks top to bottom with a gap between them, each centred across the panel.
static SDL_Surface* compose(SDL_Surface* text[3])
{
    const int gap = 22;
    int h = 2 * margin + 2 * gap;
    for (int i = 0; i < 3; i++)
        h += text[i]->h;
    SDL_Surface* s = new_panel(h);
    if (!s)
        return nullptr;
    int y = margin;
    for (int i = 0; i < 3; i++) {
        SDL_Rect at = {(panel_w - text[i]->w) / 2, y, text[i]->w, text[i]->h};
        SDL_BlitSurface(text[i], nullptr, s, &at);
        y += text[i]->h + gap;
    }
    // Blending rounds the destination alpha under the glyphs down a little; the panel is opaque.
    for (int row = 0; row < s->h; row++) {
        Uint32* p = (Uint32*)((Uint8*)s->pixels + row * s->pitch);
        for (int x = 0; x < s->w; x++)
            p[x] |= 0xff000000u;
    }
    return s;
}

static SDL_Surface* render_text(TTF_Font* big, TTF_Font* small)
{
    SDL_Surface* text[3] = {};
    SDL_Surface* s = set_text(big, small, text) ? compose(text) : nullptr;
    for (SDL_Surface* t : text)
        SDL_FreeSurface(t);
    return s;
}

std::mutex& hsw_font_lock()
{
    static std::mutex lock;
    return lock;
}

TTF_Font* hsw_open_font(const char* path, int px, std::string& why)
{
    int open_error;
    FILE* f = open_regular_stream(path, open_error);
    if (!f) {
        why = open_error ? strerror(open_error) : "not a regular file";
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFontRW(SDL_RWFromFP(f, SDL_TRUE), 1, px);
    if (!font)
        why = TTF_GetError();
    return font;
}

// SDL2_ttf's texts may quote a file name: they are escaped like any other outside text.
SDL_Surface* hsw_render(const char* font_path)
{
    std::lock_guard<std::mutex> hold(hsw_font_lock());
    // SDL2_ttf counts its initialisations, so this pairs with the TTF_Quit below whoever else uses it.
    if (TTF_Init() < 0) {
        say_line("vireo runtime: cannot start the font library (%s); the warning panel has no text",
                 say_escaped(TTF_GetError()).c_str());
        return new_panel(plain_panel_h);
    }
    std::string why;
    TTF_Font* big = hsw_open_font(font_path, 30, why);
    TTF_Font* small = big ? hsw_open_font(font_path, 22, why) : nullptr;
    SDL_Surface* s = nullptr;
    if (big && small) {
        s = render_text(big, small);
        if (!s)
            say_line("vireo runtime: cannot set the warning text (%s); the warning panel has no text",
                     say_escaped(TTF_GetError()).c_str());
    } else {
        say_line("vireo runtime: cannot open the warning font %s (%s); the warning panel has no text",
                 say_escaped(font_path).c_str(), say_escaped(why).c_str());
    }
    if (small)
        TTF_CloseFont(small);
    if (big)
        TTF_CloseFont(big);
    TTF_Quit();
    return s ? s : new_panel(plain_panel_h);
}
