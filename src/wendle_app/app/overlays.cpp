// The window's overlays, drawn last so they lie on top of everything a
// frame drew, and what a picked menu entry does.

#include <SDL.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/menu.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

void WendleApp::open_menu(std::vector<MenuEntry> entries, gui::Pos2 at, double now)
{
    if (entries.empty())
        return;
    m_modals.menu = OpenMenu { std::move(entries), at, now };
}

void WendleApp::show_overlays(gui::Context& ctx)
{
    if (m_asking) {
        if (auto answer = dialogs::show(ctx, *m_asking, m_theme, m_fonts)) {
            if (m_asking->purpose == FolderAsk::For::PickIcon)
                icon_picked(ctx, *answer);
            else
                answer_folder(*answer);
        }
    }
    show_pending(ctx);
    show_new_vault(ctx);
    show_board_export(ctx);
    show_rewrite(ctx, m_now);
    show_lightbox(ctx);
    if (m_modals.menu) {
        wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
        wendle_ui::menu::Opened const opened { m_modals.menu->at, m_modals.menu->opened };
        wendle_ui::menu::Outcome<MenuAction> outcome
            = wendle_ui::menu::show(ctx, opened, std::span<MenuEntry const>(m_modals.menu->entries), kit);
        if (!outcome.open()) {
            m_modals.menu.reset();
            if (outcome.action)
                menu_action(ctx, *outcome.action, m_now);
        }
    }
    show_panel_picker(ctx);
    show_tab_list(ctx);
    show_notices(ctx);
    show_frame_timings(ctx);
}

void WendleApp::menu_action(gui::Context& ctx, MenuAction const& picked, double now)
{
    namespace ma = menu_action;
    namespace ea = editor_action;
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
                m_typing.focus_editor = true;
                Tab* tab = front_tab_mut();
                if (!tab || !tab->editor)
                    return;
                std::visit(
                    [&](auto const& e) {
                        using E = std::decay_t<decltype(e)>;
                        if constexpr (std::is_same_v<E, ea::Cut>) {
                            m_typing.queued_events.emplace_back(gui::input::CutEvent {});
                        } else if constexpr (std::is_same_v<E, ea::Copy>) {
                            m_typing.queued_events.emplace_back(gui::input::CopyEvent {});
                        } else if constexpr (std::is_same_v<E, ea::Paste>) {
                            ClipboardText read = read_clipboard_text();
                            if (auto* text = std::get_if<std::string>(&read))
                                m_typing.queued_events.emplace_back(gui::input::PasteEvent { std::move(*text) });
                        } else if constexpr (std::is_same_v<E, ea::Replace>) {
                            // Only while the word is still there: the note may
                            // have changed since the menu opened.
                            wendle_core::document::Document& doc = tab->editor->document;
                            if (e.start <= e.end && e.end <= doc.text().len_chars()
                                && doc.text().slice(e.start, e.end) == e.expected)
                                (void)doc.replace_range(e.start, e.end, e.replacement);
                        } else if constexpr (std::is_same_v<E, ea::Table>) {
                            tab->editor->queue(wendle_editor::action::Table {
                                { e.table_line, e.row, e.column },
                                { static_cast<std::uint8_t>(e.op), e.argument },
                            });
                        } else if constexpr (std::is_same_v<E, ea::Command>) {
                            tab->editor->queue(wendle_editor::action::Command { e.command });
                        } else {
                            static_assert(std::is_same_v<E, ea::RestoreCaret>);
                            tab->editor->queue(wendle_editor::action::Restore {});
                        }
                    },
                    a.action);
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
                if (m_speller)
                    m_speller->ignore(a.word);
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
                if (at == order.end() || order.size() < 2)
                    return;
                groups::GroupId const next = std::next(at) == order.end() ? order.front() : *std::next(at);
                m_tabs.groups.move_tab(a.tab, next, std::nullopt);
                activate_id(a.tab);
            } else if constexpr (std::is_same_v<A, ma::RunCommand>) {
                if (a.command == wendle_ui::keymap::Command::TogglePreview)
                    m_settings.live_preview = !m_settings.live_preview;
                else
                    trace("command not carried out yet");
            } else if constexpr (std::is_same_v<A, ma::Chrome>) {
                chrome_action(a);
            } else if constexpr (std::is_same_v<A, ma::CopyMarkdown>) {
                if (Tab const* tab = m_tabs.note(a.tab); tab && tab->editor)
                    ctx.copy_text(tab->editor->document.text().to_string());
            } else if constexpr (std::is_same_v<A, ma::CopyPath>) {
                if (auto path = path_of(a.tab))
                    ctx.copy_text(path->string());
            } else if constexpr (std::is_same_v<A, ma::Reveal>) {
                if (auto path = path_of(a.tab))
                    reveal(*path);
            } else if constexpr (std::is_same_v<A, ma::Sidebar>) {
                // A copy: carrying it out may close the menu that holds it.
                wendle_ui::sidebar::Action const kept = a.action;
                sidebar_action(kept);
            } else if constexpr (std::is_same_v<A, ma::Item>) {
                ma::Item const kept = a;
                sidebar_entry(ctx, kept, now);
            } else {
                (void)a;
                trace("menu action not carried out yet");
            }
        },
        picked);
}

} // namespace wendle_app::app
