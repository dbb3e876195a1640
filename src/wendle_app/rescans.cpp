// Keeping the vault's tree, index and resolver current, and the search corpus
// filled: the synchronous rescan after the application's own changes, the
// background one when the disk may have changed behind its back, and the
// corpus refresh a content search asks for.

#include <chrono>
#include <memory>
#include <utility>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/saved_index.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_editor/editor.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_core::vault::Resolver;
using wendle_core::vault::Walk;

namespace {

    /// What taking a rescan in leaves behind.
    struct Spent {
        std::vector<wendle_core::vault::Node> tree;
        Resolver resolver;
        std::optional<RescanResult> rescan;
    };

    /// Frees it on a thread of its own; here when none starts.
    void let_go(std::shared_ptr<Spent> spent)
    {
        (void)spawn_detached([spent = std::move(spent)]() mutable { spent.reset(); });
    }

} // namespace

/// Walks the vault again on this thread, or takes a walk done already.
void WendleApp::rescan_from(std::optional<Walk> walk, std::optional<Resolver> resolver)
{
    ++m_vault.rescans;
    m_images.rescanned();
    m_noticing.last_rescan = m_clocks.now();
    // A walk made now sees whatever changed before it.
    if (!walk)
        m_noticing.rescan_owed = false;
    if (!m_vault_path || !m_fs) {
        vault_walked({});
        return;
    }
    {
        wendle_perf::Span span("rescan: folders");
        if (!walk)
            walk = wendle_core::vault::scan_in(*m_fs);
        m_vault.tree = std::move(walk->tree);
    }
    {
        wendle_perf::Span span("rescan: links");
        m_vault.resolver = resolver ? std::move(*resolver) : Resolver(*m_vault_path, m_vault.tree);
    }
    {
        wendle_perf::Span span("rescan: tags");
        (void)m_vault.index.refresh_in(*m_fs, m_vault.tree, {}, walk->note_facts);
        m_vault.tags = m_vault.index.all();
    }
    vault_walked(walk->unusable);
}

/// Starts a rescan on a worker unless one runs or one ran under 2 s ago.
void WendleApp::rescan_in_background()
{
    if (!m_vault_path || !m_fs) {
        // Nothing to walk: no change is owed a walk either.
        m_noticing.rescan_owed = false;
        return;
    }
    if (m_rescan)
        return;
    if (m_noticing.gap_left(m_clocks.now()) > 0.0)
        return;
    auto [sender, receiver] = one_shot<RescanResult>();
    auto job = [storage = m_fs, known = m_vault.index.stamps(), notes = m_vault.index.notes_generation(),
                   repaint = m_repaint, sender = std::make_shared<Sender<RescanResult>>(std::move(sender))]() mutable {
        auto rescan = wendle_core::vault::Rescan::run_in(*storage, std::move(known));
        if (rescan)
            rescan->known_notes = notes;
        (void)sender->send(std::move(rescan));
        if (repaint)
            repaint->request();
    };
    // A worker that never started leaves nothing to wait for.
    if (!spawn(std::move(job)))
        return;
    m_rescan.emplace(std::move(receiver));
    m_rescan_started = m_vault.rescans;
    m_noticing.rescan_owed = false;
    trace("background rescan");
}

/// Takes a finished background rescan in; the frame calls it.
void WendleApp::take_rescan()
{
    if (!m_rescan)
        return;
    auto polled = m_rescan->poll();
    if (std::holds_alternative<Receiver<RescanResult>::Waiting>(polled))
        return;
    m_rescan.reset();
    auto* result = std::get_if<RescanResult>(&polled);
    if (!result || !*result)
        return;
    // A synchronous rescan ran meanwhile: this result is older than the state.
    if (m_vault.rescans != m_rescan_started) {
        trace("background rescan discarded");
        return;
    }
    wendle_perf::Span span("rescan: taken in");
    wendle_core::vault::Rescan& rescan = **result;
    ++m_vault.rescans;
    m_images.rescanned();
    m_noticing.last_rescan = m_clocks.now();
    m_vault.index.apply(rescan);
    m_vault.tags = m_vault.index.all();
    auto spent = std::make_shared<Spent>();
    spent->tree = std::exchange(m_vault.tree, std::move(rescan.tree));
    spent->resolver = std::exchange(m_vault.resolver, std::move(rescan.resolver));
    trace("background rescan taken in");
    vault_walked(rescan.unusable);
    // Freeing a vault's worth of paths (the rescan's snapshot and sets, the
    // tree and links replaced) took longer than the rest of taking it in.
    spent->rescan = std::move(*result);
    let_go(std::move(spent));
}

/// Starts corpus refreshes and takes their batches in, once a frame.
/// `palette`: the palette's text while it is open. True when a batch was
/// taken in while it was open, so its kept answer is out of date.
bool WendleApp::refresh_corpus(std::optional<std::string_view> palette)
{
    wendle_perf::Span span("refresh_corpus");
    bool answered = false;
    if (m_refresh) {
        auto polled = m_refresh->poll();
        if (auto* changes = std::get_if<wendle_core::search::Changes>(&polled)) {
            m_refresh.reset();
            m_search.corpus.apply(std::move(*changes));
            m_search.ready = true;
            // Unlinked mentions are found in the corpus; backlinks aren't.
            if (m_last_read.links)
                m_last_read.links->unlinked_stale = true;
            if (m_vault_path) {
                // What the tabs hold and haven't saved is searched too.
                for (Tab const& tab : m_tabs.notes) {
                    if (tab.dirty() && wendle_fs::VPath::from_abs(*m_vault_path, tab.path))
                        m_search.corpus.update(
                            tab.path, tab.editor->document.text().to_string(), wendle_core::search::TakeStamp::No);
                }
            }
            m_search.corpus.pointed_at_by(m_vault.index.mentions());
            if (palette) {
                answered = true;
                if (m_chrome.palette) {
                    m_chrome.palette->search.reset();
                    m_chrome.palette->listed.reset();
                }
            }
            trace("corpus taken in");
        } else if (std::holds_alternative<Receiver<wendle_core::search::Changes>::Closed>(polled)) {
            m_refresh.reset();
        }
    }

    // With the palette closed the corpus may fall behind; opened for a text
    // search it is brought up to date once, not on every keystroke.
    bool start = false;
    if (!palette) {
        m_search.stale = true;
        start = m_search.wanted;
    } else {
        start = m_search.stale && (palette->starts_with("/") || m_search.wanted);
    }
    if (!start || m_refresh || !m_fs)
        return answered;

    std::vector<fs::path> paths;
    for (auto const* note : wendle_core::vault::notes(m_vault.tree))
        paths.push_back(note->path);
    std::optional<std::pair<fs::path, bool>> sieves_of;
    if (!m_search.filled_once && m_vault_path)
        sieves_of.emplace(*m_vault_path, m_fs->shared());
    auto [sender, receiver] = one_shot<wendle_core::search::Changes>();
    auto job = [storage = m_fs, paths = std::move(paths), known = m_search.corpus.known(), sieves_of,
                   config = m_config_dir, repaint = m_repaint,
                   sender = std::make_shared<Sender<wendle_core::search::Changes>>(std::move(sender))]() mutable {
        if (sieves_of) {
            for (auto& [path, kept] : kept_sieves(config, *storage, sieves_of->first, sieves_of->second))
                known.sieves.insert_or_assign(path, std::move(kept));
        }
        (void)sender->send(wendle_core::search::changes_in(*storage, std::move(paths), std::move(known)));
        if (repaint)
            repaint->request();
    };
    if (!spawn(std::move(job)))
        return answered;
    m_search.wanted = false;
    m_search.filled_once = true;
    m_search.stale = false;
    m_refresh.emplace(std::move(receiver));
    trace(sieves_of ? "corpus refresh with kept sieves" : "corpus refresh");
    return answered;
}

} // namespace wendle_app::app
