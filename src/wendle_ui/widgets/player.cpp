// The audio player strip of an audio embed. It shows the state the media
// player reports and hands back the listener's request; it plays nothing.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "gui/interact.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::CornerRadius;
    using gui::Pos2;
    using gui::Rect;
    using gui::Stroke;
    using Role = gui::accessibility::Role;

    // Far beyond any recording, and well within what a 64-bit count holds.
    constexpr double LONGEST_SECONDS = 1e12;

    // A missing, infinite, NaN, zero or negative duration counts as no length, which keeps the
    // total out of the time text and the seek slider off the card.
    bool has_length(PlayerView const& view)
    {
        return view.duration && std::isfinite(*view.duration) && *view.duration > 0.0f;
    }

    // Empty before playback has started, so the title gets the room. At 65.9 seconds of 3725 it
    // gives "1:05 / 1:02:05"; without a usable length, only "1:05".
    std::string time_text(PlayerView const& view)
    {
        if (!view.started)
            return {};
        std::string text = player_time(view.position);
        if (has_length(view))
            text += " / " + player_time(*view.duration);
        return text;
    }

} // namespace

// Fractions are dropped and hours appear from 3600 on: 59.9 gives "0:59", 3599 gives "59:59" and
// 3600 gives "1:00:00". Negative input gives "0:00", and infinity is cut to the cap, whose text
// still fits the buffer.
std::string player_time(float seconds)
{
    // NaN fails the comparison and stays 0; the cap keeps the conversion defined.
    double whole = 0.0;
    if (seconds > 0.0f)
        whole = std::floor(std::min(static_cast<double>(seconds), LONGEST_SECONDS));
    auto s = static_cast<std::uint64_t>(whole);
    char buf[48];
    if (s <= 3599)
        std::snprintf(buf, sizeof buf, "%u:%02u", static_cast<unsigned>(s / 60), static_cast<unsigned>(s % 60));
    else
        std::snprintf(buf, sizeof buf, "%llu:%02u:%02u", static_cast<unsigned long long>(s / 3600),
            static_cast<unsigned>(s / 60 % 60), static_cast<unsigned>(s % 60));
    return buf;
}

// Returns at most one request; a later click in the same frame overwrites an earlier one. The
// second line of the card ends in one of three ways: a message, a seek slider, or a plain track
// that may carry a restart button. The first two return early, so the code after them can rely on
// neither applying.
std::optional<PlayerEvent> Kit::player(gui::ui::Ui& ui, Rect const& rect, gui::Id id, PlayerView const& view) const
{
    std::optional<PlayerEvent> event;
    gui::Painter p = ui.painter();
    p.rect_filled(rect, CornerRadius::same(9.0f), theme.code_bg);
    p.rect_stroke(rect, CornerRadius::same(9.0f), Stroke { 1.0f, theme.border });

    float m = rect.center().y;
    Pos2 button_centre { rect.min.x + 32.0f, m };
    if (view.found) {
        icons::Icon icon = view.playing ? icons::Icon::Builtin::Pause : icons::Icon::Builtin::Play;
        gui::Response r = round_button(ui, button_centre, gui::id::child(id, "play"), icon, true);
        describe(r, Role::Button, std::nullopt, view.playing ? "Pause" : "Play");
        if (r.clicked())
            event = PlayerEvent { PlayerEvent::Kind::Toggle, 0.0f };
    } else {
        icon_tile(
            ui, Rect::from_center_size(button_centre, { 32.0f, 32.0f }), icons::Icon::Builtin::Music, std::nullopt);
    }

    // The text column starts 62 points in and ends 16 before the right edge. A 300-point card has
    // 222: the time may take up to 133.2 of them, and beside a time 60 wide the title gets 222 -
    // 60 - 12 = 150.
    float width = (rect.max.x - 16.0f) - (rect.min.x + 62.0f);
    float text_y = rect.min.y + 21.0f;
    float y = rect.max.y - 21.0f;
    float time_width = 0.0f;
    std::string const time = view.message ? std::string() : time_text(view);
    if (!time.empty()) {
        GalleyRef label = styled_label(ui, fonts, time, 12.0f, 500.0f, 0.6f * width, theme.text_muted, false);
        time_width = label->size().x;
        p.galley({ rect.max.x - 16.0f - time_width, text_y - label->size().y / 2.0f }, label, theme.text_muted);
    }
    GalleyRef title = styled_label(
        ui, fonts, view.title, 13.5f, 600.0f, std::max(width - time_width - 12.0f, 20.0f), theme.text, false);
    if (title->char_count() > 0)
        p.galley({ rect.min.x + 62.0f, text_y - title->size().y / 2.0f }, title, theme.text);
    // What keeps it from playing has the card's whole second line, where
    // the track would be; a narrow card tells it whole in its tooltip.
    if (view.message) {
        GalleyRef said = styled_label(ui, fonts, *view.message, 12.0f, 500.0f, width, theme.text_faint, false);
        Rect const place = Rect::from_min_size({ rect.min.x + 62.0f, y - said->size().y / 2.0f }, said->size());
        p.galley(place.min, said, theme.text_faint);
        gui::Response const told = ui.interact(place, gui::id::child(id, "message"), gui::Sense::hover());
        describe(told, Role::Label, std::nullopt, *view.message);
        if (said->elided)
            Tip::tip(told, *this, *view.message);
        // A Play or Pause click from above is still handed back here.
        return event;
    }

    if (has_length(view) && view.started && view.found) {
        float length = *view.duration;
        // A local copy: the view stays as reported, and a seek reaches the caller only through the
        // event. Clamping keeps a position past the reported length on the slider, and a
        // non-finite one shows as 0.
        float position = std::isfinite(view.position) ? std::clamp(view.position, 0.0f, length) : 0.0f;
        Rect seek({ rect.min.x + 54.0f, y - 10.0f }, { rect.max.x - 8.0f, y + 10.0f });
        if (slider(ui, seek, gui::id::child(id, "seek"), position, 0.0f, length, 0.05f))
            event = PlayerEvent { PlayerEvent::Kind::Seek, position };
        return event;
    }
    // A started, found recording gets this far only when it has no usable length, so going back to
    // the start is offered in place of seeking.
    bool restartable = !view.message && view.started && view.found;
    // The restart button spans 38 to 14 points from the right edge, so the track stops at 44 to
    // leave 6 between them.
    float end = restartable ? rect.max.x - 44.0f : rect.max.x - 16.0f;
    p.rect_filled(Rect({ rect.min.x + 62.0f, y - 2.0f }, { end, y + 2.0f }), CornerRadius::same(2.0f), theme.active);
    if (restartable) {
        gui::Response r = icon_button(ui, theme, Rect::from_center_size({ rect.max.x - 26.0f, y }, { 24.0f, 24.0f }),
            gui::id::child(id, "restart"), icons::Icon::Builtin::Reset);
        describe(r, Role::Button, std::nullopt, "Back to the start");
        if (r.clicked())
            event = PlayerEvent { PlayerEvent::Kind::Restart, 0.0f };
    }
    return event;
}

} // namespace wendle_ui::widgets
