#pragma once

// The folder and file picker, drawn inside the window: a path line, a way to
// the parent folder, the sub-folders (and in file mode the files of one
// kind) as rows, Open and Cancel. It answers on the frame after the click,
// like the system dialogs it stands in for.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace gui::context {
class Context;
} // namespace gui::context

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts

namespace wendle_app::app {

/// A copy waiting for the picker to say where it goes: the bytes
/// `save_a_copy` read, and what the notice says once they are written (empty:
/// "Copy saved").
struct CopyAsk {
    std::optional<std::string> bytes;
    std::string told;
    /// The note an export was made of: writing onto it is refused.
    std::optional<std::filesystem::path> source;
    /// The export's command, naming its refusal.
    std::string command;
    /// Where the last export went: the next one starts there.
    std::optional<std::filesystem::path> last_folder;
};

struct FolderAsk {
    /// Folder: picks a folder; File: an existing file of the extension;
    /// Save: a folder and a name typed for a file to write there.
    enum class Mode { Folder, File, Save };

    /// What the picker is for, so the answer goes where it belongs.
    enum class For {
        ChangeVault,
        EncryptedVault,
        SaveCopy,
        NewVaultPlace,
        NewVaultCreate,
        BoardExport,
        PickIcon,
        CodeFont,
        TextFont,
        Backdrop,
        PluginFolder,
        PluginPackage,
        InsertPicture,
        /// A plugin's script asked; the answer goes to `then`.
        PluginScript,
    };

    std::string title;
    Mode mode = Mode::Folder;
    For purpose = For::ChangeVault;
    /// The extension of the files listed beside the folders (without the
    /// dot), in file and save mode.
    std::optional<std::string> extension;
    /// More extensions listed beside it, compared lower-cased.
    std::vector<std::string> also_extensions;
    /// What the files of those extensions are called.
    std::optional<std::string> filter;
    /// The folder whose rows are shown.
    std::filesystem::path folder;
    /// The text of the path line.
    std::string line;
    /// In save mode, the name of the file to write.
    std::string name;
    /// The row picked (a folder in folder mode, a file in file mode).
    std::optional<std::filesystem::path> chosen;
    /// The rows of `folder`: sub-folders first, then files of the extension.
    std::vector<std::filesystem::path> rows;
    /// How many of `rows` are folders (they come first).
    std::size_t folder_count = 0;
    /// An answer given this frame, handed over on the next.
    struct Picked {
        std::filesystem::path path;
    };
    struct Cancelled { };
    std::optional<std::variant<Picked, Cancelled>> answer;
    /// Starts with the keys in the path line (the name's field in save
    /// mode), for a user who types where to rather than clicks; taken once.
    bool type_first = false;
    /// Takes the answer (none when cancelled) for an asker that keeps no
    /// state of its own, such as a plugin's script waiting on its thread.
    std::function<void(std::optional<std::filesystem::path>)> then;
    /// The plugin whose script asked: the picker goes when it stops.
    std::optional<std::string> plugin;

    /// A picker starting in `start` (none: the home folder, else the root).
    static FolderAsk open(std::string title, std::optional<std::filesystem::path> start, Mode mode = Mode::Folder,
        std::optional<std::string> extension = std::nullopt);
    /// Shows `folder`'s rows; hidden entries left out, sorted by name.
    void go_to(std::filesystem::path folder);
    /// In file mode, whether the file is of a kind shown: any file when no
    /// extension is given.
    bool of_kind(std::filesystem::path const& path) const;
    /// What Open answers: the chosen row, in folder mode the shown folder, in
    /// save mode the name in the shown folder.
    std::optional<std::filesystem::path> target() const;
};

namespace dialogs {

    /// Draws the picker over the window. Gives its answer once, the frame
    /// after it was given: the picked path, or none when cancelled.
    std::optional<std::optional<std::filesystem::path>> show(gui::context::Context& ctx, FolderAsk& ask,
        wendle_ui::theme::Theme const& theme, wendle_ui::fonts::FontSet const& fonts);

} // namespace dialogs

} // namespace wendle_app::app
