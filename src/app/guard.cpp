// Guards of the process against a hostile start and a display lost while running.
#include "app/guard.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <string>

#include "ovr.h"
#include "printable.h"

void guard_standard_streams()
{
    // Descriptors are handed out lowest first, so each open lands on the closed number.
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
    signal(SIGPIPE, SIG_IGN);
}

static const char* env_value(const char* name)
{
    const char* value = getenv(name);
    return value && *value ? value : nullptr;
}

static bool driver_chosen_by_user() { return env_value("SDL_VIDEODRIVER") != nullptr; }

void choose_video_driver()
{
    if (driver_chosen_by_user())
        return;
    // X11 first, as SDL2 itself orders them; Wayland only where a compositor is named, since
    // trying it without one makes the Wayland library print a line of its own.
    const char* drivers = env_value("WAYLAND_DISPLAY") ? "x11,wayland" : "x11";
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers, SDL_HINT_OVERRIDE);
}

// A driver that the user chose and that shows no window through DISPLAY or WAYLAND_DISPLAY.
static bool other_driver_chosen()
{
    const char* driver = env_value("SDL_VIDEODRIVER");
    return driver && strcasecmp(driver, "x11") != 0 && strcasecmp(driver, "wayland") != 0;
}

void report_sdl_failure()
{
    const char* display = env_value("DISPLAY");
    const char* wayland = env_value("WAYLAND_DISPLAY");
    if (other_driver_chosen()) {
        fprintf(stderr, "vireo: SDL2 could not start: %s\n", printable(SDL_GetError()).c_str());
    } else if (!display && !wayland) {
        fputs("vireo: no display: DISPLAY is not set (SDL_VIDEODRIVER=offscreen runs the program without a "
              "window)\n",
              stderr);
    } else {
        std::string names = display ? "display \"" + printable(display) + "\"" : std::string();
        if (wayland)
            names += std::string(display ? " nor " : "") + "Wayland display \"" + printable(wayland) + "\"";
        fprintf(stderr, "vireo: cannot open %s (SDL2: %s)\n", names.c_str(), printable(SDL_GetError()).c_str());
    }
}

// SDL2 turns SIGINT and SIGTERM into a quit request; a hang-up is handed to the same path.
static void hang_up(int) { kill(getpid(), SIGTERM); }

// Installs a plain handler of the signal, whose interrupted calls go on.
static void handle(int sig, void (*handler)(int))
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

static void end_on_hangup()
{
    struct sigaction hup, term;
    sigaction(SIGHUP, nullptr, &hup);
    sigaction(SIGTERM, nullptr, &term);
    // Left alone when the starter ignores hang-ups (nohup), or when SDL2 keeps no handler of its
    // own (SDL_HINT_NO_SIGNAL_HANDLERS): SIGTERM would then end the process all the same.
    if (hup.sa_handler != SIG_DFL || term.sa_handler == SIG_DFL || term.sa_handler == SIG_IGN)
        return;
    handle(SIGHUP, hang_up);
}

// What the handlers of termination signals share; process-wide, as a signal handler can reach
// nothing else.
static struct {
    struct sigaction sdl[2];          // SDL2's handlers of SIGINT and SIGTERM, which make the quit request
    struct sigaction ours;
    std::atomic<int> seen;            // termination signals so far
    struct timespec first;            // when the first came, on the monotonic clock
} termination;

// How long the runtime may stay in one call after a termination signal before it counts as hung:
// the frame in progress and the HMD's shutdown take well under a second on a sound runtime.
static const int hung_seconds = 5;

// What follows is called in signal handlers: nothing that allocates, locks or formats.
static size_t append(char* line, size_t at, size_t size, const char* text)
{
    for (; *text && at + 1 < size; text++)
        line[at++] = *text;
    return at;
}

// The runtime's name for its call, as printable ASCII (another runtime could give anything).
static size_t append_name(char* line, size_t at, size_t size, const char* name)
{
    for (int n = 0; name[n] && n < 64 && at + 1 < size; n++)
        line[at++] = name[n] >= 0x20 && name[n] < 0x7f ? name[n] : '?';
    return at;
}

static size_t append_number(char* line, size_t at, size_t size, long value)
{
    char digits[24];
    int n = 0;
    do
        digits[n++] = (char)('0' + value % 10);
    while ((value /= 10) > 0 && n < 20);
    while (n > 0 && at + 1 < size)
        line[at++] = digits[--n];
    return at;
}

static double since_first_termination()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - termination.first.tv_sec) + (now.tv_nsec - termination.first.tv_nsec) * 1e-9;
}

// Ends the process without its shutdown, which would call into the runtime again. Standard output
// is flushed first unless another thread is writing it: the lock is only tried, never waited for.
static void end_hung(const char* call, double seconds)
{
    char line[200];
    size_t n = append(line, 0, sizeof line, "vireo: the HMD runtime has been in ");
    n = append_name(line, n, sizeof line, call);
    n = append(line, n, sizeof line, " for ");
    n = append_number(line, n, sizeof line, (long)seconds);
    n = append(line, n, sizeof line, " s and does not return; ending at once\n");
    if (ftrylockfile(stdout) == 0) {
        fflush_unlocked(stdout);
        funlockfile(stdout);
    }
    ssize_t written = write(STDERR_FILENO, line, n);
    (void)written;
    _exit(exit_runtime_hung);
}

static void on_termination(int sig, siginfo_t* info, void* context)
{
    int saved_errno = errno;
    double seconds = 0;
    const char* call = ovr_GetCallInProgress(&seconds);
    if (termination.seen++ == 0) {
        clock_gettime(CLOCK_MONOTONIC, &termination.first);
        alarm(hung_seconds);
    } else if (call) {
        end_hung(call, seconds);
    }
    // SDL2's handler puts itself back as the handler: ours goes back after it.
    const struct sigaction& sdl = termination.sdl[sig == SIGINT ? 0 : 1];
    if (sdl.sa_flags & SA_SIGINFO)
        sdl.sa_sigaction(sig, info, context);
    else
        sdl.sa_handler(sig);
    sigaction(sig, &termination.ours, nullptr);
    errno = saved_errno;
}

// After the first termination signal: the call in progress, once it has gone on for hung_seconds
// since the signal came (or since it began, if later), ends the process; until then the alarm is
// set again for when it would.
static void on_alarm(int)
{
    int saved_errno = errno;
    double in_call = 0;
    const char* call = ovr_GetCallInProgress(&in_call);
    double since_signal = since_first_termination();
    double held = in_call < since_signal ? in_call : since_signal;
    if (call && held >= hung_seconds - 0.01)
        end_hung(call, in_call);
    unsigned int next = call ? (unsigned int)(hung_seconds - held) + 1 : 1;
    alarm(next);
    errno = saved_errno;
}

static bool handled_by_sdl(const struct sigaction& a)
{
    return (a.sa_flags & SA_SIGINFO) ? a.sa_sigaction != nullptr : a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN;
}

// Only in front of SDL2's own handlers: a signal SDL2 leaves alone (one the starter ignores, or all
// with SDL_HINT_NO_SIGNAL_HANDLERS) keeps its way, which ends the process at once or never did.
static void end_on_hung_runtime()
{
    memset(&termination.ours, 0, sizeof termination.ours);
    termination.ours.sa_sigaction = on_termination;
    termination.ours.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&termination.ours.sa_mask);
    bool any = false;
    const int signals[2] = {SIGINT, SIGTERM};
    for (int i = 0; i < 2; i++) {
        sigaction(signals[i], nullptr, &termination.sdl[i]);
        if (handled_by_sdl(termination.sdl[i])) {
            sigaction(signals[i], &termination.ours, nullptr);
            any = true;
        }
    }
    if (any)
        handle(SIGALRM, on_alarm);
}

// Xlib calls its error handlers with nothing but the display and the error, so what they need
// lives here, for the one window of the process.
static struct {
    bool x11;                  // the handlers below are installed
    Display* display;          // the watched window's display
    Window window;             // the watched window; 0 while starting up
    bool lost;                 // the watched window is gone
    char startup_error[160];   // the first X error of the start-up
    XErrorHandler earlier;     // the handler found installed (SDL2's)
} x_watch;

static int on_x_error(Display* display, XErrorEvent* e)
{
    if (!x_watch.window) {
        // During start-up SDL2 reports a failure through its results: keep the error for the line.
        if (!x_watch.startup_error[0]) {
            char text[120];
            XGetErrorText(display, e->error_code, text, sizeof text);
            snprintf(x_watch.startup_error, sizeof x_watch.startup_error, "X error %s in request %d.%d", text,
                     e->request_code, e->minor_code);
        }
        return 0;
    }
    // Once the window is gone, every later error is a consequence of it, whatever it names.
    if (x_watch.lost)
        return 0;
    if (e->resourceid == x_watch.window) {
        fputs("vireo: the window was destroyed by another program; ending\n", stderr);
        x_watch.lost = true;
        return 0;
    }
    return x_watch.earlier ? x_watch.earlier(display, e) : 0;
}

// Nothing more can be said to the display: no shutdown step may run, as each would touch it.
static int on_x_io_error(Display*)
{
    fputs("vireo: the connection to the X display was closed (the window was closed from outside); ending\n",
          stderr);
    fflush(stdout);
    _exit(exit_display_lost);
}

// A Wayland compositor that goes away leaves SDL2 nothing but a quit request, which would end the
// program with status 0 as if asked: the connection's error tells the loss apart. For the one
// window of the process, as x_watch.
static struct {
    struct wl_display* display;  // the watched window's display
    bool lost;                   // its connection failed
} wayland_watch;

void guard_session()
{
    end_on_hangup();
    end_on_hung_runtime();
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || strcmp(driver, "x11") != 0)
        return;
    x_watch.x11 = true;
    x_watch.earlier = XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
}

void watch_window(SDL_Window* win)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(win, &info))
        return;
    if (x_watch.x11 && info.subsystem == SDL_SYSWM_X11) {
        x_watch.display = info.info.x11.display;
        x_watch.window = info.info.x11.window;
    } else if (info.subsystem == SDL_SYSWM_WAYLAND) {
        wayland_watch.display = info.info.wl.display;
    }
}

void settle_window_errors()
{
    if (x_watch.display)
        XSync(x_watch.display, False);
}

// Once the connection has failed, it stays failed: the line is said once.
static bool compositor_lost()
{
    if (wayland_watch.lost || !wayland_watch.display || wl_display_get_error(wayland_watch.display) == 0)
        return wayland_watch.lost;
    fputs("vireo: the connection to the Wayland display was closed (the compositor went away); ending\n", stderr);
    wayland_watch.lost = true;
    return true;
}

bool window_lost() { return x_watch.lost || compositor_lost(); }

const char* startup_x_error() { return x_watch.startup_error; }

int finish_standard_output(int status)
{
    errno = 0;
    bool flushed = fflush(stdout) == 0;
    if (flushed && !ferror(stdout))
        return status;
    if (!flushed && errno)
        fprintf(stderr, "vireo: could not write standard output: %s\n", strerror(errno));
    else
        fputs("vireo: could not write standard output\n", stderr);
    return exit_output_failed;
}
