/*
 * Holds one process-wide sink behind one lock, kept while a report runs, so concurrent reports
 * reach it one by one and it must not call back here.
 */
#include "crdt/log.hpp"

#include <mutex>

namespace crdt {

namespace {

    std::mutex& sink_lock()
    {
        static std::mutex lock;
        return lock;
    }

    LogSink& sink()
    {
        static LogSink installed;
        return installed;
    }

} // namespace

void set_log_sink(LogSink installed)
{
    std::lock_guard const held(sink_lock());
    sink() = std::move(installed);
}

void report(std::string_view message)
{
    std::lock_guard const held(sink_lock());
    if (sink())
        sink()(message);
}

} // namespace crdt
