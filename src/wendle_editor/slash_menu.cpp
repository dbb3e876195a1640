/*
 * Ranks the registry's slash commands against a typed query and draws them as rows of a floating
 * list. Matching yields pointers to specs, best first; drawing takes such a list, hands its length
 * to the shared list code and paints a row whenever that calls back with an index. The selection
 * lives in the caller's menu state, not here.
 */
#include "wendle_editor/slash_menu.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_core/vault/names.hpp"
#include "wendle_editor/menu_list.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_editor::slash {

using wendle_ui::commands::CommandSpec;

namespace {

    /// Whether a word of `text`, split at single spaces, starts with `q`.
    bool word_starts(std::string_view text, std::string_view q)
    {
        // `end` is capped at the size, so the last word sets `at` past it and ends the loop: "to
        // do" tests from 0, then 3, and stops at 6.
        for (std::size_t at = 0; at <= text.size();) {
            std::size_t const end = std::min(text.find(' ', at), text.size());
            if (text.substr(at, end - at).starts_with(q))
                return true;
            at = end + 1;
        }
        return false;
    }

    // Lower is better, and the first test that holds decides, so the tests must run from strongest
    // to weakest. `q` has to come in lower case, as only the title is lowered here.
    std::optional<int> score(CommandSpec const& spec, std::string_view q)
    {
        std::string const title = wendle_core::vault::lower(spec.title);
        if (title.starts_with(q))
            return 0;
        if (word_starts(title, q))
            return 1;
        if (spec.slash && word_starts(spec.slash->search_words, q))
            return 2;
        if (title.find(q) != std::string::npos)
            return 3;
        return std::nullopt;
    }

    gui::Color32 tint_of(wendle_ui::commands::Slash const& entry, wendle_ui::theme::Theme const& theme)
    {
        using T = wendle_ui::theme::Theme;
        static constexpr gui::Color32 T::*SLOTS[] = { &T::callout_note, &T::callout_abstract, &T::callout_info,
            &T::callout_todo, &T::callout_tip, &T::callout_success, &T::callout_question, &T::callout_warning,
            &T::callout_failure, &T::callout_danger, &T::callout_bug, &T::callout_example, &T::callout_quote };
        if (!entry.tint)
            return theme.accent;
        // The tint is an index into SLOTS, so the order of that table carries meaning: 3 gives
        // callout_todo, and 13 or more falls back to the accent.
        auto const index = static_cast<std::size_t>(*entry.tint);
        return index < std::size(SLOTS) ? theme.*SLOTS[index] : theme.accent;
    }

} // namespace

std::vector<CommandSpec const*> matching(std::string_view query, wendle_ui::commands::CommandRegistry const& registry)
{
    std::vector<CommandSpec const*> all = registry.slash_menu();
    std::string const q = wendle_core::vault::lower(wendle_shared::utf8::trim(query));
    if (q.empty())
        return all;
    std::vector<std::pair<int, CommandSpec const*>> scored;
    for (CommandSpec const* spec : all) {
        if (std::optional<int> const s = score(*spec, q))
            scored.emplace_back(*s, spec);
    }
    // Only the scores are compared, and the sort is stable; that keeps registry order among
    // equals, where comparing whole pairs would order by pointer.
    std::stable_sort(scored.begin(), scored.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    std::vector<CommandSpec const*> out;
    out.reserve(scored.size());
    for (auto const& [s, spec] : scored)
        out.push_back(spec);
    return out;
}

gui::Rect placed(gui::Rect caret, gui::Vec2 size, gui::Rect content)
{
    constexpr float GAP = 6.0f;
    constexpr float INSET = 8.0f;
    float top = caret.max.y + GAP;
    // With a caret from y 500 to 520, a menu 200 high and content ending at 700, top starts at
    // 526; 726 passes 692, so it moves to 294.
    if (top + size.y > content.max.y - INSET)
        top = caret.min.y - GAP - size.y;
    float left = std::min(caret.min.x - INSET, content.max.x - INSET - size.x);
    // Applied last, so in content too narrow for the menu the left inset holds and the overflow
    // goes right.
    left = std::max(left, content.min.x + INSET);
    return gui::Rect::from_min_size({ left, top }, size);
}

void row(gui::ui::Ui& ui, gui::Rect rect, CommandSpec const& spec, bool selected, wendle_ui::theme::Theme const& theme,
    wendle_ui::widgets::Kit const& kit)
{
    gui::Painter painter = ui.painter();
    if (!spec.slash)
        return;
    wendle_ui::commands::Slash const& entry = *spec.slash;
    gui::Color32 const tint = tint_of(entry, theme);
    if (selected)
        painter.rect_filled(rect, gui::CornerRadius::same(6.0f), tint.gamma_multiply(0.14f));
    gui::Rect const tile = gui::Rect::from_center_size({ rect.min.x + 22.0f, rect.center().y }, { 30.0f, 30.0f });
    kit.icon_tile(ui, tile, entry.icon, tint);
    float const left = tile.max.x + 12.0f;
    // In a row 320 wide the text starts at 49 and gets 263; the floor of 0 keeps a very narrow row
    // from giving a negative width.
    float const wrap = std::max(rect.max.x - 8.0f - left, 0.0f);
    gui::Color32 const title_colour = selected ? theme.heading : theme.text;
    wendle_ui::GalleyRef const title
        = wendle_ui::styled_label(ui, kit.fonts, spec.title, 13.5f, 540.0f, wrap, title_colour, false);
    wendle_ui::GalleyRef const description
        = wendle_ui::styled_label(ui, kit.fonts, entry.description, 11.5f, 440.0f, wrap, theme.text_faint, false);
    // Both texts are laid out before either is painted, since centring needs their joint height:
    // 18 and 14 in a row 44 high start 6 below its top.
    float const pair = title->size().y + description->size().y;
    float const top = rect.center().y - pair / 2.0f;
    painter.galley({ left, top }, title, title_colour);
    painter.galley({ left, top + title->size().y }, description, theme.text_faint);
}

MenuOutcome show(gui::ui::Ui& ui, gui::Id area, gui::Rect caret, std::span<CommandSpec const* const> specs,
    MenuState& state, wendle_ui::theme::Theme const& theme, wendle_ui::widgets::Kit const& kit)
{
    menu::ListLook const look { .row = ROW, .width = WIDTH, .rows_shown = ROWS_SHOWN, .empty = EMPTY_TEXT };
    return menu::show_list(ui, area, caret, look, specs.size(), state, theme, kit,
        [&](gui::ui::Ui& inner, gui::Response const& r, std::size_t index, bool selected) {
            // `index` is used unchecked, so it has to stay below the specs.size() given above.
            row(inner, r.rect, *specs[index], selected, theme, kit);
        });
}

} // namespace wendle_editor::slash
