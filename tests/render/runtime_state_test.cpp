// The real runtime's frame end shares the program's OpenGL context: it must leave every piece of
// state the program relies on as it found it, so the next frame draws exactly the same pixels.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "hmd/hmd.h"
#include "hmd/rtarg.h"
#include "program_fixture.h"
#include "support/gl_state.h"
#include "support/process.h"
#include "render/render.h"
#include "texture/texture.h"

namespace {

// A room bitmap whose bytes are all below 10: the brightness ramp (1.0, 1.01, ...) leaves them as
// they are for the first eleven frames, so those frames must draw the same pixels.
std::string write_steady_bitmap()
{
    std::string dir = make_temp_dir();
    if (dir.empty())
        return "";
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s)
        return "";
    auto* px = static_cast<unsigned char*>(s->pixels);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            unsigned char* p = px + y * s->pitch + x * 4;
            p[0] = (x / 8) % 10;
            p[1] = (y / 8) % 10;
            p[2] = ((x + y) / 8) % 10;
            p[3] = 255;
        }
    int rc = SDL_SaveBMP(s, (dir + "/tex.bmp").c_str());
    SDL_FreeSurface(s);
    return rc == 0 ? dir : "";
}

// The first frame of the process: no frame end has run before it.
eye_image first;

const testing::Environment* const program_env = testing::AddGlobalTestEnvironment(new program_environment(
    VIREO_BIN_DIR "/libvireo_runtime.so",
    [] {
        setenv("VIREO_UNPACED", "1", 1);  // pacing is not under test here
        setenv("VIREO_HEAD", "still", 1); // a moving head would change the frames' pixels
    },
    [] {
        render();
        first = read_eye_target();
    },
    [] {
        std::string dir = write_steady_bitmap();
        EXPECT_FALSE(dir.empty()) << "cannot write the test bitmap";
        return dir;
    }));

using RuntimeFrameEnd = testing::Test;

const GLenum fixed_enables[] = {GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_NORMALIZE};

void end_frame()
{
    const ovrPosef poses[2] = {{{0, 0, 0, 1}, {0, 0, 0}}, {{0, 0, 0, 1}, {0, 0, 0}}};
    ovrHmd_EndFrame(hmd, poses, &fb_ovr_tex[0].Texture);
}

// The state the frame hands to its frame end: set-up's fixed enables, the scene's texture bound
// with texturing off, the last eye's view and half (the right eye's), the target unbound.
void set_handover_state()
{
    for (GLenum cap : fixed_enables)
        glEnable(cap);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_1_id);
    glMatrixMode(GL_MODELVIEW);
    glViewport(fb_width / 2, 0, fb_width / 2, fb_height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    glFrontFace(GL_CCW);
    glDepthFunc(GL_LESS);
}

// Each piece of state is set before the frame end, so a frame end that spoilt it earlier cannot
// hide behind its own earlier damage.
TEST_F(RuntimeFrameEnd, LeavesTheProgramsStateAsFound)
{
    const struct {
        const char* name;
        void (*prepare)();
    } cases[] = {
        {"as the frame hands over", [] {}},
        // Every piece set away from where the frame leaves it, so a renderer that resets to its own
        // idea of the program's state instead of restoring it shows.
        {"other values",
         [] {
             glMatrixMode(GL_PROJECTION);
             glBindTexture(GL_TEXTURE_2D, fb_tex);
             glViewport(3, 5, 321, 123);
             glEnable(GL_TEXTURE_2D);
             glDisable(GL_LIGHT1);
             glFrontFace(GL_CW);
             glDepthFunc(GL_LEQUAL);
             glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
             glBindFramebuffer(GL_FRAMEBUFFER, fbo);
             glActiveTexture(GL_TEXTURE1);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A frame's eye images, then a frame of the runtime's own around them to present.
        render();
        ovrHmd_BeginFrame(hmd, 0);
        set_handover_state();
        c.prepare();
        gl_state before = gl_state_snapshot();
        end_frame();
        EXPECT_EQ(gl_state_changes(before, gl_state_snapshot()), "") << "changed by the frame end";
        set_handover_state();
    }
}

// The frame end inside the program's own frame: what the frame set last is still in force after it.
TEST_F(RuntimeFrameEnd, FrameKeepsWhatItSetAcrossItsFrameEnd)
{
    set_handover_state();
    render();
    for (GLenum cap : fixed_enables)
        EXPECT_TRUE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint v[4];
    glGetIntegerv(GL_ACTIVE_TEXTURE, v);
    EXPECT_EQ(v[0], GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, v);
    EXPECT_EQ(v[0], (GLint)texture_1_id) << "the scene's texture is no longer bound";
    glGetIntegerv(GL_MATRIX_MODE, v);
    EXPECT_EQ(v[0], GL_MODELVIEW);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, v);
    EXPECT_EQ(v[0], 0);
    glGetIntegerv(GL_VIEWPORT, v);
    const GLint right_half[4] = {fb_width / 2, 0, fb_width / 2, fb_height};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(v[i], right_half[i]) << "viewport " << i;
    glGetIntegerv(GL_FRONT_FACE, v);
    EXPECT_EQ(v[0], GL_CCW);
}

void expect_same_pixels(const image& a, const image& b)
{
    ASSERT_EQ(a.w, b.w);
    ASSERT_EQ(a.h, b.h);
    size_t differ = 0, first_diff = 0;
    for (size_t i = 0; i < a.rgb.size(); i++)
        if (a.rgb[i] != b.rgb[i] && differ++ == 0)
            first_diff = i / 3;
    EXPECT_EQ(differ, 0u) << "first differing pixel at column " << first_diff % a.w << ", row "
                          << first_diff / a.w;
}

// The first frame ran with no frame end before it; later ones follow a frame end with the warning
// shown and, after its dismissal, one without it. They start a brightness cycle as the first did.
TEST_F(RuntimeFrameEnd, NextFrameDrawsTheSamePixels)
{
    alpha = 1.0f;  // the start of a brightness cycle, whatever ran before
    render();
    expect_same_pixels(first, read_eye_target());
    ovrHmd_DismissHSWDisplay(hmd);
    render();
    render();
    expect_same_pixels(first, read_eye_target());
}

}  // namespace
