#include "wendle_remote/log.hpp"

#include <mutex>

namespace wendle_remote::log {

namespace {

    std::mutex& sink_lock()
    {
        static std::mutex lock;
        return lock;
    }

    Sink& sink()
    {
        static Sink installed;
        return installed;
    }

} // namespace

void set_sink(Sink installed)
{
    std::lock_guard const held(sink_lock());
    sink() = std::move(installed);
}

void emit(Level level, std::string_view target, std::string message, std::vector<Field> fields)
{
    // Copied out so a sink that logs again can't deadlock on this lock.
    Sink now;
    {
        std::lock_guard const held(sink_lock());
        now = sink();
    }
    if (now)
        now(level, target, std::move(message), std::move(fields));
}

} // namespace wendle_remote::log
