// The record of the outside calls in progress: one slot per thread that makes them, taken on its
// first call and kept, so that a slot is only ever written by its own thread; the thread that
// takes the termination signals while an outside library is loaded; and the file a library name
// loads.
#include "outside_call.h"

#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>

#include "library_file.h"
#include "say.h"

namespace {

struct call_slot {
    std::atomic<bool> taken{false};
    std::atomic<const char*> name{nullptr};  // null between calls
    std::atomic<int64_t> since{0};          // when the call began, in monotonic nanoseconds
};

// The program calls the runtime on one thread, an asynchronous frame end may add another; a thread
// beyond these few goes unmarked.
call_slot slots[4];
thread_local call_slot* own_slot;

int64_t now_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

call_slot* slot_of_this_thread()
{
    if (!own_slot)
        for (call_slot& s : slots) {
            bool free = false;
            if (s.taken.compare_exchange_strong(free, true)) {
                own_slot = &s;
                break;
            }
        }
    return own_slot;
}

}  // namespace

outside_call::outside_call(const char* name) : slot_(slot_of_this_thread())
{
    if (call_slot* s = static_cast<call_slot*>(slot_)) {
        s->since.store(now_ns());
        s->name.store(name);
    }
}

outside_call::~outside_call()
{
    if (call_slot* s = static_cast<call_slot*>(slot_))
        s->name.store(nullptr);
}

void outside_call_thread_ends()
{
    if (own_slot)
        own_slot->taken.store(false);
    own_slot = nullptr;
}

const char* outside_call_now(double* seconds)
{
    const char* longest = nullptr;
    int64_t earliest = 0;
    for (call_slot& s : slots) {
        const char* name = s.name.load();
        int64_t since = s.since.load();
        if (name && (!longest || since < earliest)) {
            longest = name;
            earliest = since;
        }
    }
    if (seconds)
        *seconds = longest ? (double)(now_ns() - earliest) * 1e-9 : 0;
    return longest;
}

// --- The thread that takes the termination signals --------------------------------------------

namespace {

struct signal_taker {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    int libraries = 0;  // loaded, or being loaded
    bool running = false;
    pthread_t thread;
    int wake = -1;  // an eventfd: written when the thread is to end
};

signal_taker taker;

void* take_signals(void*)
{
    sigset_t taken;
    sigemptyset(&taken);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGALRM})
        sigaddset(&taken, sig);
    pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
    pthread_setname_np(pthread_self(), "vireo signals");
    uint64_t ended;
    while (read(taker.wake, &ended, sizeof ended) < 0 && errno == EINTR) {
    }
    return nullptr;
}

// Made with every signal blocked, so that none reaches it before it unblocks its own.
void start_taker()
{
    taker.wake = eventfd(0, EFD_CLOEXEC);
    if (taker.wake < 0)
        return;
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    taker.running = pthread_create(&taker.thread, nullptr, take_signals, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!taker.running) {
        close(taker.wake);
        taker.wake = -1;
    }
}

void stop_taker()
{
    if (taker.running) {
        uint64_t one = 1;
        ssize_t written = write(taker.wake, &one, sizeof one);
        (void)written;
        pthread_join(taker.thread, nullptr);
        taker.running = false;
    }
    if (taker.wake >= 0)
        close(taker.wake);
    taker.wake = -1;
}

}  // namespace

void outside_library_loading()
{
    pthread_mutex_lock(&taker.lock);
    if (taker.libraries++ == 0)
        start_taker();
    pthread_mutex_unlock(&taker.lock);
}

void outside_library_unloaded()
{
    pthread_mutex_lock(&taker.lock);
    if (taker.libraries > 0 && --taker.libraries == 0)
        stop_taker();
    pthread_mutex_unlock(&taker.lock);
}

// The file the dynamic loader maps for a library it finds by name; empty with its reason in `why`.
static std::string library_file_of(const char* name, std::string& why)
{
    outside_library_loading();
    void* library = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        why = error ? error : "it cannot be loaded";
        outside_library_unloaded();
        return "";
    }
    struct link_map* map = nullptr;
    std::string file = dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name ? map->l_name : name;
    dlclose(library);
    outside_library_unloaded();
    return file;
}

std::string outside_library_fact(const std::string& named, const char* from)
{
    std::string shown = say_escaped(named) + (from ? std::string(", from ") + from : "");
    if (named.find('/') != std::string::npos) {
        int open_error;
        std::string fault = library_file_fault(named.c_str(), open_error);
        return shown + (fault.empty() ? "" : ": " + say_escaped(fault));
    }
    std::string why, file = library_file_of(named.c_str(), why);
    return shown + ", from the library path: " + (file.empty() ? "not found (" + say_escaped(why) + ")" : say_escaped(file));
}
