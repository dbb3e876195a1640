// Reads a graph from standard input and prints the graph view's layout after
// each of a number of steps, as exact hex floats. Input: a line "dots links
// steps heat dragged" (dragged is -1 for none), one line "x y shown" per dot
// in hex floats, then one line "a b" per link. Output: per step, one line
// "x y" per dot, then the heat.

#include <cstdio>
#include <iostream>
#include <string>

#include "wendle_core/vault/queries.hpp"
#include "wendle_ui/graph.hpp"

int main()
{
    std::size_t dots = 0;
    std::size_t links = 0;
    int steps = 0;
    std::string heat_text;
    long dragged = -1;
    if (!(std::cin >> dots >> links >> steps >> heat_text >> dragged))
        return 2;
    std::vector<gui::Vec2> at(dots);
    std::vector<bool> shown(dots);
    wendle_core::vault::Graph graph;
    for (std::size_t i = 0; i < dots; ++i) {
        std::string x;
        std::string y;
        int on = 0;
        if (!(std::cin >> x >> y >> on))
            return 2;
        at[i] = { std::stof(x), std::stof(y) };
        shown[i] = on != 0;
        graph.nodes.push_back("/v/" + std::to_string(i) + ".md");
    }
    for (std::size_t i = 0; i < links; ++i) {
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        if (!(std::cin >> a >> b))
            return 2;
        graph.edges.emplace_back(a, b);
    }
    wendle_ui::graph::GraphView view("");
    view.rebuild(1, graph, [](std::filesystem::path const&) { return nullptr; });
    view.read_shown({});
    for (std::size_t i = 0; i < dots; ++i)
        view.dots[i].pos = at[i];
    view.shown = shown;
    view.heat = std::stof(heat_text);
    if (dragged >= 0)
        view.dragged = static_cast<std::uint32_t>(dragged);
    for (int step = 0; step < steps; ++step) {
        view.step();
        for (auto const& dot : view.dots)
            std::printf("%a %a\n", static_cast<double>(dot.pos.x), static_cast<double>(dot.pos.y));
        std::printf("%a\n", static_cast<double>(view.heat));
    }
}
