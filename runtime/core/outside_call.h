// The calls the runtime makes into libraries that are not its own (an OpenXR runtime through its
// loader, OpenHMD), marked while they are in progress, so that the program's handler of termination
// signals can name one that never returns (ovr_GetCallInProgress, through the runtime's
// vireo_runtime_call). Process-wide, as a signal handler can reach nothing else.
#ifndef VIREO_RUNTIME_OUTSIDE_CALL_H
#define VIREO_RUNTIME_OUTSIDE_CALL_H

#include <string>

// Marks the call `name` (a string that lives as long as the runtime) as in progress on this
// thread for the guard's lifetime. Calls on a thread do not nest: the library runs no code of ours.
class outside_call {
public:
    explicit outside_call(const char* name);
    ~outside_call();
    outside_call(const outside_call&) = delete;
    outside_call& operator=(const outside_call&) = delete;

private:
    void* slot_;
};

// The call in progress the longest, on any thread, and its seconds so far; null when none is.
// Safe in a signal handler: it only reads atomics and the monotonic clock.
const char* outside_call_now(double* seconds);

// Gives this thread's slot back, for a thread of the runtime's own that ends before the process
// does (the asynchronous frame end's, made anew each time rendering is configured).
void outside_call_thread_ends();

// Called before a library that is not the runtime's own is loaded, and after it is unloaded (or
// failed to load). While any is loaded, a thread of the runtime's own waits with every signal
// blocked but the termination signals (SIGINT, SIGTERM, SIGHUP) and the alarm the program's guard
// sets after the first of them: the kernel gives a signal sent to the process to a thread that does
// not block it, so a library that blocks them on the thread it hangs in, as all other threads
// already do (Mesa's, for one), cannot keep them from the program's handlers, which run here. The
// program itself starts no thread. Process-wide, as signals are the process's.
void outside_library_loading();
void outside_library_unloaded();

// A library as a kind would load it, for vireo-info: one named by its path with what is wrong with
// its file (library_file.h), one named alone with the file the dynamic loader finds for it, found
// by loading the library and unloading it again. `from` names the setting that gave it (null:
// none). Printable.
std::string outside_library_fact(const std::string& named, const char* from);

// A library's function, called through the table that holds it like the function itself, with
// every call marked by its name.
template <typename F>
struct outside_fn;

template <typename R, typename... A>
struct outside_fn<R (*)(A...)> {
    R (*f)(A...) = nullptr;
    const char* name = "";

    R operator()(A... a) const
    {
        outside_call in(name);
        return f(a...);
    }
    explicit operator bool() const { return f != nullptr; }
};

#endif
