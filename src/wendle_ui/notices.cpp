#include "wendle_ui/notices.hpp"

#include <algorithm>

#include "gui/context.hpp"

namespace wendle_ui::notices {

NoticeId Notifier::notify(Notice notice) const
{
    NoticeId const id = m_next->fetch_add(1, std::memory_order_relaxed);
    send(request::Post { std::move(notice), id });
    return id;
}

void Notifier::send(Request request) const
{
    {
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
    std::lock_guard lock(m_channel->mutex);
    m_channel->open = false;
    m_channel->queue.clear();
}

void Notices::update(double now)
{
    std::deque<Request> taken;
    {
        std::lock_guard lock(m_channel->mutex);
        taken.swap(m_channel->queue);
    }
    for (Request& request : taken) {
        if (auto const* dismiss = std::get_if<request::Dismiss>(&request)) {
            std::erase_if(m_shown, [&](Shown const& s) { return s.id == dismiss->id; });
            continue;
        }
        auto& post = std::get<request::Post>(request);
        Notice const& n = post.notice;
        if (!m_kept.empty() && m_kept.back().notice.kind == n.kind && m_kept.back().notice.title == n.title
            && m_kept.back().notice.text == n.text) {
            Kept& last = m_kept.back();
            ++last.count;
            last.at = now;
            last.seen = false;
        } else {
            m_kept.push_back(Kept { n, post.id, now, 1, false });
            if (m_kept.size() > KEPT_MAX)
                m_kept.erase(m_kept.begin(), m_kept.end() - static_cast<std::ptrdiff_t>(KEPT_MAX));
        }
        if (m_quiet)
            continue;
        std::optional<double> until;
        if (n.life)
            until = now + std::chrono::duration<double>(*n.life).count();
        m_shown.push_back(Shown { until, std::move(post.notice), post.id, now });
    }
    std::erase_if(m_shown, [now](Shown const& s) { return s.until && *s.until <= now; });
    if (m_shown.size() > SHOWN_MAX)
        m_shown.erase(m_shown.begin(), m_shown.end() - static_cast<std::ptrdiff_t>(SHOWN_MAX));
}

void Notices::set_quiet(bool quiet)
{
    m_quiet = quiet;
    if (quiet)
        m_shown.clear();
}

} // namespace wendle_ui::notices
