// A remote vault kept in sync, once a frame: each open note is edited live
// with the others who have it open (its text sent when it changed here,
// their edits and carets taken in), and the sync engine's state is followed:
// its notices passed on and logged, what the switcher would say logged as it
// changes, a rescan started when it took in changes, the user told when the
// server signed out or took the vault away, and the notes made read-only
// while the user may only read.

#include <fmt/format.h>

#include <chrono>
#include <limits>

#include "wendle_app/app.hpp"
#include "wendle_app/app/live_steps.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/relocate_steps.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/later.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_ui/sidebar/switcher.hpp"
#include "wendle_ui/theme/color.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_ui::notices::Kind;

namespace {

    constexpr std::chrono::seconds NOTICE_LIFE { 5 };
    /// How soon a rescan that couldn't start yet is tried again, in seconds.
    constexpr double RESCAN_RETRY = 0.5;
    /// How long a quit shows that the server can't be reached, in seconds.
    constexpr double QUIT_OFFLINE_WAIT = 1.5;
    /// How often a held quit looks whether the changes went, in seconds.
    constexpr double QUIT_LOOK_AGAIN = 0.1;

    std::string shown_as(wendle_fs::LivePeer const& peer)
    {
        if (!peer.you)
            return peer.name;
        if (!peer.device || peer.device->empty())
            return "You, elsewhere";
        return fmt::format("You · {}", *peer.device);
    }

    // The title and text that tell of a state the vault can't sync from;
    // none for the states that pass by themselves.
    std::optional<std::pair<std::string, std::string>> told_of(
        wendle_fs::SyncState const& state, std::string_view server, std::string_view vault, bool signed_out_here)
    {
        namespace ss = wendle_fs::sync_state;
        if (std::holds_alternative<ss::SignedOut>(state) && signed_out_here)
            return std::pair(std::string("Signed out"),
                fmt::format("You signed out of {}. Sign in again to get back to its vaults; what you change meanwhile "
                            "is kept here.",
                    server));
        if (std::holds_alternative<ss::SignedOut>(state))
            return std::pair(std::string("Signed out"),
                fmt::format("{} signed this computer out. Sign in again to get back to its vaults; what you change "
                            "meanwhile is kept here.",
                    server));
        if (std::holds_alternative<ss::Unshared>(state))
            return std::pair(std::string("No longer shared with you"),
                fmt::format("You no longer have access to {} on {}.", vault, server));
        if (std::holds_alternative<ss::Deleted>(state))
            return std::pair(std::string("Deleted on the server"), fmt::format("{} was deleted on {}.", vault, server));
        return std::nullopt;
    }

} // namespace

/// The open notes of a synced vault edited live with the others who have
/// them open; once a frame.
void WendleApp::live_notes()
{
    if (!m_vault_path || !m_fs)
        return;
    wendle_fs::Synced* const synced = m_fs->as_synced();
    std::map<std::uint64_t, remote::LiveTab>& live = m_remotes.live;
    if (!synced) {
        live.clear();
        return;
    }
    for (auto at = live.begin(); at != live.end();) {
        if (m_tabs.holds(at->first)) {
            ++at;
            continue;
        }
        synced->live_close(at->second.page);
        at = live.erase(at);
    }

    auto const clock_now = std::chrono::steady_clock::now();
    for (Tab& tab : m_tabs.notes) {
        if (!tab.editor)
            continue;
        auto at = live.find(tab.id);
        if (at == live.end() || at->second.made_from != tab.path) {
            std::optional<wendle_fs::VPath> page = wendle_fs::VPath::from_abs(*m_vault_path, tab.path);
            if (!page)
                continue;
            if (at == live.end()) {
                at = live.emplace(tab.id, remote::LiveTab { *page, tab.path }).first;
                synced->live_open(at->second.page);
            } else if (at->second.page != *page) {
                // Renamed or moved while open: its page follows in this frame.
                synced->live_close(at->second.page);
                synced->live_open(*page);
                at->second.page = std::move(*page);
            }
            at->second.made_from = tab.path;
        }
        remote::LiveTab& shared = at->second;

        wendle_core::document::Document& doc = tab.editor->document;
        // What the user or a plugin does in the tab reaches the page as the
        // edits they made, so that another writer's edit at the same place
        // keeps all of both; the whole text goes alone only when the edits
        // weren't kept (too many piled up, or the document was replaced).
        doc.keep_changes();
        std::optional<std::string> text;
        std::optional<std::vector<std::vector<wendle_core::document::Change>>> made;
        if (doc.edits() != shared.sent_edits) {
            text = doc.text().to_string();
            made = doc.take_changes();
        } else {
            (void)doc.take_changes();
        }
        // The first exchange hands the text over whole: edits kept before
        // it don't count from what the page had.
        bool const first = shared.sent_edits == std::numeric_limits<std::uint64_t>::max();
        std::optional<wendle_fs::LiveSync> answer;
        if (text && made && !first) {
            std::vector<wendle_fs::LiveEdit> edits;
            for (std::vector<wendle_core::document::Change> const& step : *made) {
                // A step's changes count in the text before it: the last
                // first leaves the earlier ones' places as they were.
                for (auto change = step.rbegin(); change != step.rend(); ++change)
                    edits.push_back(wendle_fs::LiveEdit { change->from, change->to, change->text });
            }
            answer = synced->live_edit(shared.page, *text, edits);
        } else {
            answer = synced->live_sync(shared.page, text ? std::optional<std::string_view>(*text) : std::nullopt);
        }
        if (!answer)
            continue;
        // One by one, each in the text the one before left: the caret and
        // selections move with the text around them.
        for (wendle_fs::LiveEdit const& edit : answer->edits)
            (void)doc.apply_remote({ edit });
        // What others wrote is never sent back to them.
        shared.sent_edits = doc.edits();

        if (!doc.selections().empty()) {
            wendle_core::document::Selection const& primary = doc.selections()[doc.primary()];
            std::pair<std::size_t, std::size_t> const caret { primary.anchor, primary.head };
            if (caret != shared.caret) {
                shared.caret = caret;
                synced->live_caret(shared.page, caret.first, caret.second);
            }
        }

        std::vector<wendle_editor::Peer> peers;
        peers.reserve(answer->peers.size());
        for (wendle_fs::LivePeer const& peer : answer->peers) {
            double const since
                = peer.seen > clock_now ? 0.0 : std::chrono::duration<double>(clock_now - peer.seen).count();
            peers.push_back(wendle_editor::Peer {
                .name = shown_as(peer),
                .anchor = peer.anchor,
                .head = peer.head,
                .seen = m_now - since,
                .colour = wendle_ui::theme::parse_color(peer.color).value_or(m_theme.accent),
            });
        }
        tab.editor->set_peers(std::move(peers));
    }
}

void LiveSteps::follow_moves(WendleApp& app, wendle_fs::Synced& synced)
{
    if (!app.m_fs)
        return;
    std::vector<std::pair<wendle_fs::VPath, wendle_fs::VPath>> const moves = synced.take_moves();
    if (moves.empty())
        return;
    // Saves on their way land first (the vault sends them where the note
    // is now) and are taken while the tabs still have the paths they went
    // out under.
    (void)wendle_core::later::wait();
    app.take_written(app.m_now);
    fs::path const& root = app.m_fs->root();
    for (auto const& [from, to] : moves) {
        fs::path const old_path = from.to_abs(root);
        fs::path const new_path = to.to_abs(root);
        WendleApp::Mapping const map = [&](fs::path const& path) { return map_moved(path, old_path, new_path); };
        app.m_vault.index.moved(old_path, new_path);
        (void)app.m_search.corpus.moved(old_path, new_path);
        auto const followed = RelocateSteps::tabs_follow(app, map);
        for (auto& [id, shared] : app.m_remotes.live) {
            // The page went with the note already: the tab's live state
            // stays, under the path it has now.
            if (auto moved = map(shared.made_from)) {
                shared.made_from = *moved;
                if (auto page = wendle_fs::VPath::from_abs(root, *moved))
                    shared.page = std::move(*page);
            }
        }
        for (auto const& [was, now] : followed) {
            // A stop on the way of notes trading places is told of as the
            // one move it makes.
            std::map<fs::path, fs::path>& stops = app.m_remotes.stops;
            auto const stopped = stops.find(was);
            fs::path const from = stopped == stops.end() ? was : stopped->second;
            if (stopped != stops.end())
                stops.erase(stopped);
            if (now.filename().string().starts_with(wendle_fs::Synced::MAKING_WAY)) {
                stops[now] = from;
                continue;
            }
            if (from == now)
                continue;
            std::string const text = fmt::format("“{}” was moved elsewhere. Its tab follows it to “{}”.",
                vault_relative(from, root), vault_relative(now, root));
            tell(app, "A tab followed its note", text);
        }
    }
    // What lists the notes (quick open, the sidebar, links) follows in this
    // frame, as after a move made here: a background walk comes seconds
    // later on a busy machine, and meanwhile a name picked from the list
    // opened the place the note had left, or made a new note there.
    app.rescan_from(std::nullopt, std::nullopt);
}

void LiveSteps::tell(WendleApp& app, std::string_view what, std::string const& text)
{
    app.trace("notice " + text);
    WENDLE_INFO("wendle::remote", std::string(what), { logging::text("text", text) });
    if (!app.m_notices)
        return;
    wendle_ui::notices::Notice notice;
    notice.kind = Kind::Info;
    notice.text = text;
    notice.life = NOTICE_LIFE;
    (void)app.m_notices->notifier().notify(std::move(notice));
}

bool LiveSteps::hold_quit(WendleApp& app, gui::Context& ctx)
{
    wendle_fs::Synced* const synced = app.m_fs ? app.m_fs->as_synced() : nullptr;
    if (!synced || app.m_remotes.quit_wait || app.m_remotes.quit_waited)
        return false;
    std::size_t const waiting = synced->waiting();
    if (waiting == 0)
        return false;
    app.m_remotes.quit_wait = remote::Remotes::QuitWait { app.m_now, waiting };
    bool const offline = std::holds_alternative<wendle_fs::sync_state::Offline>(synced->state());
    std::string const changes = waiting == 1 ? std::string("1 change") : fmt::format("{} changes", waiting);
    std::string const text = offline
        ? fmt::format("{} made here can't be sent: the server can't be reached. {} kept on this computer and sent "
                      "when the vault is next open.",
            changes, waiting == 1 ? "It's" : "They're")
        : fmt::format("Sending {} to {} before quitting…", changes, synced->server());
    tell(app, "Quitting with changes unsent", text);
    ctx.request_repaint();
    return true;
}

void LiveSteps::finish_quit(WendleApp& app, gui::Context& ctx, wendle_fs::Synced& synced)
{
    std::optional<remote::Remotes::QuitWait> const& held = app.m_remotes.quit_wait;
    if (!held)
        return;
    // Offline, the words are shown for a moment only: nothing is sent by
    // waiting longer.
    bool const offline = std::holds_alternative<wendle_fs::sync_state::Offline>(synced.state());
    double const limit = offline ? QUIT_OFFLINE_WAIT : std::chrono::duration<double>(SYNC_FLUSH_LIMIT).count();
    std::size_t const waiting = synced.waiting();
    if (waiting > 0 && app.m_now - held->since < limit) {
        ctx.request_repaint_after(QUIT_LOOK_AGAIN);
        return;
    }
    if (waiting > 0)
        WENDLE_INFO("wendle::remote",
            fmt::format("{} weren't sent: they go when the vault is next open.",
                waiting == 1 ? std::string("1 change") : fmt::format("{} changes", waiting)));
    app.m_remotes.quit_wait.reset();
    app.m_remotes.quit_waited = true;
    app.quit(ctx);
}

void LiveSteps::follow_remote_vault(WendleApp& app, gui::Context& ctx)
{
    wendle_fs::Synced* const synced = app.m_fs ? app.m_fs->as_synced() : nullptr;
    if (!synced) {
        app.m_remotes.state_seen.reset();
        app.m_remotes.offline_waiting.reset();
        app.m_remotes.waited_offline = 0;
        // The vault went while a quit waited for it: nothing is left to wait for.
        if (app.m_remotes.quit_wait) {
            app.m_remotes.quit_wait.reset();
            app.m_remotes.quit_waited = true;
            app.quit(ctx);
        }
        return;
    }
    follow_moves(app, *synced);
    std::vector<std::string> const notices = synced->take_notices();
    wendle_fs::SyncState state = synced->state();
    bool const read_only = synced->read_only();
    std::uint64_t const taken_in = synced->taken_in();

    if (taken_in != app.m_remotes.rescanned_at) {
        bool const running = app.m_rescan.has_value();
        app.rescan_in_background();
        if (!running && app.m_rescan)
            app.m_remotes.rescanned_at = taken_in;
        else
            ctx.request_repaint_after(RESCAN_RETRY);
    }

    auto post = [&](Kind kind, std::string title, std::string text, bool stays) -> std::optional<std::uint64_t> {
        app.trace("notice " + title + ": " + text);
        if (!app.m_notices)
            return std::nullopt;
        wendle_ui::notices::Notice notice;
        notice.kind = kind;
        if (!title.empty())
            notice.title = std::move(title);
        notice.text = std::move(text);
        if (!stays)
            notice.life = NOTICE_LIFE;
        return app.m_notices->notifier().notify(std::move(notice));
    };
    for (std::string const& text : notices) {
        WENDLE_INFO("wendle::remote", "Sync notice", { logging::text("text", text) });
        (void)post(Kind::Info, {}, text, false);
    }

    // Offline, "Saved" is only this computer's side: the status bar says
    // how many changes wait, and they're told of again once they went.
    namespace ss = wendle_fs::sync_state;
    if (std::holds_alternative<ss::Offline>(state)) {
        std::size_t const waiting = synced->waiting();
        app.m_remotes.offline_waiting = waiting;
        app.m_remotes.waited_offline = std::max(app.m_remotes.waited_offline, waiting);
    } else {
        app.m_remotes.offline_waiting.reset();
        if (std::holds_alternative<ss::UpToDate>(state) && app.m_remotes.waited_offline > 0) {
            std::size_t const sent = std::exchange(app.m_remotes.waited_offline, 0);
            (void)post(Kind::Info, {},
                fmt::format("Back online: {} made while offline {} sent.",
                    sent == 1 ? std::string("the change") : fmt::format("the {} changes", sent),
                    sent == 1 ? "was" : "were"),
                false);
        } else if (!std::holds_alternative<ss::Sending>(state) && !std::holds_alternative<ss::Connecting>(state)) {
            app.m_remotes.waited_offline = 0;
        }
    }
    finish_quit(app, ctx, *synced);

    // What the vault switcher would say goes to the log as it changes, so
    // a sync that stalls can be followed afterwards.
    std::size_t const kept = synced->kept();
    if (state != app.m_remotes.state_seen || kept != app.m_remotes.kept_seen) {
        WENDLE_INFO("wendle::remote", fmt::format("Sync: {}", wendle_ui::sidebar::sync_words(state, kept)));
        app.m_remotes.kept_seen = kept;
    }

    if (state != app.m_remotes.state_seen) {
        // Only a change names the server: a steady frame copies no text.
        std::string const vault = app.m_vault_path ? note_title(*app.m_vault_path) : std::string();
        std::string const server = synced->server();
        bool const ours = app.m_remotes.signed_out_of == server;
        // Signed in again: a later sign-out is the server's doing.
        auto const signed_out = [](std::optional<wendle_fs::SyncState> const& s) {
            return s && std::holds_alternative<ss::SignedOut>(*s);
        };
        if (ours && signed_out(app.m_remotes.state_seen) && !signed_out(state))
            app.m_remotes.signed_out_of.reset();
        // What it said of the state before no longer holds: signed in
        // again, "Signed out" goes from the screen.
        if (auto before = std::exchange(app.m_remotes.state_told, std::nullopt); before && app.m_notices)
            app.m_notices->notifier().send(wendle_ui::notices::request::Dismiss { *before });
        if (auto told = told_of(state, server, vault, ours))
            app.m_remotes.state_told = post(Kind::Warning, std::move(told->first), std::move(told->second), true);
        app.m_remotes.state_seen = std::move(state);
    }

    if (read_only != app.m_remotes.read_only_seen) {
        app.m_remotes.read_only_seen = read_only;
        for (Tab& tab : app.m_tabs.notes) {
            if (!app.m_vault_path || !within(tab.path, *app.m_vault_path))
                continue;
            if (read_only) {
                tab.set_read_only(std::nullopt);
            } else {
                tab.read_only = false;
                tab.read_only_label.reset();
            }
        }
    }
}

} // namespace wendle_app::app
