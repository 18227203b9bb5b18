// In-process start of the program, and frame read-back.
#include "program_fixture.h"

#include <GL/glew.h>

#include "hmd/hmd.h"
#include "hmd/rtarg.h"
#include "program_start.h"
#include "support/image.h"

SDL_Window* start_program(const std::string& runtime_path, const std::string& run_dir)
{
    program_start_options o;
    // The options only borrow the strings' buffers, so both strings must stay unchanged until
    // program_start returns.
    o.runtime = runtime_path.c_str();
    o.run_dir = run_dir.c_str();
    std::string why;
    SDL_Window* win = program_start(o, why);
    if (!win)
        ADD_FAILURE() << why;
    return win;
}

eye_image read_eye_target()
{
    eye_image img;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Assigns just the base part, which sets w and h before the depth buffer is sized from them:
    // 999 by 600 needs 599400 floats.
    static_cast<image&>(img) = read_gl_pixels(0, 0, fb_width, fb_height);
    img.depth.resize((size_t)img.w * img.h);
    glReadPixels(0, 0, img.w, img.h, GL_DEPTH_COMPONENT, GL_FLOAT, img.depth.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return img;
}

void keep_for_a_look(const image& img, const std::string& name)
{
    std::string path = testing::TempDir() + name + ".ppm";
    // The path is reported as a failure, so calling this from a passing test would fail it.
    if (write_ppm(img, path))
        ADD_FAILURE() << "frame written to " << path;
}
