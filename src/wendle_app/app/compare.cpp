// The version compare of a note, drawn over the window while the history
// panel has one open: the version against the one before it or against the
// note now, or alone; restored, copied, or stepped from.

#include <fmt/format.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/compare_steps.hpp"
#include "wendle_app/app/history.hpp"
#include "wendle_app/app/vaults_steps.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/time.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/history_compare.hpp"
#include "wendle_ui/history_panel.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_core::history::History;
using wendle_core::history::Meta;

// Draws the version compare for one frame and carries out the answer it gets. show_history_compare
// finds the wanted version, takes its texts and works out the changes, keeping both in
// HistoryCompare so that later frames reuse them until the version, the mode or the note changes.
// The compare and the history model are moved out of the application meanwhile, so each has to be
// handed back if it is to live on. Stepping only names another version, and the next frame does
// the rest. restore_version keeps the note's present text as a version before replacing it.
void CompareSteps::show_history_compare(WendleApp& app, gui::Context& ctx)
{
    if (!app.m_modals.history_compare)
        return;
    // Taken out while drawn; put back when it stays open and nothing else
    // took its place meanwhile.
    HistoryCompare compare = std::move(*app.m_modals.history_compare);
    // A moved-from optional still holds a value, so it is emptied by hand; the test at the end
    // relies on this to see whether something else was opened. Returning before that test closes
    // the compare.
    app.m_modals.history_compare.reset();
    if (!app.m_fs || !app.m_vault_path)
        return;
    std::optional<HistoryModel> taken = app.take_history(compare.path, app.m_now);
    if (!taken)
        return;
    // From here on the model is held by this function, and each return below comes after a
    // put_history that gives it back.
    HistoryModel& model = *taken;
    std::size_t const n = model.versions.size();
    // Starting at n means not found, as real places run from 0 to n - 1.
    std::size_t at = n;
    for (std::size_t i = 0; i < n; ++i) {
        // Time and name together pick the version, since its place in the list may shift when
        // versions are added.
        if (model.versions[i].time == compare.time && model.versions[i].text == compare.name) {
            at = i;
            break;
        }
    }
    if (at == n) {
        app.put_history(compare.path, std::move(model));
        return;
    }
    // Counted from 1, which leaves 0 free to mark texts that haven't arrived.
    std::size_t const position = at + 1;
    Meta const meta = model.versions[at];

    std::optional<History> history;
    if (!model.server)
        history.emplace(History::new_in(app.m_fs, app.m_device_id));
    History const* versions_of = history ? &*history : nullptr;
    std::vector<std::string> const keys = app.auto_keys();
    std::shared_ptr<std::string const> const current = app.current_text(model, compare.path, keys);
    // Stands for the note's present text in the checks below: results worked out against it are
    // kept until this number changes.
    std::uint64_t const revision = model.current_plain;
    bool const retake = !compare.taken || compare.taken->position != position || compare.taken->name != meta.text;
    if (retake) {
        // Compared without the properties kept up to date by themselves;
        // shown, copied and restored whole.
        std::optional<std::string> plain = model.plain(versions_of, at, keys);
        std::optional<std::string> whole;
        if (model.server) {
            wendle_fs::Synced* synced = model.server->fs ? model.server->fs->as_synced() : nullptr;
            if (synced)
                whole = synced->version_text(model.server->page, model.server->versions[at].n);
        } else if (versions_of) {
            whole = versions_of->text(meta, model.object_texts);
        }
        ++compare.takings;
        // A server's version still on its way is shown empty and asked for
        // again in the next frame, as it always was; a stored one that
        // can't be read stays unreadable.
        bool const had = !model.server || (plain && whole);
        // Without the texts the position is stored as 0, which no version has, so retake is true
        // again in the next frame. The empty against makes the comparison below run for the new
        // texts.
        compare.taken = HistoryCompare::Taken { had ? position : 0, meta.text, std::move(plain).value_or(std::string()),
            std::move(whole).value_or(std::string()), std::nullopt, false };
    }
    HistoryCompare::Taken& texts = *compare.taken;
    // Compared by the plain text, so a note that differs only in the properties kept up to date by
    // themselves has nothing to restore.
    if (texts.against != revision) {
        texts.differs = texts.plain != *current;
        texts.against = revision;
    }
    std::string const& plain = texts.plain;
    std::string const& whole = texts.whole;

    // 0 compares with the version before, 1 with the note now, and 2 works out no changes. The
    // remainder keeps the stored value within these three.
    std::uint8_t const mode = compare.mode % 3;
    // Texts still on their way leave the changes as they were.
    bool const fresh = retake && texts.position != 0;
    // Fresh covers a server's text arriving after the changes were worked out from empty text,
    // when position and mode are the same as before. The revision counts in mode 1 alone, as
    // typing in the note can't alter how two kept versions differ.
    bool const stale = fresh || !compare.worked || compare.worked->position != position || compare.worked->mode != mode
        || (mode == 1 && compare.worked->revision != revision);
    if (stale) {
        HistoryCompare::Worked worked { position, mode, revision, {} };
        if (mode == 0) {
            // The first version has none before it and is compared with empty text.
            std::string const before
                = at > 0 ? model.plain(versions_of, at - 1, keys).value_or(std::string()) : std::string();
            worked.changes = wendle_core::history::changes(before, plain);
        } else if (mode == 1) {
            worked.changes = wendle_core::history::changes(plain, *current);
        }
        compare.worked = std::move(worked);
        ++compare.workings;
    }

    std::uint64_t const now_secs = wendle_core::time::now_secs();
    std::string const when = wendle_ui::history_panel::when(meta.time, wendle_ui::history_panel::Days::at(now_secs));
    std::string const which = position == 1
        ? std::string("The note as it was first kept")
        : fmt::format("{} \u00b7 version {} of {}", wendle_core::time::ago(meta.time, now_secs), position, n);
    namespace hc = wendle_ui::history_compare;
    hc::Compared const compared {
        .title = when,
        .subtitle = which,
        .changes = compare.worked->changes,
        .text = whole,
        .can_restore = texts.differs,
        .has_before = position != 1,
        .has_after = position < n,
    };
    hc::Mode shown = static_cast<hc::Mode>(mode);
    wendle_ui::widgets::Kit const kit { app.m_theme, app.m_fonts };
    std::optional<hc::Action> const answer = hc::show(ctx, kit, compared, shown, compare.folded);
    // Kept after drawing, so a mode switched in this frame makes the changes stale in the next
    // one.
    compare.mode = static_cast<std::uint8_t>(shown);
    // Only names another version; the next frame finds it by name and time and takes its texts.
    // The folds are cleared because they belong to the changes being left.
    auto move_to = [&](std::size_t index) {
        compare.name = model.versions[index].text;
        compare.time = model.versions[index].time;
        compare.folded.clear();
    };
    if (answer) {
        switch (*answer) {
        case hc::Action::Close:
            // Returns before the compare is put back, which is what closes it. The history still
            // has to be handed back first.
            app.put_history(compare.path, std::move(model));
            app.m_typing.focus_editor = true;
            return;
        case hc::Action::Restore:
            // The text passed lies inside compare.taken, so compare has to stay in place until
            // this returns.
            CompareSteps::restore_version(app, compare.path, whole, meta.time, app.m_now);
            break;
        case hc::Action::Copy:
            ctx.copy_text(whole);
            app.flash("Copied that version", app.m_now);
            break;
        case hc::Action::Before:
            if (at > 0)
                move_to(at - 1);
            break;
        case hc::Action::After:
            if (at + 1 < n)
                move_to(at + 1);
            break;
        }
    }
    app.put_history(compare.path, std::move(model));
    if (!app.m_modals.history_compare)
        app.m_modals.history_compare = std::move(compare);
}

void CompareSteps::restore_version(
    WendleApp& app, fs::path const& path, std::string const& text, std::uint64_t time, double now)
{
    wendle_core::vault::PathEqual const same;
    // Searches afresh at each call, so it can be used again after the note is opened. Tabs without
    // an editor are passed over, as they have no document to restore into.
    auto find = [&]() -> Tab* {
        for (Tab& tab : app.m_tabs.notes)
            if (tab.editor && (tab.path == path || same(tab.path, path)))
                return &tab;
        return nullptr;
    };
    Tab* tab = find();
    if (!tab) {
        app.open_looking(path);
        tab = find();
    }
    // Opening may still give no tab with an editor, and then nothing is recorded or replaced.
    if (!tab)
        return;
    wendle_core::document::Document& doc = tab->editor->document;
    // What the note says now becomes a version of its own, so the restore
    // can itself be undone through the history.
    std::optional<wendle_fs::VPath> const inside
        = app.m_fs && app.m_vault_path ? wendle_fs::VPath::from_abs(app.m_fs->root(), path) : std::nullopt;
    // Has to come before the replacement, while file_text still gives the text about to go.
    // Without an open vault, or a path that from_abs can place, no version is recorded and the
    // restore goes on.
    if (inside)
        (void)History::new_in(app.m_fs, app.m_device_id)
            .record(inside->text(), doc.file_text(), VaultsSteps::unix_now(app), wendle_core::history::Force::Yes);
    (void)doc.replace_with_file(text);
    app.flash(
        fmt::format("Back to the version from {}", wendle_core::time::ago(time, wendle_core::time::now_secs())), now);
}

} // namespace wendle_app::app
