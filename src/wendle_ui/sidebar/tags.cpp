#include "wendle_ui/sidebar/tags.hpp"

#include <algorithm>
#include <string_view>

#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/names.hpp"

namespace wendle_ui::sidebar {

namespace {

    using Tags = std::span<std::pair<std::string, std::size_t> const>;

    std::string_view head_of(std::string_view tag)
    {
        return tag.substr(0, tag.find('/'));
    }

    bool nested(std::string_view tag)
    {
        return tag.find('/') != std::string_view::npos;
    }

    struct Bucket {
        std::string key;
        std::vector<std::size_t> tags;
    };

    TagGroup group_of(TagWords const& words, std::vector<std::size_t> members, std::vector<std::string> const& lowered,
        wendle_core::vault::NoteIndex const* index)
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
        std::size_t notes = index ? index->notes_with(group.name).size() : 0;
        if (notes == 0) {
            for (std::size_t member : members)
                notes += words.source[member].second;
        }
        group.count = std::to_string(notes);
        group.members = std::move(members);
        return group;
    }

    void chip_row(gui::ui::Ui& ui, widgets::Kit const& kit, TagWords& words, std::span<std::size_t const> shown,
        gui::Id id, float inset, Actions& actions)
    {
        words.scratch.clear();
        for (std::size_t i : shown)
            words.scratch.push_back({ .label = words.words[i].first, .count = words.words[i].second });
        widgets::ChipEvents const events = kit.chips(ui, id, words.scratch, inset);
        if (events.clicked)
            actions.push_back(action::SearchTag { words.source[shown[*events.clicked]].first });
        if (events.menu)
            actions.push_back(action::TagMenu { words.source[shown[events.menu->first]].first, events.menu->second });
    }

    void group_chip(
        gui::ui::Ui& ui, widgets::Kit const& kit, Sidebar& sidebar, TagGroup const& group, bool open, Actions& actions)
    {
        widgets::Chip const chip { .icon = open ? icons::Icon::ChevronDown : icons::Icon::ChevronRight,
            .label = group.label,
            .count = group.count };
        widgets::ChipEvents const events
            = kit.chips(ui, gui::id::child(gui::id::make("tag-group"), group.name), { &chip, 1 }, 14.0f);
        if (events.clicked && !sidebar.open_groups.erase(group.name))
            sidebar.open_groups.insert(group.name);
        if (events.menu)
            actions.push_back(action::TagMenu { group.name, events.menu->second });
    }

} // namespace

bool TagWords::holds(Tags tags, std::uint64_t changes) const
{
    return changes == built_at && std::ranges::equal(tags, source);
}

void TagWords::build(Tags tags, wendle_core::vault::NoteIndex const* index)
{
    built_at = index ? index->changes() : 0;
    source.assign(tags.begin(), tags.end());
    words.clear();
    groups.clear();
    loose.clear();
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
            found = buckets.end() - 1;
        }
        found->tags.push_back(i);
    }
    for (Bucket& bucket : buckets) {
        bool const any_nested
            = std::ranges::any_of(bucket.tags, [&](std::size_t i) { return nested(source[i].first); });
        if (bucket.key.empty() || !any_nested) {
            loose.insert(loose.end(), bucket.tags.begin(), bucket.tags.end());
            continue;
        }
        groups.push_back(group_of(*this, std::move(bucket.tags), lowered, index));
    }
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
        chip_row(ui, kit, words, words.loose, gui::id::make("tag-chips"), 0.0f, actions);
    for (TagGroup const& group : words.groups) {
        bool const open = sidebar.open_groups.contains(group.name);
        group_chip(ui, kit, sidebar, group, open, actions);
        if (!open)
            continue;
        ui.add_space(2.0f);
        chip_row(ui, kit, words, group.members, gui::id::child(gui::id::make("tag-group-members"), group.name), 14.0f,
            actions);
    }
}

} // namespace wendle_ui::sidebar
