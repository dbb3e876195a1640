// Whole-note parses of arbitrary bytes, with the math settings taken from the
// first byte: every result must keep the line model's invariants.
#include "../markdown/line_invariants.hpp"

#include "wendle_core/markdown/parse.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace wendle_core::markdown;
    if (size == 0)
        return 0;
    syntax::SyntaxRegistry registry;
    registry.draw_math = (data[0] & 1) != 0;
    registry.math_single_dollar = (data[0] & 2) != 0;
    if (data[0] & 4)
        registry.register_syntax(std::make_shared<syntax::Delimited>("f/x", "{{", "}}", syntax::Look {}));
    std::string_view text(reinterpret_cast<char const*>(data) + 1, size - 1);
    auto records = parse::parse_with(text, registry);
    if (auto broken = testing::broken_invariant(text, records)) {
        std::fprintf(stderr, "invariant broken: %s\n", broken->c_str());
        std::abort();
    }
    return 0;
}
