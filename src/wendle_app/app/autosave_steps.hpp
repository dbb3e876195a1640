#pragma once

// The frame's autosave: edited tabs written when due, boards and drawings
// with them, and a file another program changed kept first
// (app/autosave.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::AutosaveSteps {
    static void autosave(WendleApp& app, gui::Context& ctx);
    /// Takes in a note tab's new edit count: colour, title, the index's
    /// front matter and tags, and whether to announce the change.
    static void note_edited(WendleApp& app, Tab& tab, std::vector<std::filesystem::path>& announce);
    /// The note's tags at its editor's present parse, read from its lines
    /// again only when an edit since the last read may have changed one;
    /// none while the parse is behind the text.
    static std::optional<std::vector<std::string>> tags_of(Tab& tab);
    /// The same without telling.
    static std::optional<std::string> write_board(WendleApp& app, std::size_t index);
    static std::optional<std::string> write_drawing(WendleApp& app, std::size_t index);
    /// Before `path` is written over: when another program changed it since
    /// `stamp`, its text is copied to a free name beside it, and told.
    static void keep_outside_change(
        WendleApp& app, std::filesystem::path const& path, std::optional<wendle_fs::atomic::Stamp> const& stamp);
};
using AutosaveSteps = Steps::AutosaveSteps;

} // namespace wendle_app::app
