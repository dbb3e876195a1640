#pragma once

#include <functional>
#include <string_view>

namespace crdt {

/// Where the document reports what it noticed and recovered from on its
/// own (a snapshot's stored text differing from the text its history
/// gives). The application points it at its log once at start; until then,
/// and in tests that don't, reports go nowhere.
using LogSink = std::function<void(std::string_view message)>;

void set_log_sink(LogSink sink);
/// Sends a report to the sink, if there is one.
void report(std::string_view message);

} // namespace crdt
