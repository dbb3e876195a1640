/*
 * Runs a plugin's script on a thread of its own and carries messages between it and the
 * application. Three channels join the two sides: requests to the script, messages from it, and
 * answers to its questions. Most calls queue a message and return without a reply; a drawing is
 * the exception and waits up to a timeout. Stopping never joins the thread: it asks it to stop,
 * drops the channel ends and detaches it, while a shared list keeps the thread's ending so that
 * `wait_for_ended` can give stragglers a bounded time. Run times are shared under a lock, and the
 * rule for which commands a script may run stands at the end.
 */
#include "wendle_script/script.hpp"

#include "wendle_script/worker.hpp"

#include "wendle_perf/heap.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace wendle_script {

namespace {

    using wendle_shared::channel::Sender;

    /// The threads let go of that may still run. Only the application's
    /// thread touches it: a script thread knows its own ending alone, so
    /// this may be destroyed at exit while a straggler still runs.
    struct LetGo {
        // Taken before an ending's own lock, both in `release` and in `wait_for_ended`.
        // `mark_ended` takes the inner lock alone, so a script thread never waits for this one.
        std::mutex lock;
        std::vector<std::shared_ptr<ScriptThread::Ending>> endings;
    };

    LetGo& let_go()
    {
        static LetGo threads;
        return threads;
    }

    std::optional<std::string> text_of(std::optional<std::filesystem::path> const& path)
    {
        if (!path)
            return std::nullopt;
        // An absent path stays absent instead of turning into an empty text.
        return path->string();
    }

} // namespace

wendle_perf::ScriptTime SharedTime::copy() const
{
    std::lock_guard lock(m_lock);
    // The copy is made before the guard lets go, so the caller gets figures that belong together.
    return m_time;
}

void SharedTime::update(std::function<void(wendle_perf::ScriptTime&)> const& change)
{
    std::lock_guard lock(m_lock);
    // `change` works on a copy, so if it throws, the stored times stay as they were. The lock is
    // held while it runs, and other users of these times wait until it returns.
    wendle_perf::ScriptTime next = m_time;
    change(next);
    m_time = std::move(next);
}

void SharedTime::add_run(std::string_view name, double ms, std::uint64_t allocations)
{
    std::lock_guard lock(m_lock);
    // Runs of 3, 5 and 5 ms give 3 calls, 13 ms in total and the first of the 5 ms runs as the
    // slowest.
    m_time.calls += 1;
    m_time.total_ms += ms;
    m_time.allocations += allocations;
    // A tie leaves the earlier run.
    if (!m_time.slowest || ms > m_time.slowest->second)
        m_time.slowest = std::pair { std::string(name), ms };
}

void ScriptThread::mark_ended(Ending& ending) noexcept
{
    {
        // The flag is set under the lock, so a waiter can't test it, miss the change and then
        // sleep through the notification. The caller must keep `ending` alive until the
        // notification is done; `entry` does so with its own shared pointer.
        std::lock_guard lock(ending.lock);
        ending.ended = true;
    }
    ending.changed.notify_all();
}

std::string thread_name(std::string_view name)
{
    // Linux allows a thread name 16 bytes with its closing zero and refuses a longer one outright,
    // so the name is cut here. With the prefix "plugin " 8 bytes of the id remain: "plugin
    // calendar-view" shows as "plugin calendar".
    constexpr std::size_t ROOM = 15;
    if (name.size() <= ROOM)
        return std::string(name);
    // `name[end]` is the first byte cut off. With 14 ASCII letters and then "é", which takes bytes
    // 14 and 15, byte 15 is a continuation byte, so the cut moves back to 14 and the whole "é"
    // goes.
    std::size_t end = ROOM;
    // Back over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return std::string(name.substr(0, end));
}

std::optional<pthread_t> ScriptThread::launch(std::unique_ptr<Launch> held, std::string_view name, std::size_t stack)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return std::nullopt;
    // A stack of 0 keeps the system's default size. A size the system refuses means no thread at
    // all, not one with a different stack.
    if (stack > 0 && pthread_attr_setstacksize(&attributes, stack) != 0) {
        pthread_attr_destroy(&attributes);
        return std::nullopt;
    }
    pthread_t thread {};
    // The new thread may run, and even free `held`, before this call returns. Ownership therefore
    // passes on success alone: on failure `held` still frees the launch record, on success it is
    // released below without being read again.
    int const made = pthread_create(&thread, &attributes, &ScriptThread::entry, held.get());
    pthread_attr_destroy(&attributes);
    if (made != 0)
        return std::nullopt;
    (void)held.release();
    // The name is just a label, so a failure to set it is ignored. The handle is still valid even
    // if the thread has already ended, as nobody has joined or detached it yet.
    if (!name.empty())
        (void)pthread_setname_np(thread, thread_name(name).c_str());
    return thread;
}

void* ScriptThread::entry(void* raw)
{
    // Takes over the record that `launch` gives up once the thread is made.
    std::unique_ptr<Launch> held(static_cast<Launch*>(raw));
    std::shared_ptr<Ending> const ending = held->ending;
    // Declared last, so its destructor runs first on the way out, after the body is cleared and
    // the heap collected, and while `ending` still holds its target.
    struct Mark {
        Ending& ending;
        ~Mark() { mark_ended(ending); }
    } const mark { *ending };
    try {
        held->body();
    } catch (...) {
        // A body lets nothing escape; should one, the thread still ends
        // as a thread, not the process.
    }
    // Whatever the body still holds is destroyed here, before the pages are collected and the end
    // is announced; left to `held`, it would go after both.
    held->body = nullptr;
    // The script's heap is free now: its pages go back to the system rather
    // than wait for a thread that will never run again.
    wendle_perf::collect();
    return nullptr;
}

ScriptThread& ScriptThread::operator=(ScriptThread&& other) noexcept
{
    if (this != &other) {
        release();
        // A moved-from optional stays engaged, so it is emptied explicitly; otherwise both objects
        // would detach the same thread. This object's earlier thread has been let go by `release`
        // just before.
        m_thread = std::exchange(other.m_thread, std::nullopt);
        m_ending = std::move(other.m_ending);
    }
    return *this;
}

ScriptThread::~ScriptThread()
{
    release();
}

void ScriptThread::release()
{
    // Makes a second call harmless: the handle is reset below, so a thread is detached and listed
    // once.
    if (!m_thread)
        return;
    (void)pthread_detach(*m_thread);
    m_thread.reset();
    LetGo& threads = let_go();
    std::lock_guard lock(threads.lock);
    // Endings of threads that have finished are swept out each time another is let go, which keeps
    // the list from growing as scripts are started and stopped.
    std::erase_if(threads.endings, [](auto const& ending) {
        std::lock_guard inner(ending->lock);
        return ending->ended;
    });
    // Added even if the thread has just ended; the next sweep or wait removes it. The move leaves
    // `m_ending` null.
    threads.endings.push_back(std::move(m_ending));
}

bool ScriptThread::ended() const
{
    // Without an ending there is no thread to follow, so the answer is true. That includes an
    // object whose thread was let go, even if that thread is still running.
    if (!m_ending)
        return true;
    std::lock_guard lock(m_ending->lock);
    return m_ending->ended;
}

bool wait_for_ended(std::chrono::steady_clock::duration bound)
{
    // One deadline for all the threads together: with a bound of 2 seconds and three stragglers
    // the wait is about 2 seconds, not 6.
    auto const deadline = std::chrono::steady_clock::now() + bound;
    LetGo& threads = let_go();
    std::lock_guard lock(threads.lock);
    std::erase_if(threads.endings, [&](auto const& ending) {
        std::unique_lock inner(ending->lock);
        // Gives the flag's value at the end of the wait, so ended threads leave the list and the
        // others stay. Once the deadline has passed, the remaining threads are still checked, just
        // without waiting.
        return ending->changed.wait_until(inner, deadline, [&] { return ending->ended; });
    });
    return threads.endings.empty();
}

// The id pairs the answer with its question. The result of the send is ignored, so an answer to a
// script that has gone is simply lost.
void Answerer::answer(std::uint64_t id, Answer answer)
{
    (void)m_answers.send({ id, std::move(answer) });
}

Drawn Drawer::draw(std::string_view language, std::string_view source, wendle_plugin::store::Value options,
    std::chrono::steady_clock::duration timeout, Late const& late) const
{
    // Each drawing gets a reply channel of its own, so a late reply can't be taken for that of
    // another drawing.
    auto [reply, replies] = wendle_shared::channel::make<Drawn>();
    to_script::Draw request { std::move(reply), std::string(language), std::string(source), std::move(options) };
    // A clone of its own for each drawing: the drawer is used from any thread.
    if (!m_to_script.clone().send(std::move(request)))
        return Failure { "its script isn't running" };
    // A reply sender dropped unanswered closes the channel, which ends the
    // wait at once rather than at the timeout.
    if (std::optional<Drawn> drawn = replies.receive_for(timeout))
        return std::move(*drawn);
    // An open channel means the reply may still come, so the receiver is handed to `late`. The
    // caller gets the failure below either way.
    if (late && !replies.closed())
        late(std::move(replies));
    return Failure { "its script didn't draw it in time" };
}

Script Script::start(Setup setup, std::function<void()> wake, Seams seams)
{
    auto [to_script, inbox] = wendle_shared::channel::make<ToScript>();
    auto [outbox, from_script] = wendle_shared::channel::make<FromScript>();
    auto [answers, answers_in] = wendle_shared::channel::make<Answered>();
    // Copied now, because `setup` is moved into the thread's state below.
    wendle_plugin::manifest::PluginId id = setup.manifest.id;
    // The thread holds a sender to its own inbox, so dropping the application's sender needn't
    // close that channel; `stop` therefore sends an explicit message.
    Sender<ToScript> own = to_script.clone();
    auto time = std::make_shared<SharedTime>();
    std::string const name = fmt::format("plugin {}", id.text());
    auto body =
        [thread = std::make_shared<worker::Thread>(worker::Thread { std::move(setup), std::move(inbox), std::move(own),
             std::move(outbox), std::move(answers_in), std::move(wake), time, std::move(seams) })]() mutable {
            // The state moves to a local and its shared holder is freed, so it belongs to the
            // script's thread alone from here on. The shared pointer keeps the lambda copyable
            // whatever that state contains.
            worker::Thread taken = std::move(*thread);
            thread.reset();
            worker::run(std::move(taken));
        };
    // A thread that can't be made takes its ends with it: what is sent to
    // it is dropped, and nothing comes from it.
    std::optional<ScriptThread> thread = ScriptThread::spawn(std::move(body), name, SCRIPT_STACK);
    // A `Script` is returned even without a thread.
    return Script(std::move(id), std::move(to_script), std::move(from_script), std::move(answers), std::move(thread),
        std::move(time));
}

Script::Script(wendle_plugin::manifest::PluginId id, Sender<ToScript> to_script,
    wendle_shared::channel::Receiver<FromScript> from_script, Sender<Answered> answers,
    std::optional<ScriptThread> thread, std::shared_ptr<SharedTime> time)
    : m_id(std::move(id))
    , m_to_script(std::move(to_script))
    , m_from_script(std::move(from_script))
    , m_answers(std::move(answers))
    , m_thread(std::move(thread))
    , m_time(std::move(time))
{
}

Script& Script::operator=(Script&& other) noexcept
{
    if (this != &other) {
        // The script this object has been running is told to stop and let go before its channel
        // ends are overwritten.
        stop();
        m_id = std::move(other.m_id);
        m_to_script = std::move(other.m_to_script);
        m_from_script = std::move(other.m_from_script);
        m_answers = std::move(other.m_answers);
        m_thread = std::move(other.m_thread);
        m_time = std::move(other.m_time);
    }
    return *this;
}

Script::~Script()
{
    stop();
}

void Script::stop()
{
    (void)m_to_script.send(to_script::Stop {});
    // The ends go before the thread is let go, so a thread that ended
    // meanwhile finds nobody listening rather than a full queue.
    m_to_script = Sender<ToScript>(nullptr);
    m_from_script = wendle_shared::channel::Receiver<FromScript>(nullptr);
    m_answers = Sender<Answered>(nullptr);
    // Destroying the `ScriptThread` detaches the thread and lists its ending, so this returns
    // without waiting for the script to finish.
    m_thread.reset();
}

void Script::render(
    std::string_view view, std::optional<std::pair<std::string, std::string>> note, std::optional<std::uint64_t> stamp)
{
    (void)send(to_script::Render { stamp, std::string(view), std::move(note) });
}

void Script::click(std::string_view view, std::string_view item, std::optional<std::filesystem::path> const& path)
{
    (void)send(to_script::Click { std::string(view), std::string(item), text_of(path) });
}

void Script::command(std::string_view id)
{
    (void)send(to_script::Command { std::string(id) });
}

void Script::change(std::string_view view, std::string_view control, wendle_plugin::store::Value value,
    std::optional<std::filesystem::path> const& path)
{
    (void)send(to_script::Change { std::string(view), std::string(control), text_of(path), std::move(value) });
}

void Script::suggest(std::string_view view, std::string_view field, std::string_view query,
    std::optional<std::filesystem::path> const& path)
{
    (void)send(to_script::Suggest { std::string(view), std::string(field), std::string(query), text_of(path) });
}

Script::Hearing Script::heard(std::string_view plugin, std::string_view name, wendle_plugin::store::Value value)
{
    // At the limit the new event is the one dropped; those already waiting stay. Three drops in a
    // row give `FirstDropped`, `Dropped`, `Dropped`, and once an event is queued again the next
    // drop counts as a first one.
    if (m_heard->count.load(std::memory_order_acquire) >= HEARD_WAITING) {
        bool const first = !std::exchange(m_heard->dropping, true);
        return first ? Hearing::FirstDropped : Hearing::Dropped;
    }
    m_heard->dropping = false;
    // Raised before the message goes out, so the thread can't count it off first. The token's
    // deleter keeps its own share of the counter, which therefore outlives this object if messages
    // are still waiting.
    m_heard->count.fetch_add(1, std::memory_order_acq_rel);
    // Counted off when the message goes, delivered or dropped with the
    // thread's inbox.
    std::shared_ptr<void> token(
        m_heard.get(), [heard = m_heard](void*) { heard->count.fetch_sub(1, std::memory_order_acq_rel); });
    (void)send(to_script::Heard { std::string(plugin), std::string(name), std::move(value), { std::move(token) } });
    return Hearing::Queued;
}

void Script::menu(std::string_view place, std::string_view item, wendle_plugin::store::Value context)
{
    (void)send(to_script::Menu { std::string(place), std::string(item), std::move(context) });
}

void Script::run_template(std::uint64_t id, std::string_view function, wendle_plugin::store::Value argument)
{
    (void)send(to_script::Template { std::string(function), std::move(argument), id });
}

void Script::card(std::string_view kind, std::string_view place, std::string path, std::optional<std::uint64_t> stamp)
{
    (void)send(to_script::Card { stamp, std::string(kind), std::string(place), std::move(path) });
}

void Script::board_card(
    std::string_view kind, std::string board, wendle_plugin::store::Value card, std::optional<std::uint64_t> stamp)
{
    (void)send(to_script::BoardCard { stamp, std::string(kind), std::move(board), std::move(card) });
}

bool Script::send(ToScript message)
{
    return m_to_script.send(std::move(message));
}

Drawer Script::drawer() const
{
    // A sender of its own lets the drawer be used independently of this object's lifetime;
    // `Drawer::draw` turns a failed send into a failure text.
    return Drawer(m_to_script.clone());
}

void Script::answer(std::uint64_t id, Answer answer)
{
    (void)m_answers.send({ id, std::move(answer) });
}

Answerer Script::answerer() const
{
    return Answerer(m_answers.clone());
}

wendle_perf::ScriptTime Script::times() const
{
    // A script whose state was moved away has no times left and reports empty ones.
    if (!m_time)
        return {};
    return m_time->copy();
}

std::optional<std::string> may_run(wendle_plugin::grants::Gate const& gate, std::string_view command,
    std::optional<std::string_view> owner, bool changes_note)
{
    using wendle_plugin::permission::Permission;
    // Here and below, a text is the reason for refusing and `nullopt` means the command may run.
    // This permission is checked first, so without it nothing is said about whose command it is.
    if (std::optional<std::string> refused = gate.check(Permission::Commands))
        return refused;
    auto const another = [&] {
        return fmt::format("“{}” is another plugin's command: a script runs only its own, and wendle's", command);
    };
    if (owner) {
        // A known owner decides alone; the command's name isn't looked at.
        if (*owner != gate.id())
            return another();
    } else {
        // Without an owner the name decides. The closing dot matters: for the id "note" the prefix
        // is "plugin.note.", which "plugin.notes.open" doesn't match. A name that doesn't start
        // with "plugin." passes.
        std::string const own = fmt::format("plugin.{}.", gate.id());
        if (command.starts_with("plugin.") && !command.starts_with(own))
            return another();
    }
    // Asked on top of the command permission, and for the plugin's own commands too, so running a
    // command is no way round the editor permission.
    if (changes_note) {
        if (std::optional<std::string> refused = gate.check(Permission::Editor))
            return fmt::format("“{}” changes the note in front: {}", command, *refused);
    }
    return std::nullopt;
}

} // namespace wendle_script
