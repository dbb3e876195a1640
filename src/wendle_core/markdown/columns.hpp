#pragma once

#include "wendle_core/markdown/line.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace wendle_core::markdown::columns {

struct Column {
    /// The first content line, after the column's opening fence.
    size_t start = 0;
    /// The line of the column's closing ":::"; content is [start, end).
    size_t end = 0;
    /// The width asked for, 1 to 100 percent.
    std::optional<uint8_t> width;

    bool operator==(Column const&) const = default;
};

/// One column block: "::: columns", its columns, and the closing ":::".
struct Columns {
    std::vector<Column> columns;
    size_t start = 0;
    size_t end = 0;

    /// Each column's part of the available width; the parts sum to 1.
    std::vector<float> shares() const;

    bool operator==(Columns const&) const = default;
};

/// What one fence line of colons says.
struct DivFence {
    enum class Kind : uint8_t {
        Column,
        Columns,
        Align,
        Other,
        Close,
    };
    Kind kind = Kind::Other;
    /// Column: the width, when one was given.
    std::optional<uint8_t> width;
    /// Align: Left, Center or Right.
    TextAlign align = TextAlign::None;

    bool operator==(DivFence const&) const = default;
};

/// Reads a fence line ("::: columns", "::: column 40%", "::: center", ":::").
/// None when the line does not start with three colons.
std::optional<DivFence> fence(std::string_view line);

/// The column blocks among lines [first, end). `may_hold_fence` refuses lines
/// (code, for example) that only count as text; `line_text` gives a line.
std::vector<Columns> find(size_t first, size_t end, std::function<bool(size_t)> const& may_hold_fence,
    std::function<std::string_view(size_t)> const& line_text);

/// The blocks as a parse marked them in the line records' roles.
std::vector<Columns> columns(RecordsView lines);

} // namespace wendle_core::markdown::columns
