#pragma once

// A stand-in for the host's `wendle` modules, as plugin scripts see them:
// `log::info/warn`, `events::on(Event, handler)` keeping the handler to be
// called later, the native enum `Event`, and a name type without display
// (`wendle::commands::name(text)` gives a `::wendle::CommandName`). Built
// with the native type interface, as the real ones are.

#include "rune/context.hpp"
#include "rune/value.hpp"

#include <string>
#include <vector>

namespace rune::testkit::stub {

/// The std context with the stub modules installed.
Context script_context();

/// What `log::info` and `log::warn` were given, in order ("warn: " before
/// warnings).
std::vector<std::string>& logged();

/// A handler kept by `events::on`: the event's variant name and the function.
struct Handler {
    std::string event;
    Value function;
};
std::vector<Handler>& handlers();

/// An event object as handlers receive it: an Object with `path`.
Result<Value, VmError> event_object(std::string_view path);

/// Forgets what was logged and the handlers kept.
void reset();

} // namespace rune::testkit::stub
