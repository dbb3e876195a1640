// Routing and painting a board: the three route methods over 10,000
// connections; the shapes of a frame of a 2560 x 1440 view with 2,000
// curved connections and 200 groups (no tessellation, no GPU); and a frame
// after one card moved on a 2,000-card board with 3,000 connections against
// a frame whose route cache is empty, seen whole and seen at zoom 1; steady
// frames with cards shown through their editors, against the frame that
// builds them; what a point on the board hits; a paste of 2,000 cards; and
// a steady frame of 5,000 cards a plugin claims, at most 11 times 500's.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../goal.hpp"
#include "gui/context.hpp"
#include "gui/response.hpp"
#include "gui/ui.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/geom.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

using wendle_editor::board::geom::PathMethod;
using wendle_editor::board::geom::Rect;
using wendle_editor::board::geom::Side;

struct Pair {
    Rect from;
    Rect to;
    std::optional<Side> from_side;
    std::optional<Side> to_side;
};

std::vector<Pair> pairs(std::size_t count)
{
    std::mt19937 random(10);
    std::uniform_real_distribution<float> place(-4000.0f, 4000.0f);
    std::uniform_int_distribution<int> side(-1, 3);
    auto pick = [&]() -> std::optional<Side> {
        int const s = side(random);
        return s < 0 ? std::nullopt : std::optional(static_cast<Side>(s));
    };
    std::vector<Pair> out;
    for (std::size_t i = 0; i < count; ++i) {
        Rect const a = Rect::from_min_size({ place(random), place(random) }, { 260, 140 });
        Rect const b = Rect::from_min_size({ place(random), place(random) }, { 260, 140 });
        out.push_back({ a, b, pick(), pick() });
    }
    return out;
}

void BM_EdgePath(benchmark::State& state)
{
    auto const method = static_cast<PathMethod>(state.range(0));
    std::vector<Pair> const all = pairs(10'000);
    wendle_editor::board::geom::EdgePath path;
    for (auto _ : state) {
        for (Pair const& p : all) {
            wendle_editor::board::geom::edge_path_into(p.from, p.from_side, p.to, p.to_side, method, 0.7f, path);
            benchmark::DoNotOptimize(path.points.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
    state.SetLabel(method == PathMethod::Curve ? "curve" : method == PathMethod::Square ? "square" : "direct");
}
BENCHMARK(BM_EdgePath)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

/// A board of `cards` cards in a grid with `connections` between neighbours
/// and `groups` groups around blocks of them.
std::shared_ptr<wendle_core::board::BoardDoc> board_of(std::size_t cards, std::size_t connections, std::size_t groups)
{
    auto doc = std::make_shared<wendle_core::board::BoardDoc>();
    wendle_core::board::Board& board = doc->board;
    std::size_t const columns = 50;
    for (std::size_t g = 0; g < groups; ++g) {
        float const x = static_cast<float>(g % 20) * 1500.0f - 20.0f;
        float const y = static_cast<float>(g / 20) * 500.0f - 20.0f;
        auto group = wendle_core::board::Node::create(
            wendle_core::board::kind::Group { "Group " + std::to_string(g), {}, {} }, x, y, 1400, 400);
        if (g % 3 == 0)
            group.color = std::to_string(g % 6 + 1);
        board.nodes.push_back(std::move(group));
    }
    for (std::size_t i = 0; i < cards; ++i) {
        float const x = static_cast<float>(i % columns) * 400.0f;
        float const y = static_cast<float>(i / columns) * 260.0f;
        board.nodes.push_back(wendle_core::board::Node::create(
            wendle_core::board::kind::Text { "card " + std::to_string(i) }, x, y, 260, 140));
    }
    std::mt19937 random(20);
    for (std::size_t e = 0; e < connections; ++e) {
        std::size_t const from = e % cards;
        std::size_t const step = (e / cards) % 2 == 0 ? 1 : columns;
        std::size_t const to = (from + step) % cards;
        auto edge = wendle_core::board::Edge::create(
            board.nodes[groups + from].id, std::nullopt, board.nodes[groups + to].id, std::nullopt);
        if (e % 7 == 0)
            edge.label = "label " + std::to_string(e);
        if (e % 5 == 0)
            edge.set_style("path", "long-dashed");
        board.edges.push_back(std::move(edge));
    }
    return doc;
}

struct NoCards final : wendle_editor::board::CardDrawer {
    bool claims(wendle_core::board::Node const&) override { return false; }
    void draw(gui::ui::Ui&, wendle_core::board::Node const&, gui::Response const&) override { }
};

/// Claims every text card and draws nothing in it, as a plugin's kind of
/// card on a board made of them.
struct AllCards final : wendle_editor::board::CardDrawer {
    bool claims(wendle_core::board::Node const&) override { return true; }
    void draw(gui::ui::Ui&, wendle_core::board::Node const&, gui::Response const&) override { }
};

struct Frames {
    explicit Frames(std::shared_ptr<wendle_core::board::BoardDoc> doc, gui::Vec2 size)
        : view(std::make_unique<wendle_editor::board::BoardView>(std::move(doc), gui::id::make("bench board")))
        , screen(Rect::from_min_size({ 0, 0 }, size))
    {
        fonts.has_weight_axis = true;
    }

    /// One frame's shapes, without tessellating them.
    void frame()
    {
        gui::RawInput raw;
        raw.screen_rect = screen;
        raw.time = static_cast<double>(++frames) / 60.0;
        ctx.run(
            raw,
            [&](gui::Context& c) {
                gui::ui::Ui ui(c, gui::LayerId::background(), gui::Id { 1 }, screen);
                wendle_editor::board::BoardContext const context { .theme = theme, .fonts = fonts, .images = images };
                benchmark::DoNotOptimize(view->show(ui, screen, context, *drawer));
            },
            out);
    }

    gui::Context ctx;
    gui::FullOutput out;
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::images::Images images;
    NoCards cards;
    wendle_editor::board::CardDrawer* drawer = &cards;
    std::unique_ptr<wendle_editor::board::BoardView> view;
    Rect screen;
    std::uint64_t frames = 0;
};

/// A steady frame of 2,000 curved connections and 200 groups, all in view.
void BM_LayersFrame(benchmark::State& state)
{
    Frames f(board_of(2000, 2000, 200), { 2560, 1440 });
    f.frame();
    f.view->camera = wendle_editor::board::Camera { { 10'000, 5'000 }, 0.12f };
    for (int i = 0; i < 3; ++i)
        f.frame();
    for (auto _ : state)
        f.frame();
    state.counters["shapes"] = static_cast<double>(f.out.shapes.size());
    state.counters["routes made"] = static_cast<double>(f.view->routes_made);
}
BENCHMARK(BM_LayersFrame)->Unit(benchmark::kMillisecond);

/// The fastest steady frame of 500 claimed cards, for the goal of 5,000.
double claimed_500 = 0.0;

/// A steady frame of a board whose every card a plugin claims, seen whole:
/// 5,000 cards at most 11 times the time of 500, as every shown card asks
/// whether it is claimed.
void BM_ClaimedCardsFrame(benchmark::State& state)
{
    std::size_t const count = static_cast<std::size_t>(state.range(0));
    Frames f(board_of(count, 0, 0), { 2560, 1440 });
    AllCards all;
    f.drawer = &all;
    f.frame();
    // Zoomed out so that the 100 rows of 5,000 fit too.
    f.view->camera = wendle_editor::board::Camera { { 10'000, static_cast<float>(count / 50) * 130.0f }, 0.05f };
    for (int i = 0; i < 3; ++i)
        f.frame();
    if (f.view->claimed.size() != count) {
        state.SkipWithError("not every card was claimed");
        return;
    }
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { f.frame(); });
    if (count == 500) {
        claimed_500 = fastest.seconds();
    } else if (claimed_500 > 0.0) {
        state.counters["x_500"] = fastest.seconds() / claimed_500;
        bench_goal::at_most(state, "5,000 claimed cards against 500:", fastest.seconds() / claimed_500, 11.0, "x");
    }
}
BENCHMARK(BM_ClaimedCardsFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

/// A frame of the 2,000-card board with 3,000 connections: after one card
/// moved (range 1) or with its route cache empty (range 0); seen whole at
/// zoom 0.1 (range 0.1 given as 10) or at zoom 1 over a part of it.
void BM_FrameAfterOneMove(benchmark::State& state)
{
    bool const one_move = state.range(0) != 0;
    float const zoom = static_cast<float>(state.range(1)) / 100.0f;
    auto doc = board_of(2000, 3000, 0);
    Frames f(doc, { 1280, 800 });
    f.frame();
    f.view->camera = wendle_editor::board::Camera { { 10'000, 5'000 }, zoom };
    f.frame();
    std::uint64_t const before = f.view->routes_made;
    std::size_t frames = 0;
    for (auto _ : state) {
        if (one_move) {
            doc->change(wendle_core::board::Merge::Yes, wendle_core::board::Touched::of_card(doc->board.nodes[1000].id))
                .nodes[1000]
                .x
                += 1.0f;
        } else {
            // A fresh view has no routes yet; its first frame works all out.
            state.PauseTiming();
            f.view = std::make_unique<wendle_editor::board::BoardView>(doc, gui::id::make("bench board"));
            f.view->fitted = true;
            f.view->camera = wendle_editor::board::Camera { { 10'000, 5'000 }, zoom };
            state.ResumeTiming();
        }
        f.frame();
        ++frames;
    }
    if (one_move)
        state.counters["routes a frame"]
            = static_cast<double>(f.view->routes_made - before) / static_cast<double>(frames);
    state.SetLabel(
        std::string(one_move ? "one card moved" : "empty route cache") + (zoom < 1.0f ? ", whole board" : ", zoom 1"));
}
BENCHMARK(BM_FrameAfterOneMove)
    ->Args({ 0, 10 })
    ->Args({ 1, 10 })
    ->Args({ 0, 100 })
    ->Args({ 1, 100 })
    ->Unit(benchmark::kMillisecond);

/// A steady frame (every card's view kept, no input) of the 2,000-card board
/// with 3,000 connections at 1280 x 800, layout and painting included: seen
/// whole (cards as bars) and at zoom 1 (cards through their editors).
void BM_SteadyFrameWithCards(benchmark::State& state)
{
    float const zoom = static_cast<float>(state.range(0)) / 100.0f;
    Frames f(board_of(2000, 3000, 0), { 1280, 800 });
    f.frame();
    f.view->camera = wendle_editor::board::Camera { { 10'000, 5'000 }, zoom };
    for (int i = 0; i < 3; ++i)
        f.frame();
    for (auto _ : state)
        f.frame();
    state.counters["card views"] = static_cast<double>(f.view->cards.size());
    state.SetLabel(zoom < 1.0f ? "whole board" : "zoom 1");
}
BENCHMARK(BM_SteadyFrameWithCards)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

/// 300 text cards in view: a steady frame (range 1) against the frame that
/// builds all their editors (range 0).
void BM_TextCardsInView(benchmark::State& state)
{
    bool const steady = state.range(0) != 0;
    auto doc = std::make_shared<wendle_core::board::BoardDoc>();
    for (std::size_t i = 0; i < 300; ++i) {
        float const x = static_cast<float>(i % 20) * 64.0f;
        float const y = static_cast<float>(i / 20) * 52.0f;
        doc->board.nodes.push_back(wendle_core::board::Node::create(
            wendle_core::board::kind::Text { "Card **" + std::to_string(i) + "**\n- a line" }, x, y, 60, 48));
    }
    Frames f(doc, { 1280, 800 });
    f.view->fitted = true;
    f.view->camera = wendle_editor::board::Camera { { 640, 390 }, 1.0f };
    f.frame();
    f.frame();
    for (auto _ : state) {
        if (!steady) {
            state.PauseTiming();
            f.view->cards.clear();
            state.ResumeTiming();
        }
        f.frame();
    }
    state.counters["card views"] = static_cast<double>(f.view->cards.size());
    state.SetLabel(steady ? "steady" : "building every view");
}
BENCHMARK(BM_TextCardsInView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/// One frame of a drag of one card on the 2,000-card board: routes worked
/// out a frame against the card's own connections.
void BM_DragFrame(benchmark::State& state)
{
    auto doc = board_of(2000, 3000, 0);
    Frames f(doc, { 1280, 800 });
    f.frame();
    f.view->camera = wendle_editor::board::Camera { { 10'000, 5'000 }, 0.1f };
    f.frame();
    wendle_core::board::Node const& dragged = doc->board.nodes[1000];
    std::size_t own = 0;
    for (wendle_core::board::Edge const& e : doc->board.edges)
        own += (e.from_node == dragged.id || e.to_node == dragged.id) ? 1 : 0;
    f.view->gesture = wendle_editor::board::gesture::Move { { { dragged.id, dragged.x, dragged.y } }, { 0, 0 }, false };
    std::uint64_t const before = f.view->routes_made;
    float step = 0.0f;
    std::size_t frames = 0;
    for (auto _ : state) {
        step += 1.0f;
        f.view->move_to({ step, 0 });
        f.frame();
        ++frames;
    }
    state.counters["routes a frame"] = static_cast<double>(f.view->routes_made - before) / static_cast<double>(frames);
    state.counters["its connections"] = static_cast<double>(own);
}
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMillisecond);

/// What a point hits on a board of 1,000 cards and 1,000 curved connections.
void BM_Hit(benchmark::State& state)
{
    auto doc = board_of(1000, 1000, 0);
    Frames f(doc, { 1280, 800 });
    f.frame();
    f.view->camera = wendle_editor::board::Camera { { 10'000, 2'500 }, 0.1f };
    f.frame();
    std::mt19937 random(30);
    std::uniform_real_distribution<float> x(0.0f, 1280.0f);
    std::uniform_real_distribution<float> y(0.0f, 800.0f);
    std::vector<gui::Pos2> points;
    for (int i = 0; i < 1024; ++i)
        points.push_back({ x(random), y(random) });
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.view->hit(f.screen, points[i++ % points.size()]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_Hit)->Unit(benchmark::kMicrosecond);

// A paste of 2,000 cards with 2,000 connections into an empty board: the
// text read, every card and connection given a new id, one undo step.
void BM_PasteCards(benchmark::State& state)
{
    wendle_core::board::Board copied;
    for (int i = 0; i < 2'000; ++i) {
        copied.nodes.push_back(
            wendle_core::board::Node::create(wendle_core::board::kind::Text { "card " + std::to_string(i) },
                static_cast<float>(i % 50) * 300.0f, static_cast<float>(i / 50) * 200.0f, 260.0f, 140.0f));
    }
    for (int i = 0; i < 2'000; ++i) {
        copied.edges.push_back(wendle_core::board::Edge::create(copied.nodes[static_cast<std::size_t>(i)].id,
            std::nullopt, copied.nodes[static_cast<std::size_t>((i + 1) % 2'000)].id, std::nullopt));
    }
    std::string const text = copied.to_json();
    for (auto _ : state) {
        state.PauseTiming();
        wendle_editor::board::BoardView view(
            std::make_shared<wendle_core::board::BoardDoc>(), gui::id::make("paste-bench"));
        state.ResumeTiming();
        view.paste(text, { 0, 0 });
        benchmark::DoNotOptimize(view.doc().board.nodes.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PasteCards)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
