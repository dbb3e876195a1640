#pragma once

#include "rune/context.hpp"
#include "rune/result.hpp"
#include "rune/value.hpp"
#include "rune/vm_error.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace rune {

class Unit;
class Interpreter;

/// Runs the functions of one compiled unit. A Vm and its values belong to
/// the thread that made them.
class Vm {
public:
    /// Script calls nest at most this deep by default.
    ///
    /// Each level of a script call costs about 0.5 KiB of C++ stack in a
    /// release build and 2.4 KiB in the sanitizer test build (measured by
    /// the depth test, RuneDepth.StackUsedPerCallLevel, with a function whose
    /// call sits inside an `if` and a binary operator), so 1,024 levels fit
    /// an 8 MiB thread with room to spare.
    /// Deeper nesting still stops cleanly: calls also end with the depth
    /// error when the thread's own stack is nearly used up.
    static constexpr std::size_t DEFAULT_DEPTH_LIMIT = 1024;

    Vm(std::shared_ptr<RuntimeContext const> runtime, std::shared_ptr<Unit const> unit);
    ~Vm();
    Vm(Vm const&) = delete;
    Vm& operator=(Vm const&) = delete;

    /// A function value for a top-level function of the root source; empty
    /// when there is none by that name.
    std::optional<Value> lookup_function(std::string_view name) const;

    /// Calls a function value with `args` (moved in), under the thread's
    /// budget and memory allowance. Every outcome is a value: the result,
    /// or the error that ended the call.
    Result<Value, VmError> call(Value const& fn, std::span<Value> args);

    void set_depth_limit(std::size_t limit);
    std::size_t depth_limit() const;

private:
    std::shared_ptr<RuntimeContext const> m_runtime;
    std::shared_ptr<Unit const> m_unit;
    std::unique_ptr<Interpreter> m_interpreter;
};

} // namespace rune
