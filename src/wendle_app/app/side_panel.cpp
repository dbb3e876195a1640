// The side panel's column: the frame around the open panel, the body it
// shows for the active note, the resize handle, and the panel picker that
// hangs from its header or from the title bar.

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/side_panel_steps.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/notices_panel.hpp"
#include "wendle_ui/side_panel.hpp"
#include "wendle_ui/widgets/notice.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace sp = wendle_ui::side_panel;
using gui::Rect;

namespace {

    constexpr float EMPTY_TOP = 24.0f;
    constexpr float EMPTY_HEIGHT = 240.0f;

} // namespace

/// The built-in panels' bodies: each drawn by one of the application's own
/// steps, those about a note saying what they show once a note is open.
struct PanelBodies {
    using Draw = void (*)(WendleApp& app, gui::ui::Ui& ui, Rect const& area);

    class Body final : public sp::Panel {
    public:
        Body(WendleApp& app, Draw draw, wendle_ui::icons::Icon icon, std::string_view no_note)
            : m_app(app)
            , m_draw(draw)
            , m_icon(icon)
            , m_no_note(no_note)
        {
        }

        bool fills_area() const override { return true; }

        void show(gui::ui::Ui& ui, sp::PanelContext& context) override
        {
            if (!m_no_note.empty() && !context.note_text) {
                Rect const area = Rect::from_min_size(
                    { context.area.min.x, context.area.min.y + EMPTY_TOP }, { context.area.width(), EMPTY_HEIGHT });
                wendle_ui::widgets::EmptyState { context.kit, m_icon, "No note open", m_no_note }.show_in(ui, area);
                return;
            }
            m_draw(m_app, ui, context.area);
        }

    private:
        WendleApp& m_app;
        Draw m_draw;
        wendle_ui::icons::Icon m_icon;
        std::string_view m_no_note;
    };

    static void properties(WendleApp& app, gui::ui::Ui& ui, Rect const& area)
    {
        app.properties_panel(ui, *app.m_tabs.active, area, app.m_now);
    }
    static void links(WendleApp& app, gui::ui::Ui& ui, Rect const& area)
    {
        app.links_panel(ui, *app.m_tabs.active, area, app.m_now);
    }
    static void outline(WendleApp& app, gui::ui::Ui& ui, Rect const& area)
    {
        app.outline_panel(ui, *app.m_tabs.active, area);
    }
    static void history(WendleApp& app, gui::ui::Ui& ui, Rect const& area)
    {
        app.history_panel(ui, *app.m_tabs.active, area, app.m_now);
    }
    static void notices(WendleApp& app, gui::ui::Ui& ui, Rect const& area)
    {
        SidePanelSteps::show_notices_body(app, ui, area);
    }

    static void give(WendleApp& app)
    {
        struct Row {
            std::string_view id;
            Draw draw;
            std::string_view no_note;
        };
        static constexpr Row ROWS[] = {
            { "properties", &properties, "Open a note to see its properties." },
            { "links", &links, "Open a note to see what links to it, and where it links." },
            { "outline", &outline, "Open a note to see its headings." },
            { "history", &history, "Open a note to see its versions." },
            // The notifications are the window's, with or without a note.
            { "notices", &notices, "" },
        };
        sp::PanelRegistry& panels = app.m_registries.panels;
        for (Row const& row : ROWS) {
            sp::PanelEntry const* entry = panels.get(row.id);
            wendle_ui::icons::Icon const icon = entry ? entry->icon : wendle_ui::icons::Icon::General;
            (void)panels.set_built_in_body(row.id, std::make_shared<Body>(app, row.draw, icon, row.no_note));
        }
    }
};

void SidePanelSteps::give_panel_bodies(WendleApp& app)
{
    PanelBodies::give(app);
}

void SidePanelSteps::show_side_panel(WendleApp& app, gui::ui::Ui& ui)
{
    if (!app.m_shown_panel)
        return;
    sp::PanelEntry const* entry = app.m_registries.panels.get(*app.m_shown_panel);
    if (!entry) {
        // Its plugin went away.
        app.m_shown_panel.reset();
        return;
    }
    // The layout had no room for it: it shows from the next frame on.
    Rect const column = app.m_frame.areas.side_panel;
    if (column.width() <= 0.0f)
        return;
    // Bodies may run commands that change the registry: keep copies.
    std::string const id = entry->id;
    std::shared_ptr<sp::Panel> const body = entry->body;

    wendle_ui::widgets::Kit const kit { app.m_theme, app.m_fonts };
    bool const picker_here = app.m_modals.panel_picker && !app.m_modals.picker_group;
    gui::ui::Ui pane = ui.child(column);
    sp::Framed const framed = sp::frame(pane, column, *entry, picker_here, kit);
    // A list asked for before the switcher was first drawn hangs from it now.
    if (picker_here && app.m_modals.picker_anchor == Rect {})
        app.m_modals.picker_anchor = framed.switcher;
    if (body)
        SidePanelSteps::show_panel_body(app, pane, framed.body, id, body);

    float width = app.m_panel_width;
    bool const drag_ended = sp::resize_handle(pane, column, width, app.m_theme);
    app.m_panel_width = width;
    if (drag_ended)
        app.save_session();

    if (framed.switch_clicked) {
        if (picker_here) {
            app.m_modals.panel_picker = false;
        } else {
            app.m_modals.panel_picker = true;
            app.m_modals.picker_group.reset();
            app.m_modals.picker_anchor = framed.switcher;
        }
    }
    if (framed.close_clicked) {
        app.m_modals.panel_picker = false;
        app.m_modals.picker_group.reset();
        app.m_shown_panel.reset();
        app.m_typing.focus_editor = true;
    }
}

void SidePanelSteps::show_notices_body(WendleApp& app, gui::ui::Ui& ui, Rect const& body)
{
    if (!app.m_notices)
        return;
    app.m_notices->update(app.m_now);
    wendle_ui::widgets::Kit const kit { app.m_theme, app.m_fonts };
    std::optional<wendle_ui::notices_panel::Action> const asked
        = wendle_ui::notices_panel::show(ui, body, kit, app.m_notices->kept(), app.m_notices->quiet(), app.m_now);
    if (!asked)
        return;
    namespace na = wendle_ui::notices_panel::action;
    if (auto const* act = std::get_if<na::Act>(&*asked)) {
        if (auto const* run = std::get_if<wendle_ui::notices::act::Run>(&act->act))
            (void)app.run_id(ui.ctx(), run->command, app.m_now);
        else
            app.notice_act(ui.ctx(), act->act, app.m_now);
    } else if (auto const* forget = std::get_if<na::Forget>(&*asked)) {
        app.m_notices->forget_one(forget->id);
    } else if (auto const* quiet = std::get_if<na::Quiet>(&*asked)) {
        app.m_notices->set_quiet(quiet->on);
        app.m_settings.quiet_notices = quiet->on;
        // A preview shows the panel on settings that are not the user's.
        if (!app.m_harness.preview)
            app.save_settings();
    } else {
        app.m_notices->forget_kept();
    }
}

void SidePanelSteps::show_panel_body(
    WendleApp& app, gui::ui::Ui& ui, Rect const& body, std::string const& id, std::shared_ptr<sp::Panel> const& panel)
{
    wendle_ui::widgets::Kit const kit { app.m_theme, app.m_fonts };
    std::vector<wendle_ui::views::ViewAction> asks;
    sp::PanelContext context {
        .kit = kit,
        .actions = asks,
        .index = &app.m_vault.index,
        .edits = std::nullopt,
        .note_path = std::nullopt,
        .note_text = nullptr,
        .vault_root = std::nullopt,
        .area = body,
    };
    bool const own = panel->fills_area();
    // The paths as text are copies made each frame: only for the bodies that
    // can't read them from the tab.
    if (app.m_vault_path && !own)
        context.vault_root = app.m_vault_path->string();
    if (app.m_tabs.active && *app.m_tabs.active < app.m_tabs.notes.size()) {
        Tab const& tab = app.m_tabs.notes[*app.m_tabs.active];
        if (tab.editor) {
            context.edits = tab.editor->document.edits();
            if (!own)
                context.note_path = tab.path.string();
            context.note_text = &tab.editor->document.text();
        }
    }
    if (own) {
        panel->show(ui, context);
    } else {
        gui::Id const scroll = gui::id::child(gui::id::make("plugin-panel"), id);
        kit.panel_body(
            ui, body, scroll,
            [&](gui::ui::Ui& inner) {
                // The body lays out at its own width, never narrower than a word.
                inner.advance_cursor_after_rect(
                    Rect::from_min_size(inner.cursor(), { std::max(40.0f, inner.available_width() - 12.0f), 0.0f }));
                panel->show(inner, context);
            },
            6.0f);
    }
    for (wendle_ui::views::ViewAction const& ask : asks) {
        if (auto const* open = std::get_if<wendle_ui::views::ViewAction::Open>(&ask.what))
            app.open_looking(fs::path(open->path), true);
        else if (auto const* run = std::get_if<wendle_ui::views::ViewAction::Run>(&ask.what))
            (void)app.run_id(ui.ctx(), run->command, app.m_now);
    }
}

/// The panel menu's text beside each registered panel, in order.
std::vector<std::optional<std::string>> WendleApp::show_panel_menu() const
{
    return panel_menu_texts(m_registries.panels, m_settings.keymap, m_registries.commands,
        m_chrome.write ? m_chrome.write : &wendle_ui::keymap::display);
}

void SidePanelSteps::show_panel_picker(WendleApp& app, gui::Context& ctx)
{
    // Nowhere to hang from yet: it shows once its switcher is drawn.
    if (!app.m_modals.panel_picker || app.m_modals.picker_anchor == Rect {})
        return;
    std::vector<std::optional<std::string>> const texts = app.show_panel_menu();
    wendle_ui::widgets::Kit const kit { app.m_theme, app.m_fonts };
    sp::Picked const picked = sp::picker(ctx, app.m_modals.picker_anchor, app.m_registries.panels.entries(), texts,
        app.m_settings.pinned_panels, app.m_shown_panel.value_or(std::string()), kit);
    switch (picked.kind) {
    case sp::Picked::Kind::Nothing:
        break;
    case sp::Picked::Kind::Show: {
        std::optional<std::uint64_t> const group = app.m_modals.picker_group;
        app.m_modals.panel_picker = false;
        app.m_modals.picker_group.reset();
        // Opened for a group, it shows the panel for that group's note.
        if (group) {
            if (groups::Group const* g = app.m_tabs.groups.find(*group); g && g->active)
                app.activate_id(*g->active);
        }
        app.toggle_panel(picked.id);
        break;
    }
    case sp::Picked::Kind::Pin:
        std::erase(app.m_settings.pinned_panels, picked.id);
        if (picked.pinned)
            app.m_settings.pinned_panels.push_back(picked.id);
        app.save_settings();
        break;
    case sp::Picked::Kind::Close:
        app.m_modals.panel_picker = false;
        app.m_modals.picker_group.reset();
        break;
    }
}

} // namespace wendle_app::app
