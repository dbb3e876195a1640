// Answering a script's questions: the table's rows, and the gate every
// question passes before its handler runs.

#include "wendle_app/app/answer.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <variant>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_script/question.hpp"

namespace wendle_app::app {

namespace answers {

    std::span<Row const> rows()
    {
        // The script modules add their rows here, each from its own
        // answer_<module>.cpp, gathered once.
        static std::vector<Row> const all = [] {
            std::vector<Row> out;
            for (std::span<Row const> const module : { clipboard_rows(), files_rows(), zones_rows() })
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
answers::Reply WendleApp::answer(answers::Question const& question)
{
    answers::Row const* row = answers::find(answers::rows(), question.module, question.function);
    if (!row || !row->handler || !row->permission)
        return wendle_script::Answer::failed(
            fmt::format("wendle doesn't answer {}::{} yet", question.module, question.function));
    if (std::optional<std::string> why = refused(question.plugin, *row->permission))
        return wendle_script::Answer::failed(std::move(*why));
    return row->handler(*this, question);
}

} // namespace wendle_app::app
