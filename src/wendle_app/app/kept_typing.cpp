// The open notes' typing kept in journals beside the vault: for a folder
// vault in its .wendle/typing folder, for an encrypted vault in a hidden
// folder beside its file, sealed with a key made from the vault's. A remote
// vault keeps its unsent typing itself, as edits of its pages: a text put
// back here would reach the server as a change made over others' lines.
// A note opened from outside the vault is a plain file of the disk: its
// journal is as plain, in the user's own typing folder (never the open
// vault's, whose seal and folder are for its own notes), naming the note by
// its full path, and is put back at the next start whichever vault opens.

#include "wendle_app/app/kept_typing.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "wendle_app/app/note_text.hpp"
#include "wendle_app/app/sealing_steps.hpp"
#include "wendle_app/app/vaults_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/typing/keeper.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/notices.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace keeper = wendle_core::typing::keeper;
namespace journal = wendle_core::typing::journal;

KeptTyping::KeptTyping(std::shared_ptr<keeper::Keeper> keeper_, std::string place_)
    : keeper(std::move(keeper_))
    , place(std::move(place_))
{
    id = keeper->open(place);
}

void KeptTyping::applying(
    rope::Rope const& before, std::vector<wendle_core::document::Change> const& changes, std::uint64_t edits)
{
    // The text is handed over once, with the first edit: the keeper follows
    // it from there, and a copy of the note's rope at every keystroke would
    // make the note's next edit copy what it shares.
    std::optional<rope::Rope> base;
    if (!std::exchange(m_begun, true))
        base = before;
    keeper->applying(id, std::move(base), changes, edits);
}

namespace {

    /// Where the open vault keeps its notes' journals; none when it keeps
    /// none.
    std::optional<keeper::Place> place_for(std::shared_ptr<wendle_fs::Fs> const& storage, fs::path const& vault)
    {
        if (storage->as_synced())
            return std::nullopt;
        if (storage->as_vault()) {
            keeper::Place place;
            place.folder = vault.parent_path() / ("." + vault.filename().string() + ".typing");
            // The vault lives as long as its keeper, which holds it here.
            place.seal = journal::Seal {
                [storage](std::string_view plain) { return storage->as_vault()->seal_beside(plain); },
                [storage](std::string_view bytes) -> std::optional<std::string> {
                    auto opened = storage->as_vault()->open_beside(bytes);
                    return opened ? std::optional(std::move(*opened)) : std::nullopt;
                },
            };
            return place;
        }
        std::optional<wendle_fs::VPath> const folder = wendle_fs::VPath::parse(".wendle/typing");
        std::optional<fs::path> const real = folder ? storage->real_path(*folder) : std::nullopt;
        if (!real)
            return std::nullopt;
        return keeper::Place { *real, std::nullopt };
    }

    /// Where the journals of notes outside the vault live; none without a
    /// configuration folder.
    std::optional<keeper::Place> outside_place(std::optional<fs::path> const& config)
    {
        if (!config)
            return std::nullopt;
        return keeper::Place { *config / "typing", std::nullopt };
    }

    /// The keeper of a note at `path` and the place it names it by: the
    /// vault's (`vault`, its root `root`) for a note inside it, else the one
    /// of notes outside.
    std::pair<std::shared_ptr<keeper::Keeper>, std::string> keeper_of(fs::path const& root,
        std::shared_ptr<keeper::Keeper> const& vault, std::shared_ptr<keeper::Keeper> const& outside,
        fs::path const& path)
    {
        if (std::optional<wendle_fs::VPath> const inside = wendle_fs::VPath::from_abs(root, path))
            return { vault, inside->text() };
        if (!path.is_absolute())
            return { nullptr, {} };
        return { outside, path.string() };
    }

    /// The tab's saves land in an encrypted vault's memory, on the disk only
    /// once the vault is sealed: those of the notes the vault's keeper keeps.
    bool sealed_later(WendleApp const& app, std::shared_ptr<keeper::Keeper> const& vault, Tab const& tab)
    {
        return app.storage() && app.storage()->as_vault() != nullptr && tab.kept_typing
            && tab.kept_typing->keeper == vault;
    }

    void told(keeper::Report const& report)
    {
        if (report.error) {
            WENDLE_WARN("wendle::typing", "Typing couldn't be kept beside its note; its saves still keep it",
                { logging::text("note", report.path), logging::text("error", *report.error) });
            return;
        }
        WENDLE_DEBUG("wendle::typing", "Typing kept",
            { logging::text("note", report.path), logging::plain("edits", report.edits),
                logging::plain("chars", report.chars) });
    }

    bool encrypted(WendleApp const& app)
    {
        return app.storage() && app.storage()->as_vault() != nullptr;
    }

    /// Where the caret goes in a note given back its typing: after the last
    /// place the two texts differ.
    std::size_t end_of_change(std::string_view before, rope::Rope const& after)
    {
        std::string const now = after.to_string();
        std::size_t suffix = 0;
        std::size_t const most = std::min(before.size(), now.size());
        while (suffix < most && before[before.size() - 1 - suffix] == now[now.size() - 1 - suffix])
            ++suffix;
        std::size_t byte = now.size() - suffix;
        while (byte > 0 && byte < now.size() && (static_cast<unsigned char>(now[byte]) & 0xC0) == 0x80)
            --byte;
        return after.byte_to_char(byte);
    }

} // namespace

void KeptTypingSteps::enter(WendleApp& app)
{
    app.m_writing.keeper.reset();
    app.m_writing.outside_keeper.reset();
    bool const wanted = app.m_writing.typing_kept.value_or(app.m_harness.keeps_files);
    if (!wanted || app.m_harness.preview || !app.m_fs || !app.m_vault_path)
        return;
    if (std::optional<keeper::Place> place = place_for(app.m_fs, *app.m_vault_path))
        app.m_writing.keeper = std::make_shared<keeper::Keeper>(std::move(*place), told);
    if (std::optional<keeper::Place> place = outside_place(app.m_config_dir))
        app.m_writing.outside_keeper = std::make_shared<keeper::Keeper>(std::move(*place), told);
    if (!app.m_writing.keeper && !app.m_writing.outside_keeper)
        return;
    for (Tab& tab : app.m_tabs.notes)
        KeptTypingSteps::keep(app, tab);
    KeptTypingSteps::recover(app);
}

void WendleApp::keep_typing(bool keep)
{
    m_writing.typing_kept = keep;
    KeptTypingSteps::leave(*this);
    KeptTypingSteps::enter(*this);
}

void KeptTypingSteps::tell(WendleApp& app, wendle_ui::notices::Kind kind, std::string title, std::string text)
{
    if (std::optional<std::uint64_t> const id
        = SealingSteps::post_notice_id(app, kind, std::move(title), std::move(text)))
        app.m_writing.typing_told.push_back(*id);
}

void KeptTypingSteps::left(WendleApp& app)
{
    if (app.m_notices)
        for (std::uint64_t const id : app.m_writing.typing_told)
            app.m_notices->take_down(id);
    app.m_writing.typing_told.clear();
}

void KeptTypingSteps::leave(WendleApp& app)
{
    for (Tab& tab : app.m_tabs.notes) {
        if (tab.editor && tab.kept_typing)
            tab.editor->document.set_listener(nullptr);
        tab.kept_typing.reset();
    }
    app.m_writing.keeper.reset();
    app.m_writing.outside_keeper.reset();
}

void KeptTypingSteps::keep(WendleApp& app, Tab& tab)
{
    if (!tab.editor || tab.read_only || !app.m_fs)
        return;
    wendle_core::document::Document& doc = tab.editor->document;
    if (tab.kept_typing) {
        doc.set_listener(tab.kept_typing.get());
        return;
    }
    auto [keeper, place] = keeper_of(app.m_fs->root(), app.m_writing.keeper, app.m_writing.outside_keeper, tab.path);
    if (!keeper)
        return;
    tab.kept_typing = std::make_shared<KeptTyping>(std::move(keeper), std::move(place));
    tab.kept_typing->durable = doc.saved_edits();
    tab.kept_typing_for = tab.path;
    doc.set_listener(tab.kept_typing.get());
}

void KeptTypingSteps::upkeep(WendleApp& app)
{
    if (!app.m_writing.keeper && !app.m_writing.outside_keeper)
        return;
    for (Tab& tab : app.m_tabs.notes) {
        if (!tab.editor)
            continue;
        wendle_core::document::Document& doc = tab.editor->document;
        if (tab.read_only) {
            // What it held stays kept; what is typed into it now is taken back.
            if (doc.listener())
                doc.set_listener(nullptr);
            continue;
        }
        if (!tab.kept_typing || doc.listener() != tab.kept_typing.get())
            KeptTypingSteps::keep(app, tab);
        KeptTyping* const kept = tab.kept_typing.get();
        if (!kept)
            continue;
        if (tab.kept_typing_for.native() != tab.path.native()) {
            tab.kept_typing_for = tab.path;
            // A note moved across the vault's edge keeps its journal under
            // its last name until its next save.
            if (auto [keeper, place]
                = keeper_of(app.m_fs->root(), app.m_writing.keeper, app.m_writing.outside_keeper, tab.path);
                keeper == kept->keeper) {
                kept->place = std::move(place);
                kept->keeper->moved(kept->id, kept->place);
            }
        }
        // A clean note on the disk is what its file holds, however it got
        // there (a save, a reload, a rewrite of its links).
        if (!sealed_later(app, app.m_writing.keeper, tab) && doc.edits() == doc.saved_edits()
            && kept->durable != doc.edits() && !app.m_writing.in_flight.contains(tab.path))
            KeptTypingSteps::written(app, tab, doc.edits());
    }
}

std::function<void()> KeptTypingSteps::saving(WendleApp&, Tab const& tab)
{
    if (!tab.kept_typing || !tab.editor)
        return {};
    std::shared_ptr<keeper::Keeper> keeper = tab.kept_typing->keeper;
    std::uint64_t const ticket = keeper->saving(tab.kept_typing->id, tab.editor->document.edits());
    // A disk that hangs holds the journal's sync as long as the save's own:
    // the bound only keeps a save from waiting on a journal that never comes.
    return [keeper = std::move(keeper), ticket] { (void)keeper->settle(ticket, std::chrono::seconds(5)); };
}

void KeptTypingSteps::written(WendleApp& app, Tab& tab, std::uint64_t edits)
{
    if (!tab.kept_typing || sealed_later(app, app.m_writing.keeper, tab))
        return;
    tab.kept_typing->durable = edits;
    tab.kept_typing->keeper->durable(tab.kept_typing->id, edits);
}

void KeptTypingSteps::sealed(WendleApp& app)
{
    for (Tab& tab : app.m_tabs.notes) {
        // A save whose report isn't in yet waits for the next seal.
        if (!sealed_later(app, app.m_writing.keeper, tab) || !tab.editor || app.m_writing.in_flight.contains(tab.path))
            continue;
        std::uint64_t const saved = tab.editor->document.saved_edits();
        if (tab.kept_typing->durable == saved)
            continue;
        tab.kept_typing->durable = saved;
        tab.kept_typing->keeper->durable(tab.kept_typing->id, saved);
    }
}

void KeptTypingSteps::closed(WendleApp&, Tab& tab)
{
    if (!tab.kept_typing)
        return;
    if (tab.editor)
        tab.editor->document.set_listener(nullptr);
    tab.kept_typing->keeper->close(tab.kept_typing->id);
    tab.kept_typing.reset();
}

void KeptTypingSteps::recover(WendleApp& app)
{
    bool stored_in_vault = false;
    bool stored = false;
    std::vector<std::string> done;
    std::vector<std::string> done_outside;
    for (std::shared_ptr<keeper::Keeper> const& keeper : { app.m_writing.keeper, app.m_writing.outside_keeper }) {
        if (!keeper)
            continue;
        bool const outside = keeper == app.m_writing.outside_keeper;
        for (keeper::Found& journal : keeper::Keeper::found(keeper->place())) {
            fs::path path;
            if (outside) {
                path = fs::path(journal.read.path);
                if (!path.is_absolute())
                    continue;
            } else if (std::optional<wendle_fs::VPath> const named = wendle_fs::VPath::parse(journal.read.path)) {
                path = named->to_abs(app.m_fs->root());
            } else {
                continue;
            }
            // A note outside the vault may lie in it now: its storage reads it then.
            std::optional<wendle_fs::VPath> const inside = wendle_fs::VPath::from_abs(app.m_fs->root(), path);
            std::string const name = note_title(path);
            wendle_core::later::wait();
            std::optional<std::string> disk;
            if (auto bytes = inside ? app.m_fs->read(*inside) : wendle_fs::io::read_file(path))
                disk = std::string(wendle_shared::utf8::without_mark(*bytes));
            else if (inside ? app.m_fs->taken(*inside) : app.taken_in_vault(path))
                continue; // There, but not to be read now: the journal waits.
            journal::Recovered recovered = journal::recover(journal.read, disk);
            using How = journal::Recovered::How;
            if (recovered.how == How::Broken) {
                WENDLE_WARN("wendle::typing", "A note's kept typing doesn't fit its own text; it is left where it is",
                    { logging::text("note", journal.read.path) });
                continue;
            }
            std::vector<std::string>& finished = outside ? done_outside : done;
            if (recovered.damaged) {
                WENDLE_WARN("wendle::typing",
                    "A note's kept typing was damaged (frames missing, doubled with changes, out of order or of "
                    "another journal); only what came before the damage is kept, beside the note",
                    { logging::text("note", journal.read.path) });
            }
            if (recovered.how == How::Nothing) {
                if (recovered.damaged) {
                    app.trace("typing damaged " + name);
                    KeptTypingSteps::tell(app, wendle_ui::notices::Kind::Warning, "Typing couldn't be put back",
                        fmt::format("Part of what wendle kept of your typing in \u201c{}\u201d was damaged and "
                                    "couldn't be put back; the note holds what you typed before the damage.",
                            name));
                }
                finished.push_back(journal.id);
                continue;
            }
            if (recovered.how == How::Onto) {
                app.open_looking(path, true);
                std::optional<std::size_t> const at = app.m_tabs.index_of_path(path);
                Tab* tab = at ? &app.m_tabs.notes[*at] : nullptr;
                if (!tab || !tab->editor || tab->read_only)
                    continue;
                wendle_core::document::Document& doc = tab->editor->document;
                std::string const before = doc.text().to_string();
                auto rewritten = doc.rewrite(
                    0, doc.len_chars(), recovered.text,
                    [&](rope::Rope const& after) {
                        return wendle_core::document::Selection::caret(end_of_change(before, after));
                    },
                    wendle_core::document::EditKind::Other);
                if (!rewritten)
                    continue;
                tab->editor->reveal_caret = true;
                // Written at once: the journal goes only once the note holds it.
                if (app.save_tab(*at, true, app.m_now))
                    continue;
                stored = true;
                stored_in_vault = stored_in_vault || inside.has_value();
                app.trace("typing put back " + name);
                KeptTypingSteps::tell(app, wendle_ui::notices::Kind::Success, "Typing put back",
                    fmt::format("\u201c{}\u201d has what you typed in it before wendle stopped.", name));
                finished.push_back(journal.id);
                continue;
            }
            // Another program changed the note meanwhile (or took it away), or
            // the journal was damaged: the note's text stays, and the typing
            // becomes a note of its own beside it.
            wendle_shared::Result<fs::path> beside = wendle_core::vault::unique_note_path_in(
                *app.m_fs, path.parent_path(), name + " (typed before wendle stopped)");
            if (!beside || !app.create_in_vault(*beside, recovered.text))
                continue;
            stored = true;
            stored_in_vault = stored_in_vault || wendle_fs::VPath::from_abs(app.m_fs->root(), *beside).has_value();
            app.trace("typing kept beside " + name + " as " + note_title(*beside));
            std::string const told = recovered.damaged
                ? fmt::format("What wendle kept of your typing in \u201c{}\u201d was damaged, so the part of it "
                              "that could be read is kept in \u201c{}\u201d and the note is left as it was.",
                    name, note_title(*beside))
                : fmt::format("\u201c{}\u201d changed while wendle was stopped, so what you typed in it is kept in "
                              "\u201c{}\u201d.",
                    name, note_title(*beside));
            KeptTypingSteps::tell(app, wendle_ui::notices::Kind::Info, "Typing kept beside the note", told);
            finished.push_back(journal.id);
        }
    }
    for (std::string const& id : done_outside)
        app.m_writing.outside_keeper->forget(id);
    // An encrypted vault holds what was written only once it is sealed.
    if (stored_in_vault && encrypted(app) && app.commit_vault())
        return;
    if (stored)
        app.rescan_from(std::nullopt, std::nullopt);
    for (std::string const& id : done)
        app.m_writing.keeper->forget(id);
}

} // namespace wendle_app::app
