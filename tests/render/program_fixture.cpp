// In-process start of the program's core, and frame read-back.
#include "program_fixture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "app/app.h"
#include "gl_window.h"
#include "hmd/hmd.h"
#include "hmd/rtarg.h"
#include "texture/texture.h"

SDL_Window* start_program(const std::string& runtime_path, const std::string& run_dir)
{
    setenv("VIREO_RUNTIME", runtime_path.c_str(), 1);
    win_width = 1280;  // as main sets them
    win_height = 720;
    SDL_Window* win = open_gl_window(win_width, win_height, 0);
    if (!win)
        return nullptr;
    if (chdir(run_dir.c_str()) != 0) {
        ADD_FAILURE() << "cannot change into " << run_dir;
        return nullptr;
    }
    init_device(win);
    load_surfaces();
    return win;
}

image read_eye_target()
{
    image img;
    img.w = fb_width;
    img.h = fb_height;
    img.rgb.resize((size_t)img.w * img.h * 3);
    img.depth.resize((size_t)img.w * img.h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.w, img.h, GL_RGB, GL_UNSIGNED_BYTE, img.rgb.data());
    glReadPixels(0, 0, img.w, img.h, GL_DEPTH_COMPONENT, GL_FLOAT, img.depth.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return img;
}

void save_ppm(const image& img, const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fprintf(f, "P6\n%d %d\n255\n", img.w, img.h);
    for (int y = img.h - 1; y >= 0; y--)
        fwrite(img.at(0, y), 3, img.w, f);
    fclose(f);
}
