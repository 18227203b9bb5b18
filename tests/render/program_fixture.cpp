// In-process start of the program's core, and frame read-back.
#include "program_fixture.h"

#include <GL/glew.h>
#include <stdlib.h>
#include <unistd.h>

#include "app/app.h"
#include "hmd/hmd.h"
#include "hmd/rtarg.h"
#include "support/gl_window.h"
#include "texture/texture.h"

SDL_Window* start_program(const std::string& runtime_path, const std::string& run_dir)
{
    setenv("VIREO_RUNTIME", runtime_path.c_str(), 1);
    win_width = 1280;  // as main sets them
    win_height = 720;
    gl_window gl;
    if (!gl_window_open(gl, win_width, win_height, 0, "Vireo")) {
        ADD_FAILURE() << "no window with an OpenGL context";
        return nullptr;
    }
    if (chdir(run_dir.c_str()) != 0) {
        ADD_FAILURE() << "cannot change into " << run_dir;
        return nullptr;
    }
    init_device(gl.win);
    load_surfaces();
    return gl.win;
}

eye_image read_eye_target()
{
    eye_image img;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    static_cast<image&>(img) = read_gl_pixels(0, 0, fb_width, fb_height);
    img.depth.resize((size_t)img.w * img.h);
    glReadPixels(0, 0, img.w, img.h, GL_DEPTH_COMPONENT, GL_FLOAT, img.depth.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return img;
}

void keep_for_a_look(const image& img, const std::string& name)
{
    std::string path = testing::TempDir() + name + ".ppm";
    if (write_ppm(img, path))
        ADD_FAILURE() << "frame written to " << path;
}
