// The eye render target on real Mesa OpenGL: power-of-two sizes, the storage and attachments of
// the three objects, completeness and its message, the console line, reuse of the objects by a
// later call, and the bindings a call leaves behind.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "hmd/rtarg.h"
#include "support/capture.h"
#include "support/gl_environment.h"

namespace {

struct pow2_case {
    uint32_t in, out;
};

TEST(NextPow2, SmallestPowerOfTwoAtOrAboveWithWrapAround)
{
    const pow2_case cases[] = {
        {0, 0},       {1, 1},     {2, 2},          {3, 4},          {5, 8},
        {600, 1024},  {1024, 1024}, {1025, 2048},  {2010, 2048},    {0x7fffffffu, 0x80000000u},
        {0x80000000u, 0x80000000u}, {0x80000001u, 0}, {0xffffffffu, 0},
    };
    for (const pow2_case& c : cases)
        EXPECT_EQ(next_pow2(c.in), c.out) << "next_pow2(" << c.in << ")";
    for (int bit = 0; bit < 32; bit++)
        EXPECT_EQ(next_pow2(1u << bit), 1u << bit) << "2^" << bit;
}

// One context for the whole program: the target's names live in process-wide variables and
// must stay valid from one test to the next.
const testing::Environment* const gl_env = testing::AddGlobalTestEnvironment(new gl_environment);

class Rtarg : public testing::Test {
  protected:

    // update_rtarg with its two console streams captured.
    struct output {
        std::string out, err;
    };
    static output call(int w, int h)
    {
        stream_capture out, err;
        capture_begin(out, 1);
        capture_begin(err, 2);
        update_rtarg(w, h);
        output o = {capture_end(out), capture_end(err)};
        return o;
    }

    static GLint texture_level0(GLenum pname)
    {
        GLint v = -1;
        glBindTexture(GL_TEXTURE_2D, fb_tex);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, pname, &v);
        return v;
    }
    static GLint renderbuffer(GLenum pname)
    {
        GLint v = -1;
        glBindRenderbuffer(GL_RENDERBUFFER, fb_depth);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, pname, &v);
        return v;
    }
    static GLint attachment(GLenum point, GLenum pname)
    {
        GLint v = -1;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, pname, &v);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return v;
    }
    static GLenum status()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        GLenum s = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return s;
    }
    static GLint get(GLenum pname)
    {
        GLint v = -1;
        glGetIntegerv(pname, &v);
        return v;
    }
};

// The target of a program that has made none yet, whatever the tests before this one made.
void forget_target()
{
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &fb_tex);
    glDeleteRenderbuffers(1, &fb_depth);
    fbo = fb_tex = fb_depth = 0;
}

TEST_F(Rtarg, FirstCallCreatesTheObjectsLaterCallsReuseThem)
{
    forget_target();
    output o = call(2000, 1200);
    EXPECT_EQ(o.out, "created render target: 2000x1200 (texture size: 2048x2048)\n");
    EXPECT_EQ(o.err, "");
    ASSERT_NE(fbo, 0u);
    EXPECT_TRUE(glIsFramebuffer(fbo));
    EXPECT_TRUE(glIsTexture(fb_tex));
    EXPECT_TRUE(glIsRenderbuffer(fb_depth));

    GLuint names[3] = {fbo, fb_tex, fb_depth};
    call(1024, 512);
    EXPECT_EQ(fbo, names[0]);
    EXPECT_EQ(fb_tex, names[1]);
    EXPECT_EQ(fb_depth, names[2]);
    EXPECT_EQ(texture_level0(GL_TEXTURE_WIDTH), 1024);
    EXPECT_EQ(texture_level0(GL_TEXTURE_HEIGHT), 512);
}

TEST_F(Rtarg, ColourTextureAndDepthBufferAreAttachedAsDescribed)
{
    call(600, 300);
    EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_TEXTURE);
    EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), (GLint)fb_tex);
    EXPECT_EQ(attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL), 0);
    EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_RENDERBUFFER);
    EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), (GLint)fb_depth);
    EXPECT_EQ(attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);

    EXPECT_EQ(texture_level0(GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    EXPECT_EQ(texture_level0(GL_TEXTURE_ALPHA_SIZE), 0) << "the colour texture has no alpha";
    EXPECT_EQ(renderbuffer(GL_RENDERBUFFER_INTERNAL_FORMAT), GL_DEPTH_COMPONENT);
    EXPECT_GT(renderbuffer(GL_RENDERBUFFER_DEPTH_SIZE), 0);
    glBindTexture(GL_TEXTURE_2D, fb_tex);
    GLint min = -1, mag = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(min, GL_LINEAR);
    EXPECT_EQ(mag, GL_LINEAR);
}

// Whatever was bound before, a call leaves the default framebuffer bound (so later drawing goes
// to the window) and its own texture and renderbuffer.
TEST_F(Rtarg, LeavesDefaultFramebufferAndItsOwnTextureAndRenderbufferBound)
{
    GLuint other_fb, other_tex, other_rb;
    glGenFramebuffers(1, &other_fb);
    glGenTextures(1, &other_tex);
    glGenRenderbuffers(1, &other_rb);
    glBindFramebuffer(GL_FRAMEBUFFER, other_fb);
    glBindTexture(GL_TEXTURE_2D, other_tex);
    glBindRenderbuffer(GL_RENDERBUFFER, other_rb);

    call(1182, 1464);
    EXPECT_EQ(get(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(get(GL_READ_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(get(GL_TEXTURE_BINDING_2D), (GLint)fb_tex);
    EXPECT_EQ(get(GL_RENDERBUFFER_BINDING), (GLint)fb_depth);
    glDeleteFramebuffers(1, &other_fb);
    glDeleteTextures(1, &other_tex);
    glDeleteRenderbuffers(1, &other_rb);
}

struct size_case {
    int w, h;          // requested
    int tex_w, tex_h;  // storage of both attachments
    bool complete;
};

class RtargSizes : public Rtarg, public testing::WithParamInterface<size_case> {};

// A zero (or wrapped-to-zero) size gives empty storage: reported incomplete, still announced.
TEST_P(RtargSizes, StorageIsThePowerOfTwoSizeAndTheLineSaysSo)
{
    const size_case& c = GetParam();
    output o = call(c.w, c.h);
    EXPECT_EQ(fb_tex_width, c.tex_w);
    EXPECT_EQ(fb_tex_height, c.tex_h);
    EXPECT_EQ(texture_level0(GL_TEXTURE_WIDTH), c.tex_w);
    EXPECT_EQ(texture_level0(GL_TEXTURE_HEIGHT), c.tex_h);
    EXPECT_EQ(renderbuffer(GL_RENDERBUFFER_WIDTH), c.tex_w);
    EXPECT_EQ(renderbuffer(GL_RENDERBUFFER_HEIGHT), c.tex_h);
    EXPECT_EQ(status() == GL_FRAMEBUFFER_COMPLETE, c.complete);
    EXPECT_EQ(o.err, c.complete ? "" : "incomplete framebuffer!\n");
    EXPECT_EQ(o.out, "created render target: " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                         " (texture size: " + std::to_string(c.tex_w) + "x" + std::to_string(c.tex_h) + ")\n");
}

INSTANTIATE_TEST_SUITE_P(Requests, RtargSizes,
                         testing::Values(size_case{2000, 1200, 2048, 2048, true},
                                         size_case{1024, 512, 1024, 512, true},
                                         size_case{1025, 1, 2048, 1, true},
                                         size_case{1, 1, 1, 1, true},
                                         size_case{2364, 1464, 4096, 2048, true},
                                         size_case{0, 600, 0, 1024, false},
                                         size_case{600, 0, 1024, 0, false},
                                         // taken as its unsigned pattern: 2^32 - 1 and 2^31 + 1 wrap to 0
                                         size_case{-1, 16, 0, 16, false},
                                         size_case{16, -2147483647, 16, 0, false}));

}  // namespace
