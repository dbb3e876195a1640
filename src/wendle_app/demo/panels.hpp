#pragma once

// The side panels and status items a plugin might add, drawn from the open
// note afresh every frame: its facts, a word goal, and its tasks.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_ui/side_panel.hpp"
#include "wendle_ui/statusbar/items.hpp"

namespace wendle_app::demo {

/// Calls `each` with every line: cut at line feeds, a carriage return before
/// one dropped, nothing after the last line feed.
template<typename F> void for_each_line(std::string_view text, F&& each)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t const end = text.find('\n', at);
        std::size_t const stop = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(at, stop - at);
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        each(line);
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
}

/// One plain chip per label, as the panels and the dashboard list tags.
void text_chips(
    wendle_ui::widgets::Kit const& kit, gui::ui::Ui& ui, gui::Id id, std::vector<std::string> const& labels);

/// What the note info panel counts, in one pass over the text.
struct Facts {
    std::size_t words = 0;
    std::size_t lines = 0;
    std::size_t headings = 0;
    std::size_t links = 0;
};
Facts facts(std::string_view text);

/// Runs of characters that aren't Unicode white space.
std::size_t words(std::string_view text);
/// Lines cut at line feeds (a carriage return before one dropped); nothing
/// after the last line feed is no line.
std::size_t lines(std::string_view text);
/// Lines starting, in their first column, with "#"s and a space.
std::size_t headings(std::string_view text);
/// Occurrences of "[[" that don't overlap.
std::size_t links_out(std::string_view text);

/// A task line's box and text: a hyphen or an asterisk, one space, "[", one
/// byte (space open, "x" or "X" done) and "] ".
struct Task {
    bool done = false;
    std::string_view text;
    bool operator==(Task const&) const = default;
};
std::optional<Task> task(std::string_view line);

/// What the goal panel shows for a word count against 500.
struct Goal {
    static constexpr std::size_t WORDS = 500;
    /// "accent" or "success".
    std::string_view color;
    std::size_t to_go = 0;
    /// Not capped: 600 words are 120.
    std::size_t percent = 0;
    /// Capped to 0..1.
    float bar = 0.0f;
    std::string_view note;
};
Goal goal(std::size_t words);

/// "N min", at least one minute at 220 words a minute.
std::string minutes_to_read(std::size_t words);
/// The note's name without its last extension.
std::string stem_of(std::filesystem::path const& path);
/// The note's folder under the vault's root, or "The vault".
std::string folder_line(std::filesystem::path const& note, std::optional<std::filesystem::path> const& root);

class NoteInfo final : public wendle_ui::side_panel::Panel {
public:
    void show(gui::ui::Ui& ui, wendle_ui::side_panel::PanelContext& context) override;
};

class WritingGoal final : public wendle_ui::side_panel::Panel {
public:
    void show(gui::ui::Ui& ui, wendle_ui::side_panel::PanelContext& context) override;
};

class Tasks final : public wendle_ui::side_panel::Panel {
public:
    void show(gui::ui::Ui& ui, wendle_ui::side_panel::PanelContext& context) override;
};

/// The word goal's item, none for a note without words.
std::optional<wendle_ui::statusbar::StatusItem> goal_item(wendle_ui::statusbar::StatusContext const& context);
/// "Synced", always on the left.
wendle_ui::statusbar::StatusItem sync_item();
/// Both under the key "demo".
void status_items(wendle_ui::statusbar::StatusRegistry& registry);

} // namespace wendle_app::demo
