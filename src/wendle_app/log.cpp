/*
 * Sends each line to one place, chosen under a lock: the sink a Capture put in, else the logging
 * facility once that is installed, else standard error. Capture swaps the sink under the same
 * lock.
 */
#include "wendle_app/log.hpp"

#include "wendle_app/logging.hpp"

#include <cstdio>
#include <mutex>

namespace wendle_app::log {

namespace {

    // A local static is built on first use, so lines written during static initialization find it
    // ready.
    std::mutex& sink_lock()
    {
        static std::mutex lock;
        return lock;
    }

    Sink& current()
    {
        static Sink sink;
        return sink;
    }

    std::string_view level_name(Level level)
    {
        switch (level) {
        case Level::Error:
            return "ERROR";
        case Level::Warn:
            return "WARN";
        case Level::Info:
            return "INFO";
        case Level::Debug:
            return "DEBUG";
        }
        return "INFO";
    }

} // namespace

std::string format(Line const& line)
{
    std::string text(level_name(line.level));
    text += ' ';
    text += line.message;
    for (Field const& f : line.fields)
        text += " " + f.name + "=" + f.value;
    return text;
}

void write(Line const& line)
{
    // Held while the sink runs, so sinks are never called side by side. The mutex isn't recursive:
    // a sink mustn't call write or create a Capture.
    std::lock_guard guard(sink_lock());
    if (current()) {
        current()(line);
        return;
    }
    // Once the log files are set up the shell's lines go where every other
    // line goes, with its fields kept apart.
    if (logging::installed()) {
        logging::Level const level = line.level == Level::Error ? logging::Level::Error
            : line.level == Level::Warn                         ? logging::Level::Warn
            : line.level == Level::Info                         ? logging::Level::Info
                                                                : logging::Level::Debug;
        // Asked before the fields are copied; a line below the chosen detail is dropped here and
        // doesn't fall through to standard error.
        if (logging::enabled(level)) {
            std::vector<logging::Field> fields;
            for (Field const& f : line.fields)
                fields.push_back(logging::text(f.name, f.value));
            logging::emit(level, "wendle", line.message, std::move(fields));
        }
        return;
    }
    std::string text = format(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

Capture::Capture(Sink sink)
{
    std::lock_guard guard(sink_lock());
    // Each guard keeps the sink it replaced, so nested guards must end in reverse order.
    m_previous = std::exchange(current(), std::move(sink));
}

Capture::~Capture()
{
    std::lock_guard guard(sink_lock());
    current() = std::move(m_previous);
}

} // namespace wendle_app::log
