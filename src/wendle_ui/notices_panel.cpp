/*
 * Draws the list of kept notices as a scrollable body: a header row with the clear and mute
 * buttons, then one card per notice from the newest back. Nothing is changed here. The header and
 * the cards write what the user pressed into one shared optional, where a later write replaces an
 * earlier one, and `show` returns it for the caller to carry out. Times are shown as rounded ages
 * worked out from `now` in each frame.
 */
#include "wendle_ui/notices_panel.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/notice.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::notices_panel {

using gui::Rect;

namespace {

    constexpr float HEADER_HEIGHT = 22.0f;
    constexpr float GAP = 8.0f;

    /// Whole seconds, the fraction dropped; what is not a positive number is
    /// 0 and what is past the largest count is that count.
    std::uint64_t whole_seconds(double seconds)
    {
        // Written as a negated test so that NaN, which is not greater than anything, also gives 0.
        if (!(seconds > 0.0))
            return 0;
        // 2^64, exactly representable; anything below it converts.
        if (seconds >= 18446744073709551616.0)
            return std::numeric_limits<std::uint64_t>::max();
        return static_cast<std::uint64_t>(seconds);
    }

    /// `s` ÷ `unit` to the nearest whole number, halves away from zero,
    /// without overflowing near the top of the range.
    std::uint64_t nearest(std::uint64_t s, std::uint64_t unit)
    {
        // The remainder is compared with half a unit instead of adding that half to `s`, which
        // could wrap. With a unit of 60, 89 leaves 29, below 30, and gives 1; 90 leaves 30 and
        // gives 2.
        return s / unit + (s % unit >= (unit + 1) / 2 ? 1 : 0);
    }

    std::string side_label(notices::Kept const& k, double now)
    {
        std::string when = ago(now - k.at);
        if (k.count < 2)
            return when;
        // Three in a row, the last five minutes ago, read "×3  ·  5m ago".
        return "\u00d7" + std::to_string(k.count) + "  \u00b7  " + when;
    }

    void header(gui::ui::Ui& ui, widgets::Kit const& kit, std::span<notices::Kept const> kept, bool quiet,
        std::optional<Action>& chosen)
    {
        theme::Theme const& t = kit.theme;
        Rect const row = ui.allocate_space({ ui.available_width(), HEADER_HEIGHT });
        Rect const toggle
            = Rect::from_min_size({ row.max.x - HEADER_HEIGHT, row.min.y }, { HEADER_HEIGHT, HEADER_HEIGHT });
        // With the row ending at 300, the toggle spans 278 to 300 and the clear button 252 to 274.
        Rect const clear = toggle.translate({ -HEADER_HEIGHT - 4.0f, 0.0f });
        if (!kept.empty()) {
            std::string caption = "THIS SESSION  \u00b7  " + std::to_string(kept.size());
            // The caption gets the room left of the clear button less 8, and at least 1, so a very
            // narrow panel does not ask for a negative width.
            GalleyRef label = styled_label(ui, kit.fonts, caption, 11.0f, 600.0f,
                std::max(clear.min.x - row.min.x - 8.0f, 1.0f), t.text_faint, false);
            ui.painter().galley({ row.min.x + 2.0f, row.center().y - label->size().y / 2.0f }, label, t.text_faint);
        }

        // The clear button comes first so Tab reaches the two from left to
        // right; forgetting wins over a mute chosen in the same frame.
        bool forget_all = false;
        if (!kept.empty()) {
            gui::Response forget = icon_button(ui, t, clear, gui::id::make("notices-clear"), icons::Icon::Trash);
            widgets::Tip::tip(forget, kit, "Forget every notice here");
            if (forget.has_focus)
                ui.painter().rect_stroke(clear, gui::CornerRadius::same(6), { 1.5f, t.accent });
            forget_all = forget.clicked();
        }
        gui::Response mute = kit.icon_toggle(
            ui, toggle, gui::id::make("notices-quiet"), quiet ? icons::Icon::BellOff : icons::Icon::Bell, quiet);
        widgets::Tip::tip(mute, kit,
            quiet ? "Muted. Let notices come up on screen again."
                  : "Mute: keep notices off the screen. They are still kept here.");
        // Only asks for the flipped value; the icon changes once the caller passes the new `quiet`
        // in.
        if (mute.clicked())
            chosen = action::Quiet { !quiet };
        if (forget_all)
            chosen = action::ForgetAll {};
    }

    void card(
        gui::ui::Ui& ui, widgets::Kit const& kit, notices::Kept const& k, double now, std::optional<Action>& chosen)
    {
        notices::Notice const& n = k.notice;
        gui::Color32 const color = notices::color_of(kit.theme, n.kind);
        std::vector<std::string_view> labels;
        labels.reserve(n.actions.size());
        for (auto const& [label, act] : n.actions)
            labels.push_back(label);
        std::string const when = side_label(k, now);
        // Keyed by the notice's id, not its place, so a card keeps its identity when newer notices
        // push it down the list.
        widgets::NoticeCard c { kit, gui::id::child(gui::id::make("notice-card"), k.id), notices::icon_of(n.kind),
            color, n.text, std::move(labels) };
        if (n.title)
            c.title = *n.title;
        c.when = when;
        c.width = ui.available_width();
        if (!k.seen)
            c.stripe = color;
        // Two hundred kept notices are mostly out of view: those take their
        // room and paint nothing.
        if (kit.out_of_sight(ui, c.height(ui)))
            return;
        widgets::NoticeEvents events = std::move(c).show(ui);
        if (events.dismissed)
            chosen = action::Forget { k.id };
        // Written after the dismissal, so a pressed button wins if both come in one frame. The act
        // is copied, so it does not depend on the notice staying in the list.
        if (events.action && *events.action < n.actions.size())
            chosen = action::Act { n.actions[*events.action].second };
    }

} // namespace

std::string ago(double seconds)
{
    std::uint64_t const s = whole_seconds(seconds);
    // A time in the future comes out of `whole_seconds` as 0 and so reads "just now".
    if (s < 45)
        return "just now";
    // 5399 s is 89 minutes and 59 s, shown as "90m ago"; 5400 s is an hour and a half, whose half
    // rounds up to "2h ago", so "1h ago" never appears.
    if (s < 5400)
        return std::to_string(std::max<std::uint64_t>(nearest(s, 60), 1)) + "m ago";
    return std::to_string(std::max<std::uint64_t>(nearest(s, 3600), 1)) + "h ago";
}

std::optional<Action> show(gui::ui::Ui& ui, Rect const& panel, widgets::Kit const& kit,
    std::span<notices::Kept const> kept, bool quiet, double now)
{
    std::optional<Action> chosen;
    kit.panel_body(
        ui, panel, gui::id::make("notices-scroll"),
        [&](gui::ui::Ui& body) {
            // The header goes first, so an action from a card below replaces one from the header.
            header(body, kit, kept, quiet, chosen);
            if (quiet)
                kit.note_with(body, "Notices are muted. They still arrive here.", kit.theme.text_muted, std::nullopt);
            if (kept.empty()) {
                std::string_view const message = quiet
                    ? "Notices are muted, so nothing will come up on screen. Whatever arrives is still kept here."
                    : "What wendle and your plugins have to say shows up here, and stays until you close wendle.";
                widgets::EmptyState { kit, icons::Icon::Bell, "Nothing yet", message }.show(body);
            } else {
                for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
                    body.add_space(GAP);
                    card(body, kit, *it, now, chosen);
                }
                body.add_space(GAP);
            }
            body.add_space(16.0f);
        },
        0.0f);
    return chosen;
}

} // namespace wendle_ui::notices_panel
