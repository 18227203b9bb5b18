// Draws the scene once per eye with that eye's projection, head pose and view offset, then hands
// both eye images and poses to the runtime, which distorts, presents and swaps.
#include "render/render.h"

#include <GL/glew.h>
#include <stdio.h>

#include "hmd/hmd.h"
#include "hmd/rtarg.h"
#include "render/scene.h"
#include "texture/texture.h"

void quat_to_matrix(const float* q, float* mat)
{
    double x = q[0], y = q[1], z = q[2], w = q[3];
    mat[0] = (float)((1 - 2 * y * y) - 2 * z * z);
    mat[1] = (float)(2 * x * y - 2 * w * z);
    mat[2] = (float)(2 * x * z + 2 * w * y);
    mat[3] = 0;
    mat[4] = (float)(2 * x * y + 2 * w * z);
    mat[5] = (float)((1 - 2 * x * x) - 2 * z * z);
    mat[6] = (float)(2 * y * z - 2 * w * x);
    mat[7] = 0;
    mat[8] = (float)(2 * x * z - 2 * w * y);
    mat[9] = (float)(2 * y * z + 2 * w * x);
    mat[10] = (float)((1 - 2 * x * x) - 2 * y * y);
    mat[11] = 0;
    mat[12] = mat[13] = mat[14] = 0;
    mat[15] = 1;
}

void draw() { draw_scene(); }

static void set_projection(int eye)
{
    ovrMatrix4f proj = ovrMatrix4f_Projection(hmd->DefaultEyeFov[eye], 0.5f, 500.0f, ovrProjection_RightHanded);
    glMatrixMode(GL_PROJECTION);
    glLoadTransposeMatrixf(&proj.M[0][0]);
}

// The eye stands at the tracked position raised by the eye height, turned with the head and
// shifted by its view offset in eye space.
static void set_view(int eye, const ovrPosef& pose)
{
    float rot[16];
    const ovrVector3f& offset = eye_rdesc[eye].HmdToEyeViewOffset;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(offset.x, offset.y, offset.z);
    quat_to_matrix(&pose.Orientation.x, rot);
    glMultMatrixf(rot);
    glTranslatef(-pose.Position.x, -pose.Position.y, -pose.Position.z);
    float eye_height = ovrHmd_GetFloat(hmd, "EyeHeight", 1.65f);
    glTranslatef(0, -eye_height, 0);
}

void render()
{
    ovrPosef pose[2];

    update_surfaces();
    ovrHmd_BeginFrame(hmd, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    for (int i = 0; i < 2; i++) {
        int eye = hmd->EyeRenderOrder[i];
        glViewport(eye == 0 ? 0 : fb_width / 2, 0, fb_width / 2, fb_height);
        set_projection(eye);
        pose[eye] = ovrHmd_GetHmdPosePerEye(hmd, (ovrEyeType)eye);
        set_view(eye, pose[eye]);
        draw();
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ovrHmd_EndFrame(hmd, pose, &fb_ovr_tex[0].Texture);
    glUseProgram(0);
}
