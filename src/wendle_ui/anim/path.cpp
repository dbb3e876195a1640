#include "wendle_ui/anim/path.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wendle_ui::anim::path {

using gui::math::Pos2;

namespace {

    Pos2 along(Pos2 a, Pos2 b, float fraction)
    {
        return a + (b - a) * fraction;
    }

    // The square root of the chord, never zero, so a repeated point still
    // gives the knots a span to divide by.
    float knot_span(Pos2 a, Pos2 b)
    {
        return std::sqrt(std::max((b - a).length(), 0.0001f));
    }

} // namespace

std::vector<Pos2> through(std::span<Pos2 const> points, std::size_t samples)
{
    if (points.size() < 2 || samples == 0)
        return { points.begin(), points.end() };
    std::size_t const n = points.size();
    std::vector<Pos2> curve;
    curve.reserve((n - 1) * samples + 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        Pos2 const p0 = points[i == 0 ? 0 : i - 1];
        Pos2 const p1 = points[i];
        Pos2 const p2 = points[i + 1];
        Pos2 const p3 = points[std::min(i + 2, n - 1)];
        float const t0 = 0.0f;
        float const t1 = t0 + knot_span(p0, p1);
        float const t2 = t1 + knot_span(p1, p2);
        float const t3 = t2 + knot_span(p2, p3);
        // The first sample of each segment is its own given point, bit for
        // bit: the pyramid below would only come near it.
        curve.push_back(p1);
        for (std::size_t j = 1; j < samples; ++j) {
            float const t = t1 + (static_cast<float>(j) / static_cast<float>(samples)) * (t2 - t1);
            Pos2 const a1 = along(p0, p1, (t - t0) / (t1 - t0));
            Pos2 const a2 = along(p1, p2, (t - t1) / (t2 - t1));
            Pos2 const a3 = along(p2, p3, (t - t2) / (t3 - t2));
            Pos2 const b1 = along(a1, a2, (t - t0) / (t2 - t0));
            Pos2 const b2 = along(a2, a3, (t - t1) / (t3 - t1));
            curve.push_back(along(b1, b2, (t - t1) / (t2 - t1)));
        }
    }
    curve.push_back(points.back());
    return curve;
}

std::vector<Pos2> trim(std::vector<Pos2> const& points, float from, float to)
{
    if (points.size() < 2)
        return {};
    float total = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += (points[i] - points[i - 1]).length();
    // NaN fractions are kept within 0..1 as 0.
    auto fraction = [](float f) { return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f); };
    float const start = total * fraction(from);
    float const end = total * fraction(to);
    if (!(start < end))
        return {};

    // Sums of segment lengths drift by rounding: an end that falls on a corner
    // within this much ends there, without a sliver of the next segment.
    float const slack = total * 1e-6f;
    std::vector<Pos2> piece;
    float walked = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i) {
        Pos2 const a = points[i - 1];
        Pos2 const b = points[i];
        float const length = (b - a).length();
        float const next = walked + length;
        if (piece.empty()) {
            if (next <= start) {
                walked = next;
                continue;
            }
            float const share = std::max(length, std::numeric_limits<float>::epsilon());
            piece.push_back(start == walked ? a : along(a, b, (start - walked) / share));
        }
        if (next + slack >= end) {
            float const share = std::max(length, std::numeric_limits<float>::epsilon());
            piece.push_back(next <= end ? b : along(a, b, std::min(1.0f, (end - walked) / share)));
            return piece;
        }
        piece.push_back(b);
        walked = next;
    }
    // Rounding can leave the walk a hair short of the end.
    if (!piece.empty() && !(piece.back() == points.back()))
        piece.push_back(points.back());
    return piece;
}

} // namespace wendle_ui::anim::path
