#pragma once

// The dashboard a plugin might add as a kind of tab: a "New note" button,
// three counts of the vault, the notes opened lately and the vault's tags,
// drawn afresh every frame from what the tab is given, then a sample plugin
// view with every part a plugin can show.

#include <span>
#include <string>

#include "wendle_ui/views.hpp"

namespace wendle_ui::plugin_view {
class HubCell;
} // namespace wendle_ui::plugin_view

namespace wendle_app::demo {

class Dashboard final : public wendle_ui::views::View {
public:
    Dashboard() = default;
    /// Its plugin view's code is coloured through `hub`, which outlives it.
    explicit Dashboard(std::shared_ptr<wendle_ui::plugin_view::HubCell> hub)
        : m_hub(std::move(hub))
    {
    }

    static constexpr std::size_t ROWS = 8;
    static constexpr std::size_t CHIPS = 24;
    static constexpr float WIDTH = 640.0f;

    std::string title() const override { return "Dashboard"; }
    /// The chart icon the dashboard screen registers, else `list`.
    wendle_ui::icons::Icon icon() const override;
    wendle_ui::views::Width width() const override { return wendle_ui::views::Width::fixed(WIDTH); }
    void show(gui::ui::Ui& ui, wendle_ui::views::ViewEnv& env) override;
    std::string state() const override { return {}; }

private:
    std::shared_ptr<wendle_ui::plugin_view::HubCell> m_hub;
};

/// The notes of the tree, folders entered.
std::size_t notes_in(std::span<wendle_core::vault::Node const> tree);

} // namespace wendle_app::demo
