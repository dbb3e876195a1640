// The graph view's model and layout: dots and links read from the note
// index, the shown set, the force simulation and the camera fit. The frame
// that draws and reads the pointer is graph_frame.cpp.

#include "wendle_ui/graph.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "wendle_core/vault/index.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_ui/theme/color.hpp"

namespace wendle_ui::graph {

namespace fs = std::filesystem;
using gui::Vec2;

namespace {

    using CellKey = std::pair<std::int32_t, std::int32_t>;

    std::int32_t graph_cell_part(float coordinate)
    {
        float const cell = std::floor(coordinate / CELL);
        if (std::isnan(cell))
            return 0;
        // Saturating, so a dot flung far off still lands in some cell.
        if (cell >= 2147483648.0f)
            return std::numeric_limits<std::int32_t>::max();
        if (cell <= -2147483648.0f)
            return std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(cell);
    }

    /// |v| by the plain square root: the layout's hot loop, where the care
    /// std::hypot takes with huge values costs more than the step's sum.
    float graph_length(Vec2 v)
    {
        return std::sqrt(v.x * v.x + v.y * v.y);
    }

    bool graph_same_path(fs::path const& a, fs::path const& b)
    {
        return wendle_core::vault::PathEqual {}(a, b);
    }

    bool graph_same_current(std::optional<fs::path> const& a, std::optional<fs::path> const& b)
    {
        if (!a || !b)
            return !a && !b;
        return graph_same_path(*a, *b);
    }

    bool graph_keys_match(ShownKey const& a, ShownKey const& b)
    {
        return a.stamp == b.stamp && a.around == b.around && (!a.around || a.depth == b.depth)
            && graph_same_current(a.current, b.current);
    }

} // namespace

std::optional<std::uint8_t> around_of(std::string_view state)
{
    constexpr std::string_view prefix = "around:";
    if (!state.starts_with(prefix))
        return std::nullopt;
    std::string_view digits = state.substr(prefix.size());
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    unsigned value = 0;
    auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc {} || end != digits.data() + digits.size() || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(std::clamp(value, 1u, 2u));
}

Vec2 start_position(std::size_t index)
{
    float const radius = std::sqrt(static_cast<float>(index + 1)) * SPIRAL_RADIUS;
    float const angle = static_cast<float>(index) * SPIRAL_ANGLE;
    return { radius * std::cos(angle), radius * std::sin(angle) };
}

std::string label_of(wendle_core::vault::NoteMeta const* meta, fs::path const& path)
{
    if (meta && meta->title && !meta->title->empty())
        return *meta->title;
    std::string const name = path.filename().string();
    if (name.empty())
        return {};
    std::size_t const dot = name.rfind('.');
    // ".hidden" is all stem, as is "..".
    if (dot == std::string::npos || dot == 0 || name == "..")
        return wendle_fs::text::lossy(name);
    return wendle_fs::text::lossy(std::string_view(name).substr(0, dot));
}

std::string name_of(views::ViewEnv const& env, fs::path const& path)
{
    return label_of(env.index ? env.index->meta(path) : nullptr, path);
}

std::optional<gui::Color32> color_of(wendle_core::vault::NoteMeta const* meta)
{
    if (!meta || !meta->color)
        return std::nullopt;
    if (auto named = theme::named_color(*meta->color))
        return named;
    return theme::parse_color(*meta->color);
}

GraphView::GraphView(std::string_view state)
    : around(around_of(state))
{
}

std::string GraphView::state() const
{
    if (!around)
        return {};
    return "around:" + std::to_string(*around);
}

void GraphView::read(views::ViewEnv const& env)
{
    if (!env.index || !env.resolver)
        return;
    wendle_core::vault::NoteIndex const& index = *env.index;
    // Links change without notes coming or going, and an index replaced by
    // another may count its changes from anywhere: both numbers together.
    std::uint64_t const generation = (index.notes_generation() << 32) ^ index.changes();
    if (stamp == generation)
        return;
    rebuild(generation, index.graph(*env.resolver), [&](fs::path const& path) { return index.meta(path); });
}

void GraphView::rebuild(std::uint64_t generation, wendle_core::vault::Graph const& graph, MetaOf const& meta)
{
    if (stamp == generation)
        return;
    stamp = generation;
    bool const same = graph.nodes.size() == dots.size() && graph.edges == edges
        && std::ranges::equal(graph.nodes, dots, graph_same_path, {}, &Dot::path);
    if (same) {
        for (Dot& dot : dots) {
            wendle_core::vault::NoteMeta const* facts = meta(dot.path);
            dot.name = label_of(facts, dot.path);
            dot.color = color_of(facts);
        }
        return;
    }

    std::unordered_map<fs::path, Vec2, wendle_core::vault::PathHash, wendle_core::vault::PathEqual> old;
    old.reserve(dots.size());
    for (Dot& dot : dots)
        old.emplace(std::move(dot.path), dot.pos);
    bool const first = old.empty();

    std::vector<std::size_t> degree(graph.nodes.size(), 0);
    std::vector<std::vector<std::uint32_t>> near(graph.nodes.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> links;
    links.reserve(graph.edges.size());
    for (auto const& [a, b] : graph.edges) {
        // The index never gives these; a stray one would break the invariants.
        if (a >= graph.nodes.size() || b >= graph.nodes.size() || a == b)
            continue;
        ++degree[a];
        ++degree[b];
        near[a].push_back(b);
        near[b].push_back(a);
        links.emplace_back(a, b);
    }

    std::vector<Dot> fresh;
    fresh.reserve(graph.nodes.size());
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        fs::path const& path = graph.nodes[i];
        auto kept = old.find(path);
        wendle_core::vault::NoteMeta const* facts = meta(path);
        fresh.push_back(Dot {
            .path = path,
            .name = label_of(facts, path),
            .color = color_of(facts),
            .degree = degree[i],
            .pos = kept != old.end() ? kept->second : start_position(i),
        });
    }
    dots = std::move(fresh);
    edges = std::move(links);
    neighbours = std::move(near);
    shown.assign(dots.size(), false);
    shown_for.reset();
    heat = first ? START_HEAT : std::max(heat, WARM_HEAT);
    dragged.reset();
}

void GraphView::read_shown(std::span<fs::path const> recent)
{
    ShownKey key {
        .stamp = stamp.value_or(0),
        .around = around.has_value(),
        .depth = around.value_or(0),
        .current = around && !recent.empty() ? std::optional<fs::path>(recent.front()) : std::nullopt,
    };
    if (shown_for && graph_keys_match(*shown_for, key))
        return;
    shown.assign(dots.size(), !around);
    if (around && key.current) {
        auto const at
            = std::ranges::find_if(dots, [&](Dot const& dot) { return graph_same_path(dot.path, *key.current); });
        if (at != dots.end()) {
            std::vector<std::uint32_t> round { static_cast<std::uint32_t>(at - dots.begin()) };
            shown[round.front()] = true;
            std::vector<std::uint32_t> next;
            for (std::uint8_t level = 0; level < *around; ++level) {
                next.clear();
                for (std::uint32_t const dot : round) {
                    for (std::uint32_t const other : neighbours[dot]) {
                        if (!shown[other]) {
                            shown[other] = true;
                            next.push_back(other);
                        }
                    }
                }
                round.swap(next);
            }
        }
    }
    focus = key.current;
    shown_for = std::move(key);
    heat = std::max(heat, WARM_HEAT);
    fit_pending = true;
}

void GraphView::step()
{
    std::size_t const count = dots.size();
    m_force.assign(count, Vec2 {});
    m_cells.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (shown[i])
            m_cells.push_back(
                { { graph_cell_part(dots[i].pos.x), graph_cell_part(dots[i].pos.y) }, static_cast<std::uint32_t>(i) });
    }
    // Sorted cells, and dot order inside each, so that every run sums the
    // forces in the same order and lays out alike.
    std::ranges::sort(m_cells);

    auto const cell_of = [&](std::int64_t x, std::int64_t y) {
        CellKey const key { static_cast<std::int32_t>(x), static_cast<std::int32_t>(y) };
        auto const from = std::ranges::lower_bound(m_cells, key, {}, [](auto const& entry) { return entry.first; });
        auto to = from;
        while (to != m_cells.end() && to->first == key)
            ++to;
        return std::pair(from, to);
    };

    for (auto cell = m_cells.begin(); cell != m_cells.end();) {
        auto cell_end = cell;
        while (cell_end != m_cells.end() && cell_end->first == cell->first)
            ++cell_end;
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                std::int64_t const x = std::int64_t { cell->first.first } + dx;
                std::int64_t const y = std::int64_t { cell->first.second } + dy;
                if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max()
                    || y < std::numeric_limits<std::int32_t>::min() || y > std::numeric_limits<std::int32_t>::max())
                    continue;
                auto const [other, other_end] = cell_of(x, y);
                for (auto a = cell; a != cell_end; ++a) {
                    std::size_t const i = a->second;
                    Vec2 push = m_force[i];
                    for (auto b = other; b != other_end; ++b) {
                        std::size_t const j = b->second;
                        if (i == j)
                            continue;
                        Vec2 d = dots[i].pos - dots[j].pos;
                        float dist = graph_length(d);
                        if (dist < LEAST_DISTANCE) {
                            // Coincident dots part along a direction fixed by
                            // their indices, never by chance.
                            d = Vec2 { static_cast<float>((j + 7 * i) % 5) - 2.0f,
                                static_cast<float>((j + 3 * i) % 5) - 2.0f + 0.5f };
                            dist = graph_length(d);
                        }
                        // Only i is pushed: the pair comes round again from j.
                        if (dist < CELL)
                            push += (d / dist) * (REPULSION / dist);
                    }
                    m_force[i] = push;
                }
            }
        }
        cell = cell_end;
    }

    for (auto const& [a, b] : edges) {
        if (!shown[a] || !shown[b])
            continue;
        Vec2 const d = dots[a].pos - dots[b].pos;
        float const dist = std::max(graph_length(d), LEAST_DISTANCE);
        Vec2 const pull = (d / dist) * (dist * dist / SPRING);
        m_force[a] -= pull;
        m_force[b] += pull;
    }

    float const h = heat;
    for (std::size_t i = 0; i < count; ++i) {
        if (!shown[i] || dragged == i)
            continue;
        Vec2 const v = m_force[i] - dots[i].pos * CENTRING;
        float const length = graph_length(v);
        if (length > 0.0f)
            dots[i].pos += (v / length) * std::min(length, h);
    }

    heat *= COOLING;
    if (heat < REST)
        heat = 0.0f;
}

bool GraphView::simulate()
{
    if (!(heat > 0.0f))
        return false;
    for (int i = 0; i < STEPS_PER_FRAME; ++i)
        step();
    return true;
}

void GraphView::fit(gui::Rect const& area)
{
    gui::Rect box = gui::Rect::nothing();
    bool any = false;
    for (std::size_t i = 0; i < dots.size(); ++i) {
        if (!shown[i])
            continue;
        box.extend_with(gui::Pos2 { dots[i].pos.x, dots[i].pos.y });
        any = true;
    }
    if (!any)
        return;
    float const room_w = area.width() - 2.0f * FIT_MARGIN;
    float const room_h = area.height() - 2.0f * FIT_MARGIN;
    float const fitted = std::min(room_w / std::max(box.width(), 1.0f), room_h / std::max(box.height(), 1.0f));
    zoom = std::clamp(fitted, FIT_ZOOM_MIN, FIT_ZOOM_MAX);
    gui::Pos2 const centre = box.center();
    pan = Vec2 { -centre.x * zoom, -centre.y * zoom };
}

gui::Pos2 GraphView::place(gui::Rect const& area, std::size_t index) const
{
    return area.center() + pan + dots[index].pos * zoom;
}

float GraphView::radius(std::size_t index) const
{
    float const base = std::min(std::sqrt(static_cast<float>(dots[index].degree)) * 1.8f + 3.0f, 14.0f);
    return base * std::clamp(zoom, 0.5f, 1.6f);
}

std::optional<std::uint32_t> GraphView::hit(gui::Rect const& area, gui::Pos2 pointer) const
{
    std::optional<std::uint32_t> best;
    float nearest = HIT_SLOP;
    for (std::size_t i = 0; i < dots.size(); ++i) {
        if (!shown[i])
            continue;
        float const edge = (pointer - place(area, i)).length() - radius(i);
        if (edge < nearest) {
            nearest = edge;
            best = static_cast<std::uint32_t>(i);
        }
    }
    return best;
}

std::optional<std::uint32_t> GraphView::focus_dot() const
{
    if (!focus)
        return std::nullopt;
    auto const at = std::ranges::find_if(dots, [&](Dot const& dot) { return graph_same_path(dot.path, *focus); });
    if (at == dots.end())
        return std::nullopt;
    return static_cast<std::uint32_t>(at - dots.begin());
}

std::string GraphView::caption() const
{
    std::size_t notes = 0;
    for (bool const on : shown)
        notes += on ? 1 : 0;
    if (around && !focus)
        return "Open a note, and this shows the notes around it";
    if (around && notes == 1) {
        std::optional<std::uint32_t> const at = focus_dot();
        return (at ? dots[*at].name : std::string()) + " links with no other note";
    }
    std::size_t links = 0;
    for (auto const& [a, b] : edges)
        links += shown[a] && shown[b] ? 1 : 0;
    return std::to_string(notes) + (notes == 1 ? " note, " : " notes, ") + std::to_string(links)
        + (links == 1 ? " link" : " links");
}

} // namespace wendle_ui::graph
