#pragma once

// The process-wide background writer. Every write that may happen behind the
// user's back is handed over as a job keyed by the file it writes; one thread
// runs the jobs one at a time, keeps at most one waiting job per file (the
// newest), and lets readers block until everything handed over is written.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace wendle_core::later {

/// A run-once piece of work that owns its data. Move-only, so jobs may
/// capture buffers and channels that cannot be copied.
class Job {
public:
    Job() = default;

    template<typename F>
    requires(!std::is_same_v<std::decay_t<F>, Job> && std::is_invocable_v<std::decay_t<F>&>)
        Job(F&& callable) // NOLINT(google-explicit-constructor): jobs are built from lambdas at every call site
        : m_callable(std::make_unique<Model<std::decay_t<F>>>(std::forward<F>(callable)))
    {
    }

    Job(Job&&) noexcept = default;
    Job& operator=(Job&&) noexcept = default;
    Job(Job const&) = delete;
    Job& operator=(Job const&) = delete;

    explicit operator bool() const { return m_callable != nullptr; }

    /// Runs the work. Must hold a callable.
    void operator()() { m_callable->call(); }

private:
    struct Concept {
        virtual ~Concept() = default;
        virtual void call() = 0;
    };

    template<typename F> struct Model final : Concept {
        explicit Model(F&& f)
            : callable(std::move(f))
        {
        }
        explicit Model(F const& f)
            : callable(f)
        {
        }
        void call() override { callable(); }
        F callable;
    };

    std::unique_ptr<Concept> m_callable;
};

/// Whether a job runs ahead of ordinary ones (a saved note's own text does).
enum class Mark { Ordinary, First };

/// One queued job.
struct Waiting {
    /// The file the job writes, normalised; the key by which jobs are merged.
    std::filesystem::path path;
    Job job;
    bool first = false;
};

/// The merge key of a path: repeated separators, a trailing separator and
/// inner "." components are dropped; ".." and letter case are kept as written.
std::filesystem::path normalise_key(std::filesystem::path const& path);

/// Hands a job over. A waiting job of the same path is replaced in place
/// (keeping its position and mark); otherwise a first job goes behind the
/// other first jobs and an ordinary one to the back. The first call starts the
/// writer thread; when the system refuses it, this and every later job run at
/// once on the calling thread. Never fails.
void put(std::filesystem::path path, Mark mark, Job job);

/// Hands over an ordinary job.
template<typename F> void write(std::filesystem::path path, F&& callable)
{
    put(std::move(path), Mark::Ordinary, Job(std::forward<F>(callable)));
}

/// Hands over a job that runs ahead of every ordinary one.
template<typename F> void write_first(std::filesystem::path path, F&& callable)
{
    put(std::move(path), Mark::First, Job(std::forward<F>(callable)));
}

/// Blocks until no job waits and none runs, and gives true; gives false when
/// the deadline passes first (at once when it already passed and work is
/// pending). Gives true at once when nothing was ever handed over, or when
/// called from a job on the writer thread.
bool wait(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

/// The writer thread's body. Never returns; called by nobody else.
[[noreturn]] void run();

namespace testing {

    /// Makes the next start of the writer thread fail, as when the system refuses
    /// a thread. Only has an effect before the first `put` of the process (or of
    /// a forked child).
    void refuse_thread_start();

} // namespace testing

} // namespace wendle_core::later
