#pragma once

// The process's one logging facility: levelled events with a target and named
// fields pass a level gate and go to the day's log file (through a writer
// thread), to standard error when asked, and to the in-app journal.

#include <wendle_ui/settings.hpp>

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace wendle_core::journal {
class Journal;
}

namespace wendle_app::logging {

enum class Level : uint8_t { Error = 0, Warn = 1, Info = 2, Debug = 3, Trace = 4 };

/// A named value of an event. Text values are quoted in log lines; the rest
/// (numbers, flags, debug forms) are written plain.
struct Field {
    std::string name;
    std::string value;
    bool text = true;
};

/// A text field.
Field text(std::string name, std::string value);
/// The text as log lines quote a text field: in double quotes, with quotes,
/// backslashes and control characters escaped.
std::string quoted(std::string_view value);
/// A field in its plain (debug) form.
template<typename T> Field plain(std::string name, T const& value)
{
    return Field { std::move(name), fmt::format("{}", value), false };
}

struct Event {
    Level level = Level::Info;
    std::string target;
    std::string message;
    std::vector<Field> fields;
};

inline constexpr uint64_t DAILY_CAP = 16'777'216;
inline constexpr size_t QUEUE_LINES = 128'000;
inline constexpr size_t FILES_KEPT = 7;
inline constexpr size_t PLUGIN_TEXT_MAX = 2'000;

using Clock = std::function<std::chrono::system_clock::time_point()>;

/// Seconds since 1970 of the moment; 0 before 1970.
int64_t unix_seconds(std::chrono::system_clock::time_point at);

/// The event as one log line with its line end.
std::string format_line(Event const& event, std::chrono::system_clock::time_point at);

/// "wendle.YYYY-MM-DD.log" for the UTC day of the moment.
std::string file_name(int64_t unix_secs);

/// The level a `log_detail` setting lets through.
Level level_of(wendle_ui::settings::LogDetail detail);

/// Deletes the oldest "wendle…log" files (by creation time) until fewer than
/// FILES_KEPT remain, leaving room for the one about to begin. Problems go to
/// the error stream.
void prune(std::filesystem::path const& folder, std::FILE* errors = stderr);

/// The day's log file, begun again at the first write after each UTC midnight.
class DailyFile {
public:
    /// Opens the file of the moment's day (pruning first); gives nothing when it can't.
    static std::unique_ptr<DailyFile> open(std::filesystem::path folder, int64_t unix_secs, std::FILE* errors = stderr);
    ~DailyFile();
    DailyFile(DailyFile const&) = delete;
    DailyFile& operator=(DailyFile const&) = delete;

    /// Writes the whole line into the file of its moment's UTC day (retrying
    /// interrupted writes); false when it failed.
    bool write(std::string_view line, int64_t unix_secs);

private:
    DailyFile(std::filesystem::path folder, std::FILE* errors);
    bool begin(int64_t day);

    std::filesystem::path m_folder;
    std::FILE* m_errors;
    int m_fd = -1;
    int64_t m_day = -1;
};

/// The daily cap in front of a writer: at most DAILY_CAP bytes per UTC day;
/// the line that crosses the cap is still written whole, later ones that day
/// are dropped and count as written.
class Capped {
public:
    using Write = std::function<bool(std::string_view line, int64_t unix_secs)>;
    explicit Capped(Write inner);
    bool write(std::string_view line, int64_t unix_secs);
    uint64_t written_today() const { return m_count; }

private:
    Write m_inner;
    int64_t m_day = 0;
    uint64_t m_count = 0;
};

/// The log-writer thread with its bounded queue. Lines are dropped when the
/// queue is full; nothing ever waits for the disk but this thread.
class Writer {
public:
    explicit Writer(Capped::Write write, size_t capacity = QUEUE_LINES);
    /// Writes what is queued, then ends the thread.
    ~Writer();
    Writer(Writer const&) = delete;
    Writer& operator=(Writer const&) = delete;

    /// Queues the line made at the moment; false when the queue was full (or
    /// the writer closed) and the line dropped.
    bool push(std::string line, int64_t unix_secs);

    /// Writes what is queued and ends the thread; later lines are dropped.
    void close();

private:
    void run();

    Capped m_capped;
    size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<int64_t, std::string>> m_queue;
    bool m_stop = false;
    std::thread m_thread;
};

/// The last lines that went to the log file, kept where a fatal signal's
/// handler can read them: fixed slots, no lock and no allocation on either
/// side. A line written while the handler reads is left out, not torn.
class Recent {
public:
    static constexpr std::size_t LINES = 60;
    /// Longer lines keep their start, cut on a character boundary.
    static constexpr std::size_t LINE_BYTES = 1024;

    /// Keeps one line (its final line feed dropped).
    void keep(std::string_view line) noexcept;
    /// Writes the kept lines to `fd`, oldest first, joined by line feeds and
    /// with none after the last; false when there is none. Safe in a signal
    /// handler.
    bool write_to(int fd) const noexcept;

private:
    std::array<std::array<char, LINE_BYTES>, LINES> m_text {};
    std::array<std::atomic<std::size_t>, LINES> m_length {};
    /// The number (from 1) of the line a slot holds; 0 while it is written.
    std::array<std::atomic<std::uint64_t>, LINES> m_number {};
    std::atomic<std::uint64_t> m_next { 0 };
};

struct Options {
    /// The log folder; none means no log files.
    std::optional<std::filesystem::path> folder;
    /// Copy every line to standard error.
    bool to_stderr = false;
    Clock clock = [] { return std::chrono::system_clock::now(); };
    /// Where the journal feed goes; the process's journal when null.
    wendle_core::journal::Journal* journal = nullptr;
    std::FILE* errors = stderr;
};

/// The facility: gate, file output, standard-error copy, journal feed.
class Logger {
public:
    explicit Logger(Options options);
    ~Logger();

    bool enabled(Level level) const { return static_cast<uint8_t>(level) <= m_level.load(std::memory_order_relaxed); }
    void set_level(Level level) { m_level.store(static_cast<uint8_t>(level), std::memory_order_relaxed); }
    Level level() const { return static_cast<Level>(m_level.load(std::memory_order_relaxed)); }
    bool has_file() const { return m_writer != nullptr; }

    /// Passes the event through the gate and on to every output.
    void log(Event const& event);

    /// Flushes the file output and ends it; the other outputs go on.
    void close_files();

    /// Writes the last lines that went to the log file in `folder` to `fd`
    /// (see Recent::write_to); false when this logger writes no file there
    /// or has written nothing. Safe in a signal handler.
    bool write_recent(char const* folder, int fd) const noexcept;

private:
    Options m_options;
    std::atomic<uint8_t> m_level { static_cast<uint8_t>(Level::Info) };
    std::unique_ptr<Writer> m_writer;
    /// The folder's path as text, made once, for the signal handler.
    std::string m_folder_text;
    Recent m_recent;
};

/// Kept by start-up until it returns; dropping it flushes the log files.
class Guard {
public:
    Guard() = default;
    explicit Guard(Logger* logger)
        : m_logger(logger)
    {
    }
    Guard(Guard&& other) noexcept
        : m_logger(std::exchange(other.m_logger, nullptr))
    {
    }
    Guard& operator=(Guard&&) = delete;
    ~Guard();

private:
    Logger* m_logger = nullptr;
};

/// Sets up the process's facility once: the log folder (made, mode 0700)
/// when given, standard error when WENDLE_LOG is set, the journal feed,
/// forwarding of SDL's log output at warning and above, and of what page
/// documents report (as warnings under "wendle::crdt"). A second call keeps
/// the first facility and gives an empty guard.
Guard install(std::optional<std::filesystem::path> log_folder);

/// The process's installed facility, or null.
Logger* installed();

/// Applies the `log_detail` setting; does nothing before `install`.
void set_level(wendle_ui::settings::LogDetail detail);

/// The event a plugin's log line becomes (see `plugin`).
Event plugin_event(std::string_view plugin_id, int64_t level, std::string_view text);

/// A plugin's log line: levels 0 to 4, other numbers as errors; texts longer
/// than PLUGIN_TEXT_MAX code points are cut.
void plugin(std::string_view plugin_id, int64_t level, std::string_view text);

/// Whether an event of the level would be logged by the installed facility.
bool enabled(Level level);

/// Logs through the installed facility (nothing when none).
void emit(Level level, std::string_view target, std::string message, std::vector<Field> fields = {});

} // namespace wendle_app::logging

// Formatting only happens once the gate lets the level through.
#define WENDLE_LOG(level, target, ...)                                                                                 \
    do {                                                                                                               \
        if (::wendle_app::logging::enabled(level))                                                                     \
            ::wendle_app::logging::emit(level, target, __VA_ARGS__);                                                   \
    } while (false)
#define WENDLE_ERROR(target, ...) WENDLE_LOG(::wendle_app::logging::Level::Error, target, __VA_ARGS__)
#define WENDLE_WARN(target, ...) WENDLE_LOG(::wendle_app::logging::Level::Warn, target, __VA_ARGS__)
#define WENDLE_INFO(target, ...) WENDLE_LOG(::wendle_app::logging::Level::Info, target, __VA_ARGS__)
#define WENDLE_DEBUG(target, ...) WENDLE_LOG(::wendle_app::logging::Level::Debug, target, __VA_ARGS__)
