#include "wendle_core/typing/keeper.hpp"

#include "wendle_fs/io.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <system_error>

namespace wendle_core::typing::keeper {

namespace fs = std::filesystem;

namespace {

    constexpr std::string_view EXTENSION = ".typing";
    /// Appended frames reach the disk itself (not only the system's cache,
    /// which a killed process keeps anyway) at least this often.
    constexpr double SYNC_EVERY = 1.0;

    double seconds_now()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    std::uint64_t fresh_number()
    {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }

    std::string fresh_id()
    {
        std::uint64_t const value = fresh_number();
        char buffer[17];
        std::snprintf(buffer, sizeof buffer, "%016" PRIx64, value);
        return buffer;
    }

    std::string error_text(int number)
    {
        return std::error_code(number, std::generic_category()).message();
    }

    /// Writes all of `bytes` at the file's end; the error's text when it
    /// can't.
    std::optional<std::string> write_all(int fd, std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t const wrote = ::write(fd, bytes.data(), bytes.size());
            if (wrote < 0) {
                if (errno == EINTR)
                    continue;
                return error_text(errno);
            }
            bytes.remove_prefix(static_cast<std::size_t>(wrote));
        }
        return std::nullopt;
    }

    /// The journal files this process's keepers write: its own `found`
    /// reads them, as it always could; another process finds them locked.
    std::mutex& held_lock()
    {
        static std::mutex lock;
        return lock;
    }
    std::set<std::string>& held()
    {
        static std::set<std::string> files;
        return files;
    }
    bool is_held(fs::path const& file)
    {
        std::lock_guard lock(held_lock());
        return held().contains(file.native());
    }
    void hold(fs::path const& file, bool held_now)
    {
        std::lock_guard lock(held_lock());
        if (held_now)
            held().insert(file.native());
        else
            held().erase(file.native());
    }

    /// A journal whose base is longer than this isn't begun anew at each
    /// save on the disk, only once what followed the base outweighs it or
    /// it holds this many save marks (reading one back checks each mark
    /// against the whole text it names). A shorter one is written again in
    /// less than a frame's time.
    constexpr std::size_t LONG_BASE = 512 * 1024;
    constexpr std::size_t MARKS_BEFORE_ANEW = 32;

    /// The most text one kept edit gathers from typing joined to it, so that
    /// finding where it ends stays cheap.
    constexpr std::size_t JOINED_BYTES = 4096;

    /// `next` joined to `last` when it only goes on typing where `last` left
    /// its text: one change each, the next a bare insertion just after what
    /// the first put in.
    bool extend(journal::Edit& last, journal::Edit const& next)
    {
        if (last.changes.size() != 1 || next.changes.size() != 1)
            return false;
        document::Change& before = last.changes.front();
        document::Change const& typed = next.changes.front();
        if (typed.from != typed.to || before.text.size() + typed.text.size() > JOINED_BYTES
            || typed.from != before.from + rope::chars_in(before.text))
            return false;
        before.text += typed.text;
        last.edits = next.edits;
        return true;
    }

} // namespace

Keeper::Keeper(Place place, std::function<void(Report const&)> told)
    : m_place(std::move(place))
    , m_told(std::move(told))
    , m_thread([this] { run(); })
{
}

Keeper::~Keeper()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    for (auto& [id, note] : m_notes) {
        shut(note);
        hold(file_of(m_place, id), false);
    }
}

fs::path Keeper::file_of(Place const& place, std::string const& id)
{
    return place.folder / (id + std::string(EXTENSION));
}

std::string Keeper::open(std::string path)
{
    std::string id = fresh_id();
    push(Moved { id, std::move(path) });
    return id;
}

void Keeper::applying(
    std::string const& id, std::optional<rope::Rope> before, std::vector<document::Change> changes, std::uint64_t edits)
{
    push(Applying { id, std::move(before), std::move(changes), edits });
}

std::uint64_t Keeper::saving(std::string const& id, std::uint64_t edits)
{
    return push(Saving { id, edits });
}

bool Keeper::settle(std::uint64_t ticket, std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_lock);
    return m_done.wait_for(lock, bound, [&] { return m_finished >= ticket; });
}

void Keeper::durable(std::string const& id, std::uint64_t edits)
{
    push(Durable { id, edits });
}

void Keeper::moved(std::string const& id, std::string path)
{
    push(Moved { id, std::move(path) });
}

void Keeper::close(std::string const& id)
{
    push(Close { id });
}

void Keeper::forget(std::string const& id)
{
    // Not one of this run's: its file alone goes, on the thread, after
    // what was handed over before.
    push(Close { id });
}

void Keeper::wait()
{
    std::unique_lock lock(m_lock);
    m_idle.wait(lock, [&] { return m_jobs.empty() && !m_busy; });
}

std::uint64_t Keeper::push(Job job)
{
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(m_lock);
        m_jobs.push_back(std::move(job));
        ticket = ++m_pushed;
    }
    m_wake.notify_one();
    return ticket;
}

void Keeper::run()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty() && m_stop)
            return;
        std::deque<Job> jobs;
        jobs.swap(m_jobs);
        std::uint64_t const through = m_pushed;
        m_busy = true;
        lock.unlock();
        std::vector<std::string> touched;
        for (Job& job : jobs) {
            std::visit(
                [&](auto&& taken) {
                    touched.push_back(taken.id);
                    take(std::move(taken));
                },
                std::move(job));
        }
        for (std::string const& id : touched) {
            auto const it = m_notes.find(id);
            if (it != m_notes.end() && !it->second.waiting.empty())
                flush(it->second);
        }
        lock.lock();
        m_busy = false;
        m_finished = through;
        m_done.notify_all();
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}

Keeper::Note& Keeper::note(std::string const& id)
{
    return m_notes[id];
}

void Keeper::take(Applying&& job)
{
    Note& kept = note(job.id);
    if (!kept.text) {
        if (!job.before)
            return; // Nothing to begin from: the caller started late.
        // A text of the thread's own, so the note's edits needn't copy the
        // parts it would share with this one.
        kept.text = rope::Rope(job.before->to_string());
        kept.edits = job.edits - 1;
    }
    if (!kept.begun) {
        fs::path const file = file_of(m_place, job.id);
        if (!begin(kept, file, *kept.text, kept.edits))
            return;
        hold(file, true);
    }
    if (!journal::apply(*kept.text, job.changes)) {
        fail(kept, "an edit didn't fit the kept text");
        return;
    }
    kept.edits = job.edits;
    journal::Edit edit { job.edits, std::move(job.changes) };
    append(kept, journal::frame(edit, kept.chain, m_place.seal ? &*m_place.seal : nullptr));
    // Kept edits are only ever cut at a save mark, so typing that goes on
    // where the last kept edit ended joins it rather than keeping a list of
    // its own per key until the next save.
    bool const marked
        = !kept.saved.empty() && !kept.kept.empty() && kept.saved.back().first.edits >= kept.kept.back().edits;
    if (!marked && !kept.kept.empty() && extend(kept.kept.back(), edit))
        return;
    kept.kept.push_back(std::move(edit));
}

void Keeper::take(Saving&& job)
{
    Note& kept = note(job.id);
    if (!kept.begun || !kept.text || kept.edits != job.edits)
        return;
    journal::Saved saved { job.edits, journal::mark_of(*kept.text) };
    append(kept, journal::frame(saved, kept.chain, m_place.seal ? &*m_place.seal : nullptr));
    kept.saved.emplace_back(saved, *kept.text);
    ++kept.marks_after_base;
    // The save's file may land only once this mark is on the disk (see
    // `settle`): a file text the journal has no mark for is then never the
    // note's own save.
    kept.sync_now = true;
}

void Keeper::take(Durable&& job)
{
    Note& kept = note(job.id);
    if (!kept.begun || !kept.text || job.edits < kept.base_edits)
        return;
    std::optional<rope::Rope> at;
    if (job.edits == kept.edits) {
        at = *kept.text;
    } else {
        for (auto const& [saved, text] : kept.saved) {
            if (saved.edits == job.edits)
                at = text;
        }
    }
    // A text the thread never held stays in the journal as it is.
    if (!at)
        return;
    std::erase_if(kept.kept, [&](journal::Edit const& edit) { return edit.edits <= job.edits; });
    std::erase_if(kept.saved, [&](auto const& saved) { return saved.first.edits <= job.edits; });
    // Begun anew, the journal is written again from its base: in a long note
    // the whole text, which the next save's mark would then wait for. Until
    // what followed a long base outweighs it, the journal goes on as it is,
    // saves and all; read back, the file's text picks out where it stands.
    if (kept.base_bytes > LONG_BASE && kept.after_base < kept.base_bytes && kept.marks_after_base < MARKS_BEFORE_ANEW)
        return;
    fs::path const file = file_of(m_place, job.id);
    shut(kept);
    kept.begun = false;
    kept.waiting.clear();
    std::error_code error;
    if (kept.kept.empty()) {
        fs::remove(file, error);
        kept.saved.clear();
        return;
    }
    // What came after the saved text begins the journal anew, written beside
    // it and put in its place whole, so a crash meanwhile leaves one of the two.
    fs::path const aside = fs::path(file).concat(".new");
    if (!begin(kept, aside, *at, job.edits))
        return;
    journal::Seal const* seal = m_place.seal ? &*m_place.seal : nullptr;
    std::size_t next_mark = 0;
    for (journal::Edit const& edit : kept.kept) {
        append(kept, journal::frame(edit, kept.chain, seal));
        while (next_mark < kept.saved.size() && kept.saved[next_mark].first.edits <= edit.edits) {
            append(kept, journal::frame(kept.saved[next_mark++].first, kept.chain, seal));
            ++kept.marks_after_base;
        }
    }
    std::optional<std::string> const wrote = write_all(kept.fd, kept.waiting);
    kept.waiting.clear();
    if (!wrote)
        (void)::fdatasync(kept.fd);
    if (!wrote)
        fs::rename(aside, file, error);
    if (wrote || error) {
        shut(kept);
        fs::remove(aside, error);
        fail(kept, wrote ? *wrote : error.message());
        return;
    }
    // The file goes on being written through the same open file, still
    // locked against another wendle's start taking it for a crash's.
    kept.synced_at = seconds_now();
}

void Keeper::take(Moved&& job)
{
    Note& kept = note(job.id);
    if (kept.path == job.path)
        return;
    kept.path = std::move(job.path);
    if (kept.begun)
        append(kept, journal::frame(journal::Moved { kept.path }, kept.chain, m_place.seal ? &*m_place.seal : nullptr));
}

void Keeper::take(Close&& job)
{
    auto const it = m_notes.find(job.id);
    if (it != m_notes.end()) {
        shut(it->second);
        m_notes.erase(it);
    }
    std::error_code ignored;
    fs::remove(file_of(m_place, job.id), ignored);
    hold(file_of(m_place, job.id), false);
}

bool Keeper::begin(Note& kept, fs::path const& file, rope::Rope const& base, std::uint64_t edits)
{
    if (kept.failed)
        return false;
    std::error_code error;
    fs::create_directories(m_place.folder, error);
    kept.fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (kept.fd < 0) {
        fail(kept, error_text(errno));
        return false;
    }
    // Held while this run writes it: another wendle starting meanwhile
    // leaves a journal it can't lock alone (`found`).
    (void)::flock(kept.fd, LOCK_EX | LOCK_NB);
    kept.chain = journal::Chain { fresh_number(), 0 };
    auto framed = journal::frame(
        journal::Base { kept.path, edits, base.to_string() }, kept.chain, m_place.seal ? &*m_place.seal : nullptr);
    if (!framed) {
        fail(kept, framed.error().message());
        return false;
    }
    kept.waiting = std::string(journal::magic()) + *framed;
    kept.base_bytes = kept.waiting.size();
    kept.after_base = 0;
    kept.marks_after_base = 0;
    kept.begun = true;
    kept.base_edits = edits;
    kept.synced_at = 0.0;
    return true;
}

void Keeper::append(Note& kept, wendle_shared::Result<std::string> frame)
{
    if (!frame) {
        fail(kept, frame.error().message());
        return;
    }
    kept.after_base += frame->size();
    kept.waiting += *frame;
}

void Keeper::flush(Note& kept)
{
    if (kept.fd < 0) {
        kept.waiting.clear();
        return;
    }
    if (std::optional<std::string> const error = write_all(kept.fd, kept.waiting)) {
        kept.waiting.clear();
        fail(kept, *error);
        return;
    }
    kept.waiting.clear();
    double const now = seconds_now();
    if (std::exchange(kept.sync_now, false) || now - kept.synced_at >= SYNC_EVERY) {
        (void)::fdatasync(kept.fd);
        kept.synced_at = now;
    }
    if (m_told)
        m_told(Report { kept.path, kept.edits, kept.text ? kept.text->len_chars() : 0, std::nullopt });
}

void Keeper::shut(Note& kept)
{
    if (kept.fd >= 0)
        ::close(kept.fd);
    kept.fd = -1;
}

void Keeper::fail(Note& kept, std::string text)
{
    // Told once; the note's typing is then kept only by its saves.
    shut(kept);
    kept.begun = false;
    if (!std::exchange(kept.failed, true) && m_told)
        m_told(Report { kept.path, kept.edits, 0, std::move(text) });
}

std::vector<Found> Keeper::found(Place const& place)
{
    std::vector<Found> out;
    std::error_code error;
    for (fs::directory_iterator it(place.folder, error), end; !error && it != end; it.increment(error)) {
        fs::path const& file = it->path();
        if (file.extension() != EXTENSION || !it->is_regular_file(error))
            continue;
        // A journal another running wendle holds is that run's own.
        if (!is_held(file)) {
            int const fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            bool const taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::close(fd);
            if (taken)
                continue;
        }
        auto bytes = wendle_fs::io::read_file(file);
        if (!bytes)
            continue;
        std::optional<journal::Read> read = journal::read(*bytes, place.seal ? &*place.seal : nullptr);
        if (read)
            out.push_back(Found { file.stem().string(), std::move(*read) });
    }
    return out;
}

} // namespace wendle_core::typing::keeper
