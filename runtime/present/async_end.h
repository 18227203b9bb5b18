// The asynchronous frame end (VIREO_ASYNC=on): a thread of the HMD's own, with an OpenGL context
// of its own that shares the program's objects and is current on the program's window, draws the
// lens pass and swaps the window's buffers while the program goes on to its next frame.
//
// The program's frame and the lens pass are ordered by OpenGL fences alone: the frame end sets one
// after the program's commands, which the thread waits on before it reads the eye images; the
// thread sets one after its lens pass, which the program's context waits on when the next frame
// begins, before the program draws into the eye images again. One frame is in flight at most: a
// frame end first waits for the previous frame's swap.
//
// The thread holds the window only while SDL shows it. It lets go when SDL hides the window, as
// SDL_DestroyWindow does first, so a program that destroys its window (or deletes its context)
// before the HMD leaves no thread drawing into a window that is gone; the next frame end on a shown
// window starts it again.
#ifndef VIREO_RUNTIME_ASYNC_END_H
#define VIREO_RUNTIME_ASYNC_END_H

#include <SDL.h>

#include <condition_variable>
#include <mutex>

#include "distortion.h"
#include "ovr.h"

// The time warp rotations for the frame's eye poses, read when the lens pass starts: false when
// neither eye turns. Given by the HMD's owner, which keeps the head tracker.
using async_warp_fn = bool (*)(void* user, const ovrPosef rendered[2], double pose_time, ovrQuatf warp[2]);

// What a frame end hands to the thread: the frame as the synchronous end would present it.
struct async_job {
    ovrTexture tex[2];
    ovrPosef pose[2];
    bool warp_at_start;     // take the time warp when the lens pass starts, for `pose_time`
    double pose_time;
    bool warped;            // warp holds the rotations (taken at the frame end, or at the start)
    ovrQuatf warp[2];
    bool show_warning;
    ovrSizei drawable;      // the window's drawable at the frame end
    void* program_done;     // the fence after the program's commands (a GLsync)
    bool timed;             // the overlay is on: note when the program's work and the swap are done
    double began;           // when the frame began, for the overlay
};

// The moments of a frame the thread ended, on the runtime clock, for the overlay.
struct async_times {
    bool valid;
    double began, program_done, swapped;
};

// Everything of one HMD's asynchronous frame end; value-initialised ({}) it has no thread.
struct async_end {
    distortion_state* renderer;  // the HMD's distortion renderer, drawn by the thread while it runs
    async_warp_fn warp;
    void* warp_user;

    SDL_Window* window;          // the window the thread's context is current on
    Uint32 window_id;
    SDL_GLContext program;       // the program's context, whose objects the thread's shares
    SDL_GLContext context;       // the thread's
    SDL_Thread* thread;          // an SDL thread, whose thread-local data SDL frees when it ends
    bool running;                // the thread runs; it stops with async_end_stop
    bool refused;                // it cannot run here (said once); frames end synchronously

    std::mutex lock;             // guards what follows, between the thread and the frame end
    std::condition_variable changed;
    bool started, start_failed;  // the thread's context became current, or could not
    bool job_waiting, busy, quit;
    async_job job;
    void* pass_done;             // the fence after the lens pass, until the next frame waits on it
    async_times times;           // of the last frame ended
};

// Called by the frame end, with the program's context current, before it hands a frame over:
// true when the thread runs on the current window and context (started now when it did not);
// false when frames must end synchronously here, as on a window SDL does not show, on a context
// that cannot share with another current on the same window (EGL), or without OpenGL fences.
bool async_end_ready(async_end& a);

// Waits until the thread has swapped the previous frame; what it took, for the overlay. Called
// after the program's frame is sent on, which the driver may then draw meanwhile.
async_times async_end_wait_idle(async_end& a);

// Sets the fence after the program's commands (for async_job::program_done) and sends them on.
void* async_end_program_done();

// Hands the frame over; the thread must be idle.
void async_end_hand(async_end& a, async_job job);

// Called when a frame begins, with the program's context current: its OpenGL commands wait until
// the previous frame's lens pass has read the eye images.
void async_end_frame_begins(async_end& a);

// Ends the thread once it has shown the frame in hand: it deletes the renderer's objects in its
// context and lets go of the window; its context is then deleted. The renderer keeps its
// configuration, and makes its objects anew on the next frame.
void async_end_stop(async_end& a);

#endif
