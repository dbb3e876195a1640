#pragma once
// The tag list's grouping and words, worked out only when the tags change and
// kept in the sidebar's state (tags.hpp draws them).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "wendle_ui/widgets/choice.hpp"

namespace wendle_core::vault {
class NoteIndex;
} // namespace wendle_core::vault

namespace wendle_ui::sidebar {

/// Tags sharing the part before their first "/", shown under one chip.
struct TagGroup {
    /// The part before the first "/" of its first member, as written.
    std::string name;
    /// "#" and the name.
    std::string label;
    /// How many notes carry a tag of the group, in decimal.
    std::string count;
    /// Indexes into the source: the bare tag first, then the nested ones by
    /// their lower case.
    std::vector<std::size_t> members;
    /// What the group's chip and its members' row measured.
    widgets::ChipWidths chip_widths;
    widgets::ChipWidths member_widths;
};

/// The tag list's words and groups, as last worked out.
struct TagWords {
    /// The tags (text, number of notes) they were worked out from.
    std::vector<std::pair<std::string, std::size_t>> source;
    /// Per tag: "#" and the tag, and its count in decimal.
    std::vector<std::pair<std::string, std::string>> words;
    std::vector<TagGroup> groups;
    /// Indexes of the tags in no group.
    std::vector<std::size_t> loose;
    /// The note index's change counter then.
    std::uint64_t built_at = 0;
    /// What the loose chips' row measured.
    widgets::ChipWidths loose_widths;
    /// The chips of one row, refilled each frame without asking for memory.
    std::vector<widgets::Chip> scratch;

    /// Whether the words still hold for these tags at this index change.
    bool holds(std::span<std::pair<std::string, std::size_t> const> tags, std::uint64_t changes) const;
    /// Works the words and groups out afresh. Without an index a group
    /// counts the sum of its members' counts.
    void build(std::span<std::pair<std::string, std::size_t> const> tags, wendle_core::vault::NoteIndex const* index);
};

} // namespace wendle_ui::sidebar
