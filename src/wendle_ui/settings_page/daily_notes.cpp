/*
 * Draws the settings page for periodic notes and writes accepted edits straight into the shared
 * settings. One date is read per frame and handed down; it drives the path previews, the Open
 * buttons and the check on edits. A folder or name format for daily, weekly or monthly notes is
 * stored only if path_for can still build a path with it, so a refused line leaves the old value
 * standing. Stored edits queue a Changed action, and opening or creating a note is queued as an
 * action too rather than done here.
 */
#include "wendle_ui/settings_page/daily_notes.hpp"

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "wendle_shared/utf8.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page/preset_row.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::settings_page {

namespace {

    using gui::Rect;
    using icons::Icon;
    using wendle_core::daily::Date;
    using wendle_core::daily::path_for;
    namespace sa = action;

    // Serves twice: as the hint in the empty template field, and as the path Create stores when no
    // template is set, so the user gets the file the hint promised.
    constexpr std::string_view DAILY_TEMPLATE_STARTER = "Templates/Daily.md";

    // The first of each pair is the exact text copied on a click, the second only a short note
    // beside it. A chip's index is its index here, so the order of both must stay the same.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 6> DAILY_FILLS { {
        { "{{date}}", "today" },
        { "{{date:dddd}}", "weekday" },
        { "{{time}}", "now" },
        { "{{title}}", "its name" },
        { "{{yesterday}}", "link" },
        { "{{tomorrow}}", "link" },
    } };

    // A box 30 high on the slot's middle line, from the absolute x `left` to `right_inset` short
    // of the slot's right edge. The two horizontal arguments differ in kind: one is a position,
    // the other a distance.
    Rect daily_box(Rect const& slot, float left, float right_inset)
    {
        float const mid = slot.center().y;
        return Rect::from_min_max({ left, mid - 15.0f }, { slot.max.x - right_inset, mid + 15.0f });
    }

    // A value field at the slot's right end, 150 wide; gives a committed line.
    std::optional<std::string> daily_field(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& slot, gui::Id id,
        std::string_view value, std::string_view hint)
    {
        gui::ui::Ui field = ui.child(daily_box(slot, slot.max.x - 150.0f, 0.0f));
        std::optional<std::string> typed = kit.value_field(field, id, value, hint);
        if (!typed)
            return std::nullopt;
        return one_line(*typed);
    }

    // Trimmed of spaces, then of "/" at both ends.
    std::string folder_text(std::string_view text)
    {
        // Slashes inside the path stay: "/Templates/Work//" becomes "Templates/Work", and a lone
        // "/" becomes empty. Spaces are trimmed first, so one that stands behind a leading slash
        // is kept.
        std::string_view t = wendle_shared::utf8::trim(text);
        while (!t.empty() && t.front() == '/')
            t.remove_prefix(1);
        while (!t.empty() && t.back() == '/')
            t.remove_suffix(1);
        return std::string(t);
    }

    // Draws the template row, its placeholder chips, and one button that depends on the disk: Open
    // when the file exists, Create when it doesn't but a vault is open, none without a vault. The
    // file is looked up again on every call, so the button follows a file made or deleted
    // meanwhile.
    void template_row(gui::ui::Ui& ui, PageContext& context)
    {
        widgets::Kit const& kit = context.kit;
        settings::Settings& settings = context.settings;
        std::string const t(wendle_shared::utf8::trim(settings.daily_template));
        std::optional<std::filesystem::path> file;
        std::string_view state;
        bool exists = false;
        if (t.empty()) {
            state = " Empty starts each day blank.";
        } else {
            // Without a vault there is nothing to look in, so `file` stays empty and `exists`
            // false. The error_code overload makes a failed lookup count as a missing file instead
            // of throwing in the middle of a frame.
            if (context.env.vault_folder) {
                file = wendle_core::daily::template_path(*context.env.vault_folder, t);
                std::error_code ec;
                exists = std::filesystem::is_regular_file(*file, ec);
            }
            state = exists ? std::string_view() : std::string_view(" It isn't in the vault yet.");
        }
        // True for an empty setting as well, since Create then picks the starter path itself.
        bool const can_create = !exists && context.env.vault_folder.has_value();
        std::string const help
            = fmt::format("The note each new day starts from, these filled in in it: click one to copy it.{}", state);
        Rect const slot = kit.row_with(ui, Icon::File, "Template", 250.0f, help);

        // Rebuilt from the table each frame in the same order, which lets the clicked index below
        // look up its token.
        std::vector<widgets::Chip> chips;
        chips.reserve(DAILY_FILLS.size());
        for (auto const& [token, label] : DAILY_FILLS)
            chips.push_back(widgets::Chip { .label = token, .count = label, .quiet = true });
        if (std::optional<std::size_t> const clicked
            = kit.chips(ui, gui::id::make("daily-template-fills"), chips, 46.0f).clicked) {
            if (*clicked < DAILY_FILLS.size())
                ui.ctx().copy_text(std::string(DAILY_FILLS[*clicked].first));
        }

        {
            // The field stops 80 short of the slot's right end and the button takes the last 72.
            // In a slot 250 wide the field runs from 0 to 170 and the button from 178 to 250,
            // leaving a gap of 8.
            gui::ui::Ui field = ui.child(daily_box(slot, slot.min.x, 80.0f));
            if (std::optional<std::string> typed = kit.value_field(
                    field, gui::id::make("daily-template"), settings.daily_template, DAILY_TEMPLATE_STARTER)) {
                settings.daily_template = one_line(*typed);
                context.actions.emplace_back(sa::Changed {});
            }
        }
        Rect const button = daily_box(slot, slot.max.x - 72.0f, 0.0f);
        if (exists && file) {
            gui::Response r = kit.button_with(
                ui, button, gui::id::make("daily-template-open"), std::nullopt, "Open", widgets::ButtonStyle::Plain);
            widgets::Tip::tip(r, kit, "Edit the template");
            if (r.clicked())
                context.actions.emplace_back(sa::OpenNote { *file });
        } else if (can_create) {
            gui::Response r = kit.button_with(ui, button, gui::id::make("daily-template-create"), std::nullopt,
                "Create", widgets::ButtonStyle::Plain);
            widgets::Tip::tip(r, kit, "Write a starter there: the date, links to the days around it, tasks and notes");
            if (r.clicked()) {
                // CreateDailyTemplate carries no path, so an empty setting is filled in and its
                // Changed queued ahead of it.
                if (t.empty()) {
                    settings.daily_template = std::string(DAILY_TEMPLATE_STARTER);
                    context.actions.emplace_back(sa::Changed {});
                }
                context.actions.emplace_back(sa::CreateDailyTemplate {});
            }
        }
    }

} // namespace

// Steps back to the Monday on or before `today`, which gives all seven days of a week the same
// date and so the same note.
Period week_of(Date today)
{
    // Counting in whole days lets the step back cross a month or year border. ISO numbers Monday 1
    // and Sunday 7, so a Monday goes back 0 days and a Sunday 6; a Wednesday the 1st lands two
    // days into the previous month.
    auto const days = std::chrono::sys_days(today);
    unsigned const since_monday = std::chrono::weekday(days).iso_encoding() - 1;
    Date const monday { days - std::chrono::days(since_monday) };
    return { "Weekly", "This week's", keymap::Command::OpenThisWeek, monday };
}

Period month_of(Date today)
{
    return { "Monthly", "This month's", keymap::Command::OpenThisMonth, today.year() / today.month() / 1 };
}

// Edits the three strings in place but leaves queuing Changed to the caller, through the result;
// only the Open button adds to `actions`.
bool period_rows(gui::ui::Ui& ui, widgets::Kit const& kit, Period const& period, std::string& folder,
    std::string& format, std::string& template_note, std::vector<Action>& actions)
{
    // Goes into the field ids below, keeping the weekly and monthly fields apart although both
    // sets are drawn in one frame.
    std::string const lower = period.name == "Weekly" ? "weekly" : period.name == "Monthly" ? "monthly" : "period";
    // Worked out before the fields are drawn, so the help line and Open use the values the frame
    // began with; an edit shows in them on the next frame.
    std::optional<std::string> const path = path_for(folder, format, period.date);
    std::string const help = path ? fmt::format("{} goes in {}", period.this_one, *path)
                                  : std::string("The format doesn't make a file name.");
    if (kit.button_row(ui, Icon::Calendar, fmt::format("{} notes", period.name), help, "Open") && path)
        actions.emplace_back(sa::Run { period.command });

    bool changed = false;
    Rect slot = kit.row_with(ui, Icon::Folder, "Folder", 160.0f, "Empty puts them at the vault's top.");
    if (std::optional<std::string> typed
        = daily_field(ui, kit, slot, gui::id::child(gui::id::make("period-folder"), lower), folder, "Vault top")) {
        // Tried together with the current format before it is stored. A refused line is dropped
        // without a message.
        if (path_for(*typed, format, period.date)) {
            folder = std::move(*typed);
            changed = true;
        }
    }
    slot = kit.row_with(ui, Icon::Calendar, "Name", 160.0f,
        "Written for the week's Monday or the month's first: GGGG the week's year, WW its number.");
    if (std::optional<std::string> typed
        = daily_field(ui, kit, slot, gui::id::child(gui::id::make("period-format"), lower), format, "YYYY-MM")) {
        // Uses the folder as it stands now, including one accepted just above in this frame.
        if (path_for(folder, *typed, period.date)) {
            format = std::move(*typed);
            changed = true;
        }
    }
    slot
        = kit.row_with(ui, Icon::File, "Template", 160.0f, "The note each new one starts from. Empty starts it blank.");
    if (std::optional<std::string> typed = daily_field(ui, kit, slot,
            gui::id::child(gui::id::make("period-template"), lower), template_note, "Templates/Weekly.md")) {
        // Stored unchecked, as the path preview doesn't depend on the template.
        template_note = std::move(*typed);
        changed = true;
    }
    return changed;
}

void daily_notes(gui::ui::Ui& ui, PageContext& context, Date today)
{
    widgets::Kit const& kit = context.kit;
    settings::Settings& settings = context.settings;

    // Empty when the format yields no file name; the row then says so, and a click on its button
    // does nothing.
    std::optional<std::string> const todays = path_for(settings.daily_folder, settings.daily_format, today);
    std::string const where = todays ? fmt::format("Today's goes in {}", *todays)
                                     : std::string("The date format doesn't make a file name.");
    if (kit.button_row(ui, Icon::Calendar, "Today's note", where, "Open today") && todays)
        context.actions.emplace_back(sa::Run { keymap::Command::OpenToday });

    Rect slot = kit.row_with(
        ui, Icon::Folder, "Folder", 160.0f, "Where daily notes go in the vault. Empty puts them at its top.");
    if (std::optional<std::string> typed
        = daily_field(ui, kit, slot, gui::id::make("daily-folder"), settings.daily_folder, "Vault top")) {
        if (path_for(*typed, settings.daily_format, today)) {
            settings.daily_folder = std::move(*typed);
            context.actions.emplace_back(sa::Changed {});
        }
    }

    // Only the formatted date, without the folder, and left out of the sentence when the format
    // gives none.
    std::optional<std::string> const sample = wendle_core::daily::format_date(today, settings.daily_format);
    std::string const names
        = fmt::format("Names each note{}. Slashes make folders.", sample ? fmt::format(", like {}", *sample) : "");
    PresetRow const format_row { .icon = Icon::Text,
        .label = "Date format",
        .help = names,
        .hint = "YYYY year, MM month, MMMM its name, DD day, dddd weekday, [text] as is.",
        .presets = { { "One folder", "YYYY-MM-DD" }, { "By month", "YYYY/MM/YYYY-MM-DD" },
            { "By month, named", "YYYY/MM-MMMM/YYYY-MM-DD" } },
        .example = "YYYY/MM/YYYY-MM-DD",
        .id = gui::id::make("daily-format") };
    if (std::optional<std::string> picked = preset_row(ui, kit, format_row, settings.daily_format)) {
        // Presets and typed formats pass the same check, against the folder as it may have been
        // changed above.
        if (path_for(settings.daily_folder, *picked, today)) {
            settings.daily_format = std::move(*picked);
            context.actions.emplace_back(sa::Changed {});
        }
    }

    template_row(ui, context);

    kit.caption_inset(ui, "WEEKS AND MONTHS", 0.0f);
    // Both calls must run each frame because they draw their rows. The |= evaluates its right side
    // whatever `periods` holds, where || would skip the monthly rows in a frame with a weekly
    // edit.
    bool periods = period_rows(ui, kit, week_of(today), settings.weekly_folder, settings.weekly_format,
        settings.weekly_template, context.actions);
    periods |= period_rows(ui, kit, month_of(today), settings.monthly_folder, settings.monthly_format,
        settings.monthly_template, context.actions);
    if (periods)
        context.actions.emplace_back(sa::Changed {});

    slot = kit.row_with(ui, Icon::Folder, "Templates folder", 160.0f,
        "Where Insert template and New note from template find them. Both the {{date}} placeholders and the "
        "<% tp.… %> ones are filled in.");
    if (std::optional<std::string> typed
        = daily_field(ui, kit, slot, gui::id::make("templates-folder"), settings.templates_folder, "Templates")) {
        // Compared after cleaning, so typing "Templates/" over "Templates" queues no change. An
        // empty result is stored like any other.
        std::string folder = folder_text(*typed);
        if (folder != settings.templates_folder) {
            settings.templates_folder = std::move(folder);
            context.actions.emplace_back(sa::Changed {});
        }
    }
    ui.add_space(12.0f);
}

// Takes the date anew on each call, so a page left open past midnight moves on to the new day.
void DailyNotes::show(gui::ui::Ui& ui, PageContext& context)
{
    daily_notes(ui, context, wendle_core::daily::today());
}

} // namespace wendle_ui::settings_page
