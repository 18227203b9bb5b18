// The record of the outside calls in progress: one slot per thread that makes them, taken on its
// first call and kept, so that a slot is only ever written by its own thread.
#include "outside_call.h"

#include <stdint.h>
#include <time.h>

#include <atomic>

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
