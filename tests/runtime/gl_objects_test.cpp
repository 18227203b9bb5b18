// The OpenGL objects of the distortion renderer: each HMD makes its own on its first frame and
// deletes them, and only them, when it is destroyed or the runtime shuts down.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime_fixture.h"
#include "support/gl_census.h"

namespace {

// An HMD configured for a 64 by 64 back buffer, with the lens pass or the undistorted copy.
ovrHmd hmd_with(const char* distortion = "on") { return configured_hmd({{"VIREO_DISTORTION", distortion}}, 64, 64); }

// The program's eye texture: both eye images side by side in one texture.
struct eye_images {
    GLuint name = make_texture(64);
    ovrGLTexture tex[2];
    eye_images() { eye_textures(name, 64, tex); }
    ~eye_images() { glDeleteTextures(1, &name); }
};

// Frames with the warning shown, so that every object of the pass is in use.
void present_frames(ovrHmd hmd, const eye_images& images, int frames)
{
    const ovrPosef pose[2] = {{{0, 0, 0, 1}, {0, 0, 0}}, {{0, 0, 0, 1}, {0, 0, 0}}};
    for (int i = 0; i < frames; i++) {
        ovrHmd_BeginFrame(hmd, 0);
        ovrHmd_EndFrame(hmd, pose, &images.tex[0].Texture);
    }
}

// Through the lens, and as the undistorted copy, whose framebuffer only then counts as an object.
TEST(DistortionObjects, DestroyingAnHmdDeletesItsOwnAndNoOthers)
{
    for (const char* distortion : {"on", "off"}) {
        SCOPED_TRACE(std::string("VIREO_DISTORTION=") + distortion);
        eye_images images;
        gl_census before = gl_census_take();
        ovrHmd a = hmd_with(distortion), b = hmd_with(distortion);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);

        present_frames(a, images, 3);
        gl_census one = gl_census_take();
        ASSERT_NE(one, before) << "the first frames made no objects";

        present_frames(b, images, 3);
        ovrHmd_Destroy(a);
        EXPECT_EQ(gl_census_take(), one) << "destroying one HMD should leave the other's objects alone";
        present_frames(b, images, 2);
        EXPECT_EQ(gl_census_take(), one) << "the other HMD made its objects again";
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

        ovrHmd_Destroy(b);
        EXPECT_EQ(gl_census_take(), before);
    }
}

TEST(DistortionObjects, ShutdownDeletesThoseOfHmdsLeftOpen)
{
    eye_images images;
    gl_census before = gl_census_take();
    ovrHmd hmd = hmd_with();
    ASSERT_NE(hmd, nullptr);
    present_frames(hmd, images, 2);
    ovr_Shutdown();
    EXPECT_EQ(gl_census_take(), before);
    ASSERT_TRUE(ovr_Initialize(nullptr));
}

}  // namespace
