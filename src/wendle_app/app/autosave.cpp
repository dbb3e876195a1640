// The last steps of the frame: a changed note, board or drawing is saved
// once the autosave delay has passed since its last edit, with a repaint
// asked for the moment it comes due so nothing waits for more input; then
// the frame's record is closed and stuck or slow frames are reported.

#include "wendle_app/app/autosave.hpp"

#include <fmt/format.h>

#include <utility>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/autosave_steps.hpp"
#include "wendle_app/app/boards.hpp"
#include "wendle_app/app/kept_typing.hpp"
#include "wendle_app/app/note_text.hpp"
#include "wendle_app/app/rewrite.hpp"
#include "wendle_app/app/started_steps.hpp"
#include "wendle_app/app/workspace_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/markdown/front_matter.hpp"
#include "wendle_core/markdown/partial.hpp"
#include "wendle_core/markdown/tags.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_perf/heap.hpp"
#include "wendle_perf/summary.hpp"
#include "wendle_perf/watchdog.hpp"
#include "wendle_ui/theme/color.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

std::string_view cause_file(std::string_view path)
{
    std::size_t const slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> stuck_line(double ms)
{
    if (ms < STUCK_MS)
        return std::nullopt;
    return fmt::format("The window was stuck for {:.1f} s and is answering again", ms / 1000.0);
}

std::string slow_frame_line(wendle_perf::Frame const& frame)
{
    std::string parts;
    std::size_t const shown = std::min<std::size_t>(frame.parts.size(), 4);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i)
            parts += ", ";
        parts += fmt::format("{} {:.1f} ms", frame.parts[i].name.text(), frame.parts[i].ms);
    }
    return fmt::format("Slow frame: {:.1f} ms, {} allocations ({})", frame.ms, frame.allocations, parts);
}

void Tab::set_read_only(std::optional<std::string> label)
{
    read_only = true;
    read_only_label = std::move(label);
    if (editor) {
        read_only_depth = editor->document.undo_entries().size();
        read_only_unsaved = editor->document.is_unsaved();
        // Its journal keeps what it held; what is typed now is taken back.
        editor->document.set_listener(nullptr);
    }
}

namespace {

    bool under(fs::path const& path, fs::path const& root)
    {
        auto p = path.begin();
        for (auto r = root.begin(); r != root.end(); ++r, ++p) {
            if (r->empty() && std::next(r) == root.end())
                return true; // the root's trailing separator
            if (p == path.end() || *r != *p)
                return false;
        }
        return true;
    }

    // Takes back what was typed into a read-only note since it turned
    // read-only, leaving nothing to redo; what it held before stays, and
    // stays unsaved when it was: counting it saved would lose it for good.
    void revert_read_only(Tab& tab)
    {
        wendle_core::document::Document& doc = tab.editor->document;
        if (doc.edits() != doc.saved_edits()) {
            while (doc.undo_entries().size() > tab.read_only_depth && doc.undo())
                doc.drop_redo_step();
            if (!tab.read_only_unsaved)
                doc.set_saved_edits(doc.edits());
        }
        tab.seen = doc.edits();
    }

} // namespace

namespace {

    /// Whether lines [from, to) of `text` hold a "#", which every tag of a
    /// note's body starts with.
    bool hash_on(rope::Rope const& text, std::size_t from, std::size_t to)
    {
        to = std::min(to, text.len_lines());
        return from < to && text.slice(text.line_start(from), text.line_start(to)).find('#') != std::string::npos;
    }

    /// The note's tags at the editor's present parse, whose front matter is
    /// `front`; none when they are the ones `tagged` holds. An edit whose
    /// lines held no "#" before and hold none after, below a front matter
    /// naming the same tags, changed no tag: only the lines the parse made
    /// again are looked at, not the note. A save's stamp so keeps them.
    std::optional<std::vector<std::string>> tags_now(
        wendle_editor::Editor const& editor, std::string const& front, std::optional<Tab::Tagged>& tagged)
    {
        rope::Rope const& text = editor.document.text();
        std::uint64_t const edits = editor.document.edits();
        if (tagged
            && (tagged->front == front
                || wendle_core::markdown::front_matter_tags(tagged->front)
                    == wendle_core::markdown::front_matter_tags(front))) {
            if (std::optional<wendle_core::markdown::partial::EditedLines> const changed
                = editor.records_since(tagged->edits);
                changed && !hash_on(tagged->text, changed->first, changed->old_end)
                && !hash_on(text, changed->first, changed->new_end)) {
                tagged->edits = edits;
                tagged->text = text;
                tagged->front = front;
                return std::nullopt;
            }
        }
        std::vector<std::string> tags = editor.tags();
        tagged = Tab::Tagged { edits, text, front, tags };
        return tags;
    }

} // namespace

std::optional<std::vector<std::string>> AutosaveSteps::tags_of(Tab& tab)
{
    std::optional<std::string> const front = tab.editor->front_matter();
    if (!front)
        return std::nullopt;
    if (std::optional<std::vector<std::string>> changed = tags_now(*tab.editor, *front, tab.tagged))
        return changed;
    return tab.tagged->tags;
}

void AutosaveSteps::note_edited(WendleApp& app, Tab& tab, std::vector<fs::path>& announce)
{
    wendle_editor::Editor const& editor = *tab.editor;
    std::uint64_t const edits = editor.document.edits();
    tab.seen = edits;
    tab.passing = false;
    tab.last_edit = app.m_now;
    // The front matter heads the note: its fields are read from that alone,
    // never from a copy of the whole text.
    std::optional<std::string> head = editor.front_matter();
    bool const parsed = head.has_value();
    if (!head)
        head = front_matter_head(editor.document.text());
    std::string_view const front = *head;
    std::optional<std::string> const color = wendle_core::markdown::front_matter_field(front, "color");
    tab.color = tab_color(color);
    tab.title = wendle_core::markdown::front_matter_field(front, "title");
    if (!app.m_vault_path || !under(tab.path, *app.m_vault_path))
        return;
    app.m_vault.index.set_front_matter(
        tab.path, color, wendle_core::markdown::front_matter_field(front, "icon"), tab.title);
    std::optional<std::vector<std::string>> tags;
    if (parsed) {
        tags = tags_now(editor, *head, tab.tagged);
    } else {
        tab.tagged.reset();
        tags = wendle_core::markdown::note_tags(editor.document.text().to_string());
    }
    if (tags && app.m_vault.index.set_tags(tab.path, std::move(*tags)))
        app.m_vault.tags = app.m_vault.index.all();
    auto const told = app.m_plugins.announced.find(tab.path);
    if (told == app.m_plugins.announced.end() || app.m_now - told->second >= ANNOUNCE_EVERY)
        announce.push_back(tab.path);
}

void AutosaveSteps::autosave(WendleApp& app, gui::Context& ctx)
{
    // Failures are told by the saving itself.
    if (std::exchange(app.m_typing.save_after_blur, false))
        (void)app.save_all(app.m_now);
    WorkspaceSteps::follow_fronts(app);
    KeptTypingSteps::upkeep(app);
    double const delay = static_cast<double>(app.m_settings.autosave_delay);
    app.m_autosave_wait.reset();
    auto due = [&](double last_edit) {
        double const remaining = delay - (app.m_now - last_edit);
        if (remaining > 0.0) {
            ctx.request_repaint_after(remaining);
            app.m_autosave_wait = std::min(app.m_autosave_wait.value_or(remaining), remaining);
        }
        return remaining <= 0.0;
    };
    std::vector<fs::path> announce;
    // A save may close or rename tabs: walk only those there were, by index.
    std::size_t const count = app.m_tabs.notes.size();
    for (std::size_t i = 0; i < count && i < app.m_tabs.notes.size(); ++i) {
        Tab& tab = app.m_tabs.notes[i];
        if (!tab.editor)
            continue;
        if (tab.read_only) {
            revert_read_only(tab);
            continue;
        }
        // A long note's edits are noted, and saved after the pause, once its
        // whole parse made behind the window is in: its tags are read there.
        if (tab.editor->parse_pending())
            continue;
        wendle_core::document::Document const& doc = tab.editor->document;
        if (doc.edits() != tab.seen)
            AutosaveSteps::note_edited(app, tab, announce);
        if (doc.edits() != doc.saved_edits() && due(tab.last_edit))
            (void)app.save_tab(i, false, app.m_now);
    }
    std::size_t const boards = app.m_tabs.boards.size();
    for (std::size_t i = 0; i < boards && i < app.m_tabs.boards.size(); ++i) {
        BoardTab& board = app.m_tabs.boards[i];
        // Every change to the board, its view's and ours, raises the version.
        if (board.doc)
            board.edits = board.doc->version;
        if (board.edits != board.seen) {
            board.seen = board.edits;
            board.last_edit = app.m_now;
        }
        if (board.edits != board.saved && due(board.last_edit)) {
            // A file that won't take the board is tried again after another
            // delay, not every frame, and its failure told once.
            std::optional<std::string> failure = AutosaveSteps::write_board(app, i);
            if (failure && !std::exchange(app.m_tabs.boards[i].failing, true))
                app.flash(std::move(*failure), app.m_now);
            if (failure)
                app.m_tabs.boards[i].last_edit = app.m_now;
        }
    }
    std::size_t const drawings = app.m_tabs.drawings.size();
    for (std::size_t i = 0; i < drawings && i < app.m_tabs.drawings.size(); ++i) {
        DrawingTab& drawing = app.m_tabs.drawings[i];
        if (!drawing.view)
            continue;
        std::uint64_t const revision = drawing.view->revision;
        if (revision != drawing.seen_revision) {
            drawing.seen_revision = revision;
            drawing.changed_at = app.m_now;
        }
        if (revision != drawing.saved_revision && due(drawing.changed_at)) {
            std::optional<std::string> failure = AutosaveSteps::write_drawing(app, i);
            if (failure && !std::exchange(app.m_tabs.drawings[i].failing, true))
                app.flash(std::move(*failure), app.m_now);
            if (failure)
                app.m_tabs.drawings[i].changed_at = app.m_now;
        }
    }
    for (fs::path const& path : announce) {
        if (!wendle_core::vault::is_note(path))
            continue;
        app.m_plugins.announced[path] = app.m_now;
        app.publish(wendle_plugin::events::NoteChanged { path });
        app.trace("note.changed " + path.filename().string());
    }
}

/// Saves a board or drawing tab, telling a failure; the failure text
/// when it can't be.
std::optional<std::string> WendleApp::save_board(std::size_t index, double now)
{
    std::optional<std::string> failure = AutosaveSteps::write_board(*this, index);
    if (failure)
        flash(*failure, now);
    return failure;
}

std::optional<std::string> WendleApp::save_drawing(std::size_t index, double now)
{
    std::optional<std::string> failure = AutosaveSteps::write_drawing(*this, index);
    if (failure)
        flash(*failure, now);
    return failure;
}

void AutosaveSteps::keep_outside_change(
    WendleApp& app, fs::path const& path, std::optional<wendle_fs::atomic::Stamp> const& stamp)
{
    std::optional<wendle_fs::atomic::Stamp> const now = app.stamp_in_vault(path);
    if (!stamp || !now || *now == *stamp)
        return;
    auto text = app.read_in_vault(path);
    if (!text)
        return;
    std::string const stem = path.stem().string();
    std::optional<fs::path> const copy = free_name(path.parent_path(), stem + " (changed on disk)",
        path.extension().string(), [&](fs::path const& candidate) { return app.taken_in_vault(candidate); });
    if (!copy || !app.create_in_vault(*copy, *text))
        return;
    app.flash(fmt::format("\u201c{}\u201d was changed on disk too: that version is kept as \u201c{}\u201d", stem,
                  copy->stem().string()),
        app.m_now);
}

std::optional<std::string> AutosaveSteps::write_board(WendleApp& app, std::size_t index)
{
    // The board as it stands, in the file's own layout.
    if (index >= app.m_tabs.boards.size())
        return std::nullopt;
    BoardTab& board = app.m_tabs.boards[index];
    if (board.doc)
        board.edits = board.doc->version;
    if (board.edits == board.saved || !board.doc || app.m_harness.recorder)
        return std::nullopt;
    app.trace("save_board " + board.path.filename().string());
    AutosaveSteps::keep_outside_change(app, board.path, board.stamp);
    if (auto written = app.write_in_vault(board.path, board.doc->board.to_json()); !written)
        return "Couldn't save " + rewrite::file_stem(board.path) + ": " + written.error().message();
    board.stamp = app.stamp_in_vault(board.path);
    board.saved = board.edits;
    board.failing = false;
    if (board.view)
        board.view->saved = board.edits;
    app.m_images.forget(board.path);
    return std::nullopt;
}

std::optional<std::string> AutosaveSteps::write_drawing(WendleApp& app, std::size_t index)
{
    if (index >= app.m_tabs.drawings.size())
        return std::nullopt;
    DrawingTab& drawing = app.m_tabs.drawings[index];
    if (!drawing.view || drawing.view->revision == drawing.saved_revision || app.m_harness.recorder)
        return std::nullopt;
    app.trace("save_drawing " + drawing.path.filename().string());
    AutosaveSteps::keep_outside_change(app, drawing.path, drawing.stamp);
    if (auto written = app.write_in_vault(drawing.path, drawing.view->drawing.to_json()); !written)
        return "Couldn't save " + rewrite::file_stem(drawing.path) + ": " + written.error().message();
    drawing.stamp = app.stamp_in_vault(drawing.path);
    drawing.saved_revision = drawing.view->revision;
    drawing.failing = false;
    app.m_images.forget(drawing.path);
    app.publish(wendle_plugin::events::DrawingSaved { drawing.path });
    return std::nullopt;
}

void WendleApp::end_frame(gui::Context& ctx)
{
    if (ctx.current_pass_index() + 1 < gui::context::MAX_PASSES && ctx.will_discard())
        return;
    // Not in the frame that let go: closing a long note's tab is wait
    // enough in that one, and handing back takes milliseconds more.
    if (std::exchange(m_frame.give_back_now, false))
        wendle_perf::collect();
    if (std::exchange(m_frame.give_back, false)) {
        m_frame.give_back_now = true;
        ctx.request_repaint();
    }
    if (!m_frame.frame_start)
        return;
    m_frame.causes.clear();
    for (std::source_location const& where : ctx.repaint_causes())
        m_frame.causes.push_back({ cause_file(where.file_name()), where.line() });
    wendle_perf::FrameFigures const figures
        = wendle_perf::frame(*m_frame.frame_start, m_now, std::nullopt, m_frame.causes);
    m_frame.frame_start.reset();
    double const ms = figures.ms;
    if (std::optional<std::string> const stuck = stuck_line(ms)) {
        WENDLE_ERROR("wendle::perf", *stuck);
        trace(*stuck);
        // What the window's thread used meanwhile tells a stall the system
        // made from one of wendle's own, which the frame's spans then name.
        if (std::optional<std::string> const cause = wendle_perf::stall_cause(figures.used, ms / 1000.0)) {
            WENDLE_ERROR("wendle::perf", *cause);
            trace(*cause);
        }
    }
    if (!m_first_frame_seen)
        StartedSteps::first_frame(*this, ctx, ms);
    if (slow_frame_due(ms, m_harness.developer, m_slow_frame_told, m_now)) {
        if (std::optional<wendle_perf::Frame> const last = wendle_perf::last()) {
            m_slow_frame_told = m_now;
            std::string const line = slow_frame_line(*last);
            WENDLE_WARN("wendle::perf", line);
            trace(line);
        }
    }
}

} // namespace wendle_app::app
