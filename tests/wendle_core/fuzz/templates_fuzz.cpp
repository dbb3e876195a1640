// Reads arbitrary text as a template, as a vault's templates folder holds
// them (shared with the vault, or pasted from elsewhere), and fills it the
// way a new note from it is made. Reading and filling never fail; filling
// the same template twice gives the same note, its caret inside the text,
// and taking the "template-for:" lines out leaves none for the next look.
#include "wendle_core/templates/front_matter.hpp"
#include "wendle_core/templates/template.hpp"
#include "wendle_shared/utf8.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "support/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace wendle_core::templates;
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    // Notes are read as UTF-8; a template that isn't is never offered.
    if (!wendle_shared::utf8::is_valid(text))
        return 0;

    auto const read = parse(text);
    FUZZ_CHECK(read == parse(text));
    (void)read.calls();
    auto const asks = read.asks();
    auto const plugins = read.plugin_calls();

    // 2024-03-07 10:30:15 UTC.
    constexpr int64_t NOW = 1709807415;
    Context const context { "Meeting", "Projects/Alpha", "Projects/Alpha/Meeting.md", "picked", "copied",
        wendle_core::daily::Date { std::chrono::year { 2024 }, std::chrono::month { 3 }, std::chrono::day { 7 } } };
    Answers answers;
    answers.answers.assign(asks.size() / 2, "answer");
    answers.plugins.assign(plugins.size(), std::optional<std::string>("from a plugin"));
    auto const filled = read.fill(context, answers, NOW);
    FUZZ_CHECK(filled == read.fill(context, answers, NOW));
    FUZZ_CHECK(!filled.cursor || *filled.cursor <= wendle_shared::utf8::count_chars(filled.text));

    (void)front_matter(text);
    (void)template_for(text);
    std::string const without = without_template_for(text);
    FUZZ_CHECK(!template_for(without));
    FUZZ_CHECK(without_template_for(without) == without);
    return 0;
}
