// Answering a script's questions: the table's rows, and the gate every
// question passes before its handler runs.

#include "wendle_app/app/answer.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_script/question.hpp"

namespace wendle_app::app {

namespace answers {

    std::span<Row const> rows()
    {
        // The script modules add their rows here, each from its own
        // answer_<module>.cpp, gathered once.
        static std::vector<Row> const all = [] {
            std::vector<Row> out;
            for (std::span<Row const> const module : { clipboard_rows(), files_rows(), zones_rows(), notes_rows(),
                     editor_rows(), hidden_rows(), vault_rows(), boards_rows(), drawings_rows() })
                out.insert(out.end(), module.begin(), module.end());
            return out;
        }();
        return all;
    }

    Row const* find(std::span<Row const> rows, std::string_view module, std::string_view function)
    {
        auto const found = std::ranges::find_if(
            rows, [&](Row const& row) { return row.module == module && row.function == function; });
        return found == rows.end() ? nullptr : &*found;
    }

    Named named(wendle_script::Question const& question)
    {
        // In the order of the question kinds.
        static constexpr Named NAMES[] = {
            { "notes", "read" },
            { "notes", "list" },
            { "notes", "search" },
            { "notes", "tagged" },
            { "notes", "with_property" },
            { "notes", "write" },
            { "notes", "create" },
            { "notes", "rename" },
            { "notes", "delete" },
            { "notes", "open" },
            { "notes", "open_as" },
            { "notes", "property_types" },
            { "notes", "folder_note" },
            { "hidden", "hide" },
            { "hidden", "list" },
            { "hidden", "is_hidden" },
            { "files", "pick" },
            { "files", "save" },
            { "editor", "set_selection" },
            { "editor", "path" },
            { "editor", "text" },
            { "editor", "selection" },
            { "editor", "insert" },
            { "editor", "replace" },
            { "editor", "insert_snippet" },
            { "clipboard", "paste" },
            { "boards", "read" },
            { "boards", "current" },
            { "zones", "entries" },
            { "boards", "open" },
            { "boards", "write" },
            { "boards", "add" },
            { "drawings", "read" },
            { "drawings", "current" },
            { "drawings", "open" },
            { "drawings", "pick" },
            { "drawings", "write" },
            { "drawings", "add" },
            { "vault", "is_sealed" },
        };
        static_assert(std::size(NAMES) == std::variant_size_v<wendle_script::Question::Kind>);
        return NAMES[question.kind().index()];
    }

    std::optional<Activity> activity(wendle_script::Question const& question)
    {
        namespace q = wendle_script::question;
        constexpr std::int64_t INFO = 2;
        constexpr std::int64_t DEBUG = 3;
        return std::visit(
            [](auto const& asked) -> std::optional<Activity> {
                using T = std::decay_t<decltype(asked)>;
                if constexpr (
                    std::is_same_v<T,
                        q::WriteNote> || std::is_same_v<T, q::WriteBoard> || std::is_same_v<T, q::ChangeBoard> || std::is_same_v<T, q::WriteDrawing> || std::is_same_v<T, q::ChangeDrawing>)
                    return Activity { fmt::format("Changed {}", asked.path), INFO };
                else if constexpr (std::is_same_v<T, q::CreateNote>)
                    return Activity { fmt::format("Created {}", asked.path), INFO };
                else if constexpr (std::is_same_v<T, q::RenameNote>)
                    return Activity { fmt::format("Renamed {} to {}", asked.path, asked.to), INFO };
                else if constexpr (std::is_same_v<T, q::DeleteNote>)
                    return Activity { fmt::format("Moved {} to the Trash", asked.path), INFO };
                else if constexpr (std::is_same_v<T, q::OpenNoteAs>)
                    return Activity { fmt::format("Opened {}", asked.path), INFO };
                else if constexpr (std::is_same_v<T, q::PickFile>)
                    return Activity { fmt::format("Asked you to pick a {} for it", asked.folder ? "folder" : "file"),
                        INFO };
                else if constexpr (std::is_same_v<T, q::SaveFile>)
                    return Activity {
                        fmt::format("Asked where to save {} ({} bytes)", asked.name, asked.contents.size()), INFO
                    };
                else if constexpr (
                    std::is_same_v<T,
                        q::InsertText> || std::is_same_v<T, q::ReplaceRange> || std::is_same_v<T, q::InsertSnippet>)
                    return Activity { "Typed into the note in front", DEBUG };
                else
                    return std::nullopt;
            },
            question.kind());
    }

    Reply answer(WendleApp& app, std::span<Row const> rows, Question question)
    {
        Row const* row = find(rows, question.module, question.function);
        // The permission the script's own side names for the question, so
        // the two can't disagree; a question asked by name alone takes its
        // row's.
        std::optional<wendle_plugin::permission::Permission> const needed = question.asked
            ? std::optional(question.asked->permission())
            : row ? row->permission
                  : std::nullopt;
        if (needed) {
            if (std::optional<std::string> why = app.refused(question.plugin, *needed))
                return wendle_script::Answer::failed(std::move(*why));
        }
        if (!row || !row->handler || !row->permission)
            return wendle_script::Answer::failed(
                fmt::format("wendle doesn't answer {}::{} yet", question.module, question.function));
        // Made before the handler, which may take what the question holds. A
        // rename writes its own, only when the note moved.
        std::optional<Activity> const line
            = question.asked && !question.asked->get<wendle_script::question::RenameNote>() ? activity(*question.asked)
                                                                                            : std::nullopt;
        namespace q = wendle_script::question;
        bool const types = question.asked
            && (question.asked->get<q::InsertText>() || question.asked->get<q::ReplaceRange>()
                || question.asked->get<q::InsertSnippet>());
        if (types) {
            Tab const* front = app.front_tab();
            if (front && front->read_only)
                return wendle_script::Answer::failed("the note in front is only to read");
        }
        question.vault = app.vault_path();
        std::string const plugin = question.plugin;
        if (line && question.later) {
            // A handler answering later writes the line when it does. Only
            // the pickers have lines and answer later, on the UI thread as
            // the user is done; the plugins outlive every question.
            Plugins const* const plugins = &app.plugins();
            question.later
                = [later = std::move(question.later), line = *line, plugin, plugins](wendle_script::Answer answer) {
                      if (!answer.get<wendle_script::Answer::Failed>())
                          plugins->log(plugin, line.level, line.line);
                      later(std::move(answer));
                  };
        }
        Reply reply = row->handler(app, question);
        if (line && reply && !reply->get<wendle_script::Answer::Failed>())
            app.plugins().log(plugin, line->level, line->line);
        return reply;
    }

    std::vector<Row const*> unguarded(std::span<Row const> rows)
    {
        std::vector<Row const*> out;
        for (Row const& row : rows) {
            if (!row.permission || !row.handler)
                out.push_back(&row);
        }
        return out;
    }

} // namespace answers

/// Why the plugin may not do what the permission covers; none when it
/// may. A refusal of the grant is written to the plugin's log.
std::optional<std::string> WendleApp::refused(
    std::string_view plugin, wendle_plugin::permission::Permission permission) const
{
    return m_plugins.refused(plugin, permission);
}

/// Answers a script's question through its row of the answer table,
/// once the gate let it through (app/answer.cpp); none when the row's
/// handler answers later through the question's `later`.
answers::Reply WendleApp::answer(answers::Question question)
{
    return answers::answer(*this, answers::rows(), std::move(question));
}

} // namespace wendle_app::app
