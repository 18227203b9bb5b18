// Window lookup, geometry, focus, key presses and unmapping through xdotool, layout changes through
// xrandr; the close request and the window manager's state through Xlib, since xdotool's own
// window commands destroy the window or kill its client instead of asking, and ask a window
// manager (which the test's display has not) to change the state.
#include "support/xwin.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdlib.h>
#include <string.h>

#include <utility>

#include "support/process.h"

// Drives windows on an X display by two routes. Lookups, focus, keys, mapping and layout changes
// each start a command line tool as a child process, where exit status 0 counts as success; the
// close request, destruction and the hidden state each open a short-lived Xlib connection of their
// own. Window ids travel between the two as text: a lookup returns the id xdotool printed, and the
// Xlib functions parse it back into a number. No state is kept between calls.
bool xdotool(const std::vector<std::string>& args, double timeout_s)
{
    child_setup setup;
    setup.argv = {"/usr/bin/xdotool"};
    setup.argv.insert(setup.argv.end(), args.begin(), args.end());
    return run_child(setup, timeout_s).code == 0;
}

// With several matches, only the first id printed is returned. A failed run and a run without
// output both give an empty string, so callers need just one check.
static std::string search(const char* by, const std::string& regex, double timeout_s)
{
    child_setup setup;
    setup.argv = {"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", by, regex};
    run_result r = run_child(setup, timeout_s);
    if (r.code != 0)
        return "";
    std::vector<std::string> ids = split_lines(r.out);
    return ids.empty() ? "" : ids[0];
}

std::string find_window(const std::string& name_regex, double timeout_s)
{
    return search("--name", name_regex, timeout_s);
}

std::string find_window_of_class(const std::string& class_regex, double timeout_s)
{
    return search("--class", class_regex, timeout_s);
}

window_place window_geometry(const std::string& id)
{
    child_setup setup;
    setup.argv = {"/usr/bin/xdotool", "getwindowgeometry", "--shell", id};
    run_result r = run_child(setup, 10);
    window_place p;
    // A failed run is parsed as empty text, so every field keeps its -1. Keys must match at the
    // start of a line: "WIDTH=640" skips 6 characters and stores 640 in w.
    for (const std::string& line : split_lines(r.code == 0 ? r.out : ""))
        for (auto field : {std::make_pair("X=", &p.x), std::make_pair("Y=", &p.y), std::make_pair("WIDTH=", &p.w),
                           std::make_pair("HEIGHT=", &p.h)})
            if (line.rfind(field.first, 0) == 0)
                *field.second = atoi(line.c_str() + strlen(field.first));
    return p;
}

bool xrandr(const std::vector<std::string>& args)
{
    child_setup setup;
    setup.argv = {"/usr/bin/xrandr"};
    setup.argv.insert(setup.argv.end(), args.begin(), args.end());
    return run_child(setup, 20).code == 0;
}

bool focus_window(const std::string& id) { return xdotool({"windowfocus", "--sync", id}); }

bool press_keys(const std::vector<std::string>& keys)
{
    std::vector<std::string> args = {"key", "--delay", "20"};
    args.insert(args.end(), keys.begin(), keys.end());
    return xdotool(args);
}

bool request_close(const std::string& id)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    // Base 0 takes decimal ids as well as hexadecimal ones with a 0x prefix.
    Window win = (Window)strtoul(id.c_str(), nullptr, 0);
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window. A
    // nonzero result means the request was sent, not that the window has closed.
    Status sent = XSendEvent(dpy, win, False, NoEventMask, &ev);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return sent != 0;
}

bool destroy_window(const std::string& id)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    XDestroyWindow(dpy, (Window)strtoul(id.c_str(), nullptr, 0));
    // Waits until the server has processed the destruction, so the window's fate is settled before
    // the caller goes on.
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return true;
}

// The window manager's state of the window: hidden, or none.
static bool mark_hidden(const std::string& id, bool hidden)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    Window win = (Window)strtoul(id.c_str(), nullptr, 0);
    Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
    if (hidden) {
        Atom value = XInternAtom(dpy, "_NET_WM_STATE_HIDDEN", False);
        // Format 32 data is read as an array of longs, which an Atom matches in size. Replacing
        // drops any other states the property listed.
        XChangeProperty(dpy, win, state, XA_ATOM, 32, PropModeReplace, (unsigned char*)&value, 1);
    } else {
        XDeleteProperty(dpy, win, state);
    }
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return true;
}

bool take_off_screen(const std::string& id, off_screen how)
{
    return how == off_screen::unmapped ? xdotool({"windowunmap", "--sync", id}) : mark_hidden(id, true);
}

// Needs the same `how` as the call that took the window off, since mapping leaves the hidden mark
// in place and removing the mark maps nothing.
bool put_back_on_screen(const std::string& id, off_screen how)
{
    return how == off_screen::unmapped ? xdotool({"windowmap", "--sync", id}) : mark_hidden(id, false);
}
