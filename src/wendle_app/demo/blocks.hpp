#pragma once

// What a plugin might add to how notes read: fenced "bars" blocks drawn as a
// bar chart, and "{{today}}" shown as the local date.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_core/markdown/syntax.hpp"
#include "wendle_ui/diagrams.hpp"

namespace wendle_app::demo {

/// Lines "label: number" as horizontal bars in SVG, 440 points wide.
class Bars final : public wendle_ui::diagrams::BlockRenderer {
public:
    std::string_view id() const override { return "demo/bars"; }
    /// "bars" in any letter case.
    bool draws(std::string_view lang) const override;
    wendle_ui::diagrams::Rendered render(
        std::string_view source, wendle_ui::diagrams::RenderArgs const& args) const override;
    bool fills_width() const override { return false; }
    std::uint64_t revision() const override { return 0; }
};

/// The shortest plain decimal that reads back as the same float: "440",
/// "12.5".
std::string number_text(float value);

/// Each "{{today}}" in a line, shown as the local date ("%Y-%m-%d").
class Today final : public wendle_core::markdown::syntax::Syntax {
public:
    /// Seconds since 1970, asked anew for every occurrence.
    using Clock = std::uint64_t (*)();
    explicit Today(Clock clock = nullptr)
        : m_clock(clock)
    {
    }

    std::string id() const override { return "demo/today"; }
    wendle_core::markdown::syntax::Look look() const override;
    void find(std::string_view line, std::vector<wendle_core::markdown::syntax::Found>& out) const override;

private:
    Clock m_clock;
};

} // namespace wendle_app::demo
