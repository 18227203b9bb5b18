// The OpenXR frame loop: the runtime's frame waited for and begun, the eye views located, the
// program's eye images copied into the swapchains and submitted with the warning as a head-locked
// quad, and the desktop mirror.
#include <GL/glew.h>
#include <SDL.h>


#include <chrono>
#include <thread>

#include "core/eye_layout.h"
#include "core/say.h"
#include "head/head.h"
#include "openxr_device.h"
#include "openxr_session.h"
#include "present/gl_state.h"

// Where the warning panel hangs in front of the head, and how wide it is, in metres.
static const float quad_distance = 1.0f;
static const float quad_width = 0.8f;

// Frame period assumed while the runtime gives none (no session, or not yet running).
static const double idle_period = 1.0 / 60;

static ovrFrameTiming timing(double now, double period, double display)
{
    ovrFrameTiming t = {};
    t.DeltaSeconds = (float)period;
    t.ThisFrameSeconds = now;
    t.TimewarpPointSeconds = display - 0.003 > now ? display - 0.003 : now;
    t.NextFrameSeconds = display;
    t.ScanoutMidpointSeconds = display;
    t.EyeScanoutSeconds[0] = t.EyeScanoutSeconds[1] = display;
    return t;
}

// The runtime's clock and the runtime clock of this library both count seconds: the display time
// is placed at its distance from `xr_now`, the runtime's time read together with `now`. Both are
// positive (sound_times), so their difference cannot overflow.
static double display_seconds(double now, XrTime xr_now, XrTime display, double period)
{
    if (xr_now <= 0)
        return now + period;
    return now + (double)(display - xr_now) * 1e-9;
}

// The frame's times are used, in arithmetic or for the headset, only when they make sense: a
// display time after the runtime's epoch and within a second of its now (a runtime predicts a frame
// or two ahead), a period of at most a second. A frame whose times do not shows nothing on the
// headset; said once.
static bool sound_times(openxr_device& d, XrTime xr_now)
{
    const XrTime second = 1000000000;
    XrTime display = d.frame.predictedDisplayTime;
    XrDuration period = d.frame.predictedDisplayPeriod;
    bool sound = display > 0 && period >= 0 && period <= second &&
                 (xr_now <= 0 || (display - xr_now < second && xr_now - display < second));
    if (!sound && !d.said_time)
        say_line("OpenXR: the runtime predicted a frame for %lld ns, with a period of %lld ns, at %lld ns by "
                 "its clock; such frames show nothing on the headset",
                 (long long)display, (long long)period, (long long)xr_now);
    d.said_time = d.said_time || !sound;
    return sound;
}

// The eye views at the frame's display time, when the runtime can locate them: the located ones
// when sound, else the last sound ones.
static bool locate_eyes(openxr_device& d)
{
    XrView views[2];
    if (!d.frame.shouldRender || !openxr_locate(d, d.frame.predictedDisplayTime, views))
        return false;
    if (openxr_sound_poses(d, views)) {
        for (int eye = 0; eye < 2; eye++)
            d.located_views[eye] = views[eye];
        d.views_sound = true;
    }
    return d.views_sound;
}

static void take_recentred_world(openxr_device& d)
{
    if (!d.next_world)
        return;
    openxr_destroy_space(d, d.world);
    d.world = d.next_world;
    d.next_world = XR_NULL_HANDLE;
}

ovrFrameTiming openxr_begin_frame(openxr_device& d, double now)
{
    if (d.waiting)
        openxr_try_again(d, now);
    XrTime xr_now = openxr_time_now(d);
    if (d.session)
        openxr_poll_events(d);
    if (!d.session || !d.running || d.in_frame) {
        // Nothing to wait for: keep the program's loop from spinning.
        std::this_thread::sleep_for(std::chrono::duration<double>(idle_period));
        return timing(now, idle_period, now + idle_period);
    }
    take_recentred_world(d);
    d.frame = xr_struct<XrFrameState>(XR_TYPE_FRAME_STATE);
    XrFrameWaitInfo wait_info = xr_struct<XrFrameWaitInfo>(XR_TYPE_FRAME_WAIT_INFO);
    XrResult r = d.api.WaitFrame(d.session, &wait_info, &d.frame);
    if (openxr_lost_in_frame(d, r) || XR_FAILED(r))
        return timing(now, idle_period, now + idle_period);
    XrFrameBeginInfo begin_info = xr_struct<XrFrameBeginInfo>(XR_TYPE_FRAME_BEGIN_INFO);
    r = d.api.BeginFrame(d.session, &begin_info);
    if (openxr_lost_in_frame(d, r) || XR_FAILED(r))
        return timing(now, idle_period, now + idle_period);
    d.in_frame = true;
    if (!sound_times(d, xr_now)) {
        d.located = false;
        return timing(now, idle_period, now + idle_period);
    }
    d.last_display = d.frame.predictedDisplayTime;
    d.located = locate_eyes(d);
    double period = (double)d.frame.predictedDisplayPeriod * 1e-9;
    return timing(now, period, display_seconds(now, xr_now, d.frame.predictedDisplayTime, period));
}

// The program places the eye at the pose's position less the turned view offset, so the offset
// is added here: the eye then lands on the located view.
ovrPosef openxr_eye_pose(const openxr_device& d, int eye)
{
    const XrPosef& v = d.located_views[eye & 1].pose;
    ovrQuatf q = quat_normalize(to_ovr(v.orientation));
    ovrVector3f off = quat_rotate(q, d.eye_offset[eye & 1]);
    return ovrPosef{q, {v.position.x + off.x, v.position.y + off.y, v.position.z + off.z}};
}

// The eye's pose as the program rendered it, undoing openxr_eye_pose's offset.
static XrPosef rendered_eye(const openxr_device& d, int eye, const ovrPosef& p)
{
    ovrQuatf q = quat_normalize(p.Orientation);
    ovrVector3f off = quat_rotate(q, d.eye_offset[eye]);
    return XrPosef{to_xr(q), {p.Position.x - off.x, p.Position.y - off.y, p.Position.z - off.z}};
}

// Attaches the program's eye texture for reading; false when that makes no complete framebuffer.
static bool read_from(const openxr_device& d, const ovrTexture& t)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ((const ovrGLTexture&)t).OGL.TexId, 0);
    return glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

static void detach(const openxr_device& d)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.fbo[1]);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

// Copies the eye's viewport into the next image of its swapchain, made or remade to the viewport's size.
static bool copy_eye(openxr_device& d, int eye, const ovrTexture& t)
{
    const ovrRecti& vp = t.Header.RenderViewport;
    openxr_swapchain& s = d.eyes[eye];
    if (s.handle && (s.w != vp.Size.w || s.h != vp.Size.h))
        openxr_destroy_swapchain(d, s);
    // A runtime that made none is not asked again every frame, nor is its line said again.
    const char* purpose = "the headset shows nothing";
    if (!s.handle && (d.eyes_refused || !openxr_make_swapchain(d, vp.Size.w, vp.Size.h, s, purpose))) {
        d.eyes_refused = true;
        return false;
    }
    unsigned int image = openxr_acquire(d, s);
    if (!image)
        return false;
    if (read_from(d, t)) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.fbo[1]);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image, 0);
        glBlitFramebuffer(vp.Pos.x, vp.Pos.y, vp.Pos.x + vp.Size.w, vp.Pos.y + vp.Size.h, 0, 0, vp.Size.w, vp.Size.h,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        d.copying = glXGetCurrentContext();
    }
    detach(d);
    openxr_release(d, s);
    return d.session != XR_NULL_HANDLE;
}

// Each eye's image scaled into its half of the window, undistorted.
static void mirror(const openxr_device& d, const ovrTexture tex[2])
{
    int half = d.back_buffer.w / 2, h = d.back_buffer.h;
    for (int eye = 0; eye < 2; eye++) {
        const ovrRecti& vp = tex[eye].Header.RenderViewport;
        if (!eye_image_usable(tex[eye]) || !read_from(d, tex[eye]))
            continue;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(vp.Pos.x, vp.Pos.y, vp.Pos.x + vp.Size.w, vp.Pos.y + vp.Size.h, eye * half, 0,
                          (eye + 1) * half, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

static XrCompositionLayerQuad warning_layer(const openxr_device& d)
{
    XrCompositionLayerQuad q = xr_struct<XrCompositionLayerQuad>(XR_TYPE_COMPOSITION_LAYER_QUAD);
    q.space = d.view;
    q.eyeVisibility = XR_EYE_VISIBILITY_BOTH;
    q.subImage.swapchain = d.quad.handle;
    q.subImage.imageRect = XrRect2Di{{0, 0}, {d.quad.w, d.quad.h}};
    q.pose = XrPosef{{0, 0, 0, 1}, {0, 0, -quad_distance}};
    q.size = XrExtent2Df{quad_width, quad_width * (float)d.quad.h / (float)d.quad.w};
    return q;
}

static void submit(openxr_device& d, const ovrPosef pose[2], const ovrTexture tex[2], const ovrFovPort fov[2],
                   bool warning)
{
    XrCompositionLayerProjectionView views[2];
    XrCompositionLayerProjection projection = xr_struct<XrCompositionLayerProjection>(XR_TYPE_COMPOSITION_LAYER_PROJECTION);
    XrCompositionLayerQuad quad;
    const XrCompositionLayerBaseHeader* layers[2];
    uint32_t count = 0;
    bool images = d.frame.shouldRender && d.located && pose && tex && fov && eye_image_usable(tex[0]) && eye_image_usable(tex[1]);
    if (images && copy_eye(d, 0, tex[0]) && copy_eye(d, 1, tex[1])) {
        for (int eye = 0; eye < 2; eye++) {
            views[eye] = xr_struct<XrCompositionLayerProjectionView>(XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW);
            views[eye].pose = rendered_eye(d, eye, pose[eye]);
            views[eye].fov = fov_angles(fov[eye]);
            views[eye].subImage.swapchain = d.eyes[eye].handle;
            views[eye].subImage.imageRect = XrRect2Di{{0, 0}, {d.eyes[eye].w, d.eyes[eye].h}};
        }
        projection.space = d.world;
        projection.viewCount = 2;
        projection.views = views;
        layers[count++] = (const XrCompositionLayerBaseHeader*)&projection;
        if (warning)
            openxr_make_warning_panel(d);
        if (warning && d.quad.handle) {
            quad = warning_layer(d);
            layers[count++] = (const XrCompositionLayerBaseHeader*)&quad;
        }
    }
    if (!d.session)
        return;
    openxr_finish_copies(d);
    XrFrameEndInfo info = xr_struct<XrFrameEndInfo>(XR_TYPE_FRAME_END_INFO);
    info.displayTime = d.frame.predictedDisplayTime;
    info.environmentBlendMode = d.blend;
    info.layerCount = count;
    info.layers = count ? layers : nullptr;
    openxr_lost_in_frame(d, d.api.EndFrame(d.session, &info));
}

void openxr_end_frame(openxr_device& d, const ovrPosef pose[2], const ovrTexture tex[2], const ovrFovPort fov[2],
                      bool warning, bool mirrored)
{
    if (!d.fbo[0])
        return;
    saved_gl saved;
    gl_state_save(saved);
    gl_state_set_for_pass(d.back_buffer);
    if (d.in_frame) {
        d.in_frame = false;
        submit(d, pose, tex, fov, warning);
    }
    if (tex && mirrored)
        mirror(d, tex);
    gl_state_restore(saved);
    SDL_Window* win = SDL_GL_GetCurrentWindow();
    if (win && mirrored)
        SDL_GL_SwapWindow(win);
}
