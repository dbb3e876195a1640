// The status bar along the bottom of the editors: the facts of the note or
// board in front, the notices badge and the toast, and the command of an
// item clicked; then the sidebar's resize handle over its edge.

#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/plugin_files.hpp"
#include "wendle_app/app/statusbar_steps.hpp"
#include "wendle_app/app/toasts.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/sidebar/frame.hpp"
#include "wendle_ui/statusbar/bar.hpp"
#include "wendle_ui/text.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using gui::Rect;

namespace {

    // What the status bar says of a board.
    wendle_ui::statusbar::BoardInfo board_facts(BoardTab const& board)
    {
        wendle_ui::statusbar::BoardInfo facts;
        if (board.doc) {
            facts.cards = board.doc->board.nodes.size();
            facts.arrows = board.doc->board.edges.size();
        }
        if (board.view)
            facts.zoom = board.view->camera.zoom;
        return facts;
    }

    wendle_ui::statusbar::DrawingInfo drawing_facts(DrawingTab const& drawing)
    {
        wendle_ui::statusbar::DrawingInfo facts;
        if (drawing.view) {
            auto shown = drawing.view->drawing.shown();
            facts.shapes = static_cast<std::size_t>(std::ranges::distance(shown));
            facts.zoom = drawing.view->zoom;
        }
        return facts;
    }

} // namespace

void StatusbarSteps::notices_badge(WendleApp& app, std::optional<wendle_ui::statusbar::NoticeBadge>& badge)
{
    badge.reset();
    if (!app.m_notices)
        return;
    if (app.m_shown_panel == "notices") {
        app.m_chrome.notices_panel_was_open = true;
        return;
    }
    // The panel closing is the moment its notices were read.
    if (std::exchange(app.m_chrome.notices_panel_was_open, false))
        app.m_notices->mark_seen();
    badge = notice_badge(app.m_notices->kept(), app.m_theme);
}

/// The status bar's facts of the tab in front; none for neither a note nor a board.
wendle_ui::statusbar::TabInfo const* WendleApp::status_facts()
{
    wendle_ui::statusbar::TabInfo& info = m_chrome.status;
    std::optional<std::string_view> const toast = shown_toast();
    StatusbarSteps::notices_badge(*this, info.notices);
    auto set_message = [&] {
        if (!toast)
            info.message.reset();
        else if (!info.message || *info.message != *toast)
            info.message = std::string(*toast);
    };

    if (m_tabs.active && *m_tabs.active < m_tabs.notes.size() && m_tabs.notes[*m_tabs.active].editor) {
        Tab const& tab = m_tabs.notes[*m_tabs.active];
        wendle_editor::Editor& editor = *tab.editor;
        wendle_core::document::Document const& doc = editor.document;
        Chrome::Counted& counted = m_chrome.counted;
        // The editor's count recounts only the lines an edit touched. A long
        // note's first count is made behind the window: its lines are told
        // until the words are known.
        std::optional<std::size_t> words;
        if (counted.tab != tab.id || counted.edits != doc.edits()) {
            words = editor.word_count();
            counted = { tab.id, words ? doc.edits() : ~std::uint64_t { 0 }, words.value_or(0), doc.text().len_lines() };
        } else {
            words = counted.words;
        }
        info.board.reset();
        info.code = editor.code_lang.has_value() || !words;
        info.lines = counted.lines;
        info.words = counted.words;
        info.color = tab.color;
        auto& path_of = m_chrome.status_path_of;
        if (!path_of || path_of->first != tab.id || path_of->second != tab.path) {
            if (tab.read_only && tab.read_only_label)
                info.path = *tab.read_only_label;
            else if (tab.owner) {
                auto const [plugin, place] = plugin_files::parts(*this, *tab.owner, tab.path);
                info.path = plugin + "/" + place;
            } else
                info.path = breadcrumb_path(tab.path, m_vault_path);
            path_of.emplace(tab.id, tab.path);
        }
        auto const [line, column] = editor.caret_position();
        info.line = line;
        info.column = column;
        info.items = m_registries.status.items(wendle_ui::statusbar::StatusContext {
            .path = info.path, .text = &doc.text(), .line = line, .column = column, .words = counted.words });
        info.cursors = doc.selections().size();
        info.selected = selected_chars(doc.selections());
        info.edited = tab.dirty();
        info.saving = m_writing.in_flight.contains(tab.path);
        info.read_only = tab.read_only;
        // As the frame last took it from the synced vault.
        info.offline.reset();
        if (m_remotes.offline_waiting && m_vault_path && within(tab.path, *m_vault_path))
            info.offline = m_remotes.offline_waiting;
        set_message();
        return &info;
    }
    groups::Group const& group = m_tabs.groups.focused();
    auto board = group.active ? std::ranges::find(m_tabs.boards, *group.active, &BoardTab::id) : m_tabs.boards.end();
    auto drawing
        = group.active ? std::ranges::find(m_tabs.drawings, *group.active, &DrawingTab::id) : m_tabs.drawings.end();
    if (board == m_tabs.boards.end() && drawing == m_tabs.drawings.end())
        return nullptr;
    // Only what a board or a drawing shows; the rest back to its defaults,
    // the badge kept.
    std::optional<wendle_ui::statusbar::NoticeBadge> badge = std::move(info.notices);
    info = wendle_ui::statusbar::TabInfo {};
    m_chrome.status_path_of.reset();
    info.notices = std::move(badge);
    info.items = m_registries.status.kept();
    if (board != m_tabs.boards.end()) {
        info.board = board_facts(*board);
        info.path = breadcrumb_path(board->path, m_vault_path);
        info.edited = board->edits != board->saved;
    } else {
        info.drawing = drawing_facts(*drawing);
        info.path = breadcrumb_path(drawing->path, m_vault_path);
        info.edited = drawing->view && drawing->view->revision != drawing->saved_revision;
    }
    set_message();
    return &info;
}

void StatusbarSteps::show_status(WendleApp& app, gui::ui::Ui& ui)
{
    bool const panel_was_open = app.m_chrome.notices_panel_was_open;
    Rect const bar = app.m_frame.areas.status_bar;
    if (bar.height() > 0.0f) {
        wendle_ui::statusbar::TabInfo const* facts = app.status_facts();
        wendle_ui::widgets::Kit const kit { app.m_theme, app.m_fonts };
        gui::ui::Ui strip = ui.child(bar);
        if (std::optional<std::string> const clicked = wendle_ui::statusbar::show(strip, bar, facts, kit))
            app.run_palette_command(ui.ctx(), *clicked, app.m_now);
    } else {
        // No bar while no tab is open: a notices panel closed now still
        // counts its notices seen, and the toast floats over the empty area.
        StatusbarSteps::notices_badge(app, app.m_chrome.status.notices);
        if (std::optional<std::string_view> const toast = app.shown_toast()) {
            Rect const room = app.m_frame.areas.middle;
            wendle_ui::GalleyRef const galley = wendle_ui::styled_paragraph(
                ui, app.m_fonts, *toast, 14.0f, 500.0f, std::max(room.width() - 80.0f, 40.0f), app.m_theme.text);
            gui::Vec2 const size = galley->size() + gui::Vec2 { 28.0f, 18.0f };
            Rect const card = Rect::from_center_size({ room.center().x, room.max.y - 24.0f - size.y * 0.5f }, size);
            gui::Painter painter
                = ui.ctx().layer_painter(gui::LayerId { gui::Order::Foreground, gui::id::make("toast") });
            painter.rect_filled(card, gui::CornerRadius::same(8.0f), app.m_theme.chrome);
            painter.rect_stroke(card, gui::CornerRadius::same(8.0f), { 1.0f, app.m_theme.border });
            painter.galley(card.min + gui::Vec2 { 14.0f, 9.0f }, galley, app.m_theme.text);
        }
    }
    // The message goes when its time is over, input or not.
    if (app.shown_toast())
        ui.ctx().request_repaint_after(TOAST_SECONDS - (app.m_now - app.m_toast->second));
    // The title bar, drawn before, drops the badge of notices seen just now
    // in the next frame.
    if (panel_was_open && !app.m_chrome.notices_panel_was_open)
        ui.ctx().request_repaint();
    if (app.m_sidebar.shown && app.m_frame.areas.sidebar.width() > 0.0f
        && wendle_ui::sidebar::resize_handle(ui, app.m_frame.areas.sidebar, app.m_sidebar, app.m_theme))
        app.save_session();
}

} // namespace wendle_app::app
