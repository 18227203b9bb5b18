// Windows and real key events on the test's X display (the one with_display started): finding a
// program's window and its place, giving it the keyboard focus, pressing keys, closing it as a
// window manager's close button does, taking it off the screen as a window manager minimises it,
// and changing the screen's layout.
#ifndef VIREO_TEST_XWIN_H
#define VIREO_TEST_XWIN_H

#include <string>
#include <vector>

// Runs xdotool with the arguments; true when it ends with status 0 within timeout_s seconds.
bool xdotool(const std::vector<std::string>& args, double timeout_s = 10);

// The id of the first mapped window whose name matches the regular expression, waiting for it
// up to timeout_s seconds; empty when none appears.
std::string find_window(const std::string& name_regex, double timeout_s = 10);

// The same by the window's class (WM_CLASS), for a window named only in _NET_WM_NAME, which
// xdotool does not search.
std::string find_window_of_class(const std::string& class_regex, double timeout_s = 10);

// Where the window is on the screen and its size; all -1 when xdotool cannot tell.
struct window_place {
    int x = -1, y = -1, w = -1, h = -1;
};
window_place window_geometry(const std::string& id);

// Runs xrandr with the arguments (the screen layout changed as a user or a hot-plug would);
// true when it ends with status 0.
bool xrandr(const std::vector<std::string>& args);

// Gives the window the keyboard focus and waits until it has it.
bool focus_window(const std::string& id);

// Presses and releases each key in turn (xdotool key names: "Escape", "r", "shift+r"), as the
// keyboard would, to whichever window has the focus.
bool press_keys(const std::vector<std::string>& keys);

// Asks the window to close the way a window manager does (WM_DELETE_WINDOW); SDL turns that into
// a quit request.
bool request_close(const std::string& id);

// Destroys the window from this, another, X client, as a hostile or broken program could.
bool destroy_window(const std::string& id);

// The two ways a window system takes a window off the screen, done from this, another, X client:
// unmapped, as a window manager that unmaps iconifies it (xdotool windowunmap), or marked hidden
// and left mapped, as a compositing one minimises it (_NET_WM_STATE_HIDDEN).
enum class off_screen { unmapped, marked_hidden };
bool take_off_screen(const std::string& id, off_screen how);
bool put_back_on_screen(const std::string& id, off_screen how);

#endif
