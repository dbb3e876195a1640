#pragma once
// Checks every laid-out line can be held to, whatever produced it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "wendle_editor/layout/records.hpp"

namespace wendle_editor::layout::testing {

/// Chars of UTF-8 text.
inline std::size_t chars_of(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

/// A line's text is always there; its maps, when it has them, cover one past
/// the end of both sides, never go back and stay in range.
inline void expect_sound(LineLayout const& layout, std::string_view source, std::string const& what)
{
    ASSERT_TRUE(layout.text) << what;
    if (!layout.col_map)
        return;
    auto const& m = *layout.col_map;
    std::size_t const n = chars_of(source);
    std::size_t const shown = layout.text->char_count();
    ASSERT_EQ(m.to_shown.size(), n + 1) << what;
    ASSERT_EQ(m.to_source.size(), shown + 1) << what;
    for (std::size_t i = 0; i < m.to_shown.size(); ++i) {
        EXPECT_LE(m.to_shown[i], shown) << what << " source " << i;
        if (i > 0) {
            EXPECT_LE(m.to_shown[i - 1], m.to_shown[i]) << what << " source " << i;
        }
    }
    for (std::size_t i = 0; i < m.to_source.size(); ++i) {
        EXPECT_LE(m.to_source[i], n) << what << " shown " << i;
        if (i > 0) {
            EXPECT_LE(m.to_source[i - 1], m.to_source[i]) << what << " shown " << i;
        }
    }
    // A line shown as something else entirely (a fence's label, a folded
    // block's summary) sends every position to 0, so the caret anywhere on
    // it sits at its start; every other map meets at both ends.
    bool const collapsed = std::all_of(m.to_shown.begin(), m.to_shown.end(), [](auto v) { return v == 0; })
        && std::all_of(m.to_source.begin(), m.to_source.end(), [](auto v) { return v == 0; });
    if (collapsed)
        return;
    EXPECT_EQ(m.to_shown.back(), shown) << what;
    EXPECT_EQ(m.to_source.back(), n) << what;
}

} // namespace wendle_editor::layout::testing
