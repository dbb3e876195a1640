#pragma once

// Per-thread performance record of the UI frames: timed named parts, their
// allocations, repaint causes, the slowest frames and start-up steps.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_shared/set_once.hpp"

namespace wendle_perf {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

/// Milliseconds from `from` to `to` on the monotonic clock; 0 when `to` is earlier.
double elapsed_ms(Instant from, Instant to);

/// A name of static text: only string literals (or other constant arrays) make
/// one, so records may keep it without owning a copy. Compared by bytes.
class Name {
public:
    template<std::size_t N>
    consteval Name(char const (&text)[N])
        : m_text(text, N - 1)
    {
    }

    std::string_view text() const { return m_text; }
    friend bool operator==(Name a, Name b) { return a.m_text == b.m_text; }

private:
    std::string_view m_text;
};

/// One named part of one frame, summed over every span of that name.
struct Part {
    Name name;
    double ms;
    std::uint64_t allocations;
    std::uint64_t bytes;
};

/// What asked for a repaint: a source file name (static text) and a line.
struct Cause {
    std::string_view file;
    std::uint32_t line;

    friend bool operator==(Cause const&, Cause const&) = default;
    /// "file:line".
    std::string text() const;
};

/// One finished frame.
struct Frame {
    std::optional<double> before_ms;
    std::vector<Part> parts; // slowest first
    std::vector<Cause> causes;
    double at = 0;
    double ms = 0;
    std::uint64_t allocations = 0;
    std::uint64_t heap = 0;
    std::uint64_t texture_bytes = 0;
    std::uint32_t shapes = 0;
    std::uint32_t draw_calls = 0;
};

/// The compact copy of a frame kept in the window of recent frames.
struct Kept {
    std::optional<double> before_ms;
    double at;
    double ms;
    std::uint64_t allocations;
    std::uint64_t heap;
    std::uint64_t texture_bytes;
    /// 1-based positions in the record's cause table; 0 for an empty slot.
    std::array<std::uint16_t, 4> cause_ids;
    std::uint32_t draw_calls;
};

/// Running sums of one part name over every frame it ran in.
struct Total {
    Name name;
    double ms;
    std::uint64_t allocations;
    std::uint64_t bytes;
    std::uint64_t frames;
};

/// One start-up step and the milliseconds since its starting instant.
struct Step {
    Name label;
    double ms;
};

inline constexpr std::size_t RECENT_LIMIT = 20'000;
inline constexpr double RECENT_SECONDS = 60.0;
inline constexpr std::size_t SLOWEST_LIMIT = 10;

/// The recent frames, oldest first, in one vector whose dropped front is
/// moved out in bulk once it makes up half of it. A steady stream of frames
/// thus allocates nothing once the window is full, where a deque takes and
/// frees a block every few frames.
class KeptWindow {
public:
    using const_iterator = std::vector<Kept>::const_iterator;

    bool empty() const { return m_head == m_items.size(); }
    std::size_t size() const { return m_items.size() - m_head; }
    Kept const& front() const { return m_items[m_head]; }
    Kept& operator[](std::size_t i) { return m_items[m_head + i]; }
    Kept const& operator[](std::size_t i) const { return m_items[m_head + i]; }
    Kept& back() { return m_items.back(); }
    Kept const& back() const { return m_items.back(); }
    const_iterator begin() const { return m_items.begin() + static_cast<std::ptrdiff_t>(m_head); }
    const_iterator end() const { return m_items.end(); }

    void push_back(Kept const& kept) { m_items.push_back(kept); }
    void pop_front()
    {
        m_head += 1;
        if (m_head * 2 >= m_items.size()) {
            m_items.erase(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(m_head));
            m_head = 0;
        }
    }

private:
    std::vector<Kept> m_items;
    std::size_t m_head = 0;
};

/// One thread's record.
struct Record {
    std::optional<Frame> last;
    KeptWindow recent;
    std::vector<Frame> slowest; // slowest first
    std::vector<Total> totals; // first-seen order
    std::vector<Step> steps;
    std::vector<Cause> cause_table; // never shrinks
    std::uint64_t frames = 0;

    /// Adds a finished frame: totals, slowest, cause ids, the recent window, last.
    void keep(Frame frame);
};

/// The calling thread's record, created empty on first use.
Record& record();

/// Guard of a timed part: closing it (at the end of its scope) adds its time
/// and allocations to the thread's part of the same name.
class [[nodiscard]] Span {
public:
    explicit Span(Name name);
    ~Span();
    Span(Span const&) = delete;
    Span& operator=(Span const&) = delete;

    std::uint64_t count_at_open;
    std::uint64_t bytes_at_open;
    Name name;
    Instant opened;
};

/// Times a named part of the running frame until the returned guard closes.
inline Span span(Name name)
{
    return Span(name);
}

/// A thread's use of the computer so far: its time on a processor in its own
/// code and in the system's, and the pages of its memory the system had to
/// read back from the disk (major faults).
struct Usage {
    double user_s = 0;
    double system_s = 0;
    std::uint64_t pages_read = 0;

    friend Usage operator-(Usage const& to, Usage const& from)
    {
        return { to.user_s - from.user_s, to.system_s - from.system_s,
            to.pages_read >= from.pages_read ? to.pages_read - from.pages_read : 0 };
    }
    friend bool operator==(Usage const&, Usage const&) = default;
};

/// The calling thread's usage; zeros where the system can't tell.
Usage this_thread_usage();

/// Returned by start, handed back to frame.
struct FrameStart {
    std::uint64_t count_at_start;
    Instant started;
    Usage usage {};
};

struct FrameFigures {
    double ms;
    std::uint64_t allocations;
    /// What the thread used over the frame, for a watched thread; zeros otherwise.
    Usage used {};
};

/// Opens a frame on the calling (UI) thread.
FrameStart start();

/// Closes the frame opened by `started` and keeps it in the thread's record.
/// `at` is the GUI's input time in seconds at the frame's start, `before_ms`
/// the windowing layer's measure of the previous frame, `causes` the repaint
/// requests of the frame in order.
FrameFigures frame(FrameStart started, double at, std::optional<double> before_ms, std::span<const Cause> causes);

/// A monotonic instant from which start-up steps are measured.
struct Since {
    Instant at;

    /// Appends (label, ms since this instant) to the calling thread's steps.
    void starting(Name label) const;
};

/// The launch instant, taken on the first call in the process.
Since since();

/// The process's start as the shell took it; unset until it did (and in
/// processes it doesn't run in, such as tests).
inline wendle_shared::SetOnce<Instant> LAUNCHED;

/// Developer mode: set by the application, read by the logs page.
inline std::atomic<bool> DEV { false };

/// One script callback's runs.
struct ScriptPart {
    std::string name;
    std::uint64_t count;
    double total_ms;
    double max_ms;
    friend bool operator==(ScriptPart const&, ScriptPart const&) = default;
};

inline constexpr std::size_t SCRIPT_PART_LIMIT = 64;

/// One running script's time record, shared by its thread (the only
/// writer) and the application's performance view. Copied whole under its
/// lock, never held while script code runs.
struct ScriptTime {
    /// Milliseconds the compile took.
    double compile_ms = 0;
    /// Recorded runs: handled messages and timer wake-ups.
    std::uint64_t calls = 0;
    double total_ms = 0;
    /// Allocations made on the script thread during recorded runs.
    std::uint64_t allocations = 0;
    /// The slowest recorded run so far, by name, with its milliseconds.
    std::optional<std::pair<std::string, double>> slowest;
    /// The script's own timing parts, at most 64 names.
    std::vector<ScriptPart> parts;

    /// Adds one run of `name`; a new name beyond the 64th is ignored.
    void part(std::string_view name, double ms);

    friend bool operator==(ScriptTime const&, ScriptTime const&) = default;
};

} // namespace wendle_perf
