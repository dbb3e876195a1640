/*
 * Each frame the entry point at the end compares the kept words with the context's tags and the
 * index's change counter, and rebuilds them only when either differs. A rebuild buckets the tags
 * by their lower-cased first part, turns buckets with a nested tag into groups and leaves the rest
 * loose, then counts the groups' notes. Drawing then reads those results: loose chips first, then
 * each group's chip with its members below when open. Tags are passed between these steps as
 * indexes into the kept source list, so the indexes hold only until the next rebuild.
 */
#include "wendle_ui/sidebar/tags.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/names.hpp"

namespace wendle_ui::sidebar {

namespace {

    using Tags = std::span<std::pair<std::string, std::size_t> const>;

    // Without a "/" find gives npos and substr returns the whole tag; "/x" gives an empty head.
    // The result is a view into the argument, so it must not outlive that string.
    std::string_view head_of(std::string_view tag)
    {
        return tag.substr(0, tag.find('/'));
    }

    bool nested(std::string_view tag)
    {
        return tag.find('/') != std::string_view::npos;
    }

    // The key is a lower-cased head; the tags are indexes into the source, in source order.
    struct Bucket {
        std::string key;
        std::vector<std::size_t> tags;
    };

    // Needs at least one member, as the name comes from the front after sorting: "Work/b", "work",
    // "work/A" become "work", "work/A", "Work/b", and the group is named "work".
    TagGroup group_of(TagWords const& words, std::vector<std::size_t> members, std::vector<std::string> const& lowered)
    {
        // Stable: tags equal but for letter case keep the index's order.
        std::ranges::stable_sort(members, [&](std::size_t a, std::size_t b) {
            bool const a_nested = nested(words.source[a].first);
            bool const b_nested = nested(words.source[b].first);
            if (a_nested != b_nested)
                return !a_nested;
            return lowered[a] < lowered[b];
        });
        TagGroup group;
        group.name = std::string(head_of(words.source[members.front()].first));
        group.label = "#" + group.name;
        group.members = std::move(members);
        return group;
    }

    /// Each group's count: the notes carrying its name or a tag nested under
    /// it, each note once, as the index's notes_with counts them. One walk
    /// over the index's tags serves every group, where asking it group by
    /// group would walk them all for each.
    void count_groups(std::vector<TagGroup>& groups, TagWords const& words, wendle_core::vault::NoteIndex const* index)
    {
        std::vector<std::vector<wendle_core::vault::NoteId>> notes(groups.size());
        if (index) {
            std::unordered_map<std::string, std::size_t> by_key;
            for (std::size_t g = 0; g < groups.size(); ++g)
                by_key.emplace(wendle_core::vault::tag_key(groups[g].name), g);
            for (auto const& [key, entry] : index->tags().entries()) {
                auto const found = by_key.find(std::string(head_of(key)));
                // Entries whose head belongs to no group, such as those of loose tags, are passed
                // over.
                if (found != by_key.end())
                    notes[found->second].insert(notes[found->second].end(), entry.ids.begin(), entry.ids.end());
            }
        }
        for (std::size_t g = 0; g < groups.size(); ++g) {
            std::vector<wendle_core::vault::NoteId>& ids = notes[g];
            std::ranges::sort(ids);
            // Unique returns the leftover tail, so its begin marks the end of the distinct ids: 3,
            // 7, 3 sorts to 3, 3, 7 and counts 2. Sorting first is what brings equal ids together.
            std::size_t count
                = static_cast<std::size_t>(std::ranges::distance(ids.begin(), std::ranges::unique(ids).begin()));
            // Reached without an index, and also when the index gave no notes for the group. The
            // sum counts a note once per member tag it carries.
            if (count == 0) {
                for (std::size_t member : groups[g].members)
                    count += words.source[member].second;
            }
            groups[g].count = std::to_string(count);
        }
    }

    void chip_row(gui::ui::Ui& ui, widgets::Kit const& kit, TagWords& words, std::span<std::size_t const> shown,
        gui::Id id, float inset, widgets::ChipWidths& widths, Actions& actions)
    {
        // All rows share this scratch list, so each row must be handed to the kit before the next
        // one refills it.
        words.scratch.clear();
        for (std::size_t i : shown)
            words.scratch.push_back({ .label = words.words[i].first, .count = words.words[i].second });
        widgets::ChipEvents const events = kit.chips(ui, id, words.scratch, inset, widths);
        // The event holds a position in this row; going through shown turns it into a source
        // index.
        if (events.clicked)
            actions.push_back(action::SearchTag { words.source[shown[*events.clicked]].first });
        if (events.menu)
            actions.push_back(action::TagMenu { words.source[shown[events.menu->first]].first, events.menu->second });
    }

    void group_chip(
        gui::ui::Ui& ui, widgets::Kit const& kit, Sidebar& sidebar, TagGroup& group, bool open, Actions& actions)
    {
        widgets::Chip const chip { .icon = open ? icons::Icon::ChevronDown : icons::Icon::ChevronRight,
            .label = group.label,
            .count = group.count };
        widgets::ChipEvents const events = kit.chips(
            ui, gui::id::child(gui::id::make("tag-group"), group.name), { &chip, 1 }, 14.0f, group.chip_widths);
        // Erase returns 0 when the group was closed, and only then is it inserted, so one click
        // toggles it. Open groups are kept by name, not by index, so the state outlasts a rebuild.
        if (events.clicked && !sidebar.open_groups.erase(group.name))
            sidebar.open_groups.insert(group.name);
        if (events.menu)
            actions.push_back(action::TagMenu { group.name, events.menu->second });
    }

} // namespace

bool TagWords::holds(Tags tags, std::uint64_t changes) const
{
    // The counter matters even when the tags compare equal: if "a/x" and "a/y" sit on one note and
    // "a/y" moves to another, both tags still count 1 but the group goes from 1 to 2.
    return changes == built_at && std::ranges::equal(tags, source);
}

void TagWords::build(Tags tags, wendle_core::vault::NoteIndex const* index)
{
    // Without an index this is 0, the same value the drawing code passes to the check, so the
    // words aren't rebuilt each frame.
    built_at = index ? index->changes() : 0;
    source.assign(tags.begin(), tags.end());
    words.clear();
    groups.clear();
    loose.clear();
    // These widths were measured for the old chips; the groups' own widths went with the groups.
    loose_widths.clear();
    words.reserve(source.size());
    for (auto const& [tag, count] : source)
        words.emplace_back("#" + tag, std::to_string(count));

    std::vector<std::string> lowered;
    lowered.reserve(source.size());
    for (auto const& tag : source)
        lowered.push_back(wendle_core::vault::lower(tag.first));
    // Few buckets against many tags: a linear search over them is enough.
    std::vector<Bucket> buckets;
    for (std::size_t i = 0; i < source.size(); ++i) {
        std::string_view const key = head_of(lowered[i]);
        auto found = std::ranges::find_if(buckets, [&](Bucket const& b) { return b.key == key; });
        if (found == buckets.end()) {
            buckets.push_back({ std::string(key), {} });
            // The push may have moved the buckets in memory, so the iterator is taken again.
            found = buckets.end() - 1;
        }
        found->tags.push_back(i);
    }
    for (Bucket& bucket : buckets) {
        bool const any_nested
            = std::ranges::any_of(bucket.tags, [&](std::size_t i) { return nested(source[i].first); });
        // Tags starting with "/" have no head to name a group and stay loose, as do "Work" and
        // "work" when nothing is nested under them.
        if (bucket.key.empty() || !any_nested) {
            loose.insert(loose.end(), bucket.tags.begin(), bucket.tags.end());
            continue;
        }
        groups.push_back(group_of(*this, std::move(bucket.tags), lowered));
    }
    count_groups(groups, *this, index);
    // Buckets gather a key's tags wherever they stand; loose chips keep the
    // index's order all the same.
    std::ranges::sort(loose);
}

void tags(gui::ui::Ui& ui, widgets::Kit const& kit, Sidebar& sidebar, SidebarContext const& context, Actions& actions)
{
    TagWords& words = sidebar.tag_words;
    if (!words.holds(context.tags, context.index ? context.index->changes() : 0))
        words.build(context.tags, context.index);

    // Without groups every tag is loose, so this one row holds them all.
    if (!words.loose.empty())
        chip_row(ui, kit, words, words.loose, gui::id::make("tag-chips"), 0.0f, words.loose_widths, actions);
    for (TagGroup& group : words.groups) {
        // Read before the chip handles its click, so the chevron and the members' row agree within
        // a frame; a toggle shows from the next one.
        bool const open = sidebar.open_groups.contains(group.name);
        group_chip(ui, kit, sidebar, group, open, actions);
        if (!open)
            continue;
        ui.add_space(2.0f);
        chip_row(ui, kit, words, group.members, gui::id::child(gui::id::make("tag-group-members"), group.name), 14.0f,
            group.member_widths, actions);
    }
}

} // namespace wendle_ui::sidebar
