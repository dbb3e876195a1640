#pragma once

// What a script asks the application and waits for: one record per kind of
// question, owning its fields, moved into the message that carries it and
// never copied. Each kind names the permission the application checks
// before it answers and how long the script waits.

#include "wendle_plugin/permission.hpp"
#include "wendle_plugin/store.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace wendle_script {

/// A change to a board's content, each part as JSON text.
namespace board_change {
    struct Add {
        std::string json;
        friend bool operator==(Add const&, Add const&) = default;
    };
    struct Update {
        std::string id;
        std::string json;
        friend bool operator==(Update const&, Update const&) = default;
    };
    struct Remove {
        std::vector<std::string> ids;
        friend bool operator==(Remove const&, Remove const&) = default;
    };
    struct Connect {
        std::string json;
        friend bool operator==(Connect const&, Connect const&) = default;
    };
} // namespace board_change
using BoardChange = std::variant<board_change::Add, board_change::Update, board_change::Remove, board_change::Connect>;

/// A change to a drawing's elements, each as JSON text.
namespace drawing_change {
    struct Add {
        std::string json;
        friend bool operator==(Add const&, Add const&) = default;
    };
    struct Update {
        std::string id;
        std::string json;
        friend bool operator==(Update const&, Update const&) = default;
    };
    struct Remove {
        std::vector<std::string> ids;
        friend bool operator==(Remove const&, Remove const&) = default;
    };
} // namespace drawing_change
using DrawingChange = std::variant<drawing_change::Add, drawing_change::Update, drawing_change::Remove>;

namespace question {
    /// What a note holds now.
    struct ReadNote {
        std::string path;
        friend bool operator==(ReadNote const&, ReadNote const&) = default;
    };
    /// The notes inside a folder; the whole vault for an empty one.
    struct ListNotes {
        std::string folder;
        friend bool operator==(ListNotes const&, ListNotes const&) = default;
    };
    /// A search of the notes.
    struct SearchNotes {
        std::string query;
        std::uint64_t limit = 0;
        friend bool operator==(SearchNotes const&, SearchNotes const&) = default;
    };
    /// The notes carrying a tag, given without its "#".
    struct TaggedNotes {
        std::string tag;
        friend bool operator==(TaggedNotes const&, TaggedNotes const&) = default;
    };
    /// The notes having a property, with this value as text when one is given.
    struct NotesWithProperty {
        std::string name;
        std::optional<std::string> value;
        friend bool operator==(NotesWithProperty const&, NotesWithProperty const&) = default;
    };
    /// Replaces an existing note's text.
    struct WriteNote {
        std::string path;
        std::string text;
        friend bool operator==(WriteNote const&, WriteNote const&) = default;
    };
    /// Makes a new note.
    struct CreateNote {
        std::string path;
        std::string text;
        friend bool operator==(CreateNote const&, CreateNote const&) = default;
    };
    /// Renames a note, its links retargeted.
    struct RenameNote {
        std::string path;
        std::string to;
        friend bool operator==(RenameNote const&, RenameNote const&) = default;
    };
    /// Moves a note to the trash.
    struct DeleteNote {
        std::string path;
        friend bool operator==(DeleteNote const&, DeleteNote const&) = default;
    };
    /// Opens a note in a tab.
    struct OpenNote {
        std::string path;
        friend bool operator==(OpenNote const&, OpenNote const&) = default;
    };
    /// Opens a text file of the vault in a tab, with these settings.
    struct OpenNoteAs {
        std::string path;
        std::optional<std::string> language;
        bool read_only = false;
        bool code = false;
        friend bool operator==(OpenNoteAs const&, OpenNoteAs const&) = default;
    };
    /// The declared types of a note's properties.
    struct PropertyTypes {
        std::string path;
        friend bool operator==(PropertyTypes const&, PropertyTypes const&) = default;
    };
    /// The folder note of a folder.
    struct FolderNote {
        std::string folder;
        friend bool operator==(FolderNote const&, FolderNote const&) = default;
    };
    /// Hides or shows a path of the vault.
    struct SetHidden {
        std::string path;
        bool hidden = false;
        friend bool operator==(SetHidden const&, SetHidden const&) = default;
    };
    /// The vault's hidden paths.
    struct ListHidden {
        friend bool operator==(ListHidden const&, ListHidden const&) = default;
    };
    /// Whether the hidden list covers a path.
    struct IsHidden {
        std::string path;
        friend bool operator==(IsHidden const&, IsHidden const&) = default;
    };
    /// The system's file or folder dialog.
    struct PickFile {
        std::string title;
        std::vector<std::string> filters;
        bool folder = false;
        friend bool operator==(PickFile const&, PickFile const&) = default;
    };
    /// The system's save dialog, then the bytes written to the file chosen.
    struct SaveFile {
        std::string title;
        std::string name;
        std::vector<std::string> filters;
        std::string contents;
        friend bool operator==(SaveFile const&, SaveFile const&) = default;
    };
    /// Selects in the front note, positions in characters.
    struct SetSelection {
        std::uint64_t anchor = 0;
        std::uint64_t head = 0;
        friend bool operator==(SetSelection const&, SetSelection const&) = default;
    };
    /// The front note's vault path.
    struct EditorPath {
        friend bool operator==(EditorPath const&, EditorPath const&) = default;
    };
    /// The front editor's whole text.
    struct EditorText {
        friend bool operator==(EditorText const&, EditorText const&) = default;
    };
    /// The front editor's main selection.
    struct EditorSelection {
        friend bool operator==(EditorSelection const&, EditorSelection const&) = default;
    };
    /// Inserts at the front editor's selection.
    struct InsertText {
        std::string text;
        friend bool operator==(InsertText const&, InsertText const&) = default;
    };
    /// Replaces characters start to end of the front note, start never past end.
    struct ReplaceRange {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        std::string text;
        friend bool operator==(ReplaceRange const&, ReplaceRange const&) = default;
    };
    /// Types a snippet into the front editor.
    struct InsertSnippet {
        std::string snippet;
        friend bool operator==(InsertSnippet const&, InsertSnippet const&) = default;
    };
    /// The clipboard's text, read on a thread of its own.
    struct ReadClipboard {
        friend bool operator==(ReadClipboard const&, ReadClipboard const&) = default;
    };
    /// A board's content.
    struct ReadBoard {
        std::string path;
        friend bool operator==(ReadBoard const&, ReadBoard const&) = default;
    };
    /// The board in front and its selection.
    struct CurrentBoard {
        friend bool operator==(CurrentBoard const&, CurrentBoard const&) = default;
    };
    /// The entries the plugin's own zone holds now.
    struct ZoneEntries {
        std::string zone;
        friend bool operator==(ZoneEntries const&, ZoneEntries const&) = default;
    };
    /// Opens a board in a tab.
    struct OpenBoard {
        std::string path;
        friend bool operator==(OpenBoard const&, OpenBoard const&) = default;
    };
    /// Replaces a board's content.
    struct WriteBoard {
        std::string path;
        std::string json;
        friend bool operator==(WriteBoard const&, WriteBoard const&) = default;
    };
    /// One change to a board.
    struct ChangeBoard {
        std::string path;
        BoardChange change;
        friend bool operator==(ChangeBoard const&, ChangeBoard const&) = default;
    };
    /// A drawing's content.
    struct ReadDrawing {
        std::string path;
        friend bool operator==(ReadDrawing const&, ReadDrawing const&) = default;
    };
    /// The drawing in front, its selection and the part in view.
    struct CurrentDrawing {
        friend bool operator==(CurrentDrawing const&, CurrentDrawing const&) = default;
    };
    /// Opens a drawing in a tab.
    struct OpenDrawing {
        std::string path;
        friend bool operator==(OpenDrawing const&, OpenDrawing const&) = default;
    };
    /// Selects elements in a drawing's open view.
    struct SelectInDrawing {
        std::string path;
        std::vector<std::string> ids;
        friend bool operator==(SelectInDrawing const&, SelectInDrawing const&) = default;
    };
    /// Replaces a drawing's content.
    struct WriteDrawing {
        std::string path;
        std::string json;
        friend bool operator==(WriteDrawing const&, WriteDrawing const&) = default;
    };
    /// One change to a drawing.
    struct ChangeDrawing {
        std::string path;
        DrawingChange change;
        friend bool operator==(ChangeDrawing const&, ChangeDrawing const&) = default;
    };
    /// Whether the open vault's storage is its own alone (not shared).
    struct VaultSealed {
        friend bool operator==(VaultSealed const&, VaultSealed const&) = default;
    };
} // namespace question

class Question {
public:
    using Kind = std::variant<question::ReadNote, question::ListNotes, question::SearchNotes, question::TaggedNotes,
        question::NotesWithProperty, question::WriteNote, question::CreateNote, question::RenameNote,
        question::DeleteNote, question::OpenNote, question::OpenNoteAs, question::PropertyTypes, question::FolderNote,
        question::SetHidden, question::ListHidden, question::IsHidden, question::PickFile, question::SaveFile,
        question::SetSelection, question::EditorPath, question::EditorText, question::EditorSelection,
        question::InsertText, question::ReplaceRange, question::InsertSnippet, question::ReadClipboard,
        question::ReadBoard, question::CurrentBoard, question::ZoneEntries, question::OpenBoard, question::WriteBoard,
        question::ChangeBoard, question::ReadDrawing, question::CurrentDrawing, question::OpenDrawing,
        question::SelectInDrawing, question::WriteDrawing, question::ChangeDrawing, question::VaultSealed>;

    template<typename T>
    requires std::is_constructible_v<Kind, T&&> Question(T&& kind)
        : m_kind(std::forward<T>(kind))
    {
    }
    Question(Question&&) noexcept = default;
    Question& operator=(Question&&) noexcept = default;
    Question(Question const&) = delete;
    Question& operator=(Question const&) = delete;

    Kind const& kind() const { return m_kind; }
    Kind& kind() { return m_kind; }
    template<typename T> T const* get() const { return std::get_if<T>(&m_kind); }

    /// What the asking plugin's gate must grant before the application
    /// answers.
    wendle_plugin::permission::Permission permission() const;
    /// How long the script waits for the answer: a dialog the user answers
    /// may take half an hour, anything else is done at once.
    std::chrono::seconds time_limit() const;

    // The questions as the script functions put them, each argument as that
    // function takes it.

    /// `editor::set_selection`: a negative position is 0, the order is kept.
    static Question set_selection(std::int64_t anchor, std::int64_t head);
    /// `editor::replace`: negatives raised to 0, the smaller one the start.
    static Question replace(std::int64_t a, std::int64_t b, std::string text);
    /// `notes::tagged`: every leading "#" taken off.
    static Question tagged(std::string_view tag);
    /// `notes::search`: at most 50 hits.
    static Question search(std::string query);
    /// `notes::with_property`: the value as text: a flag "true" or "false",
    /// a number in decimal, a text as it is.
    static Question with_property(std::string name, wendle_plugin::store::Value const& value);
    /// `notes::having`: the property whatever its value.
    static Question having(std::string name);
    /// `files::pick`: the title defaults to "Pick a folder" or "Pick a file".
    static Question pick_file(std::optional<std::string> title, std::vector<std::string> filters, bool folder);
    /// `files::save`: the title defaults to "Save".
    static Question save_file(
        std::string contents, std::optional<std::string> title, std::string name, std::vector<std::string> filters);

    friend bool operator==(Question const&, Question const&) = default;

private:
    Kind m_kind;
};

} // namespace wendle_script
