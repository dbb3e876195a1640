// The sidebar's list: a plugin's section with 30 of its items in view, whose
// rows out of sight only take their room, so 10,000 items must cost little
// more than 100; and 2,000 tags in view, whose grouping and words are worked
// out only when they change, so an unchanged frame must cost a small part of
// one that works them out again.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gui/context.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/sections.hpp"
#include "wendle_ui/sidebar/frame.hpp"
#include "wendle_ui/sidebar/row.hpp"
#include "wendle_ui/sidebar/section.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

namespace fs = std::filesystem;
using wendle_core::vault::Node;
using wendle_ui::sections::Item;
using wendle_ui::sections::Open;
using wendle_ui::sections::Section;
using namespace wendle_ui::sidebar;

/// A window of the sidebar's width and `height`, whose frames draw the
/// sidebar from `context` and take no input.
class Window {
public:
    explicit Window(float height)
        : m_height(height)
    {
        m_theme.apply(m_ctx);
    }

    wendle_ui::theme::Theme const& theme() const { return m_theme; }
    wendle_ui::fonts::FontSet const& fonts() const { return m_fonts; }
    Sidebar sidebar;

    void frame(SidebarContext const& context)
    {
        gui::input::RawInput raw;
        raw.screen_rect = gui::Rect::from_min_size({ 0, 0 }, { DEFAULT_WIDTH, m_height });
        raw.events.push_back(gui::input::PointerMovedEvent { { 120, 20 } });
        m_ctx.run(
            raw,
            [&](gui::Context& c) {
                gui::ui::Ui ui(c, gui::LayerId::background(), gui::id::make("bench"), c.screen_rect());
                m_actions.clear();
                show(ui, gui::Rect::from_min_size({ 0, 0 }, { DEFAULT_WIDTH, m_height }), sidebar, context, m_actions);
            },
            m_out);
    }

private:
    float m_height;
    gui::Context m_ctx;
    wendle_ui::theme::Theme m_theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet m_fonts;
    Actions m_actions;
    gui::output::FullOutput m_out;
};

std::vector<Node> const ROOTS { { "Welcome", "/vault/Welcome.md", std::nullopt } };

void BM_SidebarSectionItems(benchmark::State& state)
{
    auto const count = static_cast<std::size_t>(state.range(0));
    // The notes section folded, then the section's header and 30 rows.
    constexpr std::size_t IN_VIEW = 30;
    float const height = LIST_TOP + SECTION_HEADER_HEIGHT + 10.0f + SECTION_HEADER_HEIGHT + ROW_HEIGHT * IN_VIEW;
    Window window(height);
    window.sidebar.closed_sections.insert("notes");
    std::vector<Section> sections { Section { "bench/items", "Items", {}, {} } };
    for (std::size_t i = 0; i < count; ++i) {
        std::string const id = std::to_string(i);
        sections[0].items.push_back(
            Item::leaf(id, "Item " + id, wendle_ui::icons::Icon::File, Open::of_note("/vault/Item " + id + ".md")));
    }
    SidebarContext const context { .theme = window.theme(),
        .fonts = window.fonts(),
        .vault = fs::path("/vault"),
        .roots = ROOTS,
        .sections = sections };
    for (int i = 0; i < 3; ++i)
        window.frame(context);
    for (auto _ : state)
        window.frame(context);
    state.counters["items"] = static_cast<double>(count);
}
BENCHMARK(BM_SidebarSectionItems)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

/// 2,000 tags as the index lists them: 150 groups of a bare tag and up to
/// twelve nested ones, and loose tags between, carried by 3,000 notes.
struct Tagged {
    wendle_core::vault::NoteIndex index;
    std::vector<std::pair<std::string, std::size_t>> tags;

    Tagged()
    {
        std::vector<std::string> all;
        for (int g = 0; all.size() < 2000; ++g) {
            std::string const head = "topic" + std::to_string(1000 + g);
            all.push_back(head);
            if (g % 4 == 3)
                continue;
            for (int n = 0; n < g % 13 && all.size() < 2000; ++n)
                all.push_back(head + "/part" + std::to_string(n));
        }
        for (std::size_t note = 0; note < 3000; ++note) {
            std::vector<std::string> carried { all[note % all.size()], all[(note * 7 + 3) % all.size()] };
            index.put("/vault/Note " + std::to_string(note) + ".md",
                wendle_core::vault::NoteMeta::from_text_with("", std::move(carried)));
        }
        tags = index.all();
    }
};

void BM_SidebarTags(benchmark::State& state)
{
    bool const changing = state.range(0) != 0;
    float const height = 800.0f;
    Window window(height);
    window.sidebar.closed_sections.insert("notes");
    Tagged tagged;
    for (std::size_t i = 0; i < tagged.tags.size(); i += 40)
        window.sidebar.open_groups.insert(tagged.tags[i].first.substr(0, tagged.tags[i].first.find('/')));
    std::vector<std::pair<std::string, std::size_t>> tags = tagged.tags;
    auto context = [&] {
        return SidebarContext { .theme = window.theme(),
            .fonts = window.fonts(),
            .vault = fs::path("/vault"),
            .roots = ROOTS,
            .tags = tags,
            .index = &tagged.index };
    };
    for (int i = 0; i < 3; ++i)
        window.frame(context());
    std::size_t flip = 0;
    for (auto _ : state) {
        // A count that changes has the grouping worked out again.
        if (changing)
            tags[0].second = 1 + (++flip & 1);
        window.frame(context());
    }
    state.counters["tags"] = static_cast<double>(tags.size());
    state.counters["groups"] = static_cast<double>(window.sidebar.tag_words.groups.size());
}
BENCHMARK(BM_SidebarTags)->ArgName("rebuilt")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
