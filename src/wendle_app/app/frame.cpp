// The frame: forty steps in a fixed order. Results of workers come in
// before any input is read; keys are taken before any widget sees them; the
// areas are laid out before the chrome that fills them; overlays come last so
// they draw on top; the autosave runs after everything that can edit a note.
// Steps of work that hasn't come yet are empty and keep their places.

#include <algorithm>
#include <cmath>
#include <iostream>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/autosave_steps.hpp"
#include "wendle_app/app/backdrop_steps.hpp"
#include "wendle_app/app/frame_steps.hpp"
#include "wendle_app/app/launches_steps.hpp"
#include "wendle_app/app/live_steps.hpp"
#include "wendle_app/app/looks_steps.hpp"
#include "wendle_app/app/opening_steps.hpp"
#include "wendle_app/app/palette_steps.hpp"
#include "wendle_app/app/plugins_steps.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/settings_steps.hpp"
#include "wendle_app/app/side_panel_steps.hpp"
#include "wendle_app/app/sidebar_items_steps.hpp"
#include "wendle_app/app/sounds_steps.hpp"
#include "wendle_app/app/spelling_steps.hpp"
#include "wendle_app/app/statusbar_steps.hpp"
#include "wendle_app/app/strips_steps.hpp"
#include "wendle_app/app/upkeep_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_app/script_blocks.hpp"
#include "wendle_core/later.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/embed/embeds.hpp"
#include "wendle_editor/highlight/highlighter.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/math.hpp"
#include "wendle_ui/sidebar/frame.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "wendle_ui/tabs.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/titlebar.hpp"
#include "wendle_ui/widgets/access.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using gui::Rect;

namespace {

    constexpr float TITLE_BAR = 32.0f;
    constexpr float STRIP_ROW = 34.0f;
    constexpr float STATUS_BAR = 30.0f;
    /// The least width the notes keep beside the sidebar and a side panel.
    constexpr float LEAST_MIDDLE = 240.0f;
    /// The least height the notes keep above the status bar.
    constexpr float LEAST_NOTE = 40.0f;
    constexpr float MOST_DECODE_THREADS = 8.0f;

    // Copies `now` into `kept` only when it differs.
    void keep_same(std::optional<fs::path>& kept, fs::path const* now)
    {
        if (!now)
            kept.reset();
        else if (!kept || kept->native() != now->native())
            kept = *now;
    }

} // namespace

std::size_t decode_threads(float setting)
{
    if (!(setting >= 1.0f))
        return 1;
    return static_cast<std::size_t>(std::min(std::trunc(setting), MOST_DECODE_THREADS));
}

/// The window's areas for a content rectangle.
WendleApp::Areas WendleApp::areas(Rect const& r, float sidebar_width, std::optional<float> panel_width, bool any_tab)
{
    Areas a;
    a.title_bar = Rect::from_min_max(r.min, { r.max.x, r.min.y + TITLE_BAR });
    float const top = a.title_bar.max.y;
    float side = std::max(0.0f, std::min(sidebar_width, 0.6f * r.width()));
    float panel = panel_width ? std::max(0.0f, std::min(*panel_width, 0.5f * (r.width() - side))) : 0.0f;
    // A window too small for the note beside them (a large zoom, a small
    // window) folds the side panel away first, then the sidebar: they come
    // back as it grows, and are never drawn over each other.
    if (r.width() - side - panel < LEAST_MIDDLE)
        panel = 0.0f;
    if (r.width() - side < LEAST_MIDDLE)
        side = 0.0f;
    a.sidebar = Rect::from_min_max({ r.min.x, top }, { r.min.x + side, r.max.y });
    a.side_panel = Rect::from_min_max({ r.max.x - panel, top }, r.max);
    float const left = a.sidebar.max.x;
    float const right = a.side_panel.min.x;
    a.strip_row = Rect::from_min_max({ left, top }, { right, top + STRIP_ROW });
    // The status bar goes before it would overlap the tab strip.
    float const status = any_tab && r.height() >= TITLE_BAR + STRIP_ROW + STATUS_BAR + LEAST_NOTE ? STATUS_BAR : 0.0f;
    a.status_bar = Rect::from_min_max({ left, r.max.y - status }, { right, r.max.y });
    a.middle
        = Rect::from_min_max({ left, a.strip_row.max.y }, { right, std::max(a.strip_row.max.y, r.max.y - status) });
    return a;
}

// The frame's forty steps, in order (app/frame.cpp); those of later work
// do nothing yet.
void WendleApp::step(int number)
{
    if (m_stand_ins.step_hook)
        m_stand_ins.step_hook(number);
}

void WendleApp::draw(gui::Context& ctx)
{
    // The toolkit may run this twice in one frame: answers are taken and the
    // frame's record is kept once, while everything is drawn in every pass.
    bool const first_pass = ctx.current_pass_index() == 0;
    step(1);
    m_now = ctx.input().time;
    if (first_pass)
        m_frame.frame_start = wendle_perf::start();
    m_typing.command_held = ctx.input().modifiers.command || ctx.input().modifiers.ctrl;
    step(2);
    FrameSteps::window_glue(*this, ctx);
    step(3);
    FrameSteps::held_input(*this, ctx);
    step(4);
    LaunchesSteps::later_launches(*this, ctx);
    step(5);
    LaunchesSteps::files_asked(*this, ctx);
    step(6);
    FrameSteps::developer_upkeep(*this);
    // The screen reader's step is taken before the frame, with its input
    // (`raw_input_hook`): a tree a reader asked for is built in that frame.
    step(7);
    step(8);
    SpellingSteps::spelling_upkeep(*this, ctx);
    step(9);
    follow_fonts(ctx);
    step(10);
    SoundsSteps::sounds_upkeep(*this, ctx);
    step(11);
    {
        auto timed = wendle_perf::span("updates");
        if (m_notices)
            m_updates.poll(ctx, m_settings, m_harness.preview, m_notices->notifier());
        FrameSteps::updates_upkeep(*this);
    }
    step(12);
    FrameSteps::permissions_changed(*this);
    step(13);
    pump_scripts(ctx);
    step(14);
    if (first_pass) {
        auto timed = wendle_perf::span("check_disk");
        FrameSteps::worker_results(*this, ctx);
    }
    step(15);
    FrameSteps::math_upkeep(*this);
    step(16);
    {
        auto timed = wendle_perf::span("workers");
        FrameSteps::poll_caches(*this);
    }
    step(17);
    SettingsSteps::settings_keys(*this, ctx);
    OpeningSteps::lightbox_keys(*this, ctx);
    step(18);
    {
        auto timed = wendle_perf::span("hear_keys");
        hear_keys(ctx);
    }
    step(19);
    shortcuts(ctx);
    step(20);
    attachments(ctx);
    step(21);
    UpkeepSteps::close_request(*this, ctx);
    step(22);
    UpkeepSteps::keep_on_screen(*this, ctx);
    step(23);
    UpkeepSteps::track_place(*this, ctx);
    step(24);
    UpkeepSteps::focus_changes(*this, ctx);
    step(25);
    {
        auto timed = wendle_perf::span("watch_the_folder");
        watch_the_folder();
        // A change no rescan could take yet is looked at once the last
        // rescan's gap is over (a worker that couldn't start is tried again
        // shortly). One under way wakes the window itself when it ends, so
        // the window sleeps meanwhile rather than drawing twice a second
        // for as long as the walk takes.
        if (m_noticing.rescan_owed && !m_rescan)
            ctx.request_repaint_after(std::max(m_noticing.gap_left(m_clocks.now()), 0.5));
    }
    step(26);
    {
        auto timed = wendle_perf::span("keep_look_current");
        UpkeepSteps::keep_look_current(*this, ctx);
    }
    step(27);
    BackdropSteps::backdrop(*this, ctx);
    FrameSteps::Drawn const drawn_from = FrameSteps::drawn(*this);
    gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("wendle-frame"), ctx.screen_rect());
    step(28);
    {
        auto timed = wendle_perf::span("show_titlebar");
        show_titlebar(ui);
    }
    step(29);
    // Shown, but folded away while the window has no room for it.
    if (m_sidebar.shown && m_frame.areas.sidebar.width() > 0.0f) {
        auto timed = wendle_perf::span("show_sidebar");
        show_sidebar(ui);
    }
    step(30);
    show_tab_strips(ui);
    step(31);
    show_tools(ui);
    step(32);
    {
        auto timed = wendle_perf::span("show_editors");
        show_editors(ui);
    }
    if (std::exchange(m_typing.focus_editor_later, false))
        m_typing.focus_editor = true;
    step(33);
    {
        auto timed = wendle_perf::span("show_side_panel");
        SidePanelSteps::show_side_panel(*this, ui);
    }
    step(34);
    {
        auto timed = wendle_perf::span("show_status");
        StatusbarSteps::show_status(*this, ui);
    }
    step(35);
    if (first_pass) {
        std::optional<std::string_view> query;
        if (m_modals.palette && m_chrome.palette)
            query = m_chrome.palette->query;
        (void)refresh_corpus(query);
    }
    step(36);
    // Escape closes the topmost layer first: the palette and the settings
    // screen are drawn before what opens over them, which is given the
    // frame's Escape only once they are drawn.
    std::vector<gui::input::Event> const escapes = FrameSteps::park_escapes(*this, ctx);
    {
        auto timed = wendle_perf::span("show_palette");
        PaletteSteps::show_palette(*this, ctx);
    }
    step(37);
    {
        auto timed = wendle_perf::span("show_settings");
        SettingsSteps::show_settings(*this, ctx);
    }
    step(38);
    for (auto it = escapes.rbegin(); it != escapes.rend(); ++it)
        ctx.put_event_first(*it);
    show_overlays(ctx);
    step(39);
    {
        auto timed = wendle_perf::span("autosave");
        AutosaveSteps::autosave(*this, ctx);
    }
    step(40);
    // A look asked for in this frame (a command, the settings page) is put
    // on by the next frame's upkeep, which must then come at once and not
    // wait for the next input.
    if (!m_theming.look_before.holds()
        && (LooksSteps::wanted_theme(*this, ctx) != m_theming.theme_name
            || m_settings.icon_pack != m_theming.pack_name))
        ctx.request_repaint();
    if (FrameSteps::drawn(*this) != drawn_from)
        ctx.request_repaint();
    // The window gives keys pressed while the input method is off no text:
    // typed on after an Enter that opened a note, in the tree, or with the
    // palette's key, they would reach the note or the field as bare presses.
    if (FrameSteps::keys_on_their_way(*this, ctx))
        ctx.keep_ime_on();
    end_frame(ctx);
}

bool FrameSteps::keys_on_their_way(WendleApp const& app, gui::Context& ctx)
{
    if (app.m_modals.palette)
        return app.m_chrome.palette && !app.m_chrome.palette->focused;
    Tab const* tab = app.front_tab();
    if (!tab || !tab->editor || tab->read_only || !app.keys_free() || app.m_modals.settings)
        return false;
    // The tree hands what is typed while it holds the keyboard to the note.
    return app.m_typing.focus_editor || app.m_typing.focus_editor_later
        || gui::has_focus(ctx, wendle_ui::sidebar::keys_id());
}

FrameSteps::Drawn FrameSteps::drawn(WendleApp const& app)
{
    Modals const& m = app.m_modals;
    std::uint32_t overlays = 0;
    std::uint32_t bit = 1;
    for (bool const open : { m.palette, m.settings, !m.plugin_dialogs.empty(), m.pending, m.new_vault.has_value(),
             m.board_export.has_value(), m.welcome_tour.has_value(), m.lightbox, m.history_compare.has_value(),
             m.rewrite.has_value(), m.menu.has_value(), m.tab_list.has_value(), m.panel_picker,
             app.m_asking.has_value(), app.m_pending.has_value() }) {
        if (open)
            overlays |= bit;
        bit <<= 1;
    }
    groups::Group const& focused = app.m_tabs.groups.focused();
    return Drawn {
        .tree = app.m_vault.tree_generation,
        .notes = app.m_tabs.notes.size(),
        .boards = app.m_tabs.boards.size(),
        .drawings = app.m_tabs.drawings.size(),
        .views = app.m_tabs.views.size(),
        .groups = app.m_tabs.groups.list().size(),
        .active = focused.active,
        .panel = app.m_shown_panel ? std::hash<std::string> {}(*app.m_shown_panel) + 1 : 0,
        .sidebar = app.m_sidebar.shown,
        .message = app.m_toast ? app.m_toast->second : -1.0,
        .overlays = overlays,
    };
}

// --- Taking in (steps 2 to 17).

void FrameSteps::window_glue(WendleApp&, gui::Context&) { }

void FrameSteps::held_input(WendleApp& app, gui::Context& ctx)
{
    // A wake from outside the frame (the window came back, files to open) is
    // turned into this frame's repaint request: one made before the frame
    // began would be forgotten when it begins.
    if (app.m_wake.exchange(false, std::memory_order_acq_rel) || !app.m_typing.queued_events.empty())
        ctx.request_repaint();
}

// Later launches and the files the system asks to open are app/launches.cpp.

void FrameSteps::developer_upkeep(WendleApp& app)
{
    // The command line's switch holds developer mode on for the whole run.
    if (app.m_harness.dev) {
        app.set_developer(true);
        return;
    }
    if (app.m_settings.developer != app.m_harness.developer)
        app.set_developer(app.m_settings.developer);
}

std::optional<bool> Typing::accessibility(bool reading, bool setting)
{
    if (reading)
        screen_reader_seen = true;
    bool const wanted = reading && setting;
    std::optional<bool> change;
    if (wanted != accessibility_was)
        change = wanted;
    accessibility_was = wanted;
    return change;
}

void FrameSteps::screen_reader(WendleApp& app, gui::Context& ctx, bool reading)
{
    if (std::optional<bool> const on = app.m_typing.accessibility(reading, app.m_settings.screen_reader))
        gui::set_accessibility(ctx, *on);
}

namespace {

    enum class Region : std::uint8_t { Elsewhere, Editor, Strip, Sidebar };

    bool holds(gui::Rect const& area, std::optional<gui::Rect> const& widget)
    {
        return widget && area.contains(widget->center());
    }

    // Takes F6 (and Shift+F6) out of the frame's events; gives which it
    // was, back for Shift.
    std::optional<bool> take_f6(std::vector<gui::input::Event>& events)
    {
        for (auto it = events.begin(); it != events.end(); ++it) {
            auto const* k = std::get_if<gui::input::KeyEvent>(&*it);
            if (!k || !k->pressed || k->key != gui::Key::F6 || k->modifiers.ctrl || k->modifiers.alt
                || k->modifiers.command)
                continue;
            bool const back = k->modifiers.shift;
            events.erase(it);
            return back;
        }
        return std::nullopt;
    }

} // namespace

void FrameSteps::focus_regions(WendleApp& app, gui::Context& ctx, std::vector<gui::input::Event>& events)
{
    if (app.m_modals.covering())
        return;
    std::optional<bool> const back = take_f6(events);
    if (!back)
        return;
    // Where the keyboard is, by where its widget was drawn last frame.
    std::optional<gui::Id> const focused = gui::focused_id(ctx);
    std::optional<gui::Rect> const at = focused ? gui::state(ctx).previous_rect(*focused) : std::nullopt;
    Placed const* group = nullptr;
    Region now = Region::Elsewhere;
    for (Placed const& placed : app.m_frame.placed) {
        if (placed.focused || !group)
            group = &placed;
        if (holds(placed.body, at))
            now = Region::Editor;
        else if (holds(placed.strip, at))
            now = Region::Strip;
    }
    if (holds(app.m_frame.areas.sidebar, at))
        now = Region::Sidebar;
    // The editor, the tab strip, the sidebar and round again; back with Shift.
    Region to = Region::Editor;
    switch (now) {
    case Region::Editor:
        to = *back ? Region::Sidebar : Region::Strip;
        break;
    case Region::Strip:
        to = *back ? Region::Editor : Region::Sidebar;
        break;
    case Region::Sidebar:
        to = *back ? Region::Strip : Region::Editor;
        break;
    case Region::Elsewhere:
        break;
    }
    Tab const* tab = app.front_tab();
    std::optional<gui::Id> target;
    if (to == Region::Strip && group) {
        gui::Id const active = tab ? wendle_ui::tabs::tab_id(tab->id) : gui::Id::null();
        target = tab && holds(group->strip, gui::state(ctx).previous_rect(active))
            ? std::optional(active)
            : gui::first_focusable_in(ctx, group->strip);
    } else if (to == Region::Sidebar) {
        gui::Rect const sidebar = app.m_frame.areas.sidebar;
        gui::Id const row = tab ? wendle_ui::sidebar::row_id(tab->path) : gui::Id::null();
        target = tab && holds(sidebar, gui::state(ctx).previous_rect(row)) ? std::optional(row)
                                                                           : gui::first_focusable_in(ctx, sidebar);
    }
    if (target) {
        gui::request_focus(ctx, *target);
        return;
    }
    // No tab strip or sidebar shown: the keyboard goes back to the note.
    app.m_typing.focus_editor = true;
    ctx.request_repaint();
}

// The speller's upkeep is app/spelling.cpp, the sounds' app/sounds.cpp.

void FrameSteps::updates_upkeep(WendleApp& app)
{
    if (app.m_notices)
        app.m_notices->update(app.m_now);
}

void FrameSteps::permissions_changed(WendleApp& app)
{
    PluginsSteps::regate(app);
}

void WendleApp::pump_scripts(gui::Context& ctx)
{
    auto timed = wendle_perf::span("pump_scripts");
    {
        auto watching = wendle_perf::span("pump_scripts: watch plugins");
        PluginsSteps::reload_changed_scripts(*this, m_now);
        PluginsSteps::collect_removals(*this);
    }
    FrameSteps::open_pending_views(*this);
    {
        auto serving = wendle_perf::span("pump_scripts: plugins' scripts");
        wendle_app::app::serve_scripts(*this, ctx);
    }
    {
        auto viewing = wendle_perf::span("pump_scripts: plugins' views");
        serve_views();
    }
    FrameSteps::retry_script_blocks(*this);
    if (m_harness.recorder)
        m_harness.recorder->during_frame(ctx, std::cout, std::cerr);
}

void FrameSteps::retry_script_blocks(WendleApp& app)
{
    // Blocks a busy script turned away are asked for again once it is free.
    bool retry = false;
    for (auto const& renderer : app.m_diagrams.renderers()) {
        if (auto const* block = dynamic_cast<script_blocks::ScriptBlock const*>(renderer.get()))
            retry = block->drawing().take_retry() || retry;
    }
    if (retry)
        app.m_diagrams.touch();
}

void FrameSteps::pump(WendleApp& app, gui::Context& ctx)
{
    app.pump_scripts(ctx);
}

void FrameSteps::open_pending_views(WendleApp& app)
{
    std::vector<PendingView>& pending = app.m_tabs.pending_views;
    if (pending.empty())
        return;
    std::vector<std::size_t> ready;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (app.m_registries.views.get(pending[i].kind))
            ready.push_back(i);
    }
    groups::Groups& groups = app.m_tabs.groups;
    bool opened = false;
    // From the last down, so the places still to take stay where they were.
    for (auto at = ready.rbegin(); at != ready.rend(); ++at) {
        PendingView const view = std::move(pending[*at]);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(*at));
        std::optional<std::uint64_t> const tab = app.new_view(view.kind, view.state);
        if (!tab)
            continue;
        opened = true;
        groups::GroupId const focus = groups.focus();
        std::optional<std::uint64_t> const focused_active = groups.focused().active;
        std::vector<groups::GroupId> const order = groups.ids();
        std::optional<groups::GroupId> const home
            = view.group < order.size() ? std::optional(order[view.group]) : std::nullopt;
        groups::Group const* const was = home ? groups.find(*home) : nullptr;
        std::optional<std::uint64_t> const home_active = was ? was->active : std::nullopt;
        groups.insert(*tab);
        if (home)
            groups.move_tab(*tab, *home, view.position);
        if (view.active) {
            (void)groups.activate(*tab);
            continue;
        }
        // Put back in its place without taking the front from what the
        // user looks at.
        if (home_active)
            (void)groups.activate(*home_active);
        if (focused_active)
            (void)groups.activate(*focused_active);
        groups.set_focus(focus);
    }
    if (!opened)
        return;
    app.m_tabs.derive_active();
    app.save_session();
}

/// Colours the code blocks plugin views want from the highlighter.
void WendleApp::serve_views()
{
    if (m_highlighter)
        m_plugins.upkeep(*m_highlighter);
}

void FrameSteps::worker_results(WendleApp& app, gui::Context& ctx)
{
    app.take_rescan();
    app.finish_opening();
    app.finish_remote_opening();
    app.finish_relock();
    app.take_remote();
    LiveSteps::follow_remote_vault(app, ctx);
    app.live_notes();
    app.look_at_vault_file(app.m_now);
    // Workers ask for a frame when they answer; these frames keep coming
    // meanwhile, so the answer is taken as soon as it is there.
    if (app.m_sealing.opening || app.m_sealing.relock || app.m_remotes.receiver || app.m_remotes.opening)
        ctx.request_repaint();
    app.take_written(app.m_now);
    app.take_titles(ctx);
    app.finish_templates(app.m_now);
    // A run waiting on its clipboard or plugins is filled at its deadline
    // even when nothing else asks for a frame.
    if (std::optional<double> const soonest = app.m_templates.next_deadline())
        ctx.request_repaint_after(std::max(0.0, *soonest - app.m_now));
    app.check_disk(false, app.m_now);
    if (app.m_read_clipboard_text)
        (void)app.m_clipboard_desk->serve(app.m_read_clipboard_text);
}

void Registries::follow_math(bool draw_math, bool single_dollar)
{
    if (syntaxes.draw_math == draw_math && syntaxes.math_single_dollar == single_dollar)
        return;
    syntaxes.draw_math = draw_math;
    syntaxes.math_single_dollar = single_dollar;
    ++syntaxes.revision;
}

void FrameSteps::math_upkeep(WendleApp& app)
{
    app.m_registries.follow_math(app.m_settings.draw_math, app.m_settings.math_single_dollar);
    if (app.m_settings.draw_math == app.m_diagrams.registered("math"))
        return;
    if (!app.m_settings.draw_math) {
        app.m_diagrams.unregister("math");
        app.m_diagrams.unregister("math-inline");
        return;
    }
    // The display renderer first: it takes "math" fences and display formulas.
    app.m_diagrams.register_renderer(std::make_shared<wendle_ui::math::MathRenderer>(false));
    app.m_diagrams.register_renderer(std::make_shared<wendle_ui::math::MathRenderer>(true));
    // Started now, so it has loaded its fonts before the first note lays a
    // formula out.
    wendle_ui::math::start_helper();
}

void FrameSteps::poll_caches(WendleApp& app)
{
    app.m_images.set_play(app.m_settings.animate_pictures);
    app.m_images.set_decode_threads(decode_threads(app.m_settings.decode_threads));
    // Pictures from the web come with the page fetcher; until then no
    // picture is fetched whatever `link_titles` says.
    app.m_images.poll();
    app.m_diagrams.poll();
    if (app.m_highlighter)
        app.m_highlighter->poll();
    if (app.m_embeds)
        app.m_embeds->trim();
}
// The settings overlay's keys are app/settings.cpp.

// Keys, shortcuts and the palette are app/commands.cpp.

// Dropped and pasted files and clipboard pictures are app/attachments.cpp.

// Window upkeep (steps 21 to 26) is app/upkeep.cpp, the backdrop (step 27)
// app/backdrop.cpp.

// --- Drawing (steps 28 to 38).

void WendleApp::show_sidebar(gui::ui::Ui& ui)
{
    m_plugins.header_upkeep();
    if (!m_modals.menu)
        wendle_ui::sidebar::release_heading(ui.ctx());
    SidebarItemsSteps::favourites_upkeep(*this);
    bool const renaming = m_sidebar.rename.has_value();
    wendle_ui::sidebar::Actions actions;
    {
        keep_same(m_frame.sidebar_vault, m_vault_path ? &*m_vault_path : nullptr);
        keep_same(m_frame.sidebar_shown, m_tabs.shown_file());
        m_frame.sidebar_recent.clear();
        if (m_sidebar.vault_open)
            m_frame.sidebar_recent.assign(m_recent_vaults.begin(), m_recent_vaults.end());
        // Only the empty vault's view shows the shortcuts.
        std::optional<std::string> new_note_keys;
        std::optional<std::string> today_keys;
        if (m_vault.tree.empty()) {
            new_note_keys = StripsSteps::shortcut_of(*this, wendle_ui::keymap::Command::NewNote);
            today_keys = StripsSteps::shortcut_of(*this, wendle_ui::keymap::Command::OpenToday);
        }
        // The kept paths are lent to the sidebar for its pass and taken back.
        wendle_ui::sidebar::SidebarContext context {
            .theme = m_theme,
            .fonts = m_fonts,
            .vault = std::move(m_frame.sidebar_vault),
            .active = std::move(m_frame.sidebar_shown),
            .new_note_keys = std::move(new_note_keys),
            .today_keys = std::move(today_keys),
            .fs = m_fs.get(),
            .roots = m_vault.tree,
            .tree_generation = m_vault.tree_generation,
            .tags = m_vault.tags,
            .sections = m_registries.sections.sections(),
            .header_actions = m_plugins.header_actions,
            .favourites = m_starred.section.items.empty() ? nullptr : &m_starred.section,
            .recent = m_frame.sidebar_recent,
            .index = &m_vault.index,
            .favourite_paths = &m_starred.paths,
            .hidden = &m_vault.hidden_paths,
            .no_overlay = !m_modals.covering(),
            .show_hidden = m_settings.show_hidden,
            .images = &m_images,
            .card_kinds = m_plugins.card_hooks,
            .views = m_plugins.views.get(),
        };
        gui::ui::Ui column = ui.child(m_frame.areas.sidebar);
        wendle_ui::sidebar::show(column, m_frame.areas.sidebar, m_sidebar, context, actions);
        m_frame.sidebar_vault = std::move(context.vault);
        m_frame.sidebar_shown = std::move(context.active);
    }
    bool const asked = m_typing.focus_editor;
    for (wendle_ui::sidebar::Action const& action : actions)
        sidebar_action(action);
    // The editors come after the sidebar in the frame: a note given the keys
    // now would type this frame's keys too, the Enter that ended a rename
    // among them.
    if (m_typing.focus_editor && (!asked || (renaming && !m_sidebar.rename))) {
        m_typing.focus_editor = false;
        m_typing.focus_editor_later = true;
    }
    // Typing while the tree holds the keys is meant for the note it shows,
    // which takes them in this very frame at a caret the user sees, rather
    // than their going nowhere.
    gui::Context& ctx = ui.ctx();
    if (renaming || m_sidebar.rename || !keys_free() || !gui::has_focus(ctx, wendle_ui::sidebar::keys_id())
        || !FrameSteps::typed_for_the_note(ctx.input().events()))
        return;
    if (Tab* tab = front_tab_mut(); tab && tab->editor && !tab->read_only) {
        tab->editor->caret_into_view();
        m_typing.focus_editor = true;
        m_typing.focus_editor_later = false;
    }
}

std::vector<gui::input::Event> FrameSteps::park_escapes(WendleApp const& app, gui::Context& ctx)
{
    std::vector<gui::input::Event> parked;
    Modals const& m = app.m_modals;
    if (!m.palette && !m.settings)
        return parked;
    // What show_overlays draws over them; a plugin's dialog waits behind them.
    bool const above = app.m_pending || app.m_asking || m.menu || m.lightbox || m.welcome_tour || m.new_vault
        || m.rewrite || m.board_export || m.history_compare;
    if (!above)
        return parked;
    for (std::size_t i = ctx.input().events().size(); i-- > 0;) {
        auto const* key = std::get_if<gui::input::KeyEvent>(&ctx.input().events()[i]);
        if (!key || key->key != gui::Key::Escape || gui::event_consumed(ctx, i))
            continue;
        parked.insert(parked.begin(), ctx.input().events()[i]);
        ctx.erase_event(i);
    }
    return parked;
}

bool FrameSteps::typed_for_the_note(std::span<gui::input::Event const> events)
{
    return std::ranges::any_of(events, [](gui::input::Event const& event) {
        if (auto const* text = std::get_if<gui::input::TextEvent>(&event))
            return !text->text.empty();
        auto const* key = std::get_if<gui::input::KeyEvent>(&event);
        return key && key->pressed
            && (key->key == gui::Key::Home || key->key == gui::Key::End || key->key == gui::Key::PageUp
                || key->key == gui::Key::PageDown);
    });
}

// The title bar is app/titlebar.cpp, the status bar app/statusbar.cpp.

// The formatting bars over the notes are app/format_bar.cpp.

// The side panel is app/side_panel.cpp.

// The palette and the settings screen are app/palette.cpp and app/settings.cpp.

// Closing the frame (steps 39 and 40) is app/autosave.cpp.

/// The text shown in the editor area: the note in front, or why it isn't.
std::optional<std::string> WendleApp::front_text() const
{
    Tab const* tab = front_tab();
    if (!tab || !tab->editor)
        return std::nullopt;
    return tab->editor->document.text().to_string();
}

} // namespace wendle_app::app
