#pragma once

// The graph of the vault's notes as a tab's view: the whole vault, or the
// notes around the latest note to a depth of one or two links. Dots are laid
// out by a force simulation that cools and stops, stepped by frames, so a
// graph at rest costs only its drawing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_ui/views.hpp"

namespace wendle_core::vault {
struct Graph;
struct NoteMeta;
} // namespace wendle_core::vault

namespace wendle_ui::graph {

inline constexpr float SPIRAL_RADIUS = 48.0f;
inline constexpr float SPIRAL_ANGLE = 2.399963f;
/// The repulsion grid's cell, which is also the distance past which two dots
/// no longer push.
inline constexpr float CELL = 240.0f;
inline constexpr float REPULSION = 3600.0f;
inline constexpr float SPRING = 60.0f;
inline constexpr float CENTRING = 0.06f;
inline constexpr float LEAST_DISTANCE = 0.01f;
inline constexpr float COOLING = 0.975f;
inline constexpr float REST = 0.4f;
inline constexpr int STEPS_PER_FRAME = 3;
inline constexpr float START_HEAT = 40.0f;
inline constexpr float WARM_HEAT = 14.0f;
inline constexpr float FIT_MARGIN = 60.0f;
inline constexpr float FIT_ZOOM_MIN = 0.15f;
inline constexpr float FIT_ZOOM_MAX = 2.0f;
inline constexpr float ZOOM_MIN = 0.1f;
inline constexpr float ZOOM_MAX = 4.0f;
/// How far outside its circle the pointer still hovers a dot.
inline constexpr float HIT_SLOP = 4.0f;

/// One note as a dot.
struct Dot {
    std::filesystem::path path;
    /// Its label: the note's title, else its file's stem.
    std::string name;
    std::optional<gui::Color32> color;
    /// How many links it takes part in.
    std::size_t degree = 0;
    /// In layout units, the origin at the layout's centre.
    gui::Vec2 pos;
};

/// What a shown set was computed for.
struct ShownKey {
    std::uint64_t stamp = 0;
    bool around = false;
    std::uint8_t depth = 0;
    std::optional<std::filesystem::path> current;
};

/// The depth a kept state text asks for: "around:" and an unsigned 8-bit
/// decimal number (a leading "+" allowed), clamped to 1..2; none for the
/// whole vault, which any other text gives.
std::optional<std::uint8_t> around_of(std::string_view state);

/// Where the node at `index` of the index's graph starts: on a sunflower
/// spiral about the origin.
gui::Vec2 start_position(std::size_t index);

/// A dot's label from the note's facts: its title, else the stem of the file
/// name (a name that starts with its only dot, and "..", whole) with invalid
/// UTF-8 replaced; empty for a path without a file name.
std::string label_of(wendle_core::vault::NoteMeta const* meta, std::filesystem::path const& path);
/// The same from the view's note index (none reads only the stem).
std::string name_of(views::ViewEnv const& env, std::filesystem::path const& path);
/// A note's colour text as a colour: a named colour, else a hexadecimal one.
std::optional<gui::Color32> color_of(wendle_core::vault::NoteMeta const* meta);

/// Looks a note's facts up by path, for a rebuild.
using MetaOf = std::function<wendle_core::vault::NoteMeta const*(std::filesystem::path const&)>;

class GraphView final : public views::View {
public:
    /// Made from a kept state text (see `around_of`), with no dots yet.
    explicit GraphView(std::string_view state);

    std::string title() const override { return "Graph"; }
    icons::Icon icon() const override { return icons::Icon::Graph; }
    void show(gui::ui::Ui& ui, views::ViewEnv& env) override;
    /// "around:" and the depth, or empty for the whole vault. The layout is
    /// never kept.
    std::string state() const override;

    // --- The model, public for the frame's parts and their tests.

    /// Rebuilds from the view's index when its generation moved on.
    void read(views::ViewEnv const& env);
    /// Rebuilds from `graph` made at generation `generation`: nothing when the
    /// stamp holds it; the layout kept when nodes, edges and paths are the
    /// same (only names and colours are read again); else new dots, each at
    /// its old position by path or at its start.
    void rebuild(std::uint64_t generation, wendle_core::vault::Graph const& graph, MetaOf const& meta);
    /// Computes which dots take part when the stamp, mode, depth or current
    /// note changed since the last time; `recent` is newest first.
    void read_shown(std::span<std::filesystem::path const> recent);

    /// One step of the layout: pushes between dots in neighbouring cells,
    /// pulls along links and to the origin, each dot moving at most `heat`,
    /// then cools.
    void step();
    /// Three steps while the layout is warm; true when it was, so the next
    /// frame should come.
    bool simulate();
    /// Zooms and pans so the shown dots fill `area` less the margins.
    void fit(gui::Rect const& area);

    /// Where dot `index` is drawn in `area`.
    gui::Pos2 place(gui::Rect const& area, std::size_t index) const;
    /// The radius dot `index` is drawn with at the current zoom.
    float radius(std::size_t index) const;
    /// The shown dot whose edge is nearest `pointer` and less than HIT_SLOP
    /// away; the earlier on a tie.
    std::optional<std::uint32_t> hit(gui::Rect const& area, gui::Pos2 pointer) const;
    /// The dot at `focus`, when it is set and is a dot.
    std::optional<std::uint32_t> focus_dot() const;
    /// The text under the graph: counts, or what around mode lacks.
    std::string caption() const;

    std::optional<std::uint64_t> stamp;
    std::vector<Dot> dots;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    std::vector<std::vector<std::uint32_t>> neighbours;
    std::vector<bool> shown;
    std::optional<std::filesystem::path> focus;
    std::optional<ShownKey> shown_for;
    std::optional<std::uint32_t> dragged;
    gui::Vec2 pan;
    float heat = 0.0f;
    float zoom = 1.0f;
    std::optional<std::uint8_t> around;
    bool fit_pending = true;

private:
    void draw(gui::ui::Ui& ui, views::ViewEnv& env, gui::Rect const& area, std::optional<std::uint32_t> hovered);
    void controls(gui::ui::Ui& ui, views::ViewEnv& env, gui::Rect const& area, gui::Id base);

    // Scratch of `step`, kept so a moving layout does not allocate each step.
    std::vector<gui::Vec2> m_force;
    std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, std::uint32_t>> m_cells;
    // Scratch of a frame's drawing: the hovered dot and its neighbours.
    std::vector<bool> m_near;
};

} // namespace wendle_ui::graph
