// The developer's performance view of the Logs page: the UI thread's frame
// figures, memory, the GPU, the timed parts of a frame, the plugins' script
// times, the start-up steps, what keeps asking to draw and the slowest frames.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/texture_manager.hpp"
#include "wendle_perf/budget.hpp"
#include "wendle_ui/logs_page.hpp"
#include "wendle_ui/plugins_page.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/settings_row.hpp"

namespace wendle_ui::logs_page {

namespace {

    using icons::Icon;

    // The shortest decimal that reads back as the value.
    std::string shortest(double value)
    {
        // Fixed notation writes out every digit and never an exponent, so a very large or very
        // small value may not fit in the 64 characters.
        std::array<char, 64> buffer {};
        auto [end, error]
            = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
        // to_chars reports an error when the digits don't fit. The text then comes from fmt, whose
        // default form may use an exponent.
        if (error != std::errc())
            return fmt::format("{}", value);
        // to_chars writes no terminating zero, so the string has to be cut at the end it returned.
        return std::string(buffer.data(), end);
    }

    // Keys are matched exactly, case and punctuation included, so a part renamed where it is timed
    // must be renamed here too or it shows under its raw name. Keep the array size equal to the
    // number of rows: a larger size would leave empty pairs at the end, and an empty name would
    // match one of them.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 43> PART_NAMES { {
        { "autosave", "Autosave" },
        { "shortcuts", "Shortcuts" },
        { "attachments", "Attachments" },
        { "show_status", "Status bar" },
        { "show_sidebar", "Sidebar" },
        { "show_editors", "Editors" },
        { "show_palette", "Quick switcher" },
        { "show_settings", "Settings" },
        { "show_overlays", "Dialogs and menus" },
        { "show_tab_strips", "Tab strips" },
        { "show_side_panel", "Side panel" },
        { "settings page", "A settings page" },
        { "settings: drawn", "Settings: drawn" },
        { "settings: what it was asked", "Settings: doing what was asked" },
        { "open_settings", "Opening Settings" },
        { "open_settings: looks", "Opening Settings: themes and icons" },
        { "open_settings: pages", "Opening Settings: plugins' pages" },
        { "open_settings: plugins", "Opening Settings: plugins" },
        { "pump_scripts", "Plugins' messages" },
        { "refresh_corpus", "Search index" },
        { "keep_look_current", "Theme and icons" },
        { "on_focus_change", "Coming back to the window" },
        { "focus: look", "Coming back: themes and icons" },
        { "focus: rescan", "Coming back: rescanning the vault" },
        { "focus: settings lists", "Coming back: Settings' lists" },
        { "rescan: folders", "Rescan: walking the folders" },
        { "rescan: taken in", "Rescan: taking in what its thread read" },
        { "rescan: index file", "Rescan: saving the tag index" },
        { "rescan: tags", "Rescan: tags" },
        { "rescan: links", "Rescan: links" },
        { "sidebar: notes", "Sidebar: the notes" },
        { "sidebar: tags", "Sidebar: tags" },
        { "sidebar: plugins' sections", "Sidebar: plugins' sections" },
        { "editor: painted", "Editor: painting" },
        { "editor: parse", "Editor: reading the note's markdown" },
        { "editor: parse: markdown", "Editor: parsing the markdown" },
        { "editor: parse: code blocks", "Editor: finding code blocks" },
        { "editor: parse: diagrams", "Editor: finding diagrams" },
        { "editor: lines laid out", "Editor: laying out the lines in sight" },
        { "editor: word count", "Editor: counting words" },
        { "editor: find", "Editor: finding in the note" },
        { "editor: link peek", "Editor: link previews" },
        { "editor: scrollbar", "Editor: scrollbar and minimap" },
    } };

    // One row of a card. It owns its strings because the callers fill it with freshly formatted
    // text, which has to last until group_lines draws the row.
    struct Line {
        Icon icon;
        std::string text;
        // Empty for a row that is a message alone, such as "Nothing timed yet".
        std::string value;
    };

    // Draws the rows as one card, in the order given, with every icon in the theme's muted text
    // colour.
    void group_lines(gui::ui::Ui& ui, widgets::Kit const& kit, std::vector<Line> const& lines)
    {
        kit.group(ui, [&](gui::ui::Ui& card) {
            for (Line const& line : lines) {
                widgets::GroupLine group { .icon = line.icon,
                    .icon_color = kit.theme.text_muted,
                    .text = line.text,
                    .pills = {},
                    .value = std::nullopt };
                // An empty value leaves the optional unset, so the row is handed over as having no
                // value rather than a blank one.
                if (!line.value.empty())
                    group.value = line.value;
                kit.group_line(card, group);
            }
        });
    }

    // A caption followed by its card. The memory figures call group_lines directly instead,
    // because a sparkline stands between their caption and their card.
    void section(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view caption, std::vector<Line> const& lines)
    {
        kit.caption_inset(ui, caption, 0.0f);
        group_lines(ui, kit, lines);
    }

} // namespace

std::string ms_text(double ms)
{
    // Below ten milliseconds a second decimal is kept, as short parts would otherwise look alike:
    // 0.04 and 0.01 give "0.04 ms" and "0.01 ms", where one decimal would make both "0.0 ms".
    return ms < 10.0 ? fmt::format("{:.2f} ms", ms) : fmt::format("{:.1f} ms", ms);
}

std::string bytes_text(std::uint64_t bytes)
{
    // The larger unit is tested first, and each limit belongs to the larger unit: 1,048,576 bytes
    // give "1.0 MB" and 1024 bytes give "1 KB".
    if (bytes >= 1'048'576)
        return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1'048'576.0);
    // Dividing by 1024 is exact in a double here, so the text has as many decimals as the quotient
    // needs: 2048 gives "2 KB", 1536 "1.5 KB" and 1025 "1.0009765625 KB".
    if (bytes >= 1024)
        return fmt::format("{} KB", shortest(static_cast<double>(bytes) / 1024.0));
    return fmt::format("{} B", bytes);
}

// Takes a double because it is given averages, which needn't be whole. Below a thousand the
// fraction is kept in full, so 12.25 stays "12.25"; script_line has its own whole-number version
// for totals.
std::string allocs_text(double count)
{
    if (count >= 1'000'000.0)
        return fmt::format("{:.1f}M", count / 1'000'000.0);
    if (count >= 1000.0)
        return fmt::format("{:.1f}k", count / 1000.0);
    return shortest(count);
}

// The result views either a literal from the table or the caller's own characters, so it is valid
// no longer than the name passed in.
std::string_view part_name(std::string_view name)
{
    for (auto const& [part, label] : PART_NAMES)
        if (part == name)
            return label;
    return name;
}

std::string part_line(wendle_perf::ScriptPart const& part)
{
    // A count of one is worded as "once"; other counts, zero included, read "N times".
    std::string const times = part.count == 1 ? std::string("once") : fmt::format("{} times", part.count);
    return fmt::format("{} · {:.1f} ms in all · at most {:.1f} ms", times, part.total_ms, part.max_ms);
}

std::string script_line(wendle_perf::ScriptTime const& time)
{
    // The count is a whole number, so it is printed plainly below a thousand: 300 gives "300",
    // 1500 "1.5k" and 2,500,000 "2.5M".
    std::string allocs;
    if (time.allocations > 999'999)
        allocs = fmt::format("{:.1f}M", static_cast<double>(time.allocations) / 1'000'000.0);
    else if (time.allocations >= 1000)
        allocs = fmt::format("{:.1f}k", static_cast<double>(time.allocations) / 1000.0);
    else
        allocs = fmt::format("{}", time.allocations);
    // Stays empty when no slowest call is recorded, so the line then ends after "allocs" without a
    // dangling separator.
    std::string slowest;
    if (time.slowest)
        slowest = fmt::format(" · slowest {} {:.1f} ms", time.slowest->first, time.slowest->second);
    return fmt::format("{} calls · {:.1f} ms · {} allocs{}", time.calls, time.total_ms, allocs, slowest);
}

void LogsPage::performance(gui::ui::Ui& ui, settings_page::PageContext& context)
{
    widgets::Kit const& kit = context.kit;
    settings_page::SettingsEnv const& env = context.env;
    gui::Context& ctx = ui.ctx();
    // Asked for on each frame the view is drawn, so the figures keep moving while nothing else
    // causes a repaint. The delay matches the half second for which a summary is kept.
    ctx.request_repaint_after(0.5);
    double const now = ctx.input().time;
    // The first frame has no summary and takes one at once. After that, one taken at 10.0 s serves
    // a frame at 10.3 s and is replaced at 10.5 s.
    if (!m_summary || now >= m_taken + 0.5) {
        m_summary = m_summarize(now);
        m_taken = now;
    }
    // Refers into m_summary, and both columns below read it, so m_summary mustn't be assigned
    // again before the split at the end has drawn them.
    wendle_perf::Summary const& s = *m_summary;

    kit.caption_inset(ui, fmt::format("THIS SESSION, {} FRAMES", s.frames), 0.0f);
    // These strings need names of their own: the stats array below holds views into them, and
    // temporaries would be gone before kit.stats reads them. The order here must match the indexes
    // used there.
    std::array<std::string, 5> const values { ms_text(s.median_ms), ms_text(s.p95_ms), ms_text(s.median_before_ms),
        fmt::format("{}", s.median_allocations), fmt::format("{:.1f}", s.per_second) };
    std::array<std::pair<std::string_view, std::string_view>, 5> const stats { {
        { values[0], "a frame, typically" },
        { values[1], "95 in 100 take less" },
        { values[2], "drawn in full" },
        { values[3], "allocations a frame" },
        { values[4], "frames a second, lately" },
    } };
    kit.stats(ui, stats);

    // The left column. It captures the locals by reference, so it can be used only while this call
    // is running.
    auto left = [&](gui::ui::Ui& column) {
        std::vector<double> ms;
        ms.reserve(s.points.size());
        for (wendle_perf::Point const& p : s.points)
            ms.push_back(p.ms);
        kit.caption_inset(column, "THE LAST MINUTE", 0.0f);
        kit.sparkline(column, ms, "ms", 110.0f);

        // The series is in bytes and is scaled for the "MB" label with the same divisor as
        // bytes_text: 52,428,800 becomes 50.
        std::vector<double> heap;
        heap.reserve(s.heap_series.size());
        for (double bytes : s.heap_series)
            heap.push_back(bytes / 1'048'576.0);
        kit.caption_inset(column, "MEMORY", 0.0f);
        kit.sparkline(column, heap, "MB", 70.0f);
        group_lines(column, kit,
            { { Icon::Info, "In use now", bytes_text(s.heap) },
                { Icon::Alert, "The most at once, this session", bytes_text(s.peak) } });

        gui::TextureManager const& textures = ctx.tex_manager();
        section(column, kit, "THE GPU",
            { { Icon::Image, fmt::format("{} textures held", textures.count()), bytes_text(textures.bytes()) },
                { Icon::List, "Draw calls a frame, typically", fmt::format("{}", s.median_draw_calls) },
                { Icon::ArrowUp, "Textures sent, the last minute", bytes_text(s.texture_bytes) } });

        std::vector<Line> parts;
        // Takes the first twelve averages in the order the summary lists them; nothing is sorted
        // here.
        for (std::size_t i = 0; i < std::min<std::size_t>(s.averages.size(), 12); ++i) {
            wendle_perf::Average const& a = s.averages[i];
            // The label is copied into a string because part_name returns a view. The average
            // bytes are turned into a whole number for bytes_text.
            parts.push_back({ Icon::Clock, std::string(part_name(a.name.text())),
                fmt::format("{} · {} allocs · {}", ms_text(a.ms), allocs_text(a.allocations),
                    bytes_text(wendle_perf::saturating_u64(a.bytes))) });
        }
        // A row with an empty value stands in, so the section says why it has no figures.
        if (parts.empty())
            parts.push_back({ Icon::Clock, "Nothing timed yet", {} });
        section(column, kit, "WHERE THE TIME GOES", parts);

        // The card is a flat list: each plugin gives one row of totals, followed by a row for each
        // of its timed parts. The part rows repeat the plugin's name to show whose they are.
        std::vector<Line> scripts;
        for (auto const& [plugin, time] : env.script_times) {
            std::string const name = name_of(env, plugin);
            scripts.push_back({ Icon::Plugin, name, script_line(time) });
            for (wendle_perf::ScriptPart const& part : time.parts)
                scripts.push_back({ Icon::Clock, fmt::format("{}: {}", name, part.name), part_line(part) });
        }
        if (scripts.empty())
            scripts.push_back({ Icon::Plugin, "No plugin's script is running", {} });
        section(column, kit, "PLUGINS' SCRIPTS", scripts);
    };

    // The right column, under the same limit on its lifetime as the left one.
    auto right = [&](gui::ui::Ui& column) {
        std::vector<Line> steps;
        for (wendle_perf::Step const& step : s.steps)
            steps.push_back({ Icon::Clock, plugins_page::capitalized(step.label.text()), ms_text(step.ms) });
        section(column, kit, "STARTING", steps);

        std::vector<Line> causes;
        // At most six causes, in the summary's order.
        for (std::size_t i = 0; i < std::min<std::size_t>(s.causes.size(), 6); ++i)
            causes.push_back(
                { Icon::Restore, s.causes[i].cause.text(), fmt::format("in {} frames", s.causes[i].count) });
        if (causes.empty())
            causes.push_back({ Icon::Restore, "Nothing: it's been idle", {} });
        section(column, kit, "WHAT ASKED TO DRAW AGAIN, THE LAST 10 SECONDS", causes);

        std::vector<Line> slow;
        // At most six frames, each naming up to the first three of its parts, so a row reads like
        // "21.5 ms: Sidebar 9.00 ms, Editors 7.25 ms".
        for (std::size_t i = 0; i < std::min<std::size_t>(s.slowest.size(), 6); ++i) {
            wendle_perf::Frame const& frame = s.slowest[i];
            std::string parts;
            for (std::size_t p = 0; p < std::min<std::size_t>(frame.parts.size(), 3); ++p) {
                // The separator goes before each part but the first, so none is left at the end.
                if (p > 0)
                    parts += ", ";
                parts += fmt::format("{} {}", part_name(frame.parts[p].name.text()), ms_text(frame.parts[p].ms));
            }
            slow.push_back(
                { Icon::Alert, fmt::format("{}: {}", ms_text(frame.ms), parts), fmt::format("at {:.1f} s", frame.at) });
        }
        section(column, kit, "SLOWEST FRAMES", slow);
    };
    // Both columns are drawn from here; up to this point they were only defined.
    kit.split(ui, left, right, 20.0f, 300.0f);
}

} // namespace wendle_ui::logs_page
