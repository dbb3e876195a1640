// The notes' rows of the answer table: a note's text as it is now (an open
// tab's, edits and all, else the file's), the notes of a folder, a search,
// the notes the index finds by tag or by property, a folder's folder note;
// and the changes, each made the way the user's own command makes it.

#include "wendle_app/app.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/answer_asked.hpp"
#include "wendle_app/app/answer_notes_steps.hpp"
#include "wendle_app/app/relocate_steps.hpp"
#include "wendle_app/app/saving_steps.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_core/search/corpus.hpp"
#include "wendle_core/search/search.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_script/question.hpp"
#include "wendle_script/values.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/schema.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <variant>

namespace wendle_app::app {

namespace {

    namespace q = wendle_script::question;
    using wendle_plugin::store::Value;
    using wendle_script::Answer;

    using answers::asked_as;

    // Shared by `tagged`, `with_property` and `list`, so that scripts get paths told against the
    // vault's folder, in the order they were found; nothing found gives an empty list, not an
    // answer without a value.
    Answer paths(answers::Question const& question, std::vector<std::filesystem::path> const& found)
    {
        Value::List out;
        for (std::filesystem::path const& path : found) {
            // `tagged` and `with_property` come here without asking whether a vault is open, so a
            // question without one must be borne: `relative` is then handed no folder.
            std::optional<std::string> const folder
                = question.vault ? std::optional(question.vault->string()) : std::nullopt;
            out.emplace_back(wendle_script::values::relative(path, folder));
        }
        return Answer::value(Value(std::move(out)));
    }

    /// The text now of the note the script named: the failure to answer
    /// with, or none for a note that can't be read now (no note to the
    /// script), or its text.
    std::variant<Answer, std::optional<std::string>> note_text_asked(
        WendleApp const& app, answers::Question const& question, std::string_view asked)
    {
        // `read` and `property_types` both start here, and so agree on what fails. A missing vault
        // or a path that `note_at` refuses comes back as a finished `Answer`, which they return as
        // it is.
        if (!question.vault)
            return Answer::failed("there's no vault open");
        auto path = app.note_at(asked);
        if (!path)
            return Answer::failed(path.error().message());
        auto text = app.note_text_now(*path);
        // The path was good but there is no text: the empty optional keeps this apart from a
        // failure, and both callers turn it into `done()`.
        if (!text)
            return std::optional<std::string>();
        return std::optional(std::move(*text));
    }

    answers::Reply read(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::ReadNote>(question);
        if (!asked)
            return Answer::failed("notes::read is asked of a note");
        auto now = note_text_asked(app, question, asked->path);
        if (Answer* failed = std::get_if<Answer>(&now))
            return std::move(*failed);
        std::optional<std::string>& text = std::get<std::optional<std::string>>(now);
        // The test is whether there is a text, not whether it is long: an empty note answers with
        // an empty string, and only an unreadable one answers without a value.
        return text ? Answer::value(Value(std::move(*text))) : Answer::done();
    }

    answers::Reply tagged(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::TaggedNotes>(question);
        if (!asked)
            return Answer::failed("notes::tagged is asked of a tag");
        std::string_view tag = asked->tag;
        while (tag.starts_with('#'))
            tag.remove_prefix(1);
        // Reached by "" and by "#" alone: the index is never asked for an empty tag, and the
        // script gets an empty list.
        if (tag.empty())
            return Answer::value(Value(Value::List {}));
        return paths(question, app.index().notes_with(tag));
    }

    answers::Reply with_property(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::NotesWithProperty>(question);
        if (!asked)
            return Answer::failed("notes::with_property is asked of a property");
        // No value and an empty value stay two different questions: a script that gave "" passes
        // an empty view on, one that gave nothing passes none.
        std::optional<std::string_view> const value
            = asked->value ? std::optional<std::string_view>(*asked->value) : std::nullopt;
        return paths(question, app.index().with_property(asked->name, value));
    }

    answers::Reply folder_note(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::FolderNote>(question);
        if (!asked)
            return Answer::failed("notes::folder_note is asked of a folder");
        // Both are needed further down: the storage is what is searched, and the vault's folder is
        // what the path is made absolute with and told against.
        if (!question.vault || !app.storage())
            return Answer::failed("there's no vault open");
        // Stripped before it is parsed, so "/Projects/" asks about "Projects", and "/" comes out
        // empty and is taken as the root.
        std::string_view const folder = answers::without_slashes(asked->folder);
        // The vault's root has no folder note.
        if (folder.empty())
            return Answer::done();
        std::optional<wendle_fs::VPath> const path = wendle_fs::VPath::parse(folder);
        if (!path)
            return Answer::failed(fmt::format("\u201c{}\u201d isn't a path in the vault", folder));
        std::optional<std::filesystem::path> const note
            = wendle_core::vault::folder_note_in(*app.storage(), path->to_abs(*question.vault));
        // A folder without a folder note is an ordinary result, answered without a value; only a
        // path that can't be parsed, or no open vault, is a failure.
        if (!note)
            return Answer::done();
        return Answer::value(Value(wendle_script::values::relative(*note, question.vault->string())));
    }

    /// The note a changing question names, which must be there; the
    /// failure quotes the script's own text.
    wendle_shared::Result<std::filesystem::path> existing_note(
        WendleApp const& app, answers::Question const& question, std::string const& asked)
    {
        // The common start of `rename`, `delete_note` and `open`. `write` doesn't use it, since it
        // must look among the open tabs before it asks whether the note is there.
        if (!question.vault)
            return wendle_shared::fail(wendle_shared::ErrorKind::NotFound, "there's no vault open");
        auto path = app.note_at(asked);
        if (!path)
            return path;
        // A path that `note_at` accepts may still have nothing at it, so this second look is what
        // keeps the callers from acting on a note that isn't there.
        if (!app.taken_in_vault(*path))
            return wendle_shared::fail(
                wendle_shared::ErrorKind::NotFound, fmt::format("there's no note \u201c{}\u201d", asked));
        return path;
    }

    answers::Reply list(WendleApp& app, answers::Question const& question)
    {
        // Answers from the app's tree, not by reading the folder: a folder that doesn't exist
        // gives an empty list rather than a failure.
        auto const* asked = asked_as<q::ListNotes>(question);
        if (!asked)
            return Answer::failed("notes::list is asked of a folder");
        // Nothing open, nothing to list.
        if (!question.vault)
            return Answer::done();
        std::string_view const folder = answers::without_slashes(asked->folder);
        // Left unset for an empty folder, which stands for the whole vault; a text that isn't
        // empty but doesn't parse fails instead of quietly listing everything.
        std::optional<wendle_fs::VPath> inside;
        if (!folder.empty()) {
            inside = wendle_fs::VPath::parse(folder);
            if (!inside)
                return Answer::failed(fmt::format("\u201c{}\u201d isn't a folder in the vault", folder));
        }
        std::filesystem::path const top = inside ? inside->to_abs(*question.vault) : *question.vault;
        std::vector<std::filesystem::path> found;
        for (auto const* note : wendle_core::vault::notes(app.tree())) {
            // Whole parts: "Projects" holds "Projects/a.md", not "Projects2/b.md".
            auto const [end, rest] = std::ranges::mismatch(top, note->path);
            // The first test says every part of `top` was matched, the second that the note has
            // parts left, so `top` itself is not listed. With top "/v/Projects", the note
            // "/v/Projects/sub/a.md" matches up to "Projects" and has "sub" left: it is taken, so
            // notes in deeper folders are listed too.
            if (end == top.end() && rest != note->path.end())
                found.push_back(note->path);
        }
        return paths(question, found);
    }

    answers::Reply search(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::SearchNotes>(question);
        if (!asked)
            return Answer::failed("notes::search is asked of a query");
        // Without a vault a search finds nothing and answers with an empty list, where `list`
        // answers without a value.
        if (!question.vault)
            return Answer::value(Value(Value::List {}));
        constexpr std::uint64_t MOST = 200;
        // The smaller is taken while both are still 64 bits wide, so the cast can't cut a huge
        // limit short: 20 stays 20, 5000 becomes 200, and 0 asks for no hits.
        std::size_t const most = static_cast<std::size_t>(std::min(asked->limit, MOST));
        Value::List out;
        for (wendle_core::search::Hit const& hit : AnswerNotesSteps::search(app, asked->query, most)) {
            wendle_core::vault::NoteMeta const* meta = app.index().meta(hit.path);
            // The index may not know the path, or know no title for it; the file's name without
            // its extension stands in then, "plan" for "Projects/plan.md".
            std::string title = meta && meta->title ? *meta->title : hit.path.stem().string();
            Value::Table entry;
            entry.emplace("path", Value(wendle_script::values::relative(hit.path, question.vault->string())));
            entry.emplace("title", Value(std::move(title)));
            // Just the first snippet is given. A hit without one gets an empty string, so each
            // entry has the same three keys and a script needn't test for them.
            entry.emplace("snippet", Value(hit.snippets.empty() ? std::string() : hit.snippets.front().text));
            out.emplace_back(std::move(entry));
        }
        return Answer::value(Value(std::move(out)));
    }

    answers::Reply property_types(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::PropertyTypes>(question);
        if (!asked)
            return Answer::failed("notes::property_types is asked of a note");
        // The text comes by the same way as in `read`, so both functions see the same state of a
        // note. `now` owns it and must outlive the loop below, which works on a view of it.
        auto now = note_text_asked(app, question, asked->path);
        if (Answer* failed = std::get_if<Answer>(&now))
            return std::move(*failed);
        std::optional<std::string> const& text = std::get<std::optional<std::string>>(now);
        if (!text)
            return Answer::done();
        Value::Table out;
        // A key written twice keeps the type of its later value.
        for (auto& [name, kind] : AnswerNotesSteps::property_types(app, wendle_shared::utf8::without_mark(*text)))
            out.insert_or_assign(std::move(name), Value(std::move(kind)));
        return Answer::value(Value(std::move(out)));
    }

    answers::Reply write(WendleApp& app, answers::Question const& question)
    {
        // Two ways to write: a note open in an editor is changed in its document, any other in its
        // file. The tabs are asked first, because writing the file under an open editor would
        // leave the two with different texts.
        auto const* asked = asked_as<q::WriteNote>(question);
        if (!asked)
            return Answer::failed("notes::write is asked of a note and its text");
        if (!question.vault)
            return Answer::failed("there's no vault open");
        auto path = app.note_at(asked->path);
        if (!path)
            return Answer::failed(path.error().message());
        Tabs& tabs = app.tabs_mut();
        // A tab that has the path but no editor doesn't count: there is no document to change, so
        // the file is written.
        if (std::optional<std::size_t> const at = tabs.index_of_path(*path); at && tabs.notes[*at].editor) {
            Tab& tab = tabs.notes[*at];
            if (tab.read_only)
                return Answer::failed(fmt::format("\u201c{}\u201d is open only to read", asked->path));
            // One edit of the tab, undone as one; the tab saves it in its time.
            if (auto replaced = tab.editor->document.replace_with_file(asked->text); !replaced)
                return Answer::failed(fmt::format("couldn't write it: {}", replaced.error().message()));
            // Returns before the file is touched and before the index is told; from here the tab's
            // own saving has charge of the text.
            return Answer::done();
        }
        // Asked only once no editor has the note. `write` never makes a note, so a mistyped path
        // fails here instead of leaving a new file behind.
        if (!app.taken_in_vault(*path))
            return Answer::failed(fmt::format("there's no note \u201c{}\u201d; notes::create makes one", asked->path));
        // The index and `note_saved` come after this check, so neither is told of a text that
        // didn't reach the file.
        if (auto written = app.write_in_vault(*path, asked->text); !written)
            return Answer::failed(fmt::format("couldn't write it: {}", written.error().message()));
        (void)SavingSteps::index_saved(app, *path, asked->text, std::nullopt);
        app.note_saved(*path);
        return Answer::done();
    }

    answers::Reply create(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::CreateNote>(question);
        if (!asked)
            return Answer::failed("notes::create is asked of a note and its text");
        if (!question.vault || !app.storage())
            return Answer::failed("there's no vault open");
        auto path = app.note_at(asked->path);
        if (!path)
            return Answer::failed(path.error().message());
        // One wording for two moments: the look before anything is made, and the second look after
        // `create_new` has failed.
        auto const already
            = [&] { return Answer::failed(fmt::format("there's a note \u201c{}\u201d already", asked->path)); };
        // This early look spares making folders for a note that already exists. It can't settle
        // the matter alone, since a file may appear between here and the making.
        if (app.taken_in_vault(*path))
            return already();
        std::shared_ptr<wendle_fs::Fs> const& storage = app.storage();
        // `create_new` takes a path inside the storage, so the absolute one is turned back against
        // the storage's own root; one that lies outside it ends here, before any folder is made.
        std::optional<wendle_fs::VPath> const inside = wendle_fs::VPath::from_abs(storage->root(), *path);
        if (!inside)
            return Answer::failed(fmt::format("\u201c{}\u201d isn't a path in the vault", asked->path));
        // A folder that can't be made is told by the file's own making.
        if (path->has_parent_path())
            (void)app.make_dirs_in_vault(path->parent_path());
        (void)wendle_core::later::wait();
        // Made only where nothing is: a file another program put there since
        // the look above is never written over.
        if (auto made = storage->create_new(*inside, asked->text); !made) {
            // Tells the two failures apart: if something is at the path now, the script hears that
            // the note exists, else it hears the storage's error.
            if (app.taken_in_vault(*path))
                return already();
            return Answer::failed(fmt::format("couldn't make it: {}", made.error().message()));
        }
        app.rescan_from(std::nullopt, std::nullopt);
        // Reached only when this call made the file: all the failures above return first, so no
        // event goes out for a note that was there already.
        app.publish(wendle_plugin::events::NoteCreated { *path });
        return Answer::done();
    }

    answers::Reply rename(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::RenameNote>(question);
        if (!asked)
            return Answer::failed("notes::rename is asked of a note and its new name");
        auto path = existing_note(app, question, asked->path);
        if (!path)
            return Answer::failed(path.error().message());
        // The user's rename tells its refusal in the window too; the script
        // is answered with it, and the log says "Renamed" only of a move.
        if (std::optional<std::string> refused = RelocateSteps::rename(app, *path, asked->to, question.now)) {
            // The window's sentence begins with a capital, while answers here begin small: "There
            // is" becomes "there is", 'T' (84) - 'A' (65) + 'a' (97) = 116, 't'. The empty test
            // must come first, as `front` needs a character; a first byte outside A to Z is left
            // alone, so a UTF-8 letter isn't broken.
            if (!refused->empty() && refused->front() >= 'A' && refused->front() <= 'Z')
                refused->front() = static_cast<char>(refused->front() - 'A' + 'a');
            return Answer::failed(std::move(*refused));
        }
        // No refusal doesn't yet mean a move, so the old path is looked at: the log gets its line
        // only when nothing is there any more. The script is answered with `done()` either way.
        if (!app.taken_in_vault(*path)) {
            if (std::optional<answers::Activity> const line = answers::activity(*question.asked))
                app.plugins().log(question.plugin, line->level, line->line);
        }
        return Answer::done();
    }

    answers::Reply delete_note(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::DeleteNote>(question);
        if (!asked)
            return Answer::failed("notes::delete is asked of a note");
        // A note that isn't there is a failure, so a script can tell a wrong path from a deletion.
        auto path = existing_note(app, question, asked->path);
        if (!path)
            return Answer::failed(path.error().message());
        app.trash(*path, question.now);
        return Answer::done();
    }

    answers::Reply open(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::OpenNote>(question);
        if (!asked)
            return Answer::failed("notes::open is asked of a note");
        auto path = existing_note(app, question, asked->path);
        if (!path)
            return Answer::failed(path.error().message());
        app.open_looking(*path, true);
        return Answer::done();
    }

    answers::Reply open_as(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::OpenNoteAs>(question);
        if (!asked)
            return Answer::failed("notes::open_as is asked of a file and its options");
        // Asks `text_file_at` where the other functions ask `note_at`, since the file to open may
        // be something other than a note.
        auto path = app.text_file_at(asked->path);
        if (!path)
            return Answer::failed(path.error().message());
        // Only the two together are refused: a note asked for without `code` goes on, and so does
        // another file with it. `code` is used up here; the language and the read-only wish are
        // what travel on.
        if (asked->code && wendle_core::vault::is_note(*path))
            return Answer::failed(fmt::format("\u201c{}\u201d is a note, and opens as one, not as code", asked->path));
        app.open_looking(*path, true, OpenOptions { asked->language, asked->read_only });
        return Answer::done();
    }

} // namespace

std::vector<wendle_core::search::Hit> AnswerNotesSteps::search(WendleApp& app, std::string_view query, std::size_t most)
{
    // Emptiness is the only test: a corpus with documents is searched as it stands, without a
    // refresh, and one that stays empty is refreshed again at each call. Without storage there is
    // nothing to read from, and the search runs over the empty corpus.
    if (app.m_search.corpus.docs().empty() && app.m_fs)
        app.m_search.corpus.refresh_in(*app.m_fs, app.m_vault.tree);
    return app.m_search.corpus.search_with(app.m_vault_path, query, most);
}

std::vector<std::pair<std::string, std::string>> AnswerNotesSteps::property_types(
    WendleApp const& app, std::string_view text)
{
    using wendle_ui::schema::PropertySpec;
    // A copy, because the plugins' specs are added to it below and the settings must not change.
    std::vector<PropertySpec> specs = app.m_settings.suggested_properties;
    // Taken before the loop adds anything, it marks where the settings' own specs end.
    std::size_t const set = specs.size();
    for (PropertySpec const& spec : app.m_registries.properties.specs()) {
        // Compares with the settings' specs alone, whatever the case of the letters: with "Due" in
        // the settings, a plugin's "due" is left out, while two plugins' "rating" are both added.
        // The iterators are taken anew on each turn, since `push_back` may move the vector's
        // storage.
        bool const named = std::any_of(specs.begin(), specs.begin() + static_cast<std::ptrdiff_t>(set),
            [&](PropertySpec const& s) { return wendle_shared::ascii::equals_ignoring_case(s.name, spec.name); });
        if (!named)
            specs.push_back(spec);
    }
    std::vector<std::pair<std::string, std::string>> out;
    for (auto const& property : wendle_core::markdown::properties::FrontMatter::parse(text).properties) {
        if (property.key.empty())
            continue;
        // The kind is copied into a string of its own, because `specs` ends with this call and the
        // result must not lean on it.
        out.emplace_back(
            property.key, std::string(wendle_ui::schema::resolve(property.key, property.value, specs).kind));
    }
    // In the order of the front matter, with repeated keys still in it; the caller's table is what
    // settles those.
    return out;
}

namespace answers {

    std::string_view without_slashes(std::string_view path)
    {
        // Blanks go first, or they would hide the slashes: " /Projects/ " becomes "Projects".
        // Slashes between parts stay, and "//" becomes empty, which callers take as the vault's
        // root. The result is a view into the caller's text and is good only as long as that is.
        path = wendle_shared::utf8::trim(path);
        while (path.starts_with('/'))
            path.remove_prefix(1);
        while (path.ends_with('/'))
            path.remove_suffix(1);
        return path;
    }

    std::span<Row const> notes_rows()
    {
        using wendle_plugin::permission::Permission;
        // Static, so the span handed out stays good after the return. A function defined above is
        // reached through its row here, and the row also names the permission it goes under: the
        // four that change notes have `NotesWrite`, the rest `NotesRead`, opening included.
        static constexpr Row ROWS[] = {
            { "notes", "read", Permission::NotesRead, &read },
            { "notes", "list", Permission::NotesRead, &list },
            { "notes", "search", Permission::NotesRead, &search },
            { "notes", "tagged", Permission::NotesRead, &tagged },
            { "notes", "with_property", Permission::NotesRead, &with_property },
            { "notes", "open", Permission::NotesRead, &open },
            { "notes", "open_as", Permission::NotesRead, &open_as },
            { "notes", "property_types", Permission::NotesRead, &property_types },
            { "notes", "folder_note", Permission::NotesRead, &folder_note },
            { "notes", "write", Permission::NotesWrite, &write },
            { "notes", "create", Permission::NotesWrite, &create },
            { "notes", "rename", Permission::NotesWrite, &rename },
            { "notes", "delete", Permission::NotesWrite, &delete_note },
        };
        return ROWS;
    }

} // namespace answers

} // namespace wendle_app::app
