#pragma once

// The graph of the vault's notes as a tab's view: the whole vault, or the
// notes around one note to a depth.

#include <string>
#include <string_view>

#include "wendle_ui/views.hpp"

namespace wendle_ui::graph {

class GraphView final : public views::View {
public:
    /// Made from a kept state text: empty for the whole vault, or "around:"
    /// and a depth. The text is kept as given so the tab restores as it was.
    explicit GraphView(std::string_view state)
        : m_state(state)
    {
    }

    std::string title() const override { return "Graph"; }
    icons::Icon icon() const override { return icons::Icon::Graph; }
    std::string state() const override { return m_state; }

private:
    std::string m_state;
};

} // namespace wendle_ui::graph
