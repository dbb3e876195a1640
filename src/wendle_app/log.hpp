#pragma once

// The application's log lines: a level, a message and named fields. Until
// the log files come, lines go to standard error; tests put a sink of their
// own in place to read what was said.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_app::log {

enum class Level { Error, Warn, Info, Debug };

struct Field {
    std::string name;
    std::string value;
    friend bool operator==(Field const&, Field const&) = default;
};

struct Line {
    Level level = Level::Info;
    std::string message;
    std::vector<Field> fields;
    friend bool operator==(Line const&, Line const&) = default;
};

using Sink = std::function<void(Line const&)>;

/// Sends `line` to the sink in place; else to the log files once they are
/// set up, or to standard error before.
void write(Line const& line);

inline void info(std::string message, std::vector<Field> fields = {})
{
    write({ Level::Info, std::move(message), std::move(fields) });
}

inline void warn(std::string message, std::vector<Field> fields = {})
{
    write({ Level::Warn, std::move(message), std::move(fields) });
}

inline void debug(std::string message, std::vector<Field> fields = {})
{
    write({ Level::Debug, std::move(message), std::move(fields) });
}

/// Puts `sink` in place of the current one until the guard goes; guards
/// nest. Lines may come from any thread.
class [[nodiscard]] Capture {
public:
    explicit Capture(Sink sink);
    ~Capture();
    Capture(Capture const&) = delete;
    Capture& operator=(Capture const&) = delete;

private:
    Sink m_previous;
};

/// The line as standard error shows it: "INFO message name=value ...".
std::string format(Line const& line);

} // namespace wendle_app::log
