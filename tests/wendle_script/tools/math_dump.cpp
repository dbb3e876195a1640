// Calls the math module through a compiled script over random inputs and
// writes one line per call for math_oracle.py, which holds each result to
// python3's math module:
//   <function> <x as %a> [<y as %a>] <result as %a>

#include "rune/build.hpp"
#include "rune/context.hpp"
#include "rune/diagnostics.hpp"
#include "rune/vm.hpp"
#include "wendle_script/host/modules.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

// One row drives the whole run: `name` is the wrapper's name in the script, the function it calls
// in wendle::math and the first word of each output line.
struct Function {
    char const* name;
    int arguments;
    // Where python3's function is defined: it raises outside.
    double low;
    // Also caps the exponent in input(), which takes its logarithm, so it can't be zero.
    double high;
};

// The ranges keep results finite: exp(700) is about 1e304, still below the largest double, and ln
// and log10 start above zero.
constexpr Function FUNCTIONS[] = {
    { "sin", 1, -1e6, 1e6 },
    { "cos", 1, -1e6, 1e6 },
    { "tan", 1, -1e6, 1e6 },
    { "asin", 1, -1.0, 1.0 },
    { "acos", 1, -1.0, 1.0 },
    { "atan", 1, -1e6, 1e6 },
    { "atan2", 2, -1e6, 1e6 },
    { "hypot", 2, -1e300, 1e300 },
    { "exp", 1, -700.0, 700.0 },
    { "ln", 1, 1e-300, 1e300 },
    { "log10", 1, 1e-300, 1e300 },
};

// Half the inputs spread evenly, half near zero at every scale.
double input(std::mt19937_64& random, Function const& function)
{
    std::uniform_real_distribution<double> even(function.low, function.high);
    if (random() % 2 == 0)
        return even(random);
    // Draws the exponent, not the value: for asin it runs from -30 to 0, for sin from -30 to 6.
    std::uniform_real_distribution<double> scale(-30.0, std::log10(std::fabs(function.high)));
    double const magnitude = std::pow(10.0, scale(random));
    // Where `low` is above zero the sign stays positive; otherwise half of these inputs for ln
    // would be clamped to 1e-300.
    double const signed_value = random() % 2 == 0 || function.low > 0 ? magnitude : -magnitude;
    return std::clamp(signed_value, function.low, function.high);
}

} // namespace

int main(int argc, char** argv)
{
    // The count is per function, not for the whole run.
    int const count = argc > 1 ? std::stoi(argv[1]) : 10000;
    rune::Context context = rune::Context::with_std();
    auto math = wendle_script::host::math_module({});
    if (!math || !context.install(*math)) {
        std::cerr << "the math module can't be installed\n";
        return 1;
    }
    std::string source;
    for (Function const& function : FUNCTIONS) {
        // Every wrapper takes x and y, so the loop below can call them all alike; those of one
        // argument ignore y.
        source += function.arguments == 1
            ? fmt::format("pub fn {0}(x, y) {{ wendle::math::{0}(x) }}\n", function.name)
            : fmt::format("pub fn {0}(x, y) {{ wendle::math::{0}(x, y) }}\n", function.name);
    }
    // Taken after the install, so that it includes the math module.
    auto runtime = context.runtime();
    rune::Sources sources;
    sources.insert(rune::Source { "main.rn", source, std::nullopt });
    rune::Diagnostics diagnostics;
    auto unit = rune::build(sources, context, diagnostics, nullptr);
    if (!runtime || !unit) {
        std::string text;
        rune::emit_plain(diagnostics, sources, text);
        std::cerr << text << '\n';
        return 1;
    }
    rune::Vm vm(*runtime, *unit);
    // A fixed seed, so a failing line can be had again by another run of the same build.
    std::mt19937_64 random(193);
    for (Function const& function : FUNCTIONS) {
        auto callee = vm.lookup_function(function.name);
        if (!callee) {
            std::cerr << "no " << function.name << '\n';
            return 1;
        }
        for (int i = 0; i < count; ++i) {
            double const x = input(random, function);
            double const y = input(random, function);
            std::vector<rune::Value> args { rune::Value::real(x), rune::Value::real(y) };
            auto result = vm.call(*callee, args);
            // A failed call and a result that isn't a float both end up empty here, and either
            // stops the run.
            std::optional<double> const got = result ? result->as_f64() : std::nullopt;
            if (!got) {
                std::cerr << function.name << ": no float\n";
                return 1;
            }
            // %a's hexadecimal form is exact, so the oracle reads the very doubles used here.
            if (function.arguments == 1)
                std::cout << fmt::format("{} {:a} {:a}\n", function.name, x, *got);
            else
                std::cout << fmt::format("{} {:a} {:a} {:a}\n", function.name, x, y, *got);
        }
    }
}
