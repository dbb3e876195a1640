#pragma once

// A script's questions as one table keyed by (module, function): a row per
// function with the permission the asking plugin must hold and the stateless
// function that answers it, the rows of each module beside their handlers
// (app/answer_<module>.cpp). `WendleApp::answer` looks the row up and asks
// the gate, `WendleApp::refused`, before any handler runs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_plugin/permission.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_script/answer.hpp"

namespace wendle_script {
class Question;
}

namespace wendle_app::app {

class WendleApp;

namespace answers {

    /// What a plugin's script asked, as the table takes it.
    struct Question {
        /// The asking plugin's id.
        std::string plugin;
        std::string module;
        std::string function;
        /// The call's arguments, as the script gave them.
        std::vector<wendle_plugin::store::Value> arguments;
        /// The question as the script put it, its fields typed; none for
        /// one asked by name alone. It outlives the handler's call.
        wendle_script::Question const* asked = nullptr;
        /// Answers the question later, from any thread: the way back for a
        /// handler whose work can't finish in the frame. Empty for a
        /// question that must be answered at once.
        std::function<void(wendle_script::Answer)> later = {};
        /// The frame's time, for the changes that record one.
        double now = 0.0;
        /// The open vault's folder, copied once as the answer begins; none
        /// while no vault is open.
        std::optional<std::filesystem::path> vault = std::nullopt;
    };

    /// The answer now, or none when the handler answers later through the
    /// question's `later`.
    using Reply = std::optional<wendle_script::Answer>;

    /// Answers a question the gate let through, on the UI thread.
    using Handler = Reply (*)(WendleApp& app, Question const& question);

    struct Row {
        std::string_view module;
        std::string_view function;
        /// What the plugin's grant must hold; every row names one.
        std::optional<wendle_plugin::permission::Permission> permission;
        Handler handler = nullptr;
    };

    /// Every module's rows.
    std::span<Row const> rows();
    /// The rows of `clipboard` (app/answer_clipboard.cpp).
    std::span<Row const> clipboard_rows();
    /// The rows of `files`' pickers (app/answer_files.cpp).
    std::span<Row const> files_rows();
    /// The rows of `zones` (app/answer_zones.cpp).
    std::span<Row const> zones_rows();
    /// The rows of `notes` (app/answer_notes.cpp).
    std::span<Row const> notes_rows();
    /// The rows of `editor`, the note in front (app/answer_editor.cpp).
    std::span<Row const> editor_rows();
    /// The rows of `hidden` and `vault` (app/answer_hidden.cpp, app/answer_vault.cpp).
    std::span<Row const> hidden_rows();
    std::span<Row const> vault_rows();
    /// The rows of `boards` (app/answer_boards.cpp).
    std::span<Row const> boards_rows();
    /// The rows of `drawings` (app/answer_drawings.cpp).
    std::span<Row const> drawings_rows();

    /// The row that answers `module::function` in `rows`; none when none does.
    Row const* find(std::span<Row const> rows, std::string_view module, std::string_view function);

    /// The board or drawing in front as a script reads it: its `path` from
    /// the vault's top and the ids `selected` in its view.
    wendle_plugin::store::Value in_front(std::filesystem::path const& path, std::span<std::string const> selected,
        std::optional<std::filesystem::path> const& vault);

    /// The rows that name no permission or no handler: a table that holds
    /// one lets a question past the gate unchecked, or answers nothing.
    std::vector<Row const*> unguarded(std::span<Row const> rows);

    /// The line a question that changes something, or asks the user, writes
    /// to its plugin's log once it is answered without failing.
    struct Activity {
        std::string line;
        /// 2 information, 3 debug.
        std::int64_t level = 2;
        friend bool operator==(Activity const&, Activity const&) = default;
    };
    /// The activity line of `question` as it was asked, paths as the
    /// script wrote them; none for a question that only reads.
    std::optional<Activity> activity(wendle_script::Question const& question);

    /// Answers `question` through its row of `rows`: refused by the gate
    /// before anything else happens, a change to a read-only note in front
    /// refused, then the handler, then the activity line unless it failed.
    /// None when the handler answers later through `later` (the line is
    /// written then).
    Reply answer(WendleApp& app, std::span<Row const> rows, Question question);

} // namespace answers

} // namespace wendle_app::app
