// Screenshots through Xlib's XGetImage.
#include "support/screenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>

namespace {

// An X error (the window went away or is not viewable) must fail the screenshot, not end the
// test process, which is Xlib's default. Screenshots are taken from the test's main thread.
bool x_failed;
int note_error(Display*, XErrorEvent*)
{
    // Xlib ignores a handler's return value, so the flag alone carries the failure to grab.
    x_failed = true;
    return 0;
}

int shift_of(unsigned long mask)
{
    // The zero bits below the mask's lowest set bit: 0xff00 gives 8.
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        s++;
    }
    return s;
}

unsigned char channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    // Scales a channel of any width to 0..255: in a 5-bit one max is 31, and 16 becomes 16 * 255 /
    // 31 = 131.
    unsigned long v = (pixel & mask) >> shift_of(mask), max = mask >> shift_of(mask);
    return (unsigned char)(v * 255 / max);
}

image from_ximage(XImage* xi, int w, int h)
{
    image img;
    img.w = w;
    img.h = h;
    img.rgb.resize((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned long p = XGetPixel(xi, x, y);
            unsigned char* out = &img.rgb[((size_t)y * w + x) * 3];
            out[0] = channel(p, xi->red_mask);
            out[1] = channel(p, xi->green_mask);
            out[2] = channel(p, xi->blue_mask);
        }
    return img;
}

image grab(Display* dpy, Window win)
{
    XWindowAttributes attr;
    // XGetImage on a window that is not viewable is an X error, so that is ruled out first.
    if (!XGetWindowAttributes(dpy, win, &attr) || x_failed || attr.map_state != IsViewable ||
        attr.width <= 0 || attr.height <= 0)
        return image();
    XImage* xi = XGetImage(dpy, win, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
    // Waits for the server, so that any error has reached note_error before x_failed is read.
    XSync(dpy, False);
    if (!xi)
        return image();
    image img = x_failed ? image() : from_ximage(xi, attr.width, attr.height);
    XDestroyImage(xi);
    return img;
}

}  // namespace

image screenshot(const std::string& window_id)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return image();
    // Base 0 takes decimal and 0x hex. Text that is no number gives 0, which leaves the image
    // empty.
    Window win = window_id == "root" ? DefaultRootWindow(dpy) : (Window)strtoul(window_id.c_str(), nullptr, 0);
    image img;
    if (win) {
        x_failed = false;
        XErrorHandler previous = XSetErrorHandler(note_error);
        img = grab(dpy, win);
        // Outstanding errors must arrive before the previous handler, possibly Xlib's fatal
        // default, is back.
        XSync(dpy, False);
        XSetErrorHandler(previous);
    }
    XCloseDisplay(dpy);
    return img;
}
