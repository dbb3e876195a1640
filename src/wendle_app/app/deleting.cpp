// Deleting items: into Recently deleted, where they can be put back, or for
// good; items outside the vault go to the system's Trash either way. The
// trash is listed afresh for every operation: nothing here keeps a copy.

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/deleting_steps.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/vaults_steps.hpp"
#include "wendle_app/system_trash.hpp"
#include "wendle_core/favourites.hpp"
#include "wendle_core/hidden.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/time.hpp"
#include "wendle_core/trash.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_ui/palette.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace trash = wendle_core::trash;

namespace {

    /// How long the notices that can be undone stay.
    constexpr auto UNDO_LIFE = std::chrono::seconds(5);

    std::string name_of(fs::path const& path)
    {
        return path.has_filename() ? wendle_fs::text::lossy(path.filename()) : std::string();
    }

    std::string last_part(std::string_view vault_path)
    {
        std::size_t const slash = vault_path.rfind('/');
        return std::string(slash == std::string_view::npos ? vault_path : vault_path.substr(slash + 1));
    }

    bool holds(std::vector<std::string> const& ids, std::string const& id)
    {
        return std::ranges::find(ids, id) != ids.end();
    }

} // namespace

/// Flashes `text`, telling the trace as "toast {text}".
void WendleApp::tell(std::string text, double now)
{
    trace("toast " + text);
    flash(std::move(text), now);
}

/// Deletes one item, into Recently deleted or `for_good`; outside the
/// vault it goes to the system's Trash either way. Edited tabs of what
/// goes to Recently deleted are saved first; a save that fails stops it.
WendleApp::DeleteOutcome WendleApp::delete_now(fs::path const& path, bool for_good, double now)
{
    using Kind = DeleteOutcome::Kind;
    if (kept_to_read(path, now))
        return {};
    // No queued write may land after the item is gone.
    (void)wendle_core::later::wait();
    if (!for_good) {
        // What goes to Recently deleted goes with its latest text. Closing
        // the tabs below never saves, so a save that fails stops the delete
        // rather than lose the edits; the save said why.
        for (std::size_t i = 0; i < m_tabs.notes.size(); ++i) {
            Tab& tab = m_tabs.notes[i];
            if (!within(tab.path, path))
                continue;
            // A new note named after its heading would move away from the
            // path being deleted: it goes under the name it has.
            tab.follows_heading = false;
            if (tab.dirty() && save_tab(i, true, now))
                return {};
        }
        for (std::size_t i = 0; i < m_tabs.boards.size(); ++i) {
            if (within(m_tabs.boards[i].path, path) && save_board(i, now))
                return {};
        }
        for (std::size_t i = 0; i < m_tabs.drawings.size(); ++i) {
            if (within(m_tabs.drawings[i].path, path) && save_drawing(i, now))
                return {};
        }
    }
    std::optional<wendle_fs::VPath> const inside
        = m_fs && m_vault_path ? wendle_fs::VPath::from_abs(m_fs->root(), path) : std::nullopt;
    if (!inside) {
        auto moved = m_clocks.to_trash ? m_clocks.to_trash(path) : system_trash::move_to_trash(path);
        if (!moved) {
            tell("Couldn't move to Trash: " + moved.error().message(), now);
            return {};
        }
        return { Kind::Gone, {} };
    }
    uint64_t const secs = VaultsSteps::unix_now(*this);
    DeleteOutcome outcome;
    if (for_good) {
        if (auto removed = m_fs->remove(*inside); !removed) {
            tell("Couldn't delete it: " + removed.error().message(), now);
            return {};
        }
        (void)wendle_core::history::History::new_in(m_fs, m_device_id).forget(inside->text(), secs);
        outcome = { Kind::Gone, {} };
    } else {
        auto put = trash::put(*m_fs, *inside, secs);
        if (!put) {
            tell("Couldn't delete it: " + put.error().message(), now);
            return {};
        }
        outcome = { Kind::Kept, put->name };
    }
    // Notes inside a deleted folder go without a word of their own.
    if (wendle_core::vault::is_note(path))
        publish(wendle_plugin::events::NoteDeleted { path });
    std::erase_if(m_plugins.announced, [&](auto const& told) { return within(told.first, path); });

    for (std::size_t i = m_tabs.notes.size(); i-- > 0;) {
        if (within(m_tabs.notes[i].path, path))
            remove_tab(i);
    }
    auto drop = [&](auto& list) {
        for (std::size_t i = list.size(); i-- > 0;) {
            if (within(list[i].path, path)) {
                m_tabs.groups.detach(list[i].id);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    };
    drop(m_tabs.boards);
    drop(m_tabs.drawings);

    // Each list is written only when the delete took something out of it.
    if (m_vault_path) {
        fs::path const& root = *m_vault_path;
        if (m_vault.order.removed(root, path))
            m_vault.order.save_in(m_fs);
        if (wendle_core::favourites::rel(root, path) && m_vault.favourites.removed(root, path)) {
            m_vault.store.blobs().put(wendle_core::favourites::BLOB, m_vault.favourites.to_bytes());
            m_vault.store.save_in(m_fs);
            refresh_favourites();
        }
        if (wendle_core::hidden::rel(root, path) && m_vault.hidden.removed(root, path)) {
            m_vault.hidden.save_in(m_fs);
            hidden_paths_again();
        }
    }
    m_tabs.derive_active();
    rescan_from(std::nullopt, std::nullopt);
    save_session();
    return outcome;
}

/// Moves the item to Recently deleted with a notice that can undo it.
void WendleApp::trash(fs::path const& path, double now)
{
    std::string const name = name_of(path);
    DeleteOutcome const outcome = delete_now(path, false, now);
    if (outcome.kind == DeleteOutcome::Kind::Gone) {
        flash(fmt::format("Moved \u201c{}\u201d to Trash", name), now);
    } else if (outcome.kind == DeleteOutcome::Kind::Kept) {
        DeletingSteps::post_undo(
            *this, fmt::format("Moved \u201c{}\u201d to Recently deleted", name), "Undo", { outcome.id });
    }
}

/// The same for several items, with one notice.
void WendleApp::trash_many(std::vector<fs::path> const& paths, double now)
{
    std::vector<std::string> ids;
    for (fs::path const& path : paths) {
        DeleteOutcome outcome = delete_now(path, false, now);
        if (outcome.kind == DeleteOutcome::Kind::Kept)
            ids.push_back(std::move(outcome.id));
    }
    if (ids.empty())
        return;
    std::string text = fmt::format("Moved {} items to Recently deleted", ids.size());
    DeletingSteps::post_undo(*this, std::move(text), "Undo", std::move(ids));
}

void DeletingSteps::post_undo(WendleApp& app, std::string text, std::string label, std::vector<std::string> ids)
{
    app.trace("notice : " + text);
    if (!app.m_notices)
        return;
    wendle_ui::notices::Notice notice;
    notice.text = std::move(text);
    notice.kind = wendle_ui::notices::Kind::Success;
    notice.life = UNDO_LIFE;
    (void)app.m_notices->notifier().notify(std::move(notice).restore(std::move(label), std::move(ids)));
}

/// Puts back the Recently deleted entries with these ids.
void WendleApp::restore_deleted(std::vector<std::string> const& ids, double now)
{
    if (!m_fs || !m_vault_path)
        return;
    std::vector<wendle_fs::VPath> back;
    for (trash::Deleted const& entry : trash::list(*m_fs)) {
        if (!holds(ids, entry.name))
            continue;
        auto put = trash::restore(*m_fs, entry);
        if (!put) {
            flash(fmt::format(
                      "Couldn't put back \u201c{}\u201d: {}", last_part(entry.path.text()), put.error().message()),
                now);
            continue;
        }
        back.push_back(std::move(*put));
    }
    if (back.empty())
        return;
    rescan_from(std::nullopt, std::nullopt);
    for (wendle_fs::VPath const& place : back) {
        fs::path const abs = place.to_abs(m_fs->root());
        m_sidebar.show_path(abs, m_vault_path);
        if (wendle_core::vault::is_note(abs))
            publish(wendle_plugin::events::NoteCreated { abs });
    }
    if (back.size() == 1)
        flash(fmt::format("Put back \u201c{}\u201d", last_part(back.front().text())), now);
    else
        flash(fmt::format("Put back {} items", back.size()), now);
}

/// Deletes the Recently deleted entries with these ids for good.
void WendleApp::forget_deleted(std::vector<std::string> const& ids, double now)
{
    if (!m_fs || !m_vault_path)
        return;
    uint64_t const secs = VaultsSteps::unix_now(*this);
    std::size_t forgotten = 0;
    for (trash::Deleted const& entry : trash::list(*m_fs)) {
        if (!holds(ids, entry.name))
            continue;
        if (auto gone = trash::forget(*m_fs, entry.name); !gone) {
            flash(
                fmt::format("Couldn't delete \u201c{}\u201d: {}", last_part(entry.path.text()), gone.error().message()),
                now);
            continue;
        }
        (void)wendle_core::history::History::new_in(m_fs, m_device_id).forget(entry.path.text(), secs);
        ++forgotten;
    }
    if (forgotten == 1)
        flash("Deleted permanently", now);
    else if (forgotten > 1)
        flash(fmt::format("Deleted {} items permanently", forgotten), now);
}

/// Opens the palette over the Recently deleted entries, newest first: to
/// put one back, or with `forget` to delete one for good.
void WendleApp::open_recently_deleted(bool forget, double now)
{
    std::vector<trash::Deleted> const entries
        = m_fs && m_vault_path ? trash::list(*m_fs) : std::vector<trash::Deleted> {};
    if (entries.empty()) {
        cant("Nothing's been deleted lately", now);
        return;
    }
    uint64_t const secs = VaultsSteps::unix_now(*this);
    std::vector<wendle_ui::palette::Choice> choices;
    choices.reserve(entries.size());
    for (trash::Deleted const& entry : entries) {
        std::string_view const text = entry.path.text();
        std::size_t const slash = text.rfind('/');
        std::string_view const folder
            = slash == std::string_view::npos ? std::string_view("The vault") : text.substr(0, slash);
        wendle_ui::palette::Choice choice;
        choice.value = entry.name;
        choice.label = last_part(text);
        choice.detail = fmt::format("{} \u00b7 {}", folder, wendle_core::time::ago(entry.secs, secs));
        choices.push_back(std::move(choice));
    }
    if (forget)
        open_picker("deleted-forget", "Delete from Recently deleted", "Find one to delete permanently\u2026",
            wendle_ui::icons::Icon::Trash, std::move(choices));
    else
        open_picker("deleted", "Recently deleted", "Find one to put back\u2026", wendle_ui::icons::Icon::Trash,
            std::move(choices));
}

} // namespace wendle_app::app
