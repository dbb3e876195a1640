// A kept undo history read back into a note: whatever the JSON says, undo
// and redo must leave a sound text and selections inside it.
#include "wendle_core/document/document.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string_view const input(reinterpret_cast<char const*>(data), size);
    // The note's text comes before the first NUL and the JSON after it. Without a NUL the whole
    // input is JSON for an empty note.
    size_t const split = input.find('\0');
    std::string_view const text = split == std::string_view::npos ? std::string_view() : input.substr(0, split);
    std::string_view const kept = split == std::string_view::npos ? input : input.substr(split + 1);

    wendle_core::document::Document doc(text);
    // With exceptions turned off, malformed JSON comes back as a discarded value, which
    // take_history must cope with too.
    auto const value = nlohmann::json::parse(kept, nullptr, false);
    if (!doc.take_history(value))
        return 0;
    auto check = [&] {
        if (!doc.text().check_invariants() || doc.selections().empty() || doc.primary() >= doc.selections().size())
            std::abort();
        for (auto const& selection : doc.selections())
            if (selection.end() > doc.len_chars())
                std::abort();
    };
    // The second round undoes what redo has just rebuilt. The cap of 2000 steps bounds the time
    // spent on one input.
    for (int round = 0; round < 2; ++round) {
        for (int steps = 0; steps < 2000 && doc.undo(); ++steps)
            check();
        for (int steps = 0; steps < 2000 && doc.redo(); ++steps)
            check();
    }
    (void)doc.history().dump();
    return 0;
}
