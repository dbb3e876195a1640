/*
 * Carries notices from posting threads to the screen. A Notifier logs a notice and queues it under
 * a mutex; `update` swaps the queue out and applies the requests in order to two lists, the kept
 * history and the toasts. `show` runs `update`, draws the toasts upwards from a corner, hands back
 * a chosen act and books the next frame. Notifiers share ownership of the queue and the id
 * counter, so they can outlive the centre. The two lists have no lock, so everything but posting
 * belongs on one thread.
 */
#include "wendle_ui/notices.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/area.hpp"
#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/notice.hpp"

namespace wendle_ui::notices {

namespace {

    // Journal levels: 0 error, 1 warning, 3 debug.
    std::uint8_t log_level(Kind kind)
    {
        switch (kind) {
        case Kind::Warning:
            return 1;
        case Kind::Error:
            return 0;
        case Kind::Info:
        case Kind::Success:
            break;
        }
        return 3;
    }

    void log(Notice const& notice)
    {
        try {
            wendle_core::journal::Entry entry;
            entry.source = "wendle::notices";
            entry.level = log_level(notice.kind);
            entry.message = log_message(notice);
            entry.time = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
            wendle_core::journal::Journal::global().push(std::move(entry));
        } catch (...) {
            // Out of memory even for the log line: the notice still goes out.
        }
    }

    // Decides whether a new post folds into the last kept entry. Buttons and life are left out, so
    // a repeat that differs only in those still counts as the same message.
    bool same_message(Notice const& a, Notice const& b)
    {
        return a.kind == b.kind && a.title == b.title && a.text == b.text;
    }

    bool expired(Shown const& s, double now)
    {
        return s.until && *s.until <= now;
    }

    // Drops what the end of a drain would drop anyway: toasts whose time is
    // up, then all but the newest SHOWN_MAX. Toasts only come in at `now`, so
    // doing it early gives the same list.
    void settle(std::vector<Shown>& shown, double now)
    {
        // Expired toasts go first so they take none of the SHOWN_MAX places. New toasts are
        // appended, so the front holds the oldest: of seven still alive, the first two go.
        std::erase_if(shown, [now](Shown const& s) { return expired(s, now); });
        if (shown.size() > SHOWN_MAX)
            shown.erase(shown.begin(), shown.end() - static_cast<std::ptrdiff_t>(SHOWN_MAX));
    }

    void trim_kept(std::vector<Kept>& kept)
    {
        if (kept.size() > KEPT_MAX)
            kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(KEPT_MAX));
    }

    // A plugin posting in a loop can queue thousands of notices between two
    // frames; the lists are settled every so often on the way, not after each.
    constexpr std::size_t SETTLE_SHOWN_AT = 64;
    constexpr std::size_t TRIM_KEPT_AT = 2 * KEPT_MAX;

} // namespace

icons::Icon icon_of(Kind kind)
{
    switch (kind) {
    case Kind::Success:
        return icons::Icon::Check;
    case Kind::Warning:
    case Kind::Error:
        return icons::Icon::Alert;
    case Kind::Info:
        break;
    }
    return icons::Icon::Info;
}

gui::Color32 color_of(theme::Theme const& theme, Kind kind)
{
    switch (kind) {
    case Kind::Success:
        return theme.success;
    case Kind::Warning:
        return theme.warning;
    case Kind::Error:
        return theme.danger;
    case Kind::Info:
        break;
    }
    return theme.accent;
}

std::string log_message(Notice const& notice)
{
    if (!notice.title)
        return notice.text;
    std::string out;
    out.reserve(notice.title->size() + 2 + notice.text.size());
    out.append(*notice.title).append(": ").append(notice.text);
    return out;
}

NoticeId Notifier::notify(Notice notice) const
{
    log(notice);
    // Relaxed order is enough: the counter only has to give each post its own number, and the
    // channel's mutex hands the notice itself to the UI thread. Two threads may queue in another
    // order than their ids.
    NoticeId const id = m_next->fetch_add(1, std::memory_order_relaxed);
    send(request::Post { std::move(notice), id });
    return id;
}

void Notifier::send(Request request) const
{
    {
        // `open` is read under the same lock the destructor closes it with, so no request can slip
        // into the queue after the destructor has emptied it. The frame is asked for after the
        // lock is released, so a UI thread woken by it need not wait for this poster.
        std::lock_guard lock(m_channel->mutex);
        if (!m_channel->open)
            return;
        m_channel->queue.push_back(std::move(request));
    }
    if (m_repaint)
        m_repaint->request();
}

Notices::Notices(gui::context::Context& ctx)
    : m_repaint(ctx.repaint_signal())
{
}

Notices::~Notices()
{
    std::deque<Request> left;
    {
        std::lock_guard lock(m_channel->mutex);
        m_channel->open = false;
        left.swap(m_channel->queue);
    }
    // `left` goes here, outside the lock: freeing thousands of notices must
    // not hold up a poster.
}

void Notices::update(double now)
{
    // Everything queued is taken at once: posters are held up only for the
    // swap, and a drain always ends even while they keep posting.
    {
        std::lock_guard lock(m_channel->mutex);
        // `m_taken` is empty here, since the last drain ended by clearing it, so posters get an
        // empty queue back. Requests posted from now on wait for the next call.
        m_taken.swap(m_channel->queue);
    }
    std::deque<Request>& taken = m_taken;
    for (Request& request : taken) {
        if (auto const* dismiss = std::get_if<request::Dismiss>(&request)) {
            // Only the toast goes; the history entry stays.
            std::erase_if(m_shown, [&](Shown const& s) { return s.id == dismiss->id; });
            continue;
        }
        auto& post = std::get<request::Post>(request);
        Notice const& n = post.notice;
        // Only the newest kept entry is compared, so A, A, B, A becomes A twice, B once and A
        // once. A repeat moves the entry's time forward and makes it unseen again.
        if (!m_kept.empty() && same_message(m_kept.back().notice, n)) {
            Kept& last = m_kept.back();
            ++last.count;
            last.at = now;
            last.seen = false;
        } else {
            // Copied here because the toast below takes the original by move; after that move `n`
            // must not be read.
            m_kept.push_back(Kept { n, post.id, now, 1, false });
            if (m_kept.size() >= TRIM_KEPT_AT)
                trim_kept(m_kept);
        }
        if (m_quiet)
            continue;
        std::optional<double> until;
        // The life runs from the drain, not from the post: 5 s of life drained at 100.0 ends at
        // 105.0.
        if (n.life)
            until = now + std::chrono::duration<double>(*n.life).count();
        m_shown.push_back(Shown { until, std::move(post.notice), post.id, now });
        if (m_shown.size() >= SETTLE_SHOWN_AT)
            settle(m_shown, now);
    }
    taken.clear();
    trim_kept(m_kept);
    settle(m_shown, now);
}

std::optional<Act> Notices::show(gui::context::Context& ctx, widgets::Kit const& kit, float x, float y)
{
    double const now = ctx.input().time;
    update(now);
    std::optional<Act> chosen;
    // Ids to remove after the loop: erasing at once would shift the toasts still to be drawn and
    // break the reference `toast`.
    std::vector<NoticeId> gone;
    float bottom = y;
    gui::Id const base = gui::id::make("notice");
    for (std::size_t i = 0; i < m_shown.size(); ++i) {
        Shown& toast = m_shown[m_shown.size() - 1 - i];
        float const t = static_cast<float>(std::clamp((now - toast.at) / FADE_IN, 0.0, 1.0));
        // Eases out, quick at first and slow at the end. At 0.09 s, half way through the fade, `t`
        // is 0.5 and alpha is 1 - 0.125 = 0.875, which leaves the toast 0.125 * 24 = 3 units right
        // of its place.
        float const alpha = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
        if (alpha < 1.0f)
            ctx.request_repaint();

        gui::Id const area_id = gui::id::child(base, std::uint64_t { i });
        gui::LayerId const layer { gui::Order::Foreground, area_id };
        // These are views of strings the toast owns, so the toast has to stay in the list until
        // its card is drawn.
        std::vector<std::string_view> labels;
        labels.reserve(toast.notice.actions.size());
        for (auto const& [label, act] : toast.notice.actions)
            labels.push_back(label);
        widgets::NoticeCard card { kit, gui::id::child(area_id, "card"), icon_of(toast.notice.kind),
            color_of(kit.theme, toast.notice.kind), toast.notice.text, std::move(labels) };
        if (toast.notice.title)
            card.title = *toast.notice.title;
        card.width = TOAST_WIDTH;
        card.close_on_hover = toast.until.has_value();
        card.clickable = true;

        // Measured before the area is placed, so a card that just took this
        // place from another sits right in its first frame.
        gui::Rect const screen = ctx.screen_rect();
        float const height = card.height(gui::ui::Ui(ctx, layer, gui::id::child(area_id, "measure"), screen));
        gui::Vec2 const size { TOAST_WIDTH, height };
        gui::Pos2 const corner { x + (1.0f - alpha) * SLIDE, bottom };
        widgets::NoticeEvents events;
        gui::Area(area_id)
            .order(gui::Order::Foreground)
            .fixed_pos(corner - size)
            .size(size)
            .constrain(false)
            .show(ctx, [&](gui::Painter&, gui::Rect rect) {
                gui::ui::Ui ui(
                    ctx, layer, gui::id::child(area_id, "content"), gui::Rect::from_min_size(rect.min, size));
                // The card's shadow reaches past the card.
                ui.set_clip_rect(screen);
                events = std::move(card).show(ui);
            });
        gui::set_layer_opacity(ctx, layer, alpha);

        if (events.dismissed)
            gone.push_back(toast.id);
        if (events.action && *events.action < toast.notice.actions.size()) {
            chosen = toast.notice.actions[*events.action].second;
            gone.push_back(toast.id);
        }
        // Read or reached with Tab, the toast waits for its reader.
        std::optional<gui::Id> const focused = gui::focused_id(ctx);
        bool const keyed = focused && gui::state(ctx).previous_layer(*focused) == layer;
        // Only ever pushes the end back: with `now` at 9.5, an end of 10.0 becomes 11.0 and one of
        // 20.0 stays.
        if ((events.hovered || keyed) && toast.until)
            toast.until = std::max(*toast.until, now + HOVER_GRACE);
        bottom -= height + 8.0f;
    }
    std::erase_if(m_shown, [&](Shown const& s) { return std::ranges::find(gone, s.id) != gone.end(); });

    // The earliest end among the toasts left decides when the next frame is due, even if nothing
    // else asks for one. An end at 12.0 seen at 10.0 asks for a frame in 2 s.
    std::optional<double> next;
    for (Shown const& s : m_shown)
        if (s.until)
            next = std::min(next.value_or(*s.until), *s.until);
    if (next)
        ctx.request_repaint_after(std::max(0.0, *next - now));
    return chosen;
}

void Notices::forget_one(NoticeId id)
{
    std::erase_if(m_kept, [id](Kept const& k) { return k.id == id; });
    std::erase_if(m_shown, [id](Shown const& s) { return s.id == id; });
}

void Notices::take_down(NoticeId id)
{
    std::erase_if(m_shown, [id](Shown const& s) { return s.id == id; });
}

void Notices::forget_kept()
{
    m_kept.clear();
}

void Notices::mark_seen()
{
    // A later repeat of the newest entry turns `seen` off again in `update`.
    for (Kept& k : m_kept)
        k.seen = true;
}

void Notices::set_quiet(bool quiet)
{
    m_quiet = quiet;
    // Turning quiet off does not bring these back.
    if (quiet)
        m_shown.clear();
}

} // namespace wendle_ui::notices
