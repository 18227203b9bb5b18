// Opens the HMD (or the virtual debug HMD), sizes the eye render target from the runtime's
// recommendations, and configures distortion rendering and the fixed OpenGL state of every frame.
#include "hmd/hmd.h"

#include <GL/glew.h>
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/app.h"
#include "app/exit_status.h"
#include "hmd/rtarg.h"

// Turns whichever HMD the runtime offers into the shared state that render draws with. Control
// enters at init_device, where the order of steps matters: the open HMD gives field of view and
// resolution, these give the target size, update_rtarg makes the texture, and only then can the
// eye records name it. Distortion set-up follows, reading the window size stored on the way and
// filling the eye descriptions whose view offsets render applies.
ovrHmd hmd;
ovrSizei eyeres[2];
int fb_width, fb_height;
ovrGLTexture fb_ovr_tex[2];
ovrGLConfig glcfg;
unsigned int hmd_caps;
unsigned int distort_caps;
ovrEyeRenderDesc eye_rdesc[2];

static void open_hmd()
{
    ovr_Initialize(nullptr);
    hmd = ovrHmd_Create(0);
    if (!hmd) {
        fputs("Error could not create device..\n", stderr);
        hmd = ovrHmd_CreateDebug(ovrHmd_PositionTracked);
        if (!hmd) {
            fputs("failed to create virtual debug device\n", stderr);
            exit(exit_no_hmd);
        }
    }
    // The final 0 marks no capability as required, so an HMD without position tracking or yaw
    // correction is still accepted.
    ovrHmd_ConfigureTracking(hmd, ovrTrackingCap_Orientation | ovrTrackingCap_MagYawCorrection |
                                      ovrTrackingCap_Position, 0);
    printf("initialized HMD: %s - %s\n", hmd->Manufacturer, hmd->ProductName);
}

static void size_render_target()
{
    eyeres[0] = ovrHmd_GetFovTextureSize(hmd, ovrEye_Left, hmd->DefaultEyeFov[0], 1.0f);
    eyeres[1] = ovrHmd_GetFovTextureSize(hmd, ovrEye_Right, hmd->DefaultEyeFov[1], 1.0f);
    fb_width = eyeres[0].w + eyeres[1].w;
    fb_height = eyeres[0].h > eyeres[1].h ? eyeres[0].h : eyeres[1].h;
    win_width = hmd->Resolution.w;
    win_height = hmd->Resolution.h;
}

// Both eyes name the same texture: the left eye's image is the left half, the right eye's the right.
static void fill_eye_textures()
{
    // Must agree with the fb_width / 2 that render uses for its viewports. Eye widths of 1000 and
    // 1100 give fb_width 2100 and 1050 for each eye, not the two recommended widths.
    int half_width = (int)(fb_width * 0.5);
    for (int eye = 0; eye < 2; eye++) {
        ovrGLTextureData& t = fb_ovr_tex[eye].OGL;
        t.Header.API = ovrRenderAPI_OpenGL;
        t.Header.TextureSize.w = fb_tex_width;
        t.Header.TextureSize.h = fb_tex_height;
        t.Header.RenderViewport.Pos.x = eye == 0 ? 0 : half_width;
        t.Header.RenderViewport.Pos.y = 0;
        t.Header.RenderViewport.Size.w = half_width;
        t.Header.RenderViewport.Size.h = fb_height;
        t.TexId = fb_tex;
    }
}

static void choose_mode()
{
    if (hmd->HmdCaps & ovrHmdCap_ExtendDesktop) {
        printf("running in \"extended desktop\" mode\n");
    } else {
        printf("running in \"direct-hmd\" mode\n");
        hmd_caps = ovrHmdCap_LowPersistence | ovrHmdCap_DynamicPrediction;
        ovrHmd_SetEnabledCaps(hmd, hmd_caps);
    }
}

static void configure_rendering()
{
    memset(&glcfg, 0, sizeof glcfg);
    glcfg.OGL.Header.API = ovrRenderAPI_OpenGL;
    glcfg.OGL.Header.BackBufferSize.w = win_width;
    glcfg.OGL.Header.BackBufferSize.h = win_height;
    glcfg.OGL.Header.Multisample = 1;

    choose_mode();

    distort_caps = ovrDistortionCap_TimeWarp | ovrDistortionCap_Overdrive;
    // DefaultEyeFov also sized the textures and builds render's projections; a different field of
    // view here would distort the images for a lens view they were not drawn with.
    if (!ovrHmd_ConfigureRendering(hmd, &glcfg.Config, distort_caps, hmd->DefaultEyeFov, eye_rdesc))
        fputs("failed to configure distortion renderer\n", stderr);
}

// Every frame relies on these staying enabled; nothing else turns them off.
void enable_scene_state()
{
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    // draw_box scales a unit cube, which changes the length of its normals as well; without
    // renormalising, brightness would vary with box size.
    glEnable(GL_NORMALIZE);
}

void init_device(SDL_Window* win)
{
    open_hmd();
    size_render_target();
    glClearColor(1, 1, 1, 1);
    update_rtarg(fb_width, fb_height);
    fill_eye_textures();

    SDL_SetWindowSize(win, hmd->Resolution.w, hmd->Resolution.h);
    SDL_SetWindowPosition(win, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);

    configure_rendering();

    enable_scene_state();
    glClearColor(1, 1, 1, 1);
}
