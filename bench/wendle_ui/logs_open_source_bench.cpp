// What the Logs and Open source pages cost a frame. Targets: the log view
// over a full journal of 5,000 entries with a filter typed at least 500
// frames a second; the Open source page with 200 works and one MIT licence
// text open at least 300 frames a second.

#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "../goal.hpp"
#include "gui/headless.hpp"
#include "gui/interact.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/logs_page.hpp"
#include "wendle_ui/open_source.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page.hpp"
#include "wendle_ui/settings_page/open_source.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

namespace sp = wendle_ui::settings_page;
using gui::input::Event;

// A page's body in a column of the overlay's width, with the clicks and
// typing its set-up needs.
struct PageBench {
    gui::headless::Headless h { { 760, 900 } };
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::settings::Settings settings;
    sp::SettingsEnv env { .theme = theme, .fonts = fonts };
    std::vector<sp::Action> actions;
    // Moves on by a sixtieth of a second with each run, so the page sees time pass as at 60 frames
    // a second.
    double time = 1.0;

    PageBench()
    {
        theme.apply(h.ctx());
        // bounds finds widgets through the accessibility nodes in the output; without them click
        // and type would find no target.
        gui::set_accessibility(h.ctx(), true);
    }

    // Runs one frame of the page with the given events. The actions are cleared first, so
    // afterwards they hold only what this frame asked for.
    gui::FullOutput const& run(sp::Page& page, std::vector<Event> events = {})
    {
        gui::input::RawInput raw;
        raw.events = std::move(events);
        time += 1.0 / 60.0;
        raw.time = time;
        actions.clear();
        return h.run(std::move(raw), [&](gui::Context& ctx) {
            gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("page"),
                gui::Rect::from_min_size({ 20, 0 }, { 700, 900 }));
            sp::PageContext context {
                .open = std::nullopt, .settings = settings, .env = env, .actions = actions, .kit = { theme, fonts }
            };
            page.show(ui, context);
        });
    }

    // Costs a frame of its own, since it draws the page without input to learn where things are
    // now. Nodes without width are passed over, and the result is empty when none matches.
    std::optional<gui::Rect> bounds(sp::Page& page, gui::Id id)
    {
        gui::FullOutput const& out = run(page);
        if (out.accessibility)
            for (auto const& node : out.accessibility->nodes)
                if (node.id.value == id.value && node.bounds.width() > 0.0f)
                    return node.bounds;
        return std::nullopt;
    }

    bool click(sp::Page& page, gui::Id id)
    {
        std::optional<gui::Rect> const r = bounds(page, id);
        if (!r)
            return false;
        gui::Pos2 const at = r->center();
        // Move, press and release arrive in one frame, in that order, so the pointer is already
        // over the widget when the button goes down.
        run(page,
            { gui::input::PointerMovedEvent { at },
                gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, true, {} },
                gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, false, {} } });
        return true;
    }

    // The click gives the field the focus and the text follows in the next frame. If the field
    // isn't found nothing is typed, and the caller isn't told.
    void type(sp::Page& page, gui::Id field, std::string const& text)
    {
        if (click(page, field))
            run(page, { gui::input::TextEvent { text } });
    }
};

void BM_LogsFrame(benchmark::State& state)
{
    wendle_core::journal::Journal journal;
    // Fills the journal to its capacity, so the page is measured at its largest.
    for (std::size_t i = 0; i < wendle_core::journal::Journal::CAPACITY; ++i) {
        wendle_core::journal::Entry e;
        e.source = "wendle_app::shell";
        // Only every seventh message contains "disk", and no other field does, so the filter typed
        // below matches 715 of 5,000 entries.
        e.message = i % 7 == 0 ? "disk full on " + std::to_string(i) : "frame " + std::to_string(i) + " drawn";
        e.fields = { { "path", "/tmp/file" + std::to_string(i % 50) } };
        if (i % 3 == 0)
            e.plugin = "acme.sample";
        // Entries are one second apart and in rising order, with the five levels taking turns.
        e.time = 1709647327.0 + static_cast<double>(i);
        e.level = static_cast<std::uint8_t>(i % 5);
        journal.push(std::move(e));
    }
    wendle_ui::logs_page::LogsPage page { journal };
    PageBench bench;
    // Typed through the page's own search field, so the filter is set the way a user sets it,
    // before any timing.
    bench.type(page, gui::id::make("logs-search"), "disk");
    for (int i = 0; i < 3; ++i)
        bench.run(page);
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { bench.run(page); });
    // This counter averages over all iterations, while the goal below takes the fastest frame, so
    // the two figures can differ.
    state.counters["frames/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Turns seconds a frame into frames a second: 0.002 s is exactly the 500 asked for.
    bench_goal::at_least(state, "the log view at", 1.0 / fastest.seconds(), 500.0, " frames a second");
}
BENCHMARK(BM_LogsFrame)->Unit(benchmark::kMicrosecond);

void BM_OpenSourceFrame(benchmark::State& state)
{
    namespace os = wendle_ui::open_source;
    static constexpr std::array<std::string_view, 1> TEXTS { "MIT License\n\nCopyright (c) 2024 Example makers\n\n"
                                                             "Permission is hereby granted, free of charge, to any "
                                                             "person obtaining a copy\nof this software and "
                                                             "associated documentation files (the \"Software\"), to "
                                                             "deal\nin the Software without restriction.\n" };
    static constexpr std::array<os::LicenseFile, 1> FILE { { { "LICENSE", 0 } } };
    static constexpr std::array<std::string_view, 6> LICENSES { "MIT", "Apache-2.0", "BSD-3-Clause",
        "LGPL-2.1-or-later", "MIT OR Apache-2.0", "Zlib" };
    std::vector<std::string> names;
    // All names are in place before the table is built from them, so the vector doesn't grow and
    // move its strings meanwhile.
    for (int i = 0; i < 200; ++i)
        names.push_back("package-" + std::to_string(i));
    std::vector<os::Work> table;
    // Licences repeat every six works, so works 0 and 6 are both "MIT"; all works share the one
    // licence file.
    for (std::size_t i = 0; i < names.size(); ++i)
        table.push_back({ .name = names[i],
            .version = "1.2.3",
            .license = LICENSES[i % LICENSES.size()],
            .repository = "https://example.org/project",
            .description = "A library wendle links.",
            .holder = "Example makers",
            .files = FILE,
            .kind = os::Kind::Package });
    // The table and the names behind it are declared earlier, so they outlive the page.
    sp::OpenSource page { table, TEXTS };
    PageBench bench;
    // Index 0 is the first row. The result of the click isn't looked at here; the check of
    // page.open() below covers a row that wasn't found as well as one that didn't open.
    bench.click(page, gui::id::child(gui::id::make("open-source-row"), std::size_t { 0 }));
    for (int i = 0; i < 3; ++i)
        bench.run(page);
    // With nothing open the loop would time the plain list and not the licence text.
    if (!page.open())
        state.SkipWithError("the first work didn't open");
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { bench.run(page); });
    state.counters["frames/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    bench_goal::at_least(state, "the Open source page at", 1.0 / fastest.seconds(), 300.0, " frames a second");
}
BENCHMARK(BM_OpenSourceFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
