// The notes' reading rows of the answer table: a note's text as it is now
// (an open tab's, edits and all, else the file's), and the notes the index
// finds by tag or by property.

#include "wendle_app/app.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_script/question.hpp"
#include "wendle_script/values.hpp"

#include <filesystem>
#include <variant>

namespace wendle_app::app {

namespace {

    namespace q = wendle_script::question;
    using wendle_plugin::store::Value;
    using wendle_script::Answer;

    template<typename T> T const* asked_as(answers::Question const& question)
    {
        return question.asked ? std::get_if<T>(&question.asked->kind()) : nullptr;
    }

    Answer paths(answers::Question const& question, std::vector<std::filesystem::path> const& found)
    {
        Value::List out;
        for (std::filesystem::path const& path : found) {
            std::optional<std::string> const folder
                = question.vault ? std::optional(question.vault->string()) : std::nullopt;
            out.emplace_back(wendle_script::values::relative(path, folder));
        }
        return Answer::value(Value(std::move(out)));
    }

    answers::Reply read(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::ReadNote>(question);
        if (!asked)
            return Answer::failed("notes::read is asked of a note");
        if (!question.vault)
            return Answer::failed("there's no vault open");
        auto path = app.note_at(asked->path);
        if (!path)
            return Answer::failed(path.error().message());
        auto text = app.note_text_now(*path);
        // A note that can't be read now is no note to the script.
        if (!text)
            return Answer::done();
        return Answer::value(Value(std::move(*text)));
    }

    answers::Reply tagged(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::TaggedNotes>(question);
        if (!asked)
            return Answer::failed("notes::tagged is asked of a tag");
        std::string_view tag = asked->tag;
        while (tag.starts_with('#'))
            tag.remove_prefix(1);
        if (tag.empty())
            return Answer::value(Value(Value::List {}));
        return paths(question, app.index().notes_with(tag));
    }

    answers::Reply with_property(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::NotesWithProperty>(question);
        if (!asked)
            return Answer::failed("notes::with_property is asked of a property");
        std::optional<std::string_view> const value
            = asked->value ? std::optional<std::string_view>(*asked->value) : std::nullopt;
        return paths(question, app.index().with_property(asked->name, value));
    }

} // namespace

namespace answers {

    std::span<Row const> notes_rows()
    {
        using wendle_plugin::permission::Permission;
        static constexpr Row ROWS[] = {
            { "notes", "read", Permission::NotesRead, &read },
            { "notes", "tagged", Permission::NotesRead, &tagged },
            { "notes", "with_property", Permission::NotesRead, &with_property },
        };
        return ROWS;
    }

} // namespace answers

} // namespace wendle_app::app
