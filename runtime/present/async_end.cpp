// The asynchronous frame end: its thread and context, the hand-over of a frame, and the fences
// that order the program's frames and the thread's lens passes.
#include "async_end.h"

#include <GL/glew.h>

#include "core/clock.h"
#include "core/outside_call.h"
#include "core/say.h"

// A fence that never signals (a lost context) must not hold the frame end for ever.
static const GLuint64 fence_wait_ns = 10000000000ull;

static GLsync as_sync(void* p) { return (GLsync)p; }

// Waits on the processor until the fence has signalled (or cannot), then deletes it.
static void wait_and_delete(void* fence)
{
    if (!fence)
        return;
    glClientWaitSync(as_sync(fence), 0, fence_wait_ns);
    glDeleteSync(as_sync(fence));
}

// The frame in hand, as the synchronous frame end presents it, with the time warp taken now that
// the lens pass starts.
static void present_job(async_end& a, async_job& job)
{
    // Waiting on the processor, so that the moment the program's work is done is known; the thread
    // has nothing else to do meanwhile.
    wait_and_delete(job.program_done);
    double program_done = job.timed ? runtime_clock() : 0;
    if (job.warp_at_start)
        job.warped = a.warp(a.warp_user, job.pose, job.pose_time, job.warp);
    distortion_present(*a.renderer, job.tex, job.warped ? job.warp : nullptr, job.show_warning, &job.drawable);
    GLsync read = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    {
        std::lock_guard<std::mutex> hold(a.lock);
        a.pass_done = read;
    }
    a.changed.notify_all();
    SDL_GL_SwapWindow(a.window);
    std::lock_guard<std::mutex> hold(a.lock);
    a.times = {job.timed, job.began, program_done, job.timed ? runtime_clock() : 0};
}

// The end of the thread: its reads finished, a fence nobody will wait on deleted, the renderer's
// objects deleted in the context they belong to, the window let go.
static void leave(async_end& a)
{
    glFinish();
    {
        std::lock_guard<std::mutex> hold(a.lock);
        if (a.pass_done)
            glDeleteSync(as_sync(a.pass_done));
        a.pass_done = nullptr;
    }
    distortion_free_objects(*a.renderer);
    SDL_GL_MakeCurrent(nullptr, nullptr);
}

static int run(void* data)
{
    async_end* a = static_cast<async_end*>(data);
    bool current = SDL_GL_MakeCurrent(a->window, a->context) == 0;
    {
        std::lock_guard<std::mutex> hold(a->lock);
        a->started = current;
        a->start_failed = !current;
    }
    a->changed.notify_all();
    if (!current)
        return 0;
    for (;;) {
        std::unique_lock<std::mutex> hold(a->lock);
        a->changed.wait(hold, [a] { return a->job_waiting || a->quit; });
        if (!a->job_waiting)
            break;
        async_job job = a->job;
        a->job_waiting = false;
        hold.unlock();
        present_job(*a, job);
        hold.lock();
        a->busy = false;
        hold.unlock();
        a->changed.notify_all();
    }
    leave(*a);
    outside_call_thread_ends();
    return 0;
}

// SDL hides a window before it destroys it: the thread lets go of it then.
static int on_window_event(void* user, SDL_Event* e)
{
    async_end* a = (async_end*)user;
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_HIDDEN && e->window.windowID == a->window_id)
        async_end_stop(*a);
    return 0;
}

static void refuse(async_end& a, const char* why)
{
    if (!a.refused)
        say_line("vireo runtime: %s; frames end synchronously", why);
    a.refused = true;
}

// A context sharing the current one's objects, made on the current window; the current context
// and SDL's share attribute stay as they were.
static SDL_GLContext make_shared_context(SDL_Window* win, SDL_GLContext program)
{
    int share_was = 0;
    SDL_GL_GetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, &share_was);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext c = SDL_GL_CreateContext(win);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share_was);
    SDL_GL_MakeCurrent(win, program);
    return c;
}

// Starts the thread on the current window and context; false when it cannot run there. Objects the
// renderer made on the program's context while frames ended synchronously are deleted first: those
// that are not shared would not be the thread's.
static bool start(async_end& a, SDL_Window* win, SDL_GLContext program)
{
    distortion_free_objects(*a.renderer);
    SDL_GLContext c = make_shared_context(win, program);
    if (!c) {
        refuse(a, "no second OpenGL context for the asynchronous frame end");
        return false;
    }
    a.window = win;
    a.window_id = SDL_GetWindowID(win);
    a.program = program;
    a.context = c;
    a.started = a.start_failed = a.job_waiting = a.busy = a.quit = false;
    a.pass_done = nullptr;
    a.times = {};
    a.thread = SDL_CreateThread(run, "vireo frame end", &a);
    if (!a.thread) {
        SDL_GL_DeleteContext(c);
        a.context = nullptr;
        refuse(a, "no thread for the asynchronous frame end");
        return false;
    }
    std::unique_lock<std::mutex> hold(a.lock);
    a.changed.wait(hold, [&a] { return a.started || a.start_failed; });
    hold.unlock();
    if (a.start_failed) {
        SDL_WaitThread(a.thread, nullptr);
        a.thread = nullptr;
        SDL_GL_DeleteContext(c);
        a.context = nullptr;
        refuse(a, "the asynchronous frame end's context cannot be current on the window beside the program's");
        return false;
    }
    a.running = true;
    SDL_AddEventWatch(on_window_event, &a);
    return true;
}

bool async_end_ready(async_end& a)
{
    if (a.refused)
        return false;
    SDL_Window* win = SDL_GL_GetCurrentWindow();
    SDL_GLContext program = SDL_GL_GetCurrentContext();
    if (a.running && (win != a.window || program != a.program))
        async_end_stop(a);
    if (a.running)
        return true;
    if (!win || !program || !(SDL_GetWindowFlags(win) & SDL_WINDOW_SHOWN))
        return false;
    if (!glFenceSync || !glWaitSync || !glClientWaitSync || !glDeleteSync) {
        refuse(a, "this OpenGL has no fences");
        return false;
    }
    return start(a, win, program);
}

async_times async_end_wait_idle(async_end& a)
{
    std::unique_lock<std::mutex> hold(a.lock);
    a.changed.wait(hold, [&a] { return !a.busy; });
    async_times t = a.times;
    a.times = {};
    return t;
}

void* async_end_program_done()
{
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Flushed, so that the fence is issued before another context waits on it, and so that the
    // program's frame is drawn while the thread still shows the one before.
    glFlush();
    return fence;
}

void async_end_hand(async_end& a, async_job job)
{
    {
        std::lock_guard<std::mutex> hold(a.lock);
        a.job = job;
        a.job_waiting = a.busy = true;
    }
    a.changed.notify_all();
}

void async_end_frame_begins(async_end& a)
{
    if (!a.running)
        return;
    std::unique_lock<std::mutex> hold(a.lock);
    a.changed.wait(hold, [&a] { return !a.busy || a.pass_done; });
    void* read = a.pass_done;
    a.pass_done = nullptr;
    hold.unlock();
    if (read) {
        glWaitSync(as_sync(read), 0, GL_TIMEOUT_IGNORED);
        glDeleteSync(as_sync(read));
    }
}

void async_end_stop(async_end& a)
{
    if (!a.running)
        return;
    SDL_DelEventWatch(on_window_event, &a);
    {
        std::lock_guard<std::mutex> hold(a.lock);
        a.quit = true;
    }
    a.changed.notify_all();
    SDL_WaitThread(a.thread, nullptr);
    a.thread = nullptr;
    a.running = false;
    SDL_GL_DeleteContext(a.context);
    a.context = nullptr;
    a.window = nullptr;
    a.program = nullptr;
}
