// The notes' reading rows of the answer table: a note's text as it is now
// (an open tab's, edits and all, else the file's), the notes the index finds
// by tag or by property, and a folder's folder note.

#include "wendle_app/app.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_script/question.hpp"
#include "wendle_script/values.hpp"
#include "wendle_shared/utf8.hpp"

#include <fmt/format.h>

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

    answers::Reply folder_note(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::FolderNote>(question);
        if (!asked)
            return Answer::failed("notes::folder_note is asked of a folder");
        if (!question.vault || !app.storage())
            return Answer::failed("there's no vault open");
        std::string_view folder = wendle_shared::utf8::trim(asked->folder);
        while (folder.starts_with('/'))
            folder.remove_prefix(1);
        while (folder.ends_with('/'))
            folder.remove_suffix(1);
        // The vault's root has no folder note.
        if (folder.empty())
            return Answer::done();
        std::optional<wendle_fs::VPath> const path = wendle_fs::VPath::parse(folder);
        if (!path)
            return Answer::failed(fmt::format("\u201c{}\u201d isn't a path in the vault", folder));
        std::optional<std::filesystem::path> const note
            = wendle_core::vault::folder_note_in(*app.storage(), path->to_abs(*question.vault));
        if (!note)
            return Answer::done();
        return Answer::value(Value(wendle_script::values::relative(*note, question.vault->string())));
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
            { "notes", "folder_note", Permission::NotesRead, &folder_note },
        };
        return ROWS;
    }

} // namespace answers

} // namespace wendle_app::app
