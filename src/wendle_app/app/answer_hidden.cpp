// The hidden items' rows of the answer table: hiding and showing an item of
// the vault as the sidebar's own command does, the list, and whether the
// list covers a path.

#include "wendle_app/app.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/answer_asked.hpp"
#include "wendle_core/hidden.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_script/question.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <string_view>
#include <variant>

namespace wendle_app::app {

namespace {

    namespace q = wendle_script::question;
    using wendle_plugin::store::Value;
    using wendle_script::Answer;

    using answers::asked_as;

    /// The vault path a script's path names; none for the root, or for
    /// what is no vault path.
    std::optional<wendle_fs::VPath> vault_path_of(std::string_view path)
    {
        return path.empty() ? std::nullopt : wendle_fs::VPath::parse(path);
    }

    answers::Reply hide_or_show(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::SetHidden>(question);
        if (!asked)
            return Answer::failed("hidden::hide is asked of a path");
        if (!question.vault)
            return Answer::failed("there's no vault open");
        std::string_view const path = answers::without_slashes(asked->path);
        std::optional<wendle_fs::VPath> const inside = vault_path_of(path);
        std::filesystem::path const at = inside ? inside->to_abs(*question.vault) : std::filesystem::path();
        if (!inside || !app.taken_in_vault(at))
            return Answer::failed(fmt::format("there's nothing at \u201c{}\u201d in the vault", path));
        // Done also when the list already was so: nothing is announced then.
        (void)app.set_hidden(at, asked->hidden);
        return Answer::done();
    }

    answers::Reply hidden_list(WendleApp& app, answers::Question const&)
    {
        Value::List out;
        for (std::string const& entry : app.vault().hidden.entries())
            out.emplace_back(entry);
        return Answer::value(Value(std::move(out)));
    }

    answers::Reply is_hidden(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::IsHidden>(question);
        if (!asked)
            return Answer::failed("hidden::is_hidden is asked of a path");
        if (!question.vault)
            return Answer::failed("there's no vault open");
        std::string_view const path = answers::without_slashes(asked->path);
        std::optional<wendle_fs::VPath> const inside = vault_path_of(path);
        // The root is never hidden; nor is what names no vault path.
        if (!inside)
            return Answer::value(Value(false));
        return Answer::value(Value(app.vault().hidden.covers(*question.vault, inside->to_abs(*question.vault))));
    }

} // namespace

namespace answers {

    std::span<Row const> hidden_rows()
    {
        using wendle_plugin::permission::Permission;
        static constexpr Row ROWS[] = {
            { "hidden", "hide", Permission::Ui, &hide_or_show },
            { "hidden", "list", Permission::Ui, &hidden_list },
            { "hidden", "is_hidden", Permission::Ui, &is_hidden },
        };
        return ROWS;
    }

} // namespace answers

} // namespace wendle_app::app
