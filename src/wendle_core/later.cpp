#include "wendle_core/later.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include <pthread.h>

namespace wendle_core::later {

namespace {

    enum class Thread { Unset, Running, Inline };

    // Everything the writer thread touches lives in one heap object that is never
    // freed: the thread is detached and may still be inside `run` while static
    // destructors execute at exit.
    struct State {
        std::once_flag start;
        std::atomic<Thread> thread { Thread::Unset };
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Waiting> jobs;
        bool busy = false;
    };

    constinit std::atomic<State*> g_state { nullptr };
    constinit std::atomic<bool> g_refuse_start { false };
    constinit thread_local bool t_is_writer = false;

    // A forked child has no writer thread, so the parent's state would leave its
    // jobs queued for ever and every `wait` hanging. The child starts afresh; the
    // parent's state (and a mutex some thread of the parent may have held at the
    // moment of the fork) is abandoned.
    void start_afresh_in_child()
    {
        g_state.store(new State, std::memory_order_release);
        t_is_writer = false;
    }

    State& state()
    {
        if (State* state = g_state.load(std::memory_order_acquire))
            return *state;
        static constinit std::once_flag install;
        std::call_once(install, [] {
            pthread_atfork(nullptr, nullptr, &start_afresh_in_child);
            g_state.store(new State, std::memory_order_release);
        });
        return *g_state.load(std::memory_order_acquire);
    }

    void* writer_body(void*)
    {
        run();
    }

    bool start_thread()
    {
        if (g_refuse_start.load())
            return false;
        pthread_t thread;
        if (pthread_create(&thread, nullptr, &writer_body, nullptr) != 0)
            return false;
        pthread_detach(thread);
        return true;
    }

    void name_this_thread()
    {
#if defined(__APPLE__)
        pthread_setname_np("wendle-writes");
#else
        pthread_setname_np(pthread_self(), "wendle-writes");
#endif
    }

    bool idle(State const& state)
    {
        return state.jobs.empty() && !state.busy;
    }

} // namespace

std::filesystem::path normalise_key(std::filesystem::path const& path)
{
    std::string const& text = path.native();
    std::string key;
    key.reserve(text.size());
    if (!text.empty() && text.front() == '/')
        key.push_back('/');
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('/', at);
        if (end == std::string::npos)
            end = text.size();
        std::string_view component(text.data() + at, end - at);
        if (!component.empty() && component != ".") {
            if (!key.empty() && key.back() != '/')
                key.push_back('/');
            key.append(component);
        }
        at = end + 1;
    }
    if (key.empty() && !text.empty())
        key = ".";
    return std::filesystem::path(std::move(key));
}

void put(std::filesystem::path path, Mark mark, Job job)
{
    State& writer = state();
    std::call_once(writer.start, [&writer] {
        writer.thread.store(start_thread() ? Thread::Running : Thread::Inline, std::memory_order_release);
    });
    if (writer.thread.load(std::memory_order_acquire) == Thread::Inline) {
        try {
            job();
        } catch (...) {
            // The writer sees no outcome of a job; a job that fails reports it itself.
        }
        return;
    }

    std::filesystem::path key = normalise_key(path);
    bool const first = mark == Mark::First;
    Job replaced;
    {
        std::lock_guard lock(writer.mutex);
        auto same = std::find_if(writer.jobs.begin(), writer.jobs.end(),
            [&key](Waiting const& waiting) { return waiting.path.native() == key.native(); });
        if (same != writer.jobs.end()) {
            // The superseded job is destroyed after unlocking: its captures may
            // run arbitrary destructors.
            replaced = std::exchange(same->job, std::move(job));
        } else if (first) {
            auto leading = std::find_if(
                writer.jobs.begin(), writer.jobs.end(), [](Waiting const& waiting) { return !waiting.first; });
            writer.jobs.insert(leading, Waiting { std::move(key), std::move(job), true });
        } else {
            writer.jobs.push_back(Waiting { std::move(key), std::move(job), false });
        }
        writer.changed.notify_all();
    }
}

bool wait(std::optional<std::chrono::steady_clock::time_point> deadline)
{
    if (t_is_writer)
        return true;
    State& writer = state();
    if (writer.thread.load(std::memory_order_acquire) != Thread::Running)
        return true;

    std::unique_lock lock(writer.mutex);
    if (idle(writer))
        return true;
    if (!deadline) {
        writer.changed.wait(lock, [&writer] { return idle(writer); });
        return true;
    }
    for (;;) {
        if (std::chrono::steady_clock::now() >= *deadline)
            return false;
        writer.changed.wait_until(lock, *deadline);
        if (idle(writer))
            return true;
    }
}

void run()
{
    t_is_writer = true;
    name_this_thread();
    State& writer = state();
    for (;;) {
        Job job;
        {
            std::unique_lock lock(writer.mutex);
            writer.changed.wait(lock, [&writer] { return !writer.jobs.empty(); });
            job = std::move(writer.jobs.front().job);
            writer.jobs.pop_front();
            writer.busy = true;
        }
        try {
            job();
        } catch (...) {
            // A failing job must not stop the writer; the job reports its own outcome.
        }
        job = Job();
        {
            std::lock_guard lock(writer.mutex);
            writer.busy = false;
        }
        writer.changed.notify_all();
    }
}

namespace testing {

    void refuse_thread_start()
    {
        g_refuse_start.store(true);
    }

} // namespace testing

} // namespace wendle_core::later
