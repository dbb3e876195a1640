// The least frame of the window: the sidebar on the left, beside the editor
// area showing the note in front. Tabs, groups and the title bar come later
// and take their places around these two.

#include "wendle_ui/sidebar/frame.hpp"
#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "wendle_ui/text.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using gui::Rect;

namespace {

    wendle_shared::Result<std::string> read_front(wendle_fs::Fs const* vault, fs::path const& path)
    {
        if (vault) {
            if (auto inside = wendle_fs::VPath::from_abs(vault->root(), path))
                return wendle_core::vault::read_note_in(*vault, *inside);
        }
        return wendle_core::vault::read_note(path);
    }

    // The shortcut key that brings a hidden sidebar back, as the keymap binds
    // "toggle_sidebar".
    bool toggle_asked(gui::Context& ctx)
    {
        return gui::consume_key(ctx, gui::Modifiers { .ctrl = true, .command = true }, gui::Key::Backslash);
    }

} // namespace

void WendleApp::draw(gui::Context& ctx)
{
    m_command_held = ctx.input().modifiers.command || ctx.input().modifiers.ctrl;
    for (fs::path const& path : std::exchange(m_files_to_open, {}))
        open_looking(path);
    if (toggle_asked(ctx))
        m_sidebar.shown = !m_sidebar.shown;

    Rect const screen = ctx.screen_rect();
    gui::Painter background = ctx.layer_painter(gui::LayerId::background());
    background.rect_filled(screen, {}, m_theme.bg);
    gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("wendle-frame"), screen);

    Rect editor_area = screen;
    if (m_sidebar.shown) {
        float const width = std::min(m_sidebar.width, screen.width());
        Rect const rect = Rect::from_min_max(screen.min, { screen.min.x + width, screen.max.y });
        draw_sidebar(ui, rect);
        if (m_sidebar.shown)
            editor_area.min.x = rect.max.x;
    }
    draw_editor_area(ui, editor_area);
}

void WendleApp::draw_sidebar(gui::ui::Ui& ui, Rect const& rect)
{
    // No menu can be open yet, so a heading is never held past its frame.
    wendle_ui::sidebar::release_heading(ui.ctx());
    wendle_ui::sidebar::Actions actions;
    {
        std::optional<fs::path> active;
        if (!m_tabs.empty())
            active = m_tabs.back();
        wendle_ui::sidebar::SidebarContext const context {
            .theme = m_theme,
            .fonts = m_fonts,
            .vault = m_vault_path,
            .active = active,
            .fs = m_fs.get(),
            .roots = m_vault.tree,
            .index = &m_vault.index,
            .show_hidden = m_settings.show_hidden,
        };
        auto timed = wendle_perf::span("show_sidebar");
        gui::ui::Ui column = ui.child(rect);
        wendle_ui::sidebar::show(column, rect, m_sidebar, context, actions);
    }
    for (wendle_ui::sidebar::Action const& action : actions)
        sidebar_action(action);
    if (m_sidebar.shown && wendle_ui::sidebar::resize_handle(ui, rect, m_sidebar, m_theme))
        save_session();
}

void WendleApp::draw_editor_area(gui::ui::Ui& ui, Rect const& rect)
{
    std::optional<fs::path> const front = m_tabs.empty() ? std::nullopt : std::optional(m_tabs.back());
    if (front != m_editor_path) {
        m_editor.reset();
        m_editor_problem.reset();
        m_editor_path = front;
        if (front) {
            auto text = read_front(m_fs.get(), *front);
            if (text)
                m_editor = std::make_unique<wendle_editor::Editor>(
                    wendle_core::document::Document(*text), m_next_editor_id++);
            else
                m_editor_problem = "Couldn't open “" + front->filename().string() + "”: " + text.error().message();
        }
    }
    gui::ui::Ui area = ui.child(rect);
    area.set_clip_rect(ui.clip_rect().intersect(rect));
    if (m_editor) {
        wendle_editor::EditorEnv const env {
            .theme = m_theme,
            .fonts = m_fonts,
            .images = m_images,
            .fs = m_fs.get(),
            .folder = m_vault_path,
            .keys_free = !m_sidebar.rename,
            .read_only = true,
        };
        (void)m_editor->show(area, rect, env);
        return;
    }
    std::string_view const words = m_editor_problem ? std::string_view(*m_editor_problem)
        : m_vault.tree.empty()                      ? std::string_view("This folder has no notes yet")
                                                    : std::string_view("Pick a note in the sidebar to read it");
    wendle_ui::GalleyRef const galley = wendle_ui::styled_paragraph(
        area, m_fonts, words, 14.0f, 450.0f, std::max(rect.width() - 80.0f, 40.0f), m_theme.text_faint);
    area.painter().galley(rect.center() - galley->size() * 0.5f, galley, m_theme.text_faint);
}

std::optional<std::string> WendleApp::front_text() const
{
    if (m_editor_problem)
        return m_editor_problem;
    if (!m_editor)
        return std::nullopt;
    return m_editor->document.text().to_string();
}

} // namespace wendle_app::app
