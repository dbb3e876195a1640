// Builds any bytes with the standard context and the stub host modules and,
// when they compile, calls every top-level function under a budget of
// 100,000 steps and an allowance of 1 MiB, with arguments of several kinds.
// Every call ends as a value or an error; nothing is charged past the
// allowance, and what a call made is given back once its values are gone
// (but for reference cycles, which keep their charge by design).
#include "rune/budget.hpp"
#include "rune/build.hpp"
#include "rune/context.hpp"
#include "rune/memory.hpp"
#include "rune/unit.hpp"
#include "rune/vm.hpp"
#include "support/fuzz_check.hpp"
#include "support/sanitizer.hpp"
#include "support/stub_wendle.hpp"

#if RUNE_TEST_ASAN
#include <sanitizer/lsan_interface.h>
// Part of every sanitizer runtime, declared in a header gcc does not ship.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint64_t BUDGET = 100'000;
constexpr std::size_t ALLOWANCE = std::size_t { 1 } << 20;
/// What the interpreter holds beyond charged values: its frames' first
/// chunk, error records, the stub's lists.
constexpr std::size_t OVERHEAD = std::size_t { 4 } << 20;

/// The heap the process holds now, where the sanitizer counts it.
std::size_t held()
{
#if RUNE_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return 0;
#endif
}

/// The arguments a function of `n` parameters is given: a mix of kinds.
std::vector<rune::Value> arguments(std::size_t n)
{
    std::vector<rune::Value> args;
    for (std::size_t i = 0; i < n; ++i) {
        switch (i % 4) {
        case 0:
            args.push_back(rune::Value::integer(3));
            break;
        case 1: {
            auto s = rune::Value::string("notes/a.md");
            args.push_back(s ? std::move(*s) : rune::Value());
            break;
        }
        case 2: {
            rune::Value const items[] = { rune::Value::integer(2), rune::Value::integer(1) };
            auto v = rune::Value::vec(items);
            args.push_back(v ? std::move(*v) : rune::Value());
            break;
        }
        default: {
            auto e = rune::testkit::stub::event_object("notes/b.md");
            args.push_back(e ? std::move(*e) : rune::Value::none());
            break;
        }
        }
    }
    return args;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static rune::Context const context = rune::testkit::stub::script_context();
    static auto const runtime = context.runtime();
    FUZZ_CHECK(runtime.has_value());

    rune::Sources sources;
    sources.insert({ "fuzz.rn", std::string(reinterpret_cast<char const*>(data), size), {} });
    rune::Diagnostics diagnostics;
    auto unit = rune::build(sources, context, diagnostics);
    FUZZ_CHECK(unit.has_value() != diagnostics.has_errors());
    if (!unit)
        return 0;

        // Scripts may make reference cycles, which leak by design (there is no
        // cycle collector); the hostile tests check that all else is given back.
#if RUNE_TEST_ASAN
    __lsan::ScopedDisabler const cycles_leak;
#endif
    rune::memory::Scope const allowance(ALLOWANCE);
    std::size_t const compiled = held();
    {
        rune::Vm vm(*runtime, *unit);
        for (std::string_view name : (*unit)->function_names()) {
            std::optional<rune::Value> fn = vm.lookup_function(name);
            FUZZ_CHECK(fn.has_value());
            rune::FnInfo const* info = (*unit)->function(name);
            std::vector<rune::Value> args = arguments(info->params);
            rune::budget::Scope const steps(BUDGET);
            auto result = vm.call(*fn, args);
            FUZZ_CHECK(rune::memory::left() <= ALLOWANCE);
            // What a call keeps is bounded by what it was allowed.
            FUZZ_CHECK(held() <= compiled + (ALLOWANCE - rune::memory::left()) + OVERHEAD);
            if (!result)
                FUZZ_CHECK(!result.error().describe().empty());
            // Handlers the stub kept are called later, as a host does.
            std::vector<rune::testkit::stub::Handler> const kept = rune::testkit::stub::handlers();
            for (auto const& handler : kept) {
                auto event = rune::testkit::stub::event_object("notes/c.md");
                if (!event)
                    break;
                rune::Value handler_args[] = { std::move(*event) };
                (void)vm.call(handler.function, handler_args);
                FUZZ_CHECK(rune::memory::left() <= ALLOWANCE);
            }
            rune::testkit::stub::reset();
        }
    }
    return 0;
}
