#pragma once

// What a script thread tells the application, one record per kind, each
// owning all it carries: the application may keep a view, a menu entry or a
// dialog after the message is gone. Only `Ask` is answered, on the answer
// channel; the rest are one way. Fifty alternatives compile slowly, so
// `std::visit` over them belongs in few files.

#include "wendle_plugin/store.hpp"
#include "wendle_script/question.hpp"
#include "wendle_script/sound.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace wendle_script {

/// Where a script's surface shows.
enum class Surface : std::uint8_t { Panel, Tab, Section };

/// What `commands::add` was given.
struct CommandInfo {
    std::string title;
    /// Empty when none were given.
    std::string keywords;
    std::optional<std::string> shortcut;
    std::optional<std::string> category;
    std::optional<std::string> icon;
    std::optional<std::string> slash;
    /// Text the command types into the note.
    std::optional<std::string> snippet;
    bool block = false;
    friend bool operator==(CommandInfo const&, CommandInfo const&) = default;
};

/// One menu or zone entry.
struct MenuInfo {
    std::string title;
    std::optional<std::string> icon;
    std::optional<std::string> icon_color;
    /// The side a card shows at: left, right, above or below.
    std::optional<std::string> card_at;
    /// A card drawn beside the entry.
    std::optional<wendle_plugin::store::Value> card;
    friend bool operator==(MenuInfo const&, MenuInfo const&) = default;
};

/// One kind of board card, its size in board units.
struct BoardCardInfo {
    std::string title;
    std::optional<std::string> icon;
    float width = 0;
    float height = 0;
    wendle_plugin::store::Value data;
    friend bool operator==(BoardCardInfo const&, BoardCardInfo const&) = default;
};

/// The labels of a wizard's last way on and of its skip.
struct WizardSpec {
    std::string done;
    std::optional<std::string> skip;
    friend bool operator==(WizardSpec const&, WizardSpec const&) = default;
};

/// What a dialog, confirmation, prompt or wizard shows, as the script gave
/// it.
struct DialogSpec {
    /// A prompt's field.
    struct Prompt {
        std::string value;
        std::string placeholder;
        friend bool operator==(Prompt const&, Prompt const&) = default;
    };

    std::string title;
    std::string message;
    /// The last one also stands for Esc and a click outside.
    std::vector<std::string> buttons;
    std::vector<std::string> lines;
    std::optional<std::string> icon;
    std::optional<std::string> note;
    std::optional<Prompt> prompt;
    /// "dialog/" or "wizard/" and the script's key, when the dialog shows a
    /// view of the script.
    std::optional<std::string> view;
    std::optional<WizardSpec> wizard;
    /// The confirming button is a dangerous one.
    bool danger = false;
    /// A wizard's number of pages.
    std::uint32_t pages = 0;
    friend bool operator==(DialogSpec const&, DialogSpec const&) = default;
};

namespace from_script {
    /// A question, answered on the answer channel under `id`.
    struct Ask {
        Question question;
        std::uint64_t id = 0;
        friend bool operator==(Ask const&, Ask const&) = default;
    };
    /// Puts up or updates the plugin's own zone.
    struct OpenZone {
        std::string zone;
        std::string title;
        friend bool operator==(OpenZone const&, OpenZone const&) = default;
    };
    /// Takes the zone away, with what other plugins put in it.
    struct CloseZone {
        std::string zone;
        friend bool operator==(CloseZone const&, CloseZone const&) = default;
    };
    /// An entry of the zone was chosen; `plugin` put it there.
    struct RunEntry {
        std::string zone;
        std::string plugin;
        std::string entry;
        friend bool operator==(RunEntry const&, RunEntry const&) = default;
    };
    /// Subscribes to application events.
    struct Listen {
        std::string pattern;
        friend bool operator==(Listen const&, Listen const&) = default;
    };
    /// Unsubscribes from them.
    struct Unlisten {
        std::string pattern;
        friend bool operator==(Unlisten const&, Unlisten const&) = default;
    };
    /// A line of the plugin's log; `level` 0 debug, 1 info, 2 warning, 3 error.
    struct Log {
        std::string text;
        std::uint8_t level = 0;
        /// What a write to its files folder wrote, as the line's `bytes`.
        std::optional<std::uint64_t> bytes = std::nullopt;
        friend bool operator==(Log const&, Log const&) = default;
    };
    /// What ended a failed run, where the window tells the user of it: its
    /// instruction budget, its memory or its files' room ran out.
    enum class Cause : std::uint8_t { Failed, RanTooLong, TooMuchMemory, FilesFull };
    /// One failure report.
    struct Failed {
        std::string text;
        Cause cause = Cause::Failed;
        friend bool operator==(Failed const&, Failed const&) = default;
    };
    /// The script stopped for good.
    struct Stopped {
        std::string reason;
        friend bool operator==(Stopped const&, Stopped const&) = default;
    };
    /// A view the script drew, under its request's stamp.
    struct View {
        std::optional<std::uint64_t> stamp;
        std::string view;
        std::optional<std::string> path;
        wendle_plugin::store::Value content;
        friend bool operator==(View const&, View const&) = default;
    };
    /// The script draws fenced blocks of this info word.
    struct DrawBlocks {
        std::string language;
        friend bool operator==(DrawBlocks const&, DrawBlocks const&) = default;
    };
    /// Takes the editor's keys, or gives them back.
    struct TakeKeys {
        bool take = false;
        friend bool operator==(TakeKeys const&, TakeKeys const&) = default;
    };
    /// Draws that language's blocks again.
    struct RefreshBlocks {
        std::string language;
        friend bool operator==(RefreshBlocks const&, RefreshBlocks const&) = default;
    };
    /// The view wants a new draw.
    struct Refresh {
        std::string view;
        friend bool operator==(Refresh const&, Refresh const&) = default;
    };
    /// The count on a panel's button; none clears it.
    struct Badge {
        std::optional<std::uint64_t> count;
        std::string panel;
        friend bool operator==(Badge const&, Badge const&) = default;
    };
    /// Suggestions for what was typed in a field.
    struct Suggest {
        std::string view;
        std::string field;
        std::string query;
        wendle_plugin::store::Value items;
        friend bool operator==(Suggest const&, Suggest const&) = default;
    };
    /// The plugin gives titles of pasted links.
    struct ProvideTitles {
        friend bool operator==(ProvideTitles const&, ProvideTitles const&) = default;
    };
    /// The answer to a link-title request.
    struct Title {
        std::optional<std::string> title;
        std::int64_t id = 0;
        friend bool operator==(Title const&, Title const&) = default;
    };
    /// Replaces a section's items.
    struct SetSection {
        std::string section;
        wendle_plugin::store::Value items;
        friend bool operator==(SetSection const&, SetSection const&) = default;
    };
    /// What a section accepts dropped on it.
    struct AcceptDrops {
        std::string section;
        std::vector<std::string> accept;
        friend bool operator==(AcceptDrops const&, AcceptDrops const&) = default;
    };
    /// A status item; no look takes it away.
    struct SetStatus {
        std::string item;
        std::optional<wendle_plugin::store::Value> look;
        friend bool operator==(SetStatus const&, SetStatus const&) = default;
    };
    /// A formatting bar button; no look takes it away.
    struct SetTool {
        std::string button;
        std::optional<wendle_plugin::store::Value> look;
        friend bool operator==(SetTool const&, SetTool const&) = default;
    };
    /// A notice; `kind` 0 info, 1 success, 2 warning, 3 error.
    struct Notice {
        std::string text;
        std::uint8_t kind = 0;
        friend bool operator==(Notice const&, Notice const&) = default;
    };
    /// Runs a command by its id.
    struct RunCommand {
        std::string command;
        friend bool operator==(RunCommand const&, RunCommand const&) = default;
    };
    /// Adds a command of the plugin.
    struct AddCommand {
        std::string key;
        CommandInfo info;
        friend bool operator==(AddCommand const&, AddCommand const&) = default;
    };
    /// Takes it away again.
    struct RemoveCommand {
        std::string key;
        friend bool operator==(RemoveCommand const&, RemoveCommand const&) = default;
    };
    /// Adds a panel, tab or section.
    struct AddSurface {
        std::string key;
        std::string title;
        std::optional<std::string> icon;
        bool wide = false;
        Surface surface = Surface::Panel;
        friend bool operator==(AddSurface const&, AddSurface const&) = default;
    };
    /// Takes it away, with its command.
    struct RemoveSurface {
        std::string key;
        Surface surface = Surface::Panel;
        friend bool operator==(RemoveSurface const&, RemoveSurface const&) = default;
    };
    /// Opens the view in a tab.
    struct OpenTab {
        std::string key;
        friend bool operator==(OpenTab const&, OpenTab const&) = default;
    };
    /// Shows the panel in the side panel.
    struct ShowPanel {
        std::string key;
        friend bool operator==(ShowPanel const&, ShowPanel const&) = default;
    };
    /// An icon from SVG text or an image's bytes.
    struct SetIcon {
        std::string name;
        wendle_plugin::store::Value icon;
        friend bool operator==(SetIcon const&, SetIcon const&) = default;
    };
    /// An icon the script drew.
    struct DrawIcon {
        std::string name;
        wendle_plugin::store::Value drawing;
        friend bool operator==(DrawIcon const&, DrawIcon const&) = default;
    };
    /// A math macro; no body removes it.
    struct TexMacro {
        std::string name;
        std::optional<std::string> body;
        friend bool operator==(TexMacro const&, TexMacro const&) = default;
    };
    /// Opens an account's sign-in page.
    struct SignIn {
        std::string account;
        std::string address;
        friend bool operator==(SignIn const&, SignIn const&) = default;
    };
    /// Puts text on the clipboard.
    struct Copy {
        std::string text;
        friend bool operator==(Copy const&, Copy const&) = default;
    };
    /// Opens a link in the browser.
    struct OpenLink {
        std::string url;
        friend bool operator==(OpenLink const&, OpenLink const&) = default;
    };
    /// Opens a file of the plugin's own files folder in a tab.
    struct OpenFile {
        std::string path;
        friend bool operator==(OpenFile const&, OpenFile const&) = default;
    };
    /// The same, read-only.
    struct ShowFile {
        std::string path;
        friend bool operator==(ShowFile const&, ShowFile const&) = default;
    };
    /// A value for the plugins that hear `name`.
    struct Share {
        std::string name;
        wendle_plugin::store::Value value;
        friend bool operator==(Share const&, Share const&) = default;
    };
    /// An entry in a menu or zone.
    struct AddMenuItem {
        std::string place;
        std::string key;
        MenuInfo info;
        friend bool operator==(AddMenuItem const&, AddMenuItem const&) = default;
    };
    /// Takes the entry out again.
    struct RemoveMenuItem {
        std::string place;
        std::string key;
        friend bool operator==(RemoveMenuItem const&, RemoveMenuItem const&) = default;
    };
    /// A card kind, shown on notes, files or folders.
    struct AddCard {
        std::string key;
        std::vector<std::string> on;
        friend bool operator==(AddCard const&, AddCard const&) = default;
    };
    /// Takes the card kind away.
    struct RemoveCard {
        std::string key;
        friend bool operator==(RemoveCard const&, RemoveCard const&) = default;
    };
    /// Queues a dialog and shows it.
    struct ShowDialog {
        DialogSpec spec;
        std::uint64_t id = 0;
        friend bool operator==(ShowDialog const&, ShowDialog const&) = default;
    };
    /// Takes a dialog away, unanswered.
    struct CloseDialog {
        std::uint64_t id = 0;
        friend bool operator==(CloseDialog const&, CloseDialog const&) = default;
    };
    /// A template function, by name.
    struct AddTemplate {
        std::string name;
        friend bool operator==(AddTemplate const&, AddTemplate const&) = default;
    };
    /// Finishes a template request, with text or nothing.
    struct TemplateText {
        std::optional<std::string> text;
        std::uint64_t id = 0;
        friend bool operator==(TemplateText const&, TemplateText const&) = default;
    };
    /// A kind of board card.
    struct AddBoardCard {
        std::string kind;
        BoardCardInfo info;
        friend bool operator==(AddBoardCard const&, AddBoardCard const&) = default;
    };
    /// Takes the kind away.
    struct RemoveBoardCard {
        std::string kind;
        friend bool operator==(RemoveBoardCard const&, RemoveBoardCard const&) = default;
    };
    /// One sound request.
    struct Sound {
        sound::SoundCall call;
        friend bool operator==(Sound const&, Sound const&) = default;
    };
} // namespace from_script

/// Move-only, as the question an `Ask` carries is.
using FromScript = std::variant<from_script::Ask, from_script::OpenZone, from_script::CloseZone, from_script::RunEntry,
    from_script::Listen, from_script::Unlisten, from_script::Log, from_script::Failed, from_script::Stopped,
    from_script::View, from_script::DrawBlocks, from_script::TakeKeys, from_script::RefreshBlocks, from_script::Refresh,
    from_script::Badge, from_script::Suggest, from_script::ProvideTitles, from_script::Title, from_script::SetSection,
    from_script::AcceptDrops, from_script::SetStatus, from_script::SetTool, from_script::Notice,
    from_script::RunCommand, from_script::AddCommand, from_script::RemoveCommand, from_script::AddSurface,
    from_script::RemoveSurface, from_script::OpenTab, from_script::ShowPanel, from_script::SetIcon,
    from_script::DrawIcon, from_script::TexMacro, from_script::SignIn, from_script::Copy, from_script::OpenLink,
    from_script::OpenFile, from_script::ShowFile, from_script::Share, from_script::AddMenuItem,
    from_script::RemoveMenuItem, from_script::AddCard, from_script::RemoveCard, from_script::ShowDialog,
    from_script::CloseDialog, from_script::AddTemplate, from_script::TemplateText, from_script::AddBoardCard,
    from_script::RemoveBoardCard, from_script::Sound>;

} // namespace wendle_script
