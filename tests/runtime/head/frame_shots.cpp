// Preloaded into the program by the moving-head test: saves the pictures of chosen frames, as the
// frame end leaves them in the back buffer just before its buffer swap, and notes the frame at
// which the program takes a key press, so that a test can judge exact frames of a run on the
// stepped clock whatever the speed of the machine.
//   VIREO_SHOTS_DIR     folder of the pictures (frame_N.ppm) and of the log (shots.log)
//   VIREO_SHOTS_FRAMES  frames to save, counted from 1, comma-separated
//   VIREO_SHOTS_KEY     a key (one letter) whose presses are noted, and after each of which the
//                       next frame is saved
// Log lines: "key K before frame N" when the program takes the key, "shot N" once frame N is saved.
#include <GL/gl.h>
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "preload.h"

namespace {

unsigned long frames;          // buffer swaps so far
bool shoot_next;               // a noted key was taken: save the next frame

std::string dir()
{
    const char* d = getenv("VIREO_SHOTS_DIR");
    return d ? d : ".";
}

void log_line(const std::string& line) { preload_log((dir() + "/shots.log").c_str(), line); }

bool chosen(unsigned long frame)
{
    const char* list = getenv("VIREO_SHOTS_FRAMES");
    std::string s = list ? list : "";
    for (size_t at = 0; at < s.size();) {
        size_t comma = s.find(',', at);
        if (strtoul(s.substr(at, comma == std::string::npos ? comma : comma - at).c_str(), nullptr, 10) == frame)
            return true;
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return false;
}

// The back buffer of the window, top row first, as a binary PPM.
void save(SDL_Window* win, unsigned long frame)
{
    using bind_fn = void (*)(GLenum, GLuint);
    static auto bind = (bind_fn)SDL_GL_GetProcAddress("glBindFramebuffer");
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(win, &w, &h);
    if (!bind || w <= 0 || h <= 0)
        return;
    GLint read_fbo = 0, read_buffer = 0, pack = 0;
    glGetIntegerv(0x8CAA /* GL_READ_FRAMEBUFFER_BINDING */, &read_fbo);
    glGetIntegerv(GL_READ_BUFFER, &read_buffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    bind(0x8CA8 /* GL_READ_FRAMEBUFFER */, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<unsigned char> px((size_t)w * h * 3);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    bind(0x8CA8, (GLuint)read_fbo);
    glReadBuffer((GLenum)read_buffer);
    std::string path = dir() + "/frame_" + std::to_string(frame) + ".ppm";
    FILE* f = fopen((path + ".part").c_str(), "wb");
    if (!f)
        return;
    fprintf(f, "P6 %d %d 255\n", w, h);
    for (int y = h - 1; y >= 0; y--)
        fwrite(&px[(size_t)y * w * 3], 1, (size_t)w * 3, f);
    fclose(f);
    // Complete before the test can see it.
    rename((path + ".part").c_str(), path.c_str());
    log_line("shot " + std::to_string(frame));
}

}  // namespace

extern "C" {

void SDL_GL_SwapWindow(SDL_Window* win)
{
    static auto next = PRELOAD_NEXT("frame_shots", SDL_GL_SwapWindow);
    ++frames;
    if (shoot_next || chosen(frames))
        save(win, frames);
    shoot_next = false;
    next(win);
}

int SDL_PollEvent(SDL_Event* ev)
{
    static auto next = PRELOAD_NEXT("frame_shots", SDL_PollEvent);
    int got = next(ev);
    const char* key = getenv("VIREO_SHOTS_KEY");
    if (got && ev && ev->type == SDL_KEYDOWN && key && ev->key.keysym.sym == (SDL_Keycode)key[0]) {
        log_line(std::string("key ") + key[0] + " before frame " + std::to_string(frames + 1));
        shoot_next = true;
    }
    return got;
}
}
