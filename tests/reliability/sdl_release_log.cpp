// Preloaded into the program by the shutdown tests: logs the SDL calls that release the window,
// the context, the surfaces and SDL itself into the recording runtime's log file, so that one
// file holds the whole shutdown sequence in order. Surfaces are named by where they came from:
// "bitmap N" is the N-th bitmap the program loaded, "bitmap N converted" its conversion.
#include <SDL.h>
#include <stdlib.h>

#include <map>
#include <string>

#include "preload.h"

namespace {

std::map<const SDL_Surface*, std::string>& names()
{
    static std::map<const SDL_Surface*, std::string> n;
    return n;
}

int bitmaps_loaded;

void log_line(const std::string& line) { preload_log(getenv("VIREO_RECORDER_LOG"), line); }

std::string name_of(const SDL_Surface* s)
{
    if (!s)
        return "null";
    auto it = names().find(s);
    return it == names().end() ? "unknown" : it->second;
}

void name_conversion(const SDL_Surface* from, const SDL_Surface* to)
{
    if (to)
        names()[to] = name_of(from) + " converted";
}

}  // namespace

extern "C" {

SDL_Surface* SDL_LoadBMP_RW(SDL_RWops* src, int freesrc)
{
    static auto next = PRELOAD_NEXT("sdl_release_log", SDL_LoadBMP_RW);
    SDL_Surface* s = next(src, freesrc);
    if (s)
        names()[s] = "bitmap " + std::to_string(++bitmaps_loaded);
    return s;
}

SDL_Surface* SDL_ConvertSurface(SDL_Surface* src, const SDL_PixelFormat* fmt, Uint32 flags)
{
    static auto next = PRELOAD_NEXT("sdl_release_log", SDL_ConvertSurface);
    SDL_Surface* s = next(src, fmt, flags);
    name_conversion(src, s);
    return s;
}

SDL_Surface* SDL_ConvertSurfaceFormat(SDL_Surface* src, Uint32 format, Uint32 flags)
{
    static auto next = PRELOAD_NEXT("sdl_release_log", SDL_ConvertSurfaceFormat);
    SDL_Surface* s = next(src, format, flags);
    name_conversion(src, s);
    return s;
}

void SDL_FreeSurface(SDL_Surface* s)
{
    static auto next = PRELOAD_NEXT("sdl_release_log", SDL_FreeSurface);
    log_line("SDL_FreeSurface " + name_of(s));
    next(s);
}

void SDL_GL_DeleteContext(SDL_GLContext ctx)
{
    static auto next = PRELOAD_NEXT("sdl_release_log", SDL_GL_DeleteContext);
    log_line(ctx ? "SDL_GL_DeleteContext" : "SDL_GL_DeleteContext null");
    next(ctx);
}

void SDL_DestroyWindow(SDL_Window* win)
{
    static auto next = PRELOAD_NEXT("sdl_release_log", SDL_DestroyWindow);
    log_line(win ? "SDL_DestroyWindow" : "SDL_DestroyWindow null");
    next(win);
}

void SDL_Quit(void)
{
    static auto next = PRELOAD_NEXT("sdl_release_log", SDL_Quit);
    log_line("SDL_Quit");
    next();
}
}
