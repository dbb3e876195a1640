#pragma once

// Where the remote component's log events go. The application points the
// sink at its own log once at start; until then, and in tests that don't,
// events go nowhere.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_remote::log {

enum class Level : uint8_t { Error, Warn, Info, Debug };

/// A named value of an event; texts are quoted in log lines, the rest
/// (numbers, flags) written plain.
struct Field {
    std::string name;
    std::string value;
    bool text = true;
};

using Sink = std::function<void(Level level, std::string_view target, std::string message, std::vector<Field> fields)>;

/// Replaces the sink; an empty one drops events.
void set_sink(Sink sink);
void emit(Level level, std::string_view target, std::string message, std::vector<Field> fields = {});

/// A flag as a plain field.
inline Field flag(std::string name, bool value)
{
    return Field { std::move(name), value ? "true" : "false", false };
}

} // namespace wendle_remote::log
