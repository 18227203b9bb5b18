// The runtime's swapchains the eye images and the warning panel go into.
#include <GL/glew.h>
#include <SDL.h>


#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/say.h"
#include "openxr_device.h"
#include "openxr_session.h"
#include "present/gl_state.h"
#include "present/hsw.h"

void openxr_finish_copies(openxr_device& d)
{
    if (d.copying && d.copying == glXGetCurrentContext())
        glFinish();
    d.copying = nullptr;
}

void openxr_destroy_swapchain(openxr_device& d, openxr_swapchain& s)
{
    if (s.handle) {
        openxr_finish_copies(d);
        d.api.DestroySwapchain(s.handle);
    }
    s = openxr_swapchain{};
}

// The most formats and images of a swapchain taken; runtimes offer a few dozen formats and two to
// four images.
static const uint32_t most_formats = 256, most_images = 32;

// The program's images hold sRGB-encoded colours (they go to a window as they are): an sRGB
// swapchain tells the compositor so, and a plain one is the fallback. Chosen once a session; 0
// after one line when the runtime offers neither, or lists more formats than any runtime has.
static int64_t choose_format(openxr_device& d)
{
    if (d.format_chosen)
        return d.format;
    d.format_chosen = true;
    std::vector<int64_t> formats;
    uint32_t n = 0;
    XrResult r;
    auto call = [&](uint32_t capacity, uint32_t* count, int64_t* items) {
        return d.api.EnumerateSwapchainFormats(d.session, capacity, count, items);
    };
    if (xr_enumerate(call, most_formats, (int64_t)0, formats, n, r) == xr_listed::too_many) {
        xr_say_too_many(n, "swapchain formats", most_formats, "the headset shows nothing");
        return d.format = 0;
    }
    for (int64_t wanted : {(int64_t)GL_SRGB8_ALPHA8, (int64_t)GL_RGBA8})
        if (std::find(formats.begin(), formats.end(), wanted) != formats.end())
            return d.format = wanted;
    if (!openxr_lost(d, r))
        say_line("OpenXR: the runtime offers no 8-bit RGBA swapchain; the headset shows nothing");
    return d.format = 0;
}

// The swapchain's OpenGL images; false after one line when the runtime gives none, or more than
// any runtime has.
static bool list_images(openxr_device& d, openxr_swapchain& s, const char* purpose)
{
    std::vector<XrSwapchainImageOpenGLKHR> images;
    uint32_t n = 0;
    XrResult r;
    auto call = [&](uint32_t capacity, uint32_t* count, XrSwapchainImageOpenGLKHR* items) {
        return d.api.EnumerateSwapchainImages(s.handle, capacity, count, (XrSwapchainImageBaseHeader*)items);
    };
    const XrSwapchainImageOpenGLKHR blank = xr_struct<XrSwapchainImageOpenGLKHR>(XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR);
    xr_listed listed = xr_enumerate(call, most_images, blank, images, n, r);
    if (listed == xr_listed::too_many) {
        xr_say_too_many(n, "images in a swapchain", most_images, purpose);
        return false;
    }
    if (openxr_lost(d, r))
        return false;
    if (images.empty()) {
        say_line("OpenXR: the runtime gave no images for a %dx%d swapchain (%s); %s", s.w, s.h,
                 openxr_result_name(d, r).text, purpose);
        return false;
    }
    for (const XrSwapchainImageOpenGLKHR& i : images)
        s.images.push_back(i.image);
    return true;
}

bool openxr_make_swapchain(openxr_device& d, int w, int h, openxr_swapchain& s, const char* purpose)
{
    int64_t format = choose_format(d);
    if (!format)
        return false;
    XrSwapchainCreateInfo info = xr_struct<XrSwapchainCreateInfo>(XR_TYPE_SWAPCHAIN_CREATE_INFO);
    info.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT |
                      XR_SWAPCHAIN_USAGE_SAMPLED_BIT;
    info.format = format;
    info.sampleCount = 1;
    info.width = (uint32_t)w;
    info.height = (uint32_t)h;
    info.faceCount = info.arraySize = info.mipCount = 1;
    XrResult r = d.api.CreateSwapchain(d.session, &info, &s.handle);
    if (openxr_lost(d, r) || XR_FAILED(r)) {
        if (d.session)
            say_line("OpenXR: the runtime made no %dx%d swapchain (%s); %s", w, h, openxr_result_name(d, r).text,
                     purpose);
        s.handle = XR_NULL_HANDLE;
        return false;
    }
    s.w = w;
    s.h = h;
    if (!list_images(d, s, purpose)) {
        openxr_destroy_swapchain(d, s);
        return false;
    }
    return true;
}

unsigned int openxr_acquire(openxr_device& d, openxr_swapchain& s)
{
    uint32_t index = 0;
    XrSwapchainImageAcquireInfo acquire_info = xr_struct<XrSwapchainImageAcquireInfo>(XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO);
    XrResult r = d.api.AcquireSwapchainImage(s.handle, &acquire_info, &index);
    if (openxr_lost_in_frame(d, r) || XR_FAILED(r) || index >= s.images.size())
        return 0;
    XrSwapchainImageWaitInfo wait_info = xr_struct<XrSwapchainImageWaitInfo>(XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO);
    wait_info.timeout = XR_INFINITE_DURATION;
    r = d.api.WaitSwapchainImage(s.handle, &wait_info);
    if (openxr_lost_in_frame(d, r))
        return 0;
    return s.images[index];
}

void openxr_release(openxr_device& d, openxr_swapchain& s)
{
    XrSwapchainImageReleaseInfo info = xr_struct<XrSwapchainImageReleaseInfo>(XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO);
    openxr_lost_in_frame(d, d.api.ReleaseSwapchainImage(s.handle, &info));
}

// Uploads the panel (top row first, as SDL keeps it) bottom-up, as OpenGL images are, with the
// distortion renderer's unpack settings, on unit 1 as the renderer does; the program's state stays
// as it was.
static void upload_panel(unsigned int texture, const SDL_Surface* panel)
{
    saved_gl saved;
    gl_state_save(saved);
    gl_state_set_unpack(panel->pitch / 4);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (int row = 0; row < panel->h; row++)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, panel->h - 1 - row, panel->w, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                        (const Uint8*)panel->pixels + (size_t)row * panel->pitch);
    gl_state_restore(saved);
}

// The panel goes into its swapchain once; a quad layer shows the image last released. Tried once a
// session: without a font, or a swapchain, the warning is not shown on the headset.
void openxr_make_warning_panel(openxr_device& d)
{
    if (d.quad.handle || d.quad_refused)
        return;
    d.quad_refused = true;
    SDL_Surface* panel = hsw_render(HSW_FONT_PATH);
    if (!panel)
        return;
    if (openxr_make_swapchain(d, panel->w, panel->h, d.quad, "the headset shows no warning")) {
        if (unsigned int image = openxr_acquire(d, d.quad)) {
            upload_panel(image, panel);
            d.copying = glXGetCurrentContext();
            openxr_release(d, d.quad);
            d.quad_refused = false;
        } else {
            openxr_destroy_swapchain(d, d.quad);
        }
    }
    SDL_FreeSurface(panel);
}
