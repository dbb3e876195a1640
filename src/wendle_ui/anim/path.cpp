#include "wendle_ui/anim/path.hpp"

#include <algorithm>

namespace wendle_ui::anim::path {

using gui::math::Pos2;

namespace {

    float total_length(std::vector<Pos2> const& points)
    {
        float total = 0.0f;
        for (std::size_t i = 1; i < points.size(); ++i)
            total += (points[i] - points[i - 1]).length();
        return total;
    }

    Pos2 along(Pos2 a, Pos2 b, float fraction)
    {
        return a + (b - a) * fraction;
    }

} // namespace

std::vector<Pos2> trim(std::vector<Pos2> const& points, float from, float to)
{
    if (!(to > 0.0f) || points.empty())
        return {};
    float total = total_length(points);
    if (!(total > 0.0f))
        return points;
    float start = std::clamp(from, 0.0f, 1.0f) * total;
    float end = std::min(to, 1.0f) * total;
    if (start > end)
        return {};

    // Sums of segment lengths drift by rounding: an end that falls on a corner
    // within this much ends there, without a sliver of the next segment.
    float slack = total * 1e-6f;
    std::vector<Pos2> piece;
    float walked = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i) {
        Pos2 a = points[i - 1];
        Pos2 b = points[i];
        float length = (b - a).length();
        float next = walked + length;
        if (next >= start && piece.empty())
            piece.push_back(length > 0.0f ? along(a, b, (start - walked) / length) : a);
        if (!piece.empty()) {
            if (next + slack >= end) {
                piece.push_back(length > 0.0f ? along(a, b, std::min(1.0f, (end - walked) / length)) : b);
                return piece;
            }
            piece.push_back(b);
        }
        walked = next;
    }
    // Rounding can leave the walk a hair short of the end.
    if (piece.empty())
        piece.push_back(points.back());
    return piece;
}

} // namespace wendle_ui::anim::path
