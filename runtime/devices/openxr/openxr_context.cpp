// The OpenGL context the OpenXR session is made on: the runtime's own, sharing its objects with the
// program's context, on a drawable of its own. An OpenXR runtime may make the session's context
// current inside any of its calls (Monado does, to make and free swapchain images), so that
// context must outlive the session; the program's may not, nor may its window, when a program
// deletes them before it destroys the HMD.
#include "openxr_device.h"

// Xlib's default handler ends the process on an X error: while the context is made, errors are
// kept instead and make it fail. Process-wide, as Xlib's handler is; set and put back on the one
// thread that makes the session.
static bool x_error_seen;

static int note_x_error(Display*, XErrorEvent*)
{
    x_error_seen = true;
    return 0;
}

// The program's framebuffer configuration when it can have a pbuffer, else the first that can.
static GLXFBConfig pbuffer_config(Display* display, GLXContext program)
{
    int id = 0, n = 0;
    GLXFBConfig chosen = nullptr;
    if (glXQueryContext(display, program, GLX_FBCONFIG_ID, &id) == Success) {
        const int same[] = {GLX_FBCONFIG_ID, id, GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, None};
        if (GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), same, &n)) {
            chosen = n > 0 ? configs[0] : nullptr;
            XFree(configs);
        }
    }
    if (chosen)
        return chosen;
    const int any[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    if (GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), any, &n)) {
        chosen = n > 0 ? configs[0] : nullptr;
        XFree(configs);
    }
    return chosen;
}

bool openxr_context_make(openxr_context& c)
{
    c = openxr_context{};
    Display* display = glXGetCurrentDisplay();
    GLXContext program = glXGetCurrentContext();
    if (!display || !program)
        return false;
    GLXFBConfig config = pbuffer_config(display, program);
    if (!config)
        return false;
    XSync(display, False);
    x_error_seen = false;
    XErrorHandler earlier = XSetErrorHandler(note_x_error);
    const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
    c.display = display;
    c.config = config;
    c.context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, program, True);
    c.pbuffer = c.context ? glXCreatePbuffer(display, config, size) : 0;
    XSync(display, False);
    bool made = !x_error_seen && c.context && c.pbuffer;
    if (!made) {
        openxr_context_free(c);
        XSync(display, False);
    }
    XSetErrorHandler(earlier);
    if (!made)
        return false;
    if (XVisualInfo* vi = glXGetVisualFromFBConfig(display, config)) {
        c.visualid = (uint32_t)vi->visualid;
        XFree(vi);
    }
    return true;
}

void openxr_context_free(openxr_context& c)
{
    if (c.pbuffer)
        glXDestroyPbuffer(c.display, c.pbuffer);
    if (c.context)
        glXDestroyContext(c.display, c.context);
    c = openxr_context{};
}
