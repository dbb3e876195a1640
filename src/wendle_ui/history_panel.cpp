/*
 * Draws the list of a note's kept versions and returns what was asked for in this frame, leaving
 * it to the caller to carry out. show walks the entries from last to first and gives each to
 * version, which words its title with when and its sub-line with status. Days are compared as
 * text: Days holds today's and yesterday's date, worked out once a call, and when matches each row
 * against them. Times take a short hand-written path first and go to the general formatter when
 * their local year is outside 1970 to 9999.
 */
#include "wendle_ui/history_panel.hpp"

#include <ctime>

#include "wendle_core/time.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/block.hpp"
#include "wendle_ui/widgets/notice.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace wendle_ui::history_panel {

namespace {

    using wendle_core::history::ChangeKind;

    constexpr std::uint64_t DAY = 86400;

    /// The local date and time of a moment in the years every row can show;
    /// none for one outside them, which the general formatter words.
    std::optional<std::tm> local_of(std::uint64_t time)
    {
        // Past this the year has more than four digits.
        constexpr std::uint64_t LAST = 253402300799;
        // Tested before the cast, so a huge unsigned value can't turn negative as a time_t.
        if (time > LAST)
            return std::nullopt;
        auto const moment = static_cast<std::time_t>(time);
        std::tm local {};
        // The year is tested again because the time zone can push a moment over either edge: time
        // 0 falls in 1969 west of Greenwich, and LAST in the year 10000 east of it. tm_year counts
        // from 1900, so 70 is 1970 and 8099 is 9999.
        if (localtime_r(&moment, &local) == nullptr || local.tm_year < 70 || local.tm_year > 8099)
            return std::nullopt;
        return local;
    }

    // For values from 0 to 99, which covers the months, days, hours and minutes passed here: 7
    // gives "07".
    void two_digits(std::string& out, int value)
    {
        out += static_cast<char>('0' + value / 10);
        out += static_cast<char>('0' + value % 10);
    }

    // Written by hand: every row is worded again in every frame, and the
    // general formatter reads its pattern anew each time.
    std::string date_text(std::tm const& local)
    {
        // Must give the same form as the "%Y-%m-%d" used for other times, since the results are
        // compared as strings. tm_mon counts from 0, so March is 2 and is written "03".
        std::string out = std::to_string(local.tm_year + 1900);
        out += '-';
        two_digits(out, local.tm_mon + 1);
        out += '-';
        two_digits(out, local.tm_mday);
        return out;
    }

    std::string date_of(std::uint64_t time)
    {
        if (std::optional<std::tm> const local = local_of(time))
            return date_text(*local);
        return wendle_core::time::format_at(static_cast<std::int64_t>(time), "%Y-%m-%d");
    }

} // namespace

Days Days::at(std::uint64_t now)
{
    // On the first day of the epoch the subtraction would wrap round to a huge time, so yesterday
    // is then taken from 0.
    return { date_of(now), date_of(now >= DAY ? now - DAY : 0) };
}

std::string when(std::uint64_t time, Days const& days)
{
    if (std::optional<std::tm> const local = local_of(time)) {
        std::string clock;
        two_digits(clock, local->tm_hour);
        clock += ':';
        two_digits(clock, local->tm_min);
        std::string const date = date_text(*local);
        if (date == days.today)
            return "Today, " + clock;
        if (date == days.yesterday)
            return "Yesterday, " + clock;
        static constexpr char const* MONTHS[]
            = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
        // The names are fixed, so this title doesn't follow the locale. The year isn't shown:
        // tm_mon 2, tm_mday 5 and a clock of 09:07 read "Mar 5, 09:07".
        return std::string(MONTHS[local->tm_mon]) + " " + std::to_string(local->tm_mday) + ", " + clock;
    }
    // One formatting gives the date to compare and the two readings.
    std::string const fields
        = wendle_core::time::format_at(static_cast<std::int64_t>(time), "%Y-%m-%d\x1f%H:%M\x1f%b %-d, %H:%M");
    std::size_t const first = fields.find('\x1f');
    // A missing first separator is passed on as npos, so the one test below covers both. Without
    // two separators the text can't be split and is shown as it came.
    std::size_t const second = first == std::string::npos ? first : fields.find('\x1f', first + 1);
    if (second == std::string::npos)
        return fields;
    // Views into `fields`, so what is returned from them is copied into a new string.
    std::string_view const all = fields;
    std::string_view const date = all.substr(0, first);
    std::string_view const clock = all.substr(first + 1, second - first - 1);
    if (date == days.today)
        return "Today, " + std::string(clock);
    if (date == days.yesterday)
        return "Yesterday, " + std::string(clock);
    return std::string(all.substr(second + 1));
}

// The first state that holds is told, so the order counts: an entry still being fetched says so
// even when it isn't readable yet, and the first version is never said to have changed only blank
// lines.
std::string status(Entry const& entry, std::uint64_t now)
{
    if (entry.fetching)
        return "Fetching it from the server\u2026";
    if (!entry.readable)
        return "This version couldn't be read";
    if (entry.first)
        return "The note as it was first kept";
    std::string const ago = wendle_core::time::ago(entry.time, now);
    if (!entry.changes.empty())
        return ago;
    return ago + " \u00b7 only blank lines changed";
}

bool version(
    gui::ui::Ui& ui, widgets::Kit const& kit, Entry const& entry, bool selected, std::uint64_t now, Days const& days)
{
    theme::Theme const& theme = kit.theme;
    std::string const said = status(entry, now);
    std::string const sub = entry.author ? *entry.author + " \u00b7 " + said : said;
    // The current version takes the accent colour even when it has an author; an older one takes
    // its author's colour, or a muted one without an author.
    gui::Color32 const color = entry.current ? theme.accent : entry.author ? entry.color : theme.text_muted;

    widgets::Block block { kit, gui::id::child(gui::id::make("history-version"), entry.index), when(entry.time, days),
        icons::Icon::Clock };
    block.icon_color = color;
    block.subtitle = sub;
    block.tooltip = "See it in full, and bring it back";
    block.highlighted = selected;
    if (!entry.first && !entry.changes.empty()) {
        std::size_t removed = 0;
        for (wendle_core::history::Change const& change : entry.changes)
            removed += change.kind == ChangeKind::Removed ? 1 : 0;
        std::size_t const added = entry.changes.size() - removed;
        if (added > 0)
            block.trailing.emplace_back("+" + std::to_string(added), theme.added);
        if (removed > 0)
            block.trailing.emplace_back("\u2212" + std::to_string(removed), theme.removed);
    }
    if (entry.current)
        block.trailing.emplace_back("Now", theme.accent);
    return std::move(block).show(ui).clicked;
}

std::vector<Action> show(gui::ui::Ui& ui, gui::Rect const& panel, widgets::Kit const& kit,
    std::span<Entry const> entries, std::uint64_t total, Source source, std::uint64_t now,
    std::optional<std::size_t> selected)
{
    std::vector<Action> asked;
    kit.panel_body(
        ui, panel, gui::id::make("history-scroll"),
        [&](gui::ui::Ui& body) {
            kit.caption_inset(body, "VERSIONS  \u00b7  " + std::to_string(total), 4.0f);
            Days const days = Days::at(now);
            // Every row has a title and one sub-line, so all are as high as
            // the last one drawn: rows out of sight only take their room.
            gui::Id const kept = gui::id::make("history-row-height");
            // Read once, before the rows: with no height kept yet, every row is drawn in that call
            // and the measured height serves the next one.
            std::optional<float> const height = gui::memory_of(body.ctx()).get_copy<float>(kept);
            // Counts down from the last entry, so that one is on top. The test comes before the
            // decrement, so the unsigned index ends after 0, and an empty list runs no round.
            for (std::size_t i = entries.size(); i-- > 0;) {
                Entry const& entry = entries[i];
                if (height && kit.out_of_sight(body, *height))
                    continue;
                float const top = body.cursor().y;
                // With nothing selected the optional is empty and equals no index, so no row is
                // highlighted.
                if (version(body, kit, entry, selected == entry.index, now, days))
                    asked.emplace_back(action::Open { entry.index });
                // Measured as the distance the cursor moved, so it takes in whatever space the row
                // adds around itself.
                gui::memory_of(body.ctx()).insert_temp(kept, body.cursor().y - top);
            }
            if (entries.empty()) {
                widgets::EmptyState empty { kit, icons::Icon::Clock };
                switch (source) {
                case Source::Server:
                    empty.title = "No versions yet";
                    empty.message = "The server keeps one for each person's run of writing in the note.";
                    break;
                case Source::Local:
                    empty.title = "No versions yet";
                    empty.message = "wendle keeps one each time you leave the note, and every few minutes while "
                                    "you write.";
                    break;
                case Source::Fetching:
                    empty.title = "Fetching its history";
                    empty.message = "From the server, with who wrote each version.";
                    break;
                }
                empty.show(body);
            }
            // `total` can be larger than the number of entries handed in: 120 against 50 reads "70
            // more". The test also keeps the unsigned subtraction from wrapping.
            if (total > entries.size()) {
                std::string const more = std::to_string(total - entries.size()) + " more";
                widgets::Row row { kit, "Show older versions" };
                row.lead = widgets::Lead::of(icons::Icon::ChevronDown);
                row.detail = widgets::RowDetail { more, kit.theme.text_faint };
                if (row.show_with_trailing(body).response.clicked())
                    asked.emplace_back(action::Older {});
            }
            body.add_space(16.0f);
        },
        0.0f);
    return asked;
}

} // namespace wendle_ui::history_panel
