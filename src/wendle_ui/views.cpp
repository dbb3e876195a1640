/*
 * Keeps the list of view kinds in registration order, makes views from it by id, and works out the
 * column a view draws in.
 */
#include "wendle_ui/views.hpp"

#include <algorithm>
#include <cmath>

namespace wendle_ui::views {

void ViewRegistry::register_kind(std::string id, std::string title, Factory make)
{
    // Clearing the id first keeps ids unique, so get finds the newest kind.
    unregister(id);
    m_kinds.push_back(Kind { std::move(id), std::move(title), std::move(make) });
}

void ViewRegistry::unregister(std::string_view id)
{
    std::erase_if(m_kinds, [id](Kind const& kind) { return kind.id == id; });
}

Kind const* ViewRegistry::get(std::string_view id) const
{
    auto it = std::ranges::find_if(m_kinds, [id](Kind const& kind) { return kind.id == id; });
    // Points into m_kinds, so it is good only until the next register_kind or unregister.
    return it == m_kinds.end() ? nullptr : &*it;
}

std::unique_ptr<View> ViewRegistry::make(std::string_view id, std::string_view state) const
{
    Kind const* kind = get(id);
    if (!kind || !kind->make)
        return nullptr;
    return kind->make(state);
}

gui::Rect placed(Width width, gui::Rect const& body, float line_width)
{
    if (width.kind == Width::Kind::Full)
        return body;
    float wanted = width.kind == Width::Kind::Readable ? line_width : width.points;
    // A width that is no number would spread the column over nothing.
    if (!std::isfinite(wanted))
        wanted = body.width();
    // The minimum beats the margin: a body 100 wide gives max(52, 120) = 120, reaching 10 past
    // each side, while one 500 wide cuts a column of 700 to 452.
    float w = std::max(std::min(wanted, body.width() - 48.0f), 120.0f);
    float left = body.center().x - w / 2.0f;
    return gui::Rect { { left, body.min.y }, { left + w, body.max.y } };
}

} // namespace wendle_ui::views
