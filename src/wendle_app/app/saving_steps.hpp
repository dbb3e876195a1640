#pragma once

// The steps of saving a note tab (app/saving.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::SavingSteps {
    // The steps of saving a note tab (app/saving.cpp).
    /// The lines a save's stamp replaced: bytes [from, to) of the
    /// document's text (without the file's byte-order mark) became `lines`.
    struct Stamped {
        std::size_t from = 0;
        std::size_t to = 0;
        std::string lines;
    };
    /// Writes the properties that fill on save into the note's front matter
    /// beside the undo steps; nothing for an unclosed block. What it
    /// changed in the document, if anything. `text` is the file's bytes.
    static std::optional<Stamped> fill_on_save(WendleApp& app, Tab& tab, std::string const& text);
    /// The saved text's tags and links as the editor's lines have them, so
    /// the index needn't parse the note again; none it can't tell.
    struct Read {
        std::optional<std::vector<std::string>> tags;
        std::optional<std::vector<std::string>> links;
    };
    static Read read_by_editor(WendleApp const& app, Tab& tab);
    /// Queues the note's kept undo steps behind other writes; `text` is the
    /// document's text they belong to, without the file's byte-order mark.
    static void keep_undo(WendleApp& app, wendle_fs::VPath const& inside, std::shared_ptr<std::string const> text,
        wendle_core::document::Document const& doc);
    /// When another program wrote the file since the tab last did, keeps
    /// that text (as a version, else in a file beside the note) before it is
    /// written over; the notice telling so.
    static std::optional<std::string> keep_outside_text(WendleApp& app, Tab const& tab, std::string_view text,
        wendle_core::history::History const* history, std::string const& relative);
    /// Puts the saved text into the index and search; true when the note's
    /// front-matter title changed.
    static bool index_saved(WendleApp& app, std::filesystem::path const& path, std::string_view text,
        std::optional<std::vector<std::string>> tags, std::optional<std::vector<std::string>> links = std::nullopt);
    /// Names a new note's file after its first heading.
    static void rename_after_heading(WendleApp& app, std::size_t index, std::string_view text, bool now,
        wendle_core::history::History const* history);
    /// Writes a copy's bytes where the user picked; what fails is told.
    static void write_copy(WendleApp& app, std::filesystem::path const& to, std::string const& bytes);
};
using SavingSteps = Steps::SavingSteps;

} // namespace wendle_app::app
