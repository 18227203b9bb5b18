// The OpenGL window of a whole test program.
#include "support/gl_environment.h"

// Opens one window in SetUp and closes it in TearDown, sharing it through a file-wide pointer that
// tests read without holding the environment.
static SDL_Window* current_window;

gl_environment::gl_environment(int width, int height, Uint32 flags, const char* title)
    : width_(width), height_(height), flags_(flags), title_(title)
{
}

void gl_environment::SetUp()
{
    ASSERT_TRUE(gl_window_open(gl_, width_, height_, flags_, title_)) << "no OpenGL window";
    current_window = gl_.win;
}

void gl_environment::TearDown()
{
    // Cleared first, so window() cannot return a destroyed window.
    current_window = nullptr;
    gl_window_close(gl_);
}

SDL_Window* gl_environment::window() { return current_window; }
