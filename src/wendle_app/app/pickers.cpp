// The palette's pickers: opening one over a list of choices, the pickers of
// where to move items and what to merge a note into, and what a pick of a
// destination, a Recently deleted entry, a favourite or an unused attachment
// does. Pickers whose keys are positions keep their lists here until the pick.

#include <charconv>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/relocate.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_ui/palette.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_ui::palette::Choice;

namespace {

    /// A position key: decimal digits only, the whole text, below `count`.
    std::optional<std::size_t> position_key(std::string_view key, std::size_t count)
    {
        std::size_t at = 0;
        char const* const end = key.data() + key.size();
        auto const [stop, error] = std::from_chars(key.data(), end, at);
        if (key.empty() || error != std::errc() || stop != end || at >= count)
            return std::nullopt;
        return at;
    }

} // namespace

/// Opens the palette as a picker over `choices`, replacing an open
/// palette; the pick comes back with `kind`.
void WendleApp::open_picker(std::string kind, std::string title, std::string placeholder, wendle_ui::icons::Icon icon,
    std::vector<Choice> choices)
{
    wendle_ui::palette::Picker picker {
        .kind = std::move(kind),
        .title = std::move(title),
        .placeholder = std::move(placeholder),
        .choices = std::move(choices),
        .icon = icon,
    };
    m_modals.palette = true;
    m_chrome.palette = wendle_ui::palette::Palette::pick(std::move(picker));
}

/// Offers the folders at least one of the items may move into.
void WendleApp::open_move_picker(std::vector<fs::path> items, double now)
{
    if (items.empty())
        return;
    std::vector<Choice> choices;
    std::vector<fs::path> folders;
    for (FolderEntry& folder : folder_list()) {
        bool const any = std::ranges::any_of(
            items, [&](fs::path const& item) { return wendle_core::vault::can_move_into(item, folder.path); });
        if (!any)
            continue;
        Choice choice;
        choice.value = std::to_string(folders.size());
        choice.label = std::move(folder.label);
        choice.detail = std::move(folder.detail);
        choices.push_back(std::move(choice));
        folders.push_back(std::move(folder.path));
    }
    std::string const what = items.size() == 1 ? fmt::format("\u201c{}\u201d", shown_name(items.front()))
                                               : fmt::format("{} items", items.size());
    if (folders.empty()) {
        flash(fmt::format("There's no other folder to move {} to", what), now);
        return;
    }
    m_pickers.move = MovePicker { std::move(items), std::move(folders) };
    open_picker("move", fmt::format("Move {} to", what), "Find a folder\u2026", wendle_ui::icons::Icon::FolderOpen,
        std::move(choices));
}

/// Offers the vault's other notes to merge the shown note into.
void WendleApp::open_merge_picker(double now)
{
    std::optional<fs::path> const shown = shown_path();
    if (!shown || !wendle_core::vault::is_note(*shown)) {
        cant("Open a note first", now);
        return;
    }
    if (kept_to_read(*shown, now))
        return;
    wendle_core::vault::PathEqual const same;
    std::vector<Choice> choices;
    std::vector<fs::path> notes;
    for (wendle_core::vault::Node const* node : wendle_core::vault::notes(m_vault.tree)) {
        if (node->path == *shown || same(node->path, *shown))
            continue;
        fs::path const folder = node->path.parent_path();
        Choice choice;
        choice.value = std::to_string(notes.size());
        choice.label = note_title(node->path);
        if (m_vault_path && folder != *m_vault_path && within(folder, *m_vault_path))
            choice.detail = vault_relative(folder, *m_vault_path);
        choices.push_back(std::move(choice));
        notes.push_back(node->path);
    }
    if (notes.empty()) {
        flash("There's no other note to merge it into", now);
        return;
    }
    std::string const title = fmt::format("Merge \u201c{}\u201d into", tab_title(*shown));
    m_pickers.merge = MergePicker { *shown, std::move(notes) };
    open_picker("merge", title, "Find a note\u2026", wendle_ui::icons::Icon::File, std::move(choices));
}

/// Offers the attachments nothing uses, to open one.
void WendleApp::show_unused(std::vector<fs::path> files)
{
    std::vector<Choice> choices;
    choices.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        fs::path const& file = files[i];
        fs::path const folder = file.parent_path();
        Choice choice;
        choice.value = std::to_string(i);
        choice.label = file.has_filename() ? wendle_fs::text::lossy(file.filename()) : std::string();
        if (m_vault_path && folder != *m_vault_path && within(folder, *m_vault_path))
            choice.detail = vault_relative(folder, *m_vault_path);
        choices.push_back(std::move(choice));
    }
    m_pickers.unused_attachments = std::move(files);
    open_picker(
        "unused", "Unused attachments", "Find one to open\u2026", wendle_ui::icons::Icon::Image, std::move(choices));
}

/// Carries out a pick of the kinds "move", "merge", "unused", "deleted",
/// "deleted-forget" and "favourite"; false for any other kind. A move or
/// merge pick takes its picker's list whatever the key.
bool WendleApp::destination_picked(std::string_view kind, std::string_view key, double now)
{
    if (kind == "move") {
        m_typing.focus_editor = true;
        std::optional<MovePicker> const picker = std::exchange(m_pickers.move, std::nullopt);
        if (!picker)
            return true;
        if (std::optional<std::size_t> const at = position_key(key, picker->folders.size()))
            move_many(picker->paths, picker->folders[*at]);
        return true;
    }
    if (kind == "merge") {
        m_typing.focus_editor = true;
        std::optional<MergePicker> const picker = std::exchange(m_pickers.merge, std::nullopt);
        if (!picker)
            return true;
        if (std::optional<std::size_t> const at = position_key(key, picker->candidates.size()))
            merge_into(picker->path, picker->candidates[*at], now);
        return true;
    }
    if (kind == "unused") {
        if (std::optional<std::size_t> const at = position_key(key, m_pickers.unused_attachments.size()))
            open_file(fs::path(m_pickers.unused_attachments[*at]));
        return true;
    }
    if (kind == "deleted") {
        m_typing.focus_editor = true;
        restore_deleted({ std::string(key) }, now);
        return true;
    }
    if (kind == "favourite") {
        m_typing.focus_editor = true;
        // The key is the vault path a row id holds after its colon.
        open_favourite(fmt::format(":{}", key));
        return true;
    }
    if (kind == "deleted-forget") {
        // Deleting for good is asked first; the waiting question carries it out.
        set_pending(pending::Forget { { std::string(key) } });
        return true;
    }
    return false;
}

} // namespace wendle_app::app
