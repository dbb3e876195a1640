/*
 * Turns events into lines for daily files and entries for a journal, and routes messages from SDL
 * and the application's own libraries the same way. Logger::log formats an event, keeps the line
 * in the Recent ring and pushes it to Writer, whose thread passes it through Capped and DailyFile
 * to the disk, so logging threads don't wait for the file. install publishes one Logger through
 * g_logger; before that, emit and plugin drop what they are given. The Guard from install stops
 * the file writer, while the Logger itself lives on.
 */
#include "wendle_app/logging.hpp"

#include <crdt/log.hpp>
#include <wendle_core/journal.hpp>
#include <wendle_remote/log.hpp>
#include <wendle_script/net.hpp>

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wendle_app::logging {

namespace fs = std::filesystem;

namespace {

    constexpr int64_t DAY = 86'400;

    // Days since 1970 to a civil date without gmtime's shared state.
    void civil(int64_t days, int& y, unsigned& m, unsigned& d)
    {
        // Counts from 1 March of year 0, so a leap day is the last day of its counted year. 19782
        // (2024-02-29) becomes 739250.
        days += 719468;
        // An era is 400 years, or 146097 days. The subtraction makes negative days round down.
        // 739250 gives era 5, with 8765 days left over.
        int64_t const era = (days >= 0 ? days : days - 146096) / 146097;
        auto const doe = static_cast<unsigned>(days - era * 146097);
        // The year within the era, with leap days taken out before dividing: (8765 - 6) / 365 is
        // 23. Day of the year is then 8765 - 8400 = 365.
        unsigned const yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        unsigned const doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        // Months counted from March as 0; every five of them span 153 days. Day 365 gives month 11
        // and, on the next line, day 29.
        unsigned const mp = (5 * doy + 2) / 153;
        d = doy - (153 * mp + 2) / 5 + 1;
        // Months 10 and 11 are January and February, which belong to the next civil year: month 11
        // becomes 2, and 23 + 2000 + 1 is 2024.
        m = mp < 10 ? mp + 3 : mp - 9;
        y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    }

    /// `value` with every control character written out as an escape, so
    /// that it stays on its line; in a quoted value quotes and backslashes
    /// are escaped too.
    void escape(std::string& out, std::string_view value, bool quoted)
    {
        auto const code = [&](unsigned c) { out += fmt::format("\\u{{{:x}}}", c); };
        for (std::size_t at = 0; at < value.size(); ++at) {
            char const c = value[at];
            auto const byte = static_cast<unsigned char>(c);
            if (quoted && (c == '"' || c == '\\')) {
                out += '\\';
                out += c;
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\r') {
                out += "\\r";
            } else if (c == '\t') {
                out += "\\t";
            } else if (byte < 0x20 || byte == 0x7f) {
                code(byte);
            } else if (byte == 0xC2 && at + 1 < value.size() && static_cast<unsigned char>(value[at + 1]) >= 0x80
                && static_cast<unsigned char>(value[at + 1]) <= 0x9F) {
                // The second row of control characters, U+0080 to U+009F.
                code(static_cast<unsigned char>(value[++at]));
            } else {
                out += c;
            }
        }
    }

    void quote(std::string& out, std::string_view value)
    {
        out += '"';
        escape(out, value, true);
        out += '"';
    }

    // Indexed by the numeric value of Level, so the order must match the enum. The padding to five
    // characters keeps lines aligned.
    constexpr std::string_view LEVEL_WORDS[] = { "ERROR", " WARN", " INFO", "DEBUG", "TRACE" };

    // Nanoseconds since 1970. The creation time is preferred since every write moves the
    // modification time; the mask tells whether the file system recorded it. A failure gives 0,
    // which prune sorts as the oldest.
    int64_t birth_or_modified(fs::path const& file)
    {
        struct statx sx { };
        if (::statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
            if (sx.stx_mask & STATX_BTIME)
                return sx.stx_btime.tv_sec * 1'000'000'000LL + sx.stx_btime.tv_nsec;
            return sx.stx_mtime.tv_sec * 1'000'000'000LL + sx.stx_mtime.tv_nsec;
        }
        return 0;
    }

} // namespace

Field text(std::string name, std::string value)
{
    // The final true marks the value as text, which makes format_line quote it.
    return Field { std::move(name), std::move(value), true };
}

std::string quoted(std::string_view value)
{
    std::string out;
    quote(out, value);
    return out;
}

int64_t unix_seconds(std::chrono::system_clock::time_point at)
{
    auto const secs = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
    // A clock set before 1970 counts as 0, so the day arithmetic never sees a negative number.
    return std::max<int64_t>(secs, 0);
}

std::string format_line(Event const& event, std::chrono::system_clock::time_point at)
{
    auto const micros
        = std::max<int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count(), 0);
    int64_t const secs = micros / 1'000'000;
    int y = 0;
    unsigned m = 0, d = 0;
    civil(secs / DAY, y, m, d);
    int64_t const in_day = secs % DAY;
    // The time is UTC: 90061 seconds is day 1 and 3661 seconds into it, written
    // 1970-01-02T01:01:01.000000Z. The message goes in as it is, which is why plugin_event escapes
    // its text beforehand.
    std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z {} {}: {}", y, m, d, in_day / 3600,
        in_day / 60 % 60, in_day % 60, micros % 1'000'000, LEVEL_WORDS[static_cast<size_t>(event.level)], event.target,
        event.message);
    for (auto const& field : event.fields) {
        out += ' ';
        out += field.name;
        out += '=';
        if (field.text)
            quote(out, field.value);
        else
            out += field.value;
    }
    out += '\n';
    return out;
}

std::string file_name(int64_t unix_secs)
{
    int y = 0;
    unsigned m = 0, d = 0;
    civil(std::max<int64_t>(unix_secs, 0) / DAY, y, m, d);
    return fmt::format("wendle.{:04}-{:02}-{:02}.log", y, m, d);
}

Level level_of(wendle_ui::settings::LogDetail detail)
{
    using wendle_ui::settings::LogDetail;
    switch (detail) {
    case LogDetail::Errors:
        return Level::Error;
    case LogDetail::Warnings:
        return Level::Warn;
    case LogDetail::Info:
        return Level::Info;
    case LogDetail::Debug:
        return Level::Debug;
    }
    return Level::Info;
}

// Makes room for the file about to be opened by leaving at most FILES_KEPT - 1 logs. With
// FILES_KEPT + 1 of them present, the two oldest go.
void prune(fs::path const& folder, std::FILE* errors)
{
    std::vector<std::pair<int64_t, fs::path>> logs;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // A separate error code, so an entry whose type can't be read is skipped without ending
        // the loop through ec.
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec))
            continue;
        std::string const name = it->path().filename().string();
        if (name.starts_with("wendle") && name.ends_with("log"))
            logs.emplace_back(birth_or_modified(it->path()), it->path());
    }
    // After a failed listing nothing is deleted, as the oldest of a partial list may not be the
    // oldest of all.
    if (ec) {
        fmt::print(errors, "Error reading the log directory/files: {}\n", ec.message());
        return;
    }
    if (logs.size() < FILES_KEPT)
        return;
    std::sort(logs.begin(), logs.end());
    size_t const extra = logs.size() - (FILES_KEPT - 1);
    for (size_t i = 0; i < extra; ++i) {
        std::error_code rm_ec;
        // remove returns false without an error when the file doesn't exist, hence the two
        // messages. A failure doesn't stop the remaining removals.
        if (!fs::remove(logs[i].second, rm_ec) || rm_ec)
            fmt::print(errors, "Failed to remove old log file {}: {}\n", logs[i].second.string(),
                rm_ec ? rm_ec.message() : std::string("it was already gone"));
    }
}

DailyFile::DailyFile(fs::path folder, std::FILE* errors)
    : m_folder(std::move(folder))
    , m_errors(errors)
{
}

DailyFile::~DailyFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Gives null when the first file can't be opened, so an object returned here holds a valid
// descriptor, which write relies on.
std::unique_ptr<DailyFile> DailyFile::open(fs::path folder, int64_t unix_secs, std::FILE* errors)
{
    std::unique_ptr<DailyFile> file(new DailyFile(std::move(folder), errors));
    if (!file->begin(std::max<int64_t>(unix_secs, 0) / DAY))
        return nullptr;
    return file;
}

bool DailyFile::begin(int64_t day)
{
    prune(m_folder, m_errors);
    fs::path const path = m_folder / file_name(day * DAY);
    // O_APPEND puts every write at the end, so a second start on the same day continues the file.
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The old file is closed only once the new one is open. On failure m_fd and m_day are
    // untouched, which lets write go on with the old file.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_day = day;
    return true;
}

bool DailyFile::write(std::string_view line, int64_t unix_secs)
{
    int64_t const day = std::max<int64_t>(unix_secs, 0) / DAY;
    // Any difference counts, so a clock set back also switches to the file of that day.
    if (day != m_day) {
        // Changing files runs several system calls; the caller gets back the errno it had before
        // them.
        int const saved = errno;
        if (!begin(day)) {
            fmt::print(m_errors, "Couldn't create writer for logs: {}\n", std::strerror(errno));
            // Keep writing into the old file rather than losing the lines; try again tomorrow.
            m_day = day;
        }
        errno = saved;
    }
    while (!line.empty()) {
        ssize_t const n = ::write(m_fd, line.data(), line.size());
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, as repeating it might never end. Part of the line may
        // already be in the file.
        if (n <= 0)
            return false;
        line.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

Capped::Capped(Write inner)
    : m_inner(std::move(inner))
{
}

bool Capped::write(std::string_view line, int64_t unix_secs)
{
    int64_t const day = std::max<int64_t>(unix_secs, 0) / DAY;
    if (day != m_day) {
        m_day = day;
        m_count = 0;
    }
    // Checked before the line is added, so the line that crosses the cap is written whole: at
    // DAILY_CAP - 1, a line of 100 bytes still passes and the next is dropped. A dropped line
    // reports true, as the cap isn't an error.
    if (m_count >= DAILY_CAP)
        return true;
    m_count += line.size();
    return m_inner(line, unix_secs);
}

// The thread starts within the initializer list, so the members that run uses must be declared
// before m_thread.
Writer::Writer(Capped::Write write, size_t capacity)
    : m_capped(std::move(write))
    , m_capacity(capacity)
    , m_thread([this] { run(); })
{
}

Writer::~Writer()
{
    close();
}

// May be called again, as the destructor does after Guard has closed the files: the second call
// finds nothing to join. Lines queued before the stop are still written.
void Writer::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

bool Writer::push(std::string line, int64_t unix_secs)
{
    bool was_empty = false;
    {
        std::lock_guard lock(m_mutex);
        // A full queue refuses the line rather than making the logging thread wait for the disk.
        if (m_stop || m_queue.size() >= m_capacity)
            return false;
        was_empty = m_queue.empty();
        m_queue.emplace_back(unix_secs, std::move(line));
    }
    // The writer only sleeps on an empty queue, so only the first line of a batch needs to wake it;
    // waking it for every line costs the logging thread a system call each time.
    if (was_empty)
        m_wake.notify_one();
    return true;
}

void Writer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Woken with nothing queued means the stop was asked for. A stop with lines still queued
        // writes them first and returns on the next round.
        if (m_queue.empty())
            return;
        std::deque<std::pair<int64_t, std::string>> batch;
        // Takes the whole queue at once, so the slow writes happen without the lock. It also
        // leaves the queue empty, which makes the next push send a wake-up.
        batch.swap(m_queue);
        lock.unlock();
        for (auto const& [secs, line] : batch)
            (void)m_capped.write(line, secs); // a failed line is dropped
        // Lines may have arrived meanwhile; the wait's condition is tested before sleeping, so a
        // wake-up sent during the writes isn't missed.
        lock.lock();
    }
}

// Puts the line into a ring of fixed slots without a lock or an allocation. A slot's number tells
// write_to which line it holds.
void Recent::keep(std::string_view line) noexcept
{
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.size() > LINE_BYTES) {
        std::size_t end = LINE_BYTES;
        // Backs up while the first byte left out is a continuation byte, so no character is split.
        // If a three-byte character starts at LINE_BYTES - 1, the cut moves there and drops it
        // whole.
        while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
            --end;
        line = line.substr(0, end);
    }
    // Numbers start at 1, which leaves 0 free to mean a slot without a finished line. Number LINES
    // + 1 takes slot 0 again, over number 1.
    std::uint64_t const number = m_next.fetch_add(1, std::memory_order_relaxed) + 1;
    std::size_t const slot = (number - 1) % LINES;
    // The slot is marked unfinished before its text changes, and the release store of the number
    // comes last. Reordering these steps would let write_to accept a half-written line.
    m_number[slot].store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    std::memcpy(m_text[slot].data(), line.data(), line.size());
    m_length[slot].store(line.size(), std::memory_order_relaxed);
    m_number[slot].store(number, std::memory_order_release);
}

// Writes the kept lines oldest first, using only atomics, a buffer on the stack and write. It
// tells whether there was any line.
bool Recent::write_to(int fd) const noexcept
{
    std::uint64_t const next = m_next.load(std::memory_order_acquire);
    // The oldest number that can still be in the ring: with LINES + 3 lines logged that is 4. With
    // none logged the loop doesn't run.
    std::uint64_t const first = next > LINES ? next - LINES + 1 : 1;
    bool any = false;
    char copy[LINE_BYTES];
    for (std::uint64_t number = first; number <= next; ++number) {
        std::size_t const slot = (number - 1) % LINES;
        if (m_number[slot].load(std::memory_order_acquire) != number)
            continue;
        // The length may belong to a line being replaced; the limit keeps the copy within the
        // buffer whatever is read.
        std::size_t const length = std::min(m_length[slot].load(std::memory_order_relaxed), LINE_BYTES);
        std::memcpy(copy, m_text[slot].data(), length);
        std::atomic_thread_fence(std::memory_order_acquire);
        // The same number before and after the copy means the slot wasn't retaken. The fence above
        // keeps this second look from happening before the copy.
        if (m_number[slot].load(std::memory_order_relaxed) != number)
            continue; // taken for a newer line meanwhile
        // The separator goes before every line but the first, as keep removed the line's own
        // break. The ! stops the compiler's warning about an unused result, which a cast to void
        // alone may not.
        if (any)
            (void)!::write(fd, "\n", 1);
        (void)!::write(fd, copy, length);
        any = true;
    }
    return any;
}

Logger::Logger(Options options)
    : m_options(std::move(options))
{
    // Each early return leaves m_writer null: the logger then works without files but still fills
    // the journal and, when asked, standard error.
    if (!m_options.folder)
        return;
    std::error_code ec;
    fs::create_directories(*m_options.folder, ec);
    if (ec)
        return;
    fs::permissions(*m_options.folder, fs::perms::owner_all, ec);
    auto file = DailyFile::open(*m_options.folder, unix_seconds(m_options.clock()), m_options.errors);
    if (!file)
        return;
    m_folder_text = m_options.folder->string();
    // Held by shared_ptr so that the lambda can be copied; the file closes with the last copy.
    std::shared_ptr<DailyFile> shared = std::move(file);
    m_writer
        = std::make_unique<Writer>([shared](std::string_view line, int64_t secs) { return shared->write(line, secs); });
}

Logger::~Logger() = default;

void Logger::close_files()
{
    if (m_writer)
        m_writer->close();
}

bool Logger::write_recent(char const* folder, int fd) const noexcept
{
    // Answers only for the folder this logger writes to, so lines don't end up beside another
    // folder's logs.
    if (!m_writer || std::strcmp(folder, m_folder_text.c_str()) != 0)
        return false;
    return m_recent.write_to(fd);
}

void Logger::log(Event const& event)
{
    if (!enabled(event.level))
        return;
    auto const now = m_options.clock();
    // The line is formatted only when something will take it; the journal below gets the event in
    // parts.
    if (m_writer || m_options.to_stderr) {
        std::string line = format_line(event, now);
        if (m_options.to_stderr)
            std::fwrite(line.data(), 1, line.size(), m_options.errors);
        if (m_writer) {
            // Must come before push, which moves the line away. A line refused by a full queue is
            // still in the ring and the journal.
            m_recent.keep(line);
            (void)m_writer->push(std::move(line), unix_seconds(now));
        }
    }
    wendle_core::journal::Entry entry;
    entry.time = std::max(0.0, std::chrono::duration<double>(now.time_since_epoch()).count());
    entry.level = static_cast<uint8_t>(event.level);
    entry.source = event.target;
    entry.message = event.message;
    for (auto const& field : event.fields) {
        // Fields such as the log.category of SDL's messages appear in the file but not in the
        // journal.
        if (field.name.starts_with("log."))
            continue;
        // A field named message replaces the event's own message in the journal, while the file
        // line shows both.
        if (field.name == "message")
            entry.message = field.value;
        else if (field.name == "plugin")
            entry.plugin = field.value;
        else
            entry.fields.emplace_back(field.name, field.value);
    }
    auto& journal = m_options.journal ? *m_options.journal : wendle_core::journal::Journal::global();
    journal.push(std::move(entry));
}

namespace {

    // Set once by the first install and never cleared, so threads logging during
    // exit still find a live object.
    std::atomic<Logger*> g_logger { nullptr };
    // SDL's messages have a threshold of their own, at warnings until set_level is called.
    std::atomic<uint8_t> g_sdl_level { static_cast<uint8_t>(Level::Warn) };

    Level sdl_level(SDL_LogPriority priority)
    {
        switch (priority) {
        case SDL_LOG_PRIORITY_VERBOSE:
            return Level::Trace;
        case SDL_LOG_PRIORITY_DEBUG:
            return Level::Debug;
        case SDL_LOG_PRIORITY_INFO:
            return Level::Info;
        case SDL_LOG_PRIORITY_WARN:
            return Level::Warn;
        default:
            return Level::Error;
        }
    }

    void from_sdl(void*, int category, SDL_LogPriority priority, char const* message)
    {
        Level const level = sdl_level(priority);
        // Higher numbers mean more detail: at Warn, an Info message is dropped before any string
        // is built. What passes must still pass the logger's own level in log.
        if (static_cast<uint8_t>(level) > g_sdl_level.load(std::memory_order_relaxed))
            return;
        emit(level, "sdl", message ? message : "", { plain("log.category", category) });
    }

} // namespace

Guard::~Guard()
{
    // The installed facility outlives the guard (threads may still log while
    // the process ends); only its file writer is flushed and stopped here.
    if (m_logger)
        m_logger->close_files();
}

Guard install(std::optional<fs::path> log_folder)
{
    Options options;
    options.folder = std::move(log_folder);
    // Only the variable's presence counts; even an empty value turns standard error on.
    options.to_stderr = std::getenv("WENDLE_LOG") != nullptr;
    auto logger = std::make_unique<Logger>(std::move(options));
    Logger* expected = nullptr;
    // The first install wins. A later one has its Logger destroyed on return, writer thread
    // included, and gets an empty Guard that closes nothing.
    if (!g_logger.compare_exchange_strong(expected, logger.get()))
        return Guard {};
    SDL_LogSetOutputFunction(from_sdl, nullptr);
    // SDL hands over everything and from_sdl does the filtering, so set_level needs no call into
    // SDL.
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE);
    crdt::set_log_sink([](std::string_view message) { emit(Level::Warn, "wendle::crdt", std::string(message)); });
    wendle_remote::log::set_sink([](wendle_remote::log::Level level, std::string_view target, std::string message,
                                     std::vector<wendle_remote::log::Field> fields) {
        std::vector<Field> ours;
        ours.reserve(fields.size());
        for (auto& field : fields)
            ours.push_back(Field { std::move(field.name), std::move(field.value), field.text });
        Level const ours_level = level == wendle_remote::log::Level::Error ? Level::Error
            : level == wendle_remote::log::Level::Warn                     ? Level::Warn
            : level == wendle_remote::log::Level::Info                     ? Level::Info
                                                                           : Level::Debug;
        emit(ours_level, target, std::move(message), std::move(ours));
    });
    wendle_script::net::set_log([](wendle_script::net::Level level, std::string message, std::string plugin) {
        using Net = wendle_script::net::Level;
        Level const ours = level == Net::Error ? Level::Error
            : level == Net::Warn               ? Level::Warn
            : level == Net::Info               ? Level::Info
                                               : Level::Debug;
        emit(ours, "wendle::plugins", std::move(message), { text("plugin", std::move(plugin)) });
    });
    return Guard { logger.release() }; // never deleted: see g_logger
}

Logger* installed()
{
    // Pairs with the exchange in install: a thread that sees the pointer also sees the Logger
    // fully built.
    return g_logger.load(std::memory_order_acquire);
}

// Before install this does nothing, and the choice isn't kept for later. Afterwards it moves the
// logger's threshold and SDL's together.
void set_level(wendle_ui::settings::LogDetail detail)
{
    Logger* logger = installed();
    if (!logger)
        return;
    Level const level = level_of(detail);
    logger->set_level(level);
    g_sdl_level.store(static_cast<uint8_t>(level), std::memory_order_relaxed);
}

bool enabled(Level level)
{
    Logger const* logger = installed();
    return logger && logger->enabled(level);
}

void emit(Level level, std::string_view target, std::string message, std::vector<Field> fields)
{
    if (Logger* logger = installed())
        logger->log(Event { level, std::string(target), std::move(message), std::move(fields) });
}

Event plugin_event(std::string_view plugin_id, int64_t level, std::string_view text)
{
    // A level outside 0 to 4, such as -1 or 7, becomes Error, so a wrong number doesn't hide the
    // line.
    Level const lvl = level >= 0 && level <= 4 ? static_cast<Level>(level) : Level::Error;
    // Cut at a code point boundary: count lead bytes, not continuation bytes.
    size_t points = 0, end = 0;
    // Stops at the first byte of the character after the limit. Were the limit 2, "aéb" would stop
    // at b with end at 3, keeping both bytes of é. Shorter text is kept whole.
    for (; end < text.size(); ++end) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && points++ == PLUGIN_TEXT_MAX)
            break;
    }
    // A plugin's line break or NUL would make lines that read as the
    // application's own, or bytes no log reader expects.
    std::string message;
    message.reserve(end);
    escape(message, text.substr(0, end), false);
    // Written as logging::text because the parameter text hides the function.
    return Event { lvl, "wendle::plugins", std::move(message), { logging::text("plugin", std::string(plugin_id)) } };
}

void plugin(std::string_view plugin_id, int64_t level, std::string_view text)
{
    Logger* logger = installed();
    if (!logger)
        return;
    // The same mapping as in plugin_event, done first so that text nobody will see isn't cut and
    // escaped. The two must stay alike, or a line could be judged by one level and logged at
    // another.
    Level const lvl = level >= 0 && level <= 4 ? static_cast<Level>(level) : Level::Error;
    if (logger->enabled(lvl))
        logger->log(plugin_event(plugin_id, level, text));
}

} // namespace wendle_app::logging
