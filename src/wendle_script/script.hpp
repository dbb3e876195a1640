#pragma once

// The application's side of one running plugin script: the three channels
// to and from its thread, the thread itself and the timing record they
// share. Nothing here blocks but `Drawer::draw`, up to its timeout; a message
// to a thread that has ended is dropped without a word, and dropping a
// `Script` stops its thread without waiting for it.

#include "wendle_perf/record.hpp"
#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_script/answer.hpp"
#include "wendle_script/from_script.hpp"
#include "wendle_script/to_script.hpp"
#include "wendle_shared/channel.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace wendle_script {

/// Instruction budget of an ordinary call into a script.
inline constexpr std::uint64_t CALL_BUDGET = 1'000'000;
/// Instruction budget of a call that builds something to show.
inline constexpr std::uint64_t RENDER_BUDGET = 5'000'000;
/// Bytes a script's interpreter may hold: 64 MiB.
inline constexpr std::uint64_t MEMORY_LIMIT = 67'108'864;
/// Failures within a minute that stop a script.
inline constexpr std::uint64_t PER_MINUTE = 3;

/// Everything a script thread starts with, moved into it whole.
struct Setup {
    wendle_plugin::manifest::Manifest manifest;
    /// The plugin's folder; the scripts are compiled from it.
    std::filesystem::path root;
    wendle_plugin::grants::Gate gate;
    /// The plugin's store.toml; its files folder is made beside it.
    std::filesystem::path store;
    /// The open vault's folder at start.
    std::optional<std::string> vault;
    /// Where the plugin's local sockets go, instead of their default.
    std::optional<std::filesystem::path> sockets;
    std::shared_ptr<wendle_plugin::secrets::Keychain> keychain;
    std::uint64_t call_budget = CALL_BUDGET;
    std::uint64_t render_budget = RENDER_BUDGET;
    std::uint64_t memory_limit = MEMORY_LIMIT;
    std::uint64_t per_minute = PER_MINUTE;
};

/// The script thread's own stack: deep script recursion stops at the
/// interpreter's depth limit long before it.
inline constexpr std::size_t SCRIPT_STACK = 268'435'456;

namespace net {
    struct Reach;
}

/// What tests put in place of the script thread's clock and waits.
struct Seams {
    /// The monotonic clock the failure limit and the time record read;
    /// the steady clock when empty.
    std::function<std::chrono::steady_clock::time_point()> now;
    /// Shortens every question's wait, when set.
    std::optional<std::chrono::steady_clock::duration> answer_limit;
    /// What the script's web requests and sign-ins may reach, in place of
    /// the guarded default: a test's own servers on this computer.
    std::shared_ptr<net::Reach const> reach;
    /// Shortens a sign-in's wait for the browser, when set.
    std::optional<std::chrono::milliseconds> sign_in_wait;
};

/// A thread name of at most 15 bytes, cut at a character's start.
std::string thread_name(std::string_view name);

/// A script's timing record behind its lock. The script thread writes it;
/// the application copies it for the performance view.
class SharedTime {
public:
    /// A copy of the whole record.
    wendle_perf::ScriptTime copy() const;
    /// Changes the record through `change`, run on a copy that replaces the
    /// record only when `change` returns, so a throw leaves it as it was.
    /// `change` runs under the lock: it must not run script code.
    void update(std::function<void(wendle_perf::ScriptTime&)> const& change);
    /// Counts one timed run in place, under the lock: the worker's per-run
    /// entry, which must cost next to nothing beside the run itself.
    void add_run(std::string_view name, double ms, std::uint64_t allocations);

private:
    mutable std::mutex m_lock;
    wendle_perf::ScriptTime m_time;
};

/// An answer under the id of the question it answers.
using Answered = std::pair<std::uint64_t, Answer>;

/// The thread a script runs on. It is never joined by its Script: dropping
/// one lets the thread finish on its own, and the application waits for the
/// stragglers, within a bound, only as it quits (`wait_for_ended`).
class ScriptThread {
public:
    /// Runs `body` on a new thread, which counts as ended once `body`
    /// returned and was dropped; none when no thread could be made. The
    /// thread is called `name`, cut to the 15 bytes a thread name holds,
    /// and runs on a stack of `stack` bytes (the default when zero).
    template<typename F>
    static std::optional<ScriptThread> spawn(F body, std::string_view name = {}, std::size_t stack = 0)
    {
        auto ending = std::make_shared<Ending>();
        auto held = std::make_unique<Launch>();
        held->ending = ending;
        held->body = [shared = std::make_shared<F>(std::move(body))] { (*shared)(); };
        std::optional<pthread_t> const thread = launch(std::move(held), name, stack);
        if (!thread)
            return std::nullopt;
        return ScriptThread(*thread, std::move(ending));
    }

    ScriptThread(ScriptThread&& other) noexcept
        : m_thread(std::exchange(other.m_thread, std::nullopt))
        , m_ending(std::move(other.m_ending))
    {
    }
    ScriptThread& operator=(ScriptThread&&) noexcept;
    ScriptThread(ScriptThread const&) = delete;
    ScriptThread& operator=(ScriptThread const&) = delete;
    /// Lets the thread go on alone.
    ~ScriptThread();

    /// The body has returned.
    bool ended() const;

    struct Ending {
        std::mutex lock;
        std::condition_variable changed;
        bool ended = false;
    };

private:
    /// What the new thread owns: its body, dropped before it marks itself
    /// ended, and its ending.
    struct Launch {
        std::function<void()> body;
        std::shared_ptr<Ending> ending;
    };

    ScriptThread(pthread_t thread, std::shared_ptr<Ending> ending)
        : m_thread(thread)
        , m_ending(std::move(ending))
    {
    }
    static std::optional<pthread_t> launch(std::unique_ptr<Launch> launch, std::string_view name, std::size_t stack);
    static void* entry(void* launch);
    void release();
    static void mark_ended(Ending& ending) noexcept;

    std::optional<pthread_t> m_thread;
    std::shared_ptr<Ending> m_ending;
};

/// Waits until every script thread let go so far has ended, at most
/// `bound`; false when some still run then (they are left to the process's
/// end). A thread that ended is forgotten.
bool wait_for_ended(std::chrono::steady_clock::duration bound);

/// Answers a script's questions from any thread, later than at once.
class Answerer {
public:
    explicit Answerer(wendle_shared::channel::Sender<Answered> answers)
        : m_answers(std::move(answers))
    {
    }
    /// Dropped without a word when the script has ended.
    void answer(std::uint64_t id, Answer answer);

private:
    wendle_shared::channel::Sender<Answered> m_answers;
};

/// Draws a plugin's code blocks by its script, from any thread.
class Drawer {
public:
    explicit Drawer(wendle_shared::channel::Sender<ToScript> to_script)
        : m_to_script(std::move(to_script))
    {
    }
    /// Where the reply of a drawing not answered in time goes, for a caller
    /// that keeps it to learn when the script is free again.
    using Late = std::function<void(wendle_shared::channel::Receiver<Drawn>)>;

    /// The script's drawing of `source`, or why there is none: "its script
    /// isn't running" at once when the script has ended, "its script didn't
    /// draw it in time" when no reply came within `timeout`. A reply later
    /// than that is lost, unless `late` is given: it is handed the reply's
    /// receiver then, while the script may still answer (never for a request
    /// the script dropped unanswered).
    Drawn draw(std::string_view language, std::string_view source, wendle_plugin::store::Value options,
        std::chrono::steady_clock::duration timeout, Late const& late = {}) const;

private:
    wendle_shared::channel::Sender<ToScript> m_to_script;
};

class Script {
public:
    /// The handle over a thread's channel ends; the thread, when there is
    /// one, serves what `to_script` carries.
    Script(wendle_plugin::manifest::PluginId id, wendle_shared::channel::Sender<ToScript> to_script,
        wendle_shared::channel::Receiver<FromScript> from_script, wendle_shared::channel::Sender<Answered> answers,
        std::optional<ScriptThread> thread, std::shared_ptr<SharedTime> time);
    /// Starts the script `setup` describes on a thread of its own, named
    /// after the plugin; `wake` is called from that thread whenever it has
    /// told the application something. Never fails: without a thread the
    /// Script takes every call and nothing comes from it.
    static Script start(Setup setup, std::function<void()> wake, Seams seams = {});

    Script(Script&&) noexcept = default;
    /// Stops the script this one held before taking over `other`'s.
    Script& operator=(Script&& other) noexcept;
    Script(Script const&) = delete;
    Script& operator=(Script const&) = delete;
    /// Sends `Stop` behind everything sent before, and lets the thread
    /// finish on its own: never waits for it.
    ~Script();

    // What the application asks of the script. Each is one message behind
    // those sent before; a script that has ended drops it.
    void render(std::string_view view, std::optional<std::pair<std::string, std::string>> note,
        std::optional<std::uint64_t> stamp);
    void click(std::string_view view, std::string_view item, std::optional<std::filesystem::path> const& path);
    void command(std::string_view id);
    void change(std::string_view view, std::string_view control, wendle_plugin::store::Value value,
        std::optional<std::filesystem::path> const& path);
    void suggest(std::string_view view, std::string_view field, std::string_view query,
        std::optional<std::filesystem::path> const& path);
    /// What became of a relayed share.
    enum class Hearing : std::uint8_t { Queued, Dropped, FirstDropped };
    /// Most relayed shares waiting for one hearer: a script held up (in a
    /// file picker, say) would gather them without end.
    static constexpr std::size_t HEARD_WAITING = 1024;
    /// Queues what `plugin` shared, unless 1024 of them wait already; the
    /// first of a run of drops says so, for one line in the log.
    Hearing heard(std::string_view plugin, std::string_view name, wendle_plugin::store::Value value);
    void menu(std::string_view place, std::string_view item, wendle_plugin::store::Value context);
    /// Runs a template function for the template run's call `id`.
    void run_template(std::uint64_t id, std::string_view function, wendle_plugin::store::Value argument);
    void card(std::string_view kind, std::string_view place, std::string path, std::optional<std::uint64_t> stamp);
    void board_card(
        std::string_view kind, std::string board, wendle_plugin::store::Value card, std::optional<std::uint64_t> stamp);
    /// Any other message (events, gates, previews, link titles, dialog and
    /// wizard answers); false when the script has ended and it was dropped.
    bool send(ToScript message);

    Drawer drawer() const;
    /// Answers question `id` at once; dropped when the script has ended.
    void answer(std::uint64_t id, Answer answer);
    /// For a question answered later or on another thread.
    Answerer answerer() const;
    /// A copy of the script's timing record.
    wendle_perf::ScriptTime times() const;

    wendle_plugin::manifest::PluginId const& id() const { return m_id; }
    /// What the script told the application, drained by the frame.
    wendle_shared::channel::Receiver<FromScript>& from_script() { return m_from_script; }

private:
    void stop();

    wendle_plugin::manifest::PluginId m_id;
    wendle_shared::channel::Sender<ToScript> m_to_script;
    wendle_shared::channel::Receiver<FromScript> m_from_script;
    wendle_shared::channel::Sender<Answered> m_answers;
    std::optional<ScriptThread> m_thread;
    std::shared_ptr<SharedTime> m_time;
    struct HeardWaiting {
        std::atomic<std::size_t> count { 0 };
        bool dropping = false;
    };
    std::shared_ptr<HeardWaiting> m_heard = std::make_shared<HeardWaiting>();
};

/// Whether a script of the plugin `gate` stands for may run the command
/// `command`: nothing when it may, else why not. `owner` is the plugin that
/// registered the command (none for wendle's own); `changes_note` says the
/// command works on the note in front. A script runs wendle's commands and
/// its own plugin's, never another plugin's.
std::optional<std::string> may_run(wendle_plugin::grants::Gate const& gate, std::string_view command,
    std::optional<std::string_view> owner, bool changes_note);

} // namespace wendle_script
