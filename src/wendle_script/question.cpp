/*
 * Ties each kind of question to the one permission it needs and to its waiting time, and builds
 * questions from the raw arguments of script functions. The permission is chosen at compile time
 * by overload and looked up at run time by visiting the variant. The builders settle what a script
 * may pass loosely, such as negative positions, reversed ranges, leading "#" signs and absent
 * titles, so the records hold settled values. Nothing here asks or answers anything: a question is
 * plain data until its holder sends it.
 */
#include "wendle_script/question.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace wendle_script {

namespace {

    using wendle_plugin::permission::Permission;

    // One overload per kind, so a kind added without its permission does
    // not compile.
    constexpr Permission needed(question::ReadNote const&)
    {
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::ListNotes const&)
    {
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::SearchNotes const&)
    {
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::TaggedNotes const&)
    {
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::NotesWithProperty const&)
    {
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::OpenNote const&)
    {
        // Opening counts as reading: it asks for no more than `ReadNote` does, and the same holds
        // for boards and drawings below.
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::OpenNoteAs const&)
    {
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::PropertyTypes const&)
    {
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::FolderNote const&)
    {
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::ReadBoard const&)
    {
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::CurrentBoard const&)
    {
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::OpenBoard const&)
    {
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::ReadDrawing const&)
    {
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::CurrentDrawing const&)
    {
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::OpenDrawing const&)
    {
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::SelectInDrawing const&)
    {
        // Selecting in a drawing goes with reading notes, while `SetSelection`, for the front
        // note, needs the editor permission.
        return Permission::NotesRead;
    }
    constexpr Permission needed(question::WriteNote const&)
    {
        return Permission::NotesWrite;
    }
    constexpr Permission needed(question::CreateNote const&)
    {
        return Permission::NotesWrite;
    }
    constexpr Permission needed(question::RenameNote const&)
    {
        return Permission::NotesWrite;
    }
    constexpr Permission needed(question::DeleteNote const&)
    {
        return Permission::NotesWrite;
    }
    constexpr Permission needed(question::WriteBoard const&)
    {
        return Permission::NotesWrite;
    }
    constexpr Permission needed(question::ChangeBoard const&)
    {
        return Permission::NotesWrite;
    }
    constexpr Permission needed(question::WriteDrawing const&)
    {
        return Permission::NotesWrite;
    }
    constexpr Permission needed(question::ChangeDrawing const&)
    {
        return Permission::NotesWrite;
    }
    constexpr Permission needed(question::SetHidden const&)
    {
        return Permission::Ui;
    }
    constexpr Permission needed(question::ListHidden const&)
    {
        // Looking at the hidden list needs the same permission as changing it; there is no read
        // and write pair as there is for notes.
        return Permission::Ui;
    }
    constexpr Permission needed(question::IsHidden const&)
    {
        return Permission::Ui;
    }
    constexpr Permission needed(question::ZoneEntries const&)
    {
        return Permission::Ui;
    }
    constexpr Permission needed(question::VaultSealed const&)
    {
        return Permission::Ui;
    }
    constexpr Permission needed(question::PickFile const&)
    {
        return Permission::FilesPick;
    }
    constexpr Permission needed(question::SaveFile const&)
    {
        // Apart from `FilesPick`, so a plugin granted the one dialog isn't thereby granted the
        // other.
        return Permission::FilesSave;
    }
    constexpr Permission needed(question::SetSelection const&)
    {
        return Permission::Editor;
    }
    constexpr Permission needed(question::EditorPath const&)
    {
        return Permission::Editor;
    }
    constexpr Permission needed(question::EditorText const&)
    {
        // The front editor's text comes under the editor permission, so `NotesRead` alone doesn't
        // give it.
        return Permission::Editor;
    }
    constexpr Permission needed(question::EditorSelection const&)
    {
        return Permission::Editor;
    }
    constexpr Permission needed(question::InsertText const&)
    {
        return Permission::Editor;
    }
    constexpr Permission needed(question::ReplaceRange const&)
    {
        return Permission::Editor;
    }
    constexpr Permission needed(question::InsertSnippet const&)
    {
        return Permission::Editor;
    }
    constexpr Permission needed(question::ReadClipboard const&)
    {
        return Permission::ClipboardRead;
    }

    // The sign is tested before the cast: cast directly, -1 would become 18446744073709551615.
    // There is no upper limit here, so a position past the end of the text goes through unchanged.
    std::uint64_t position(std::int64_t at)
    {
        return at < 0 ? 0 : static_cast<std::uint64_t>(at);
    }

} // namespace

Permission Question::permission() const
{
    // Overload resolution runs for every alternative of `Kind`, and the one held decides at run
    // time. Moving a question away leaves its alternative in place, so the permission can still be
    // asked for afterwards.
    return std::visit([](auto const& question) { return needed(question); }, m_kind);
}

std::chrono::seconds Question::time_limit() const
{
    // `get` gives null for any other kind, so this is true for the two dialogs alone. Reading the
    // clipboard gets the short limit too.
    bool const dialog = get<question::PickFile>() || get<question::SaveFile>();
    return std::chrono::seconds(dialog ? 1800 : 5);
}

Question Question::set_selection(std::int64_t anchor, std::int64_t head)
{
    // Anchor 9 and head 4 stay in that order, so a backward selection keeps its direction;
    // `replace` below sorts its positions instead.
    return question::SetSelection { position(anchor), position(head) };
}

Question Question::replace(std::int64_t a, std::int64_t b, std::string text)
{
    // Both ends are clamped before they are compared, so the order is that of the final positions:
    // 5 and -2 become 5 and 0, then start 0 and end 5. Equal positions give an empty range.
    std::uint64_t const from = position(a);
    std::uint64_t const to = position(b);
    return question::ReplaceRange { std::min(from, to), std::max(from, to), std::move(text) };
}

Question Question::tagged(std::string_view tag)
{
    // "##work" becomes "work" and "a#b" stays whole; "#" alone leaves an empty tag, which is
    // passed on as it is. Just the local view shrinks, and the record then takes its own copy, so
    // it doesn't depend on the caller's text.
    while (tag.starts_with('#'))
        tag.remove_prefix(1);
    return question::TaggedNotes { std::string(tag) };
}

Question Question::search(std::string query)
{
    // The limit has to be given here, as the record's own default is 0.
    return question::SearchNotes { std::move(query), 50 };
}

Question Question::with_property(std::string name, wendle_plugin::store::Value const& value)
{
    // One overload for each type of value, picked by `std::visit`. A double is written in the
    // shortest decimal form that reads back as the same number, so 0.5 gives "0.5". Lists and
    // tables have no text form here and give an empty text.
    struct AsText {
        std::string operator()(bool flag) const { return flag ? "true" : "false"; }
        std::string operator()(std::int64_t n) const { return std::to_string(n); }
        std::string operator()(double x) const { return fmt::format("{}", x); }
        std::string operator()(std::string const& text) const { return text; }
        std::string operator()(wendle_plugin::store::Value::List const&) const { return {}; }
        std::string operator()(wendle_plugin::store::Value::Table const&) const { return {}; }
    };
    return question::NotesWithProperty { std::move(name), std::visit(AsText {}, value.value) };
}

Question Question::having(std::string name)
{
    // `nullopt` and an empty text are different questions: the empty text would still ask for a
    // value.
    return question::NotesWithProperty { std::move(name), std::nullopt };
}

Question Question::pick_file(std::optional<std::string> title, std::vector<std::string> filters, bool folder)
{
    // The default replaces an absent title alone; one given as an empty text is kept.
    std::string shown = title ? std::move(*title) : std::string(folder ? "Pick a folder" : "Pick a file");
    return question::PickFile { std::move(shown), std::move(filters), folder };
}

Question Question::save_file(
    std::string contents, std::optional<std::string> title, std::string name, std::vector<std::string> filters)
{
    // The record's order isn't the parameters' order: `contents` comes first in the call and last
    // here. Three of the fields are strings, so the compiler wouldn't notice two of them swapped.
    return question::SaveFile { title ? std::move(*title) : std::string("Save"), std::move(name), std::move(filters),
        std::move(contents) };
}

} // namespace wendle_script
