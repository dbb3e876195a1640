#pragma once

// Running small scripts in tests: compile one source, call a function, and
// read the outcome as text.

#include "rune/build.hpp"
#include "rune/context.hpp"
#include "rune/diagnostics.hpp"
#include "rune/value.hpp"
#include "rune/vm_error.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace rune::testkit {

struct Run {
    /// Empty when the source compiled.
    std::string compile_errors;
    /// Every diagnostic, warnings included, as `emit_plain` writes them.
    std::string diagnostics;
    std::optional<Value> value;
    std::optional<VmError> error;
};

/// Compiles `source` with the standard context and calls its function `fn` with no arguments under
/// the given budget and allowance. A source without a `fn` is taken as the
/// body of `fn main()`.
Run run(std::string const& source, std::string const& fn = "main", uint64_t budget = 10'000'000,
    std::size_t allowance = std::size_t { 64 } << 20);

/// Builds the first of `sources` with `context` and `loader`, then calls
/// `fn` as `run` does.
Run run_sources(Sources& sources, Context const& context, SourceLoader* loader, std::string const& fn, uint64_t budget,
    std::size_t allowance);

/// Builds the crate of `files` ("main.rn" its root, modules by the
/// `mod.rn`-then-`.rn` rule) and calls `fn`.
Run run_crate(std::map<std::string, std::string> const& files, Context const& context, std::string const& fn = "main");

/// `show` of the value, `{kind}: {description}` of an error, or
/// `compile: {first error message}`.
std::string outcome_of(Run const& run);

/// A value as tests compare it: `1`, `1u64`, `1.5`, `"text"`, `[1, 2]`,
/// `(1,)`, `#{"a": 1}`, `Some(1)`, `None`, `Ok(1)`, `()`, `'c'`, `true`;
/// other values by their type name in angle brackets.
std::string show(Value const& value);

std::string kind_name(VmErrorKind kind);

/// `show` of the result, `{kind}: {description}` of an error, or
/// `compile: {first error message}`.
std::string outcome(std::string const& source, uint64_t budget = 10'000'000);

} // namespace rune::testkit
