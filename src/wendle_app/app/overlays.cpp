// The window's overlays, drawn last so they lie on top of everything a
// frame drew, and what a picked menu entry does.

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/actions_steps.hpp"
#include "wendle_app/app/board_export_steps.hpp"
#include "wendle_app/app/compare_steps.hpp"
#include "wendle_app/app/looks_steps.hpp"
#include "wendle_app/app/new_vault_steps.hpp"
#include "wendle_app/app/opening_steps.hpp"
#include "wendle_app/app/overlays_steps.hpp"
#include "wendle_app/app/pending_steps.hpp"
#include "wendle_app/app/side_panel_steps.hpp"
#include "wendle_app/app/strips_steps.hpp"
#include "wendle_app/app/timings_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/menu.hpp"
#include "wendle_ui/welcome.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

/// Replaces the open context menu.
void WendleApp::open_menu(std::vector<MenuEntry> entries, gui::Pos2 at, double now)
{
    if (entries.empty())
        return;
    m_modals.menu = OpenMenu { std::move(entries), at, now };
}

void WendleApp::show_overlays(gui::Context& ctx)
{
    auto timed = wendle_perf::span("show_overlays");
    // The toasts lie under every overlay.
    TimingsSteps::show_notices(*this, ctx);
    {
        auto compare = wendle_perf::span("show_history_compare");
        if (m_modals.history_compare)
            m_stand_ins.overlay_step(1);
        CompareSteps::show_history_compare(*this, ctx);
    }
    {
        auto exporting = wendle_perf::span("show_board_export");
        if (m_modals.board_export)
            m_stand_ins.overlay_step(2);
        BoardExportSteps::show_board_export(*this, ctx);
    }
    if (m_modals.new_vault)
        m_stand_ins.overlay_step(3);
    NewVaultSteps::show_new_vault(*this, ctx);
    if (m_modals.rewrite)
        m_stand_ins.overlay_step(4);
    show_rewrite(ctx, m_now);
    if (m_modals.tab_list)
        m_stand_ins.overlay_step(5);
    show_tab_list(ctx);
    if (m_modals.panel_picker)
        m_stand_ins.overlay_step(6);
    SidePanelSteps::show_panel_picker(*this, ctx);
    if (m_modals.menu) {
        m_stand_ins.overlay_step(7);
        // Closed before its action runs, which may open another overlay.
        OpenMenu menu = std::move(*m_modals.menu);
        m_modals.menu.reset();
        wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
        wendle_ui::menu::Opened const opened { menu.at, menu.opened };
        wendle_ui::menu::Outcome<MenuAction> outcome
            = wendle_ui::menu::show(ctx, opened, std::span<MenuEntry const>(menu.entries), kit);
        if (outcome.open()) {
            if (!m_modals.menu)
                m_modals.menu = std::move(menu);
        } else if (outcome.action) {
            menu_action(ctx, *outcome.action, m_now);
        }
    }
    OverlaysSteps::show_welcome(*this, ctx);
    if (m_lightbox)
        m_stand_ins.overlay_step(9);
    OpeningSteps::show_lightbox(*this, ctx);
    // A question keeps plugin dialogs out of the frame it shows in, answered
    // or not: a plugin can't slip its dialog under the user's answer.
    // A frame may be laid out in more than one pass: "this frame" is its number.
    if (m_pending)
        m_asked_in = ctx.frame_nr();
    bool const asked = m_asked_in == ctx.frame_nr();
    if (m_pending)
        m_stand_ins.overlay_step(10);
    PendingSteps::show_pending(*this, ctx);
    // Settings and the palette open over a plugin's dialog, which waits
    // behind them: its plugin can always be reached and switched off.
    bool const aside = m_modals.settings || m_modals.palette;
    if (!asked && !aside && !m_modals.plugin_dialogs.empty()) {
        auto plugins = wendle_perf::span("plugin dialogs");
        m_stand_ins.overlay_step(11);
        show_plugin_dialog(ctx);
    }
    if (m_harness.developer && m_harness.frame_timings)
        m_stand_ins.overlay_step(12);
    show_frame_timings(ctx);
    // The in-window chooser stands in for the system's own dialogs, which
    // would lie above the window.
    if (m_asking) {
        if (auto answer = dialogs::show(ctx, *m_asking, m_theme, m_fonts)) {
            if (m_asking->purpose == FolderAsk::For::PickIcon)
                LooksSteps::icon_picked(*this, ctx, *answer);
            else
                answer_folder(*answer);
        }
    }
}

/// Opens the welcome tour at its first page.
void WendleApp::open_welcome(double now)
{
    WelcomeTour tour;
    tour.wizard.last = now;
    m_modals.welcome_tour = std::move(tour);
}

void OverlaysSteps::show_welcome(WendleApp& app, gui::Context& ctx)
{
    if (!app.m_modals.welcome_tour && !app.m_settings.welcome_seen && !app.m_harness.preview)
        app.open_welcome(app.m_now);
    if (!app.m_modals.welcome_tour)
        return;
    app.m_stand_ins.overlay_step(8);
    WelcomeTour tour = std::move(*app.m_modals.welcome_tour);
    app.m_modals.welcome_tour.reset();
    // The keys are the tour's once it shows: the note beneath keeps no focus
    // that would take the arrows and Enter.
    if (std::exchange(tour.fresh, false)) {
        if (std::optional<gui::Id> const focused = gui::focused_id(ctx))
            gui::surrender_focus(ctx, *focused);
    }
    wendle_ui::widgets::Kit const kit { app.m_theme, app.m_fonts };
    wendle_ui::welcome::Welcome slides;
    slides.greeting = app.m_settings.greeting;
    auto const shortcut = [&app](wendle_ui::keymap::Command command) -> std::optional<std::string> {
        std::string keys = StripsSteps::shortcut_of(app, command);
        return keys.empty() ? std::nullopt : std::optional(std::move(keys));
    };
    // What is drawn above it takes the keys first.
    bool const keys = !app.m_lightbox && !app.m_pending && app.m_modals.plugin_dialogs.empty() && !app.m_asking;
    bool const still = wendle_ui::anim::SETTING.load(std::memory_order_relaxed) == 0;
    if (slides.show(tour.wizard, ctx, kit, app.m_now, still, shortcut, keys) != wendle_ui::wizard::Open) {
        if (!app.m_settings.welcome_seen) {
            app.m_settings.welcome_seen = true;
            app.save_settings();
        }
        app.m_typing.focus_editor = true;
        return;
    }
    if (!app.m_modals.welcome_tour)
        app.m_modals.welcome_tour = std::move(tour);
}

void WendleApp::menu_action(gui::Context& ctx, MenuAction const& picked, double now)
{
    namespace ma = menu_action;
    auto path_of = [&](std::uint64_t id) -> std::optional<fs::path> {
        if (Tab const* tab = m_tabs.note(id))
            return tab->path;
        for (BoardTab const& board : m_tabs.boards) {
            if (board.id == id)
                return board.path;
        }
        return std::nullopt;
    };
    // Closes the tabs of the group from the last, as the user reads them
    // right to left; a tab that refuses to close (its save failed) stays.
    auto close_from_end = [&](std::uint64_t keep, bool only_right) {
        auto holder = m_tabs.groups.of_tab(keep);
        if (!holder)
            return;
        std::vector<std::uint64_t> const order = m_tabs.groups.find(*holder)->tabs;
        auto kept = std::ranges::find(order, keep);
        if (kept == order.end())
            return;
        std::size_t const at = static_cast<std::size_t>(kept - order.begin());
        for (std::size_t i = order.size(); i-- > 0;) {
            if (i == at || (only_right && i < at))
                continue;
            close_id(order[i], now);
        }
        activate_id(keep);
    };
    std::visit(
        [&](auto const& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, ma::Editor>) {
                // Without a note in front there is nothing to act on.
                Tab* tab = front_tab_mut();
                if (!tab || !tab->editor)
                    return;
                m_typing.focus_editor = true;
                tab->editor->queue(a.action);
            } else if constexpr (std::is_same_v<A, ma::PageTitle>) {
                // The menu belongs to the note in front.
                if (Tab const* tab = front_tab())
                    fetch_title(tab->id, a.position, a.url, true);
                return_caret();
            } else if constexpr (std::is_same_v<A, ma::LearnWord>) {
                trace("spelling word " + a.word);
                learn_word(a.word);
                return_caret();
            } else if constexpr (std::is_same_v<A, ma::IgnoreWord>) {
                trace("spelling word " + a.word);
                if (m_spelling.speller)
                    m_spelling.speller->ignore(a.word);
                return_caret();
            } else if constexpr (std::is_same_v<A, ma::CloseTab>) {
                close_id(a.tab, now);
            } else if constexpr (std::is_same_v<A, ma::CloseOthers>) {
                close_from_end(a.tab, false);
            } else if constexpr (std::is_same_v<A, ma::CloseRight>) {
                close_from_end(a.tab, true);
            } else if constexpr (std::is_same_v<A, ma::Split>) {
                split_at(a.group, static_cast<groups::Side>(a.side & 3), a.tab);
            } else if constexpr (std::is_same_v<A, ma::NextGroup>) {
                // The next group in tree order, the first after the last.
                std::vector<groups::GroupId> const order = m_tabs.groups.ids();
                auto holder = m_tabs.groups.of_tab(a.tab);
                auto at = holder ? std::ranges::find(order, *holder) : order.end();
                // With one group, the tab goes to the end of its own.
                if (at == order.end())
                    return;
                groups::GroupId const next = std::next(at) == order.end() ? order.front() : *std::next(at);
                // Within its own group a tab moves only to a place given.
                std::optional<std::size_t> const end
                    = next == *holder ? std::optional(m_tabs.groups.find(next)->tabs.size()) : std::nullopt;
                m_tabs.groups.move_tab(a.tab, next, end);
                activate_id(a.tab);
            } else if constexpr (std::is_same_v<A, ma::RunCommand>) {
                run_command(ctx, a.command, now);
            } else if constexpr (std::is_same_v<A, ma::ExtractToNote>) {
                extract_to_note(now);
            } else if constexpr (std::is_same_v<A, ma::MergeInto>) {
                // The picker merges the note in front: the tab's note first.
                if (!m_tabs.note(a.tab))
                    return;
                activate_id(a.tab);
                open_merge_picker(now);
            } else if constexpr (std::is_same_v<A, ma::SaveCopy>) {
                if (auto path = path_of(a.tab))
                    save_a_copy(*path, now);
            } else if constexpr (std::is_same_v<A, ma::Chrome>) {
                chrome_action(a);
            } else if constexpr (std::is_same_v<A, ma::CopyMarkdown>) {
                if (Tab const* tab = m_tabs.note(a.tab); tab && tab->editor) {
                    std::string const text = tab->editor->document.text().to_string();
                    ctx.copy_text(a.plain ? plain_markdown(tab->path, text) : text);
                    flash(a.plain ? "Copied as plain markdown" : "Copied its markdown", now);
                }
            } else if constexpr (std::is_same_v<A, ma::CopyPath>) {
                if (auto path = path_of(a.tab)) {
                    ctx.copy_text(wendle_fs::text::lossy(*path));
                    flash("Copied path", now);
                }
            } else if constexpr (std::is_same_v<A, ma::Page>) {
                using What = ma::Page::What;
                fs::path const path = a.path;
                if (a.what == What::ExportMarkdown)
                    export_markdown(path);
                else
                    export_page(path, a.what == What::Print);
            } else if constexpr (std::is_same_v<A, ma::Reveal>) {
                if (auto path = path_of(a.tab))
                    reveal(*path);
            } else if constexpr (std::is_same_v<A, ma::Sidebar>) {
                // A copy: carrying it out may close the menu that holds it.
                wendle_ui::sidebar::Action const kept = a.action;
                sidebar_action(kept);
            } else if constexpr (std::is_same_v<A, ma::Item>) {
                ma::Item const kept = a;
                ActionsSteps::sidebar_entry(*this, ctx, kept, now);
            } else if constexpr (std::is_same_v<A, ma::Board>) {
                board_action(ctx, a.tab, a.act, now);
            } else {
                static_assert(std::is_same_v<A, ma::PluginItem>);
                // A plugin whose script has stopped since the menu opened hears nothing.
                (void)m_plugins.chose(a.plugin, a.menu, a.item, a.value);
            }
        },
        picked);
}

} // namespace wendle_app::app
