// Answering a script's questions: the table's rows, and the gate every
// question passes before its handler runs.

#include "wendle_app/app/answer.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_shared/ascii.hpp"

namespace wendle_app::app {

namespace answers {

    std::span<Row const> rows()
    {
        // The script modules add their rows here, each from its own
        // answer_<module>.cpp.
        return {};
    }

    Row const* find(std::span<Row const> rows, std::string_view module, std::string_view function)
    {
        auto const found = std::ranges::find_if(
            rows, [&](Row const& row) { return row.module == module && row.function == function; });
        return found == rows.end() ? nullptr : &*found;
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

std::optional<std::string> WendleApp::refused(
    std::string_view plugin, wendle_plugin::permission::Permission permission) const
{
    auto const installed = std::ranges::find_if(m_plugins.installed,
        [&](wendle_plugin::installed::Installed const& p) { return p.manifest && p.manifest->id.text() == plugin; });
    if (installed == m_plugins.installed.end())
        return std::string("it isn't installed");
    auto const grant = m_plugins.grants.plugins.find(plugin);
    if (grant == m_plugins.grants.plugins.end() || !grant->second.enabled)
        return std::string("it isn't allowed to run");
    if (grant->second.permissions.contains(std::string(permission.name())))
        return std::nullopt;
    std::string const why = fmt::format("{} wasn't given permission to: {}", installed->manifest->name,
        wendle_shared::ascii::lower(permission.description()));
    logging::plugin(plugin, static_cast<std::int64_t>(logging::Level::Warn), "Refused: " + why);
    return why;
}

wendle_script::Answer WendleApp::answer(answers::Question const& question)
{
    answers::Row const* row = answers::find(answers::rows(), question.module, question.function);
    if (!row || !row->handler || !row->permission)
        return wendle_script::Answer::failure(
            fmt::format("{}::{} isn't available yet", question.module, question.function));
    if (std::optional<std::string> why = refused(question.plugin, *row->permission))
        return wendle_script::Answer::failure(std::move(*why));
    return row->handler(*this, question);
}

} // namespace wendle_app::app
