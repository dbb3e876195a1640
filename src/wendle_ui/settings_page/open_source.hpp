#pragma once
// The Open source page: the works wendle is built from and their licences,
// broken down by licence family in a bar and a legend, filtered, and one
// work opened with its links and licence texts.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "wendle_ui/open_source.hpp"
#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::settings_page {

/// One family in the bar and the legend.
struct Breakdown {
    std::string family;
    std::size_t count = 0;
    gui::Color32 color;
};

/// The families the legend names on their own at `width`: as many of the
/// largest as fit on one line (5 to 10), and every one with conditions.
std::vector<std::string> legend_named(gui::ui::Ui const& ui, widgets::Kit const& kit,
    std::span<std::pair<std::string, std::size_t> const> counts, float width);
/// The named families in count order with their colours, then "Other" for
/// the rest when there is any.
std::vector<Breakdown> license_breakdown(theme::Theme const& theme,
    std::span<std::pair<std::string, std::size_t> const> counts, std::vector<std::string> const& named);
/// A link's text with an optional icon before it, its middle on `cy`; true
/// when it was clicked.
bool link_line(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view text, std::optional<icons::Icon> icon,
    float left, float cy, float max_width, gui::Id id);
/// A licence text in monospace in a well across the region.
void license_text(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view text);
/// "BUILT WITH 8 THEME PALETTES AND 1 FONT UNDER 2 LICENSES".
std::string built_with(std::span<open_source::Work const> table, std::size_t families);
/// The SPDX License List's page of one identifier.
std::string spdx_page(std::string_view id);

class OpenSource final : public Page {
public:
    /// Shows the program's own table unless a test hands another.
    OpenSource() = default;
    OpenSource(std::span<open_source::Work const> table, std::span<std::string_view const> texts)
        : m_table(table)
        , m_texts(texts)
    {
    }

    std::string_view id() const override { return "open-source"; }
    std::string_view title() const override { return "Open source"; }
    icons::Icon icon() const override { return icons::Icon::Info; }
    Place place() const override { return Place::Foot; }
    void show(gui::ui::Ui& ui, PageContext& context) override;

    std::optional<std::size_t> open() const { return m_open; }
    std::optional<std::string> const& selected() const { return m_selected; }

private:
    void details(gui::ui::Ui& ui, PageContext& context, open_source::Work const& work, std::string const& family);

    std::optional<std::span<open_source::Work const>> m_table;
    std::span<std::string_view const> m_texts;
    std::vector<std::string> m_own_families;
    std::optional<std::size_t> m_open;
    std::string m_filter;
    std::optional<std::string> m_selected;
    float m_cached_width = -1.0f;
    float m_cached_measure = -1.0f;
    std::shared_ptr<std::vector<std::string> const> m_named;
};

} // namespace wendle_ui::settings_page
