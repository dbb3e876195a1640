#pragma once

#include "wendle_core/document/document.hpp"

#include "support/fake_clock.hpp"
#include "support/result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_test {

/// A document whose edits are timed by a clock the test moves, so that
/// grouping typing into undo steps is deterministic.
struct DocumentFixture {
    FakeClock clock;
    wendle_core::document::Document doc;

    explicit DocumentFixture(std::string_view text)
        : doc(text, [this] { return clock.now().time_since_epoch(); })
    {
    }

    /// Types `text` at `at`, leaving the caret after it.
    void type(size_t at, std::string text)
    {
        using namespace wendle_core::document;
        size_t const end = at + text.size();
        ASSERT_THAT(
            doc.commit({ Change { std::move(text), at, at } }, { Selection::caret(end) }, EditKind::Insert), IsOk());
    }

    /// Types `text` at the first selection's head.
    void type(std::string text) { type(doc.selections()[0].head, std::move(text)); }
};

/// The anchor and head of each selection, for comparing in one expectation.
inline std::vector<std::pair<size_t, size_t>> ends(std::vector<wendle_core::document::Selection> const& selections)
{
    std::vector<std::pair<size_t, size_t>> out;
    for (auto const& selection : selections)
        out.emplace_back(selection.anchor, selection.head);
    return out;
}

} // namespace wendle_test
