/*
 * Draws a settings page that lists the journal's lines, filtered by source, level and search text,
 * with the log-file settings below. Each frame `show` picks the view, and `log` first has
 * `settle_source` make the chosen source fit the current plugin list, then counts, draws the
 * controls and lists the lines. A request from `open_item` waits in a member until that step. What
 * was read from the journal is kept between frames and read again when the journal's change count
 * or a filter differs. Copies, setting changes and opening the folder leave as entries in
 * `context.actions`.
 */
#include "wendle_ui/logs_page.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/log_row.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::logs_page {

namespace {

    using gui::Rect;
    using wendle_core::journal::Entry;
    using wendle_core::journal::Journal;
    namespace sa = settings_page::action;

    // Indexed by an entry's level, the gravest first. The filters below compare levels as numbers,
    // so they depend on this order.
    constexpr std::array<std::string_view, 5> LEVEL_WORDS { "error", "warning", "info", "debug", "trace" };
    constexpr float ROW = 30.0f;

    // Levels past the table take its last word: 7 reads "trace".
    std::string_view level_word(std::uint8_t level)
    {
        return LEVEL_WORDS.at(std::min<std::size_t>(level, LEVEL_WORDS.size() - 1));
    }

    std::string source_name(settings_page::SettingsEnv const& env, Entry const& entry)
    {
        return entry.plugin ? name_of(env, *entry.plugin) : std::string("wendle");
    }

    // `show` is the place picked in the level control: 0 lets all through, 1 errors and warnings,
    // 2 errors alone. The counts in `log` repeat these tests, so change both together.
    bool level_passes(std::size_t show, std::uint8_t level)
    {
        if (show == 0)
            return true;
        if (show == 1)
            return level <= 1;
        return level == 0;
    }

    // `source` past the end of the plugin list counts as wendle's own lines.
    bool source_passes(std::size_t source, std::vector<std::string> const& plugins, Entry const& entry)
    {
        if (source == 0)
            return true;
        // Choices 0 and 1 are fixed, so plugins start at 2: with two plugins, 3 means
        // `plugins[1]`. Testing `source >= 2` first keeps the unsigned subtraction from wrapping.
        if (source >= 2 && source - 2 < plugins.size())
            return entry.plugin && *entry.plugin == plugins[source - 2];
        return !entry.plugin;
    }

    // `needle` must already be in lower case, as `log` passes it; only the entry's side is lowered
    // here. Field values are searched, field names and the source are not.
    bool text_passes(std::string_view needle, Entry const& entry)
    {
        if (needle.empty())
            return true;
        if (wendle_shared::unicode::to_lower(entry.message).find(needle) != std::string::npos)
            return true;
        return std::any_of(entry.fields.begin(), entry.fields.end(), [&](auto const& field) {
            return wendle_shared::unicode::to_lower(field.second).find(needle) != std::string::npos;
        });
    }

} // namespace

// Falls back to the id itself when no installed plugin with a manifest carries it, so lines of a
// plugin since removed still have a name.
std::string name_of(settings_page::SettingsEnv const& env, std::string_view plugin)
{
    for (wendle_plugin::installed::Installed const& one : env.installed)
        if (one.manifest && one.manifest->id.text() == plugin)
            return one.manifest->name;
    return std::string(plugin);
}

// Starts with a space so that it can follow the message directly: the fields path=a and size=3
// give " (path a, size 3)". No fields give an empty string, without brackets.
std::string detail(Entry const& entry)
{
    if (entry.fields.empty())
        return {};
    std::string out = " (";
    for (std::size_t i = 0; i < entry.fields.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += entry.fields[i].first;
        out += ' ';
        out += entry.fields[i].second;
    }
    out += ')';
    return out;
}

std::string line_text(settings_page::SettingsEnv const& env, Entry const& entry)
{
    return fmt::format("{} {} {}: {}{}", entry.local("%Y-%m-%d %H:%M:%S"), level_word(entry.level),
        source_name(env, entry), entry.message, detail(entry));
}

std::string_view LogsPage::title() const
{
    // Relaxed order is enough: the flag only picks a word, and no other data is read on the
    // strength of it.
    return wendle_perf::DEV.load(std::memory_order_relaxed) ? "Logs & performance" : "Logs";
}

void LogsPage::open_item(std::string_view item)
{
    if (item == "performance") {
        m_tab = 1;
        return;
    }
    // Anything but "performance" is taken as a plugin id. It can't become an index yet, because
    // the plugin list is only read in `log`. The search and level are reset so that an old filter
    // doesn't hide that plugin's lines.
    m_pending = std::string(item);
    m_search.clear();
    m_show = 0;
}

void LogsPage::show(gui::ui::Ui& ui, settings_page::PageContext& context)
{
    if (context.env.developer) {
        constexpr std::array<std::string_view, 2> VIEWS { "Log", "Performance" };
        auto [row, _] = ui.allocate_exact_size({ ui.available_width(), ROW }, gui::Sense::hover());
        Rect const box = Rect::from_min_size(row.min, { std::min(row.width(), 280.0f), ROW });
        // The pick is stored before `m_tab` is tested below, so the new view shows in the same
        // frame. Without developer mode `m_tab` is ignored and the log is drawn.
        if (std::optional<std::size_t> picked
            = context.kit.segmented(ui, box, gui::id::make("logs-view"), VIEWS, m_tab))
            m_tab = *picked;
        ui.add_space(12.0f);
        if (m_tab == 1) {
            performance(ui, context);
            return;
        }
    }
    log(ui, context);
}

// Leaves `m_source` as 0, 1 or a valid plugin place plus 2, with `m_source_plugin` set only in the
// last case. It must run before `m_source` is used with a newly read plugin list.
void LogsPage::settle_source(std::vector<std::string> const& plugins)
{
    auto place_of = [&](std::string const& id) -> std::optional<std::size_t> {
        auto found = std::find(plugins.begin(), plugins.end(), id);
        if (found == plugins.end())
            return std::nullopt;
        return static_cast<std::size_t>(found - plugins.begin());
    };
    // The exchange uses the request up even when the plugin has no place in the list; the earlier
    // choice then goes through the checks below.
    if (std::optional<std::string> pending = std::exchange(m_pending, std::nullopt)) {
        if (std::optional<std::size_t> place = place_of(*pending)) {
            m_source = *place + 2;
            m_source_plugin = std::move(pending);
            return;
        }
    }
    if (m_source < 2) {
        m_source_plugin.reset();
        return;
    }
    // The chosen plugin's lines may have left the journal: an index alone
    // would then show whichever plugin moved into its place.
    if (m_source_plugin) {
        // With plugins a, b and c, b is choice 3; once a has left the list, b is found at place 0
        // and the choice becomes 2.
        if (std::optional<std::size_t> place = place_of(*m_source_plugin)) {
            m_source = *place + 2;
            return;
        }
        m_source = 0;
        m_source_plugin.reset();
        return;
    }
    // Reached with a plugin index but no remembered id. The index is held to the last choice: 4
    // with three plugins, and 1, wendle's own lines, with none.
    m_source = std::min(m_source, plugins.size() + 1);
    if (m_source >= 2)
        m_source_plugin = plugins[m_source - 2];
}

void LogsPage::log(gui::ui::Ui& ui, settings_page::PageContext& context)
{
    widgets::Kit const& kit = context.kit;
    theme::Theme const& t = kit.theme;
    settings_page::SettingsEnv const& env = context.env;
    // Lines can arrive without any input, so a frame is asked for within a second to pick them up.
    ui.ctx().request_repaint_after(1.0);

    // Taken before the reads: a line pushed meanwhile makes the next frame
    // read again.
    std::uint64_t const changes = m_journal.changes();
    if (!m_read || m_read->changes != changes) {
        // Replacing the whole record drops the counts and lines along with the plugin list, so
        // none of them outlives the journal state it came from.
        m_read = Read {};
        m_read->changes = changes;
        m_read->plugins = m_journal.plugins();
    }
    Read& read = *m_read;
    std::vector<std::string> const& plugins = read.plugins;
    settle_source(plugins);
    std::vector<std::string> choice_texts { "All sources", "wendle" };
    for (std::string const& plugin : plugins)
        choice_texts.push_back(name_of(env, plugin));
    // These are views into `choice_texts`, which must stay unchanged for as long as they are used.
    std::vector<std::string_view> const choices(choice_texts.begin(), choice_texts.end());

    // The source as it stood before the controls are drawn. If the select below changes it, the
    // lines follow at once and the counts in the next frame.
    std::size_t const source = m_source;
    auto of_source = [&](Entry const& e) { return source_passes(source, plugins, e); };
    if (read.counted_source != source) {
        read.counted_source = source;
        // The counts follow the source but neither the search text nor the chosen level, so each
        // label tells what that level would show with an empty search.
        read.all = m_journal.count(of_source);
        read.problems = m_journal.count([&](Entry const& e) { return e.level <= 1 && of_source(e); });
        read.errors = m_journal.count([&](Entry const& e) { return e.level == 0 && of_source(e); });
    }
    std::size_t const all = read.all;
    std::size_t const problems = read.problems;
    std::size_t const errors = read.errors;

    widgets::Field search(kit, gui::id::make("logs-search"), m_search);
    search.icon = icons::Icon::Search;
    search.hint = "Filter lines";
    search.clear = true;
    search.height = ROW;
    search.show(ui);
    ui.add_space(6.0f);

    bool copy_all = false;
    {
        auto [row, _] = ui.allocate_exact_size({ ui.available_width(), ROW }, gui::Sense::hover());
        float const w = row.width();
        // The 36 set aside is the copy button's 30 and a gap of 6. A row 336 wide gives the select
        // 0 to 100, the levels 106 to 300 and the button 306 to 336.
        Rect const pick = Rect::from_min_size(row.min, { (w - 36.0f) / 3.0f, ROW });
        if (std::optional<std::size_t> picked = kit.select(ui, pick, gui::id::make("logs-source"), choices, m_source)) {
            m_source = *picked;
            // The id is remembered with the index, so `settle_source` can find the plugin again
            // after the list shifts.
            m_source_plugin = m_source >= 2 ? std::optional(plugins[m_source - 2]) : std::nullopt;
        }
        std::array<std::string, 3> const counts { fmt::format("All {}", all), fmt::format("Problems {}", problems),
            fmt::format("Errors {}", errors) };
        std::array<std::string_view, 3> const levels { counts[0], counts[1], counts[2] };
        Rect const show = Rect::from_min_max({ pick.max.x + 6.0f, row.min.y }, { row.max.x - 36.0f, row.max.y });
        if (std::optional<std::size_t> picked = kit.segmented(ui, show, gui::id::make("logs-show"), levels, m_show))
            m_show = *picked;
        Rect const button = Rect::from_min_size({ row.max.x - ROW, row.min.y }, { ROW, ROW });
        gui::Response copy = icon_button(ui, t, button, gui::id::make("logs-copy"), icons::Icon::Copy);
        widgets::Tip::tip(copy, kit, "Copy the lines shown");
        copy_all = copy.clicked();
    }
    ui.add_space(6.0f);

    // The source and level may have changed above: the lines follow what the
    // controls show now.
    std::string const needle = wendle_shared::unicode::to_lower(wendle_shared::utf8::trim(m_search));
    std::size_t const shown_source = m_source;
    std::size_t const shown_level = m_show;
    // The journal is searched again only for a new filter or after a fresh read; other frames
    // reuse the lines already held.
    if (read.listed_for != std::pair { shown_source, shown_level } || read.needle != needle) {
        read.listed_for = std::pair { shown_source, shown_level };
        read.needle = needle;
        read.newest_first = m_journal.lines(
            [&](Entry const& e) {
                return level_passes(shown_level, e.level) && source_passes(shown_source, plugins, e)
                    && text_passes(needle, e);
            },
            SHOWN_LINES);
    }
    std::vector<Entry> const& newest_first = read.newest_first;

    if (copy_all && !newest_first.empty()) {
        std::string text;
        // The list holds the newest line first; walking it backwards puts the copied text in order
        // of time.
        for (auto e = newest_first.rbegin(); e != newest_first.rend(); ++e) {
            if (!text.empty())
                text += '\n';
            text += line_text(env, *e);
        }
        context.actions.push_back(sa::Copy { std::move(text) });
    }

    // Leaves 330 of the visible height to the rest of the page, but never goes below 240: a height
    // of 900 gives 570, and 500 gives 240.
    float const height = std::max(240.0f, ui.clip_rect().height() - 330.0f);
    auto [well, _] = ui.allocate_exact_size({ ui.available_width(), height }, gui::Sense::hover());
    kit.well(ui, well);
    if (newest_first.empty()) {
        gui::ui::Ui inside = ui.child(well.shrink(10.0f));
        // With no filter set, an empty list means the journal itself has nothing; otherwise the
        // filters may be the cause.
        bool const untouched = shown_level == 0 && shown_source == 0 && needle.empty();
        kit.note_with(inside, untouched ? "Nothing recorded yet." : "No lines match.", t.text_faint, std::nullopt);
    } else {
        std::vector<std::string> names;
        names.reserve(newest_first.size());
        float source_width = 0.0f;
        for (Entry const& e : newest_first)
            names.push_back(source_name(env, e));
        // Names are shown only when sources are mixed. They share one width so the messages line
        // up: a widest name of 120 gives 136, and names over 300 count as 300, giving 316.
        if (shown_source == 0) {
            for (std::string const& name : names)
                source_width = std::max(source_width, std::min(kit.text_width(ui, name, 11.5f, 560.0f), 300.0f));
            source_width += 16.0f;
        }
        // Clicks are collected here and answered after the list is drawn, so every row of a frame
        // is drawn against the same `m_expanded`.
        std::optional<std::string> copy_line;
        std::optional<std::uint64_t> clicked;
        Rect const column = well.shrink(6.0f);
        kit.scroll_column(
            ui, column, column, gui::id::make("logs-list"),
            [&](gui::ui::Ui& list) {
                for (std::size_t i = 0; i < newest_first.size(); ++i) {
                    Entry const& e = newest_first[i];
                    std::string const time = e.local("%H:%M:%S");
                    std::string const hover = fmt::format("{} · {}", e.local("%Y-%m-%d %H:%M:%S"), e.source);
                    widgets::LogLine line;
                    line.time = time;
                    line.message = e.message;
                    for (auto const& [key, value] : e.fields)
                        line.fields.emplace_back(key, value);
                    line.source = hover;
                    if (shown_source == 0) {
                        line.pill = names[i];
                        line.pill_width = source_width;
                    }
                    // Levels past 3 are drawn like 3, so trace lines look like debug lines here,
                    // though `line_text` still tells them apart.
                    line.level = std::min<std::uint8_t>(e.level, 3);
                    // The open row is known by its sequence number rather than its place, so it
                    // stays open when newer lines push it down.
                    auto [response, copied] = kit.log_row(list, line, m_expanded == e.seq);
                    widgets::Tip::tip(response, kit, hover);
                    if (copied)
                        copy_line = line_text(env, e);
                    else if (response.clicked())
                        clicked = e.seq;
                }
            },
            2.0f);
        if (copy_line)
            context.actions.push_back(sa::Copy { std::move(*copy_line) });
        // A click on the open row closes it; a click on another opens that one instead, so at most
        // one is open.
        if (clicked)
            m_expanded = m_expanded == clicked ? std::nullopt : clicked;
    }

    ui.add_space(16.0f);
    kit.caption_inset(ui, "LOG FILES", 0.0f);
    {
        // The place in this list is cast to and from `settings::LogDetail`, so its order must
        // match the enum's values.
        constexpr std::array<std::string_view, 4> DETAILS { "Errors", "Warnings", "Info", "Debug" };
        Rect const area = kit.row_with(ui, icons::Icon::Info, "Keep in the log", 320.0f,
            "How much goes in the log files and the list above. Debug is for chasing a problem.");
        Rect const box = Rect::from_center_size(area.center(), { area.width(), ROW });
        auto const current = static_cast<std::size_t>(context.settings.log_detail);
        if (std::optional<std::size_t> picked
            = kit.segmented(ui, box, gui::id::make("logs-detail"), DETAILS, current)) {
            // The setting is written in place first, so whoever handles `Changed` finds the new
            // value.
            context.settings.log_detail = static_cast<settings::LogDetail>(*picked);
            context.actions.push_back(sa::Changed {});
        }
    }
    if (kit.button_row(ui, icons::Icon::FolderOpen, "Logs folder",
            "A file a day, named for its date; the last seven are kept. Nothing from your notes, clipboard or "
            "accounts is written in them.",
            "Open"))
        context.actions.push_back(sa::OpenLogsFolder {});
}

} // namespace wendle_ui::logs_page
