// The settings overlay in wendle's real window, tried as a user would with
// keys and a drag the window system synthesizes (xdotool), through the real
// start-up on the fixture vault:
// - Ctrl+comma opens it on the Editor page, with the list of eleven pages;
// - Tab reaches the list's rows, Enter on one opens that page, and Tab goes
//   on to the close button;
// - dragging the bottom-right corner makes the card larger about its
//   centre, and the settings file keeps the size;
// - Escape closes it; after a restart it opens at the size it was left;
// - in a third start, the pages that edit lists: on Keybindings, Bold's row
//   clicked and Ctrl+Shift+B pressed is Bold's "bind" line in the file; with
//   "link" typed in the filter, that shortcut recorded for Link to note takes
//   it from Bold, a plugin's command shows its default taken by Insert link, "k" pressed
//   while recording is refused and recording goes on, Escape cancels it and
//   leaves the settings open, and Reset all leaves no "bind" line; then
//   Properties (the eight defaults, "mood" added as a choice property with
//   the options "good" and "bad", shown as its chips, and a plugin's
//   section; Date picked as the timestamp format) and Daily notes
//   (the defaults, no template yet), where
//   "Journal" typed as the daily folder and a new weekly name are kept, the
//   weekly row's Open makes this week's note under that name and the keys
//   of "Open today's note" make today's in Journal, its created the date
//   alone; there the Properties panel suggests "mood" and offers its two
//   options.
//   wendle_app_checks settings OUT_PREFIX --theme dark|light --vault FIXTURE
// Leaves OUT_PREFIX_open.png (as it opens), OUT_PREFIX_larger.png (after
// the drag), OUT_PREFIX_keys_conflict.png, OUT_PREFIX_keys_recording.png,
// OUT_PREFIX_properties.png, OUT_PREFIX_properties_plugin.png,
// OUT_PREFIX_properties_date.png, OUT_PREFIX_daily.png and
// OUT_PREFIX_properties_panel.png to look at; in a fourth start, Logs with Debug picked
// on the page letting debug lines into the list and the day's log file, its
// folder button, the lines filtered, narrowed to Problems and copied by
// keyboard alone, the warning's row opened, and Open source over the build's
// own works table, filtered to "lgpl", the first work opened and its source link followed by
// keyboard alone, leaving OUT_PREFIX_logs.png, OUT_PREFIX_logs_expanded.png,
// OUT_PREFIX_open_source_table.png, OUT_PREFIX_open_source.png and, in developer mode, OUT_PREFIX_performance.png and
// OUT_PREFIX_performance_narrow.png with OUT_PREFIX_performance_narrow_below.png (the page 600 wide, the columns
// stacked, and scrolled down to the second). Takes a display of its own
// (Xvfb). Exits 77 (a skip for CTest) without a display or xdotool, 1 when a check fails.

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "overlay_driver.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/log.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_core/time.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/inspector.hpp"
#include "wendle_ui/logs_page.hpp"
#include "wendle_ui/open_source.hpp"
#include "wendle_ui/settings_page/daily_notes.hpp"
#include "wendle_ui/settings_page/keybindings.hpp"
#include "window_checks.hpp"

namespace settings_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_SETTINGS_CHECK_OWN_DISPLAY";

// The card at its first size, 800 by 580, centred in the 1280 by 800 window;
// its bottom-right grip, and where the drag ends: 920 by 680.
constexpr gui::Pos2 CORNER { 1033.0f, 683.0f };
constexpr gui::Pos2 DRAGGED_TO { 1100.0f, 740.0f };
constexpr wendle_ui::settings::Size LARGER { 920.0f, 680.0f };

enum class Run { First, Restarted, Pages };

enum class Stage { Opening, Open, Tabbed, Entered, Closing, Dragging, Dragged, Escaping, Done };

class Driver final : public OverlayDriver<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup, Run run)
        : OverlayDriver(std::move(inner), window, std::move(setup), {})
        , m_run(run)
    {
    }

private:
    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+comma", "sleep 0.8" });
            next(Stage::Open);
            return;
        case Stage::Open: {
            if (waiting_for(overlay() != nullptr))
                return;
            check(overlay() != nullptr, "Ctrl+comma opens the settings");
            if (!overlay()) {
                ctx.send_viewport_cmd(gui::output::command::Close {});
                return;
            }
            if (m_run == Run::Restarted) {
                check(m_app->settings().settings_size == LARGER, "after a restart the card has the size it was left");
                screenshot(ctx, "restarted");
                next(Stage::Escaping);
                return;
            }
            check(overlay()->pages.size() == 11, "eleven pages are listed");
            check(open_id() == "editor", "it opens on the Editor page (" + open_id() + ")");
            screenshot(ctx, "open");
            m_hands.run({ "key Tab", "sleep 0.3", "key Tab", "sleep 0.5" });
            next(Stage::Tabbed);
            return;
        }
        case Stage::Tabbed:
            // The keys may reach the window many frames after xdotool sent them.
            if (waiting_for(gui::has_focus(ctx, nav_row(1))))
                return;
            check(gui::has_focus(ctx, nav_row(1)), "Tab reaches the list's rows, one after the other");
            m_hands.run({ "key Return", "sleep 0.5" });
            next(Stage::Entered);
            return;
        case Stage::Entered:
            if (waiting_for(open_id() == "appearance"))
                return;
            check(open_id() == "appearance", "Enter on the Appearance row opens it (" + open_id() + ")");
            // Past the other rows and the foot's to the close button.
            m_hands.run({ "key Tab", "key Tab", "key Tab", "key Tab", "key Tab", "key Tab", "key Tab", "key Tab",
                "key Tab", "key Tab", "sleep 0.5" });
            next(Stage::Closing);
            return;
        case Stage::Closing:
            if (waiting_for(gui::has_focus(ctx, gui::id::make("settings-close"))))
                return;
            check(gui::has_focus(ctx, gui::id::make("settings-close")), "and on to the close button");
            m_hands.run({ at(CORNER), "sleep 0.2", "mousedown 1", "sleep 0.1",
                at({ CORNER.x + 10.0f, CORNER.y + 10.0f }), "sleep 0.1", at({ 1060.0f, 710.0f }), "sleep 0.1",
                at(DRAGGED_TO), "sleep 0.3", "mouseup 1", "sleep 0.8" });
            next(Stage::Dragging);
            return;
        case Stage::Dragging: {
            bool const larger = m_app->settings().settings_size == LARGER;
            if (waiting_for(larger))
                return;
            check(larger, "dragging the corner makes the card 920 by 680");
            screenshot(ctx, "larger");
            next(Stage::Dragged);
            return;
        }
        case Stage::Dragged:
            // Escape closes the settings from a button as from nothing
            // focused: only a field being typed in is left first.
            m_hands.run({ "key Escape", "sleep 0.5" });
            next(Stage::Done);
            return;
        case Stage::Escaping:
            m_hands.run({ "key Escape", "sleep 0.5" });
            next(Stage::Done);
            return;
        case Stage::Done:
            if (waiting_for(overlay() == nullptr))
                return;
            check(overlay() == nullptr, "Escape closes the settings");
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    Run m_run;
};

enum class PagesStage {
    Opening,
    Open,
    Keys,
    BoldListed,
    Recorded,
    Filtered,
    Taken,
    Refused,
    Cancelled,
    ResetAll,
    Properties,
    ChoiceType,
    MoodNamed,
    MoodOptions,
    MoodKept,
    Scrolled,
    ToTimestamp,
    TimestampOpen,
    DateKept,
    Daily,
    FolderKept,
    WeekKept,
    WeekOpened,
    TodayOpened,
    BoldByDefault,
    Reopened,
    BoldAgain,
    BoldRebound,
    BoldOnNewKeys,
    Panel,
    MoodOffered,
    Done
};

gui::Id keys_row(std::string_view command)
{
    return gui::id::child(gui::id::make("keys-row"), command);
}

// The pages that edit lists, shown and changed through their controls.
class PagesDriver final : public OverlayDriver<PagesStage> {
public:
    using OverlayDriver::OverlayDriver;

private:
    wendle_ui::settings_page::Keybindings const* keys() const
    {
        wendle_ui::settings_page::SettingsPage const* shown = overlay();
        if (!shown || shown->open >= shown->pages.size())
            return nullptr;
        return dynamic_cast<wendle_ui::settings_page::Keybindings const*>(shown->pages[shown->open].get());
    }

    std::string said() const { return keys() && keys()->message() ? *keys()->message() : std::string(); }

    bool record(gui::Context& ctx, std::string_view command, std::vector<std::string> then)
    {
        std::string const id(command);
        return click_then(
            ctx, keys_row(command), "a click on " + id + "'s row records its shortcut",
            [this, id](gui::Context&) { return keys() && keys()->capturing() == std::optional<std::string>(id); },
            std::move(then));
    }

    void step(gui::Context& ctx) override
    {
        if (sending(ctx))
            return;
        std::string const bold(wendle_ui::keymap::id(wendle_ui::keymap::Command::Bold));
        std::string const link(wendle_ui::keymap::id(wendle_ui::keymap::Command::Link));
        switch (m_stage) {
        case PagesStage::Opening: {
            if (!opened())
                return;
            // What an installed plugin would add: a command on Insert link's
            // keys and a property of its own.
            auto& registries = m_app->registries_mut();
            registries.commands.register_spec(wendle_ui::commands::CommandSpec("acme.cite", "Acme", "Cite a link")
                                                  .from_plugin("acme.cite")
                                                  .with_shortcut(wendle_ui::keymap::parse("Cmd+K")));
            registries.properties.register_("acme.moods", wendle_ui::schema::PropertySpec("energy", "number"));
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+comma", "sleep 0.5" });
            next(PagesStage::Open);
            return;
        }
        case PagesStage::Open:
            if (waiting_for(overlay() != nullptr))
                return;
            if (!overlay() || !click(ctx, nav_row(6)))
                return give_up(ctx, "Ctrl+comma opens the settings with their list");
            next(PagesStage::Keys);
            return;
        case PagesStage::Keys:
            if (waiting_for(open_id() == "keybindings" && drawn_at(ctx, gui::id::make("keys-filter"))))
                return;
            check(open_id() == "keybindings", "the seventh row opens Keybindings (" + open_id() + ")");
            if (!type_into(ctx, gui::id::make("keys-filter"), { "type bold", "sleep 0.5" }))
                return give_up(ctx, "the filter is drawn");
            next(PagesStage::BoldListed);
            return;
        case PagesStage::BoldListed:
            if (waiting_for(drawn_at(ctx, keys_row(bold)).has_value()))
                return;
            if (!record(ctx, bold, { "key ctrl+shift+b", "sleep 0.5" }))
                return give_up(ctx, "\"bold\" typed in the filter lists Bold");
            next(PagesStage::Recorded);
            return;
        case PagesStage::Recorded:
            if (waiting_for(file().find("bind\t" + bold + "\tCmd+Shift+B\n") != std::string::npos))
                return;
            check(file().find("bind\t" + bold + "\tCmd+Shift+B\n") != std::string::npos,
                "Ctrl+Shift+B recorded for Bold is its bind line");
            if (!type_into(ctx, gui::id::make("keys-filter"), { "key ctrl+a", "sleep 0.1", "type link", "sleep 0.5" }))
                return give_up(ctx, "the filter is drawn");
            next(PagesStage::Filtered);
            return;
        case PagesStage::Filtered:
            if (waiting_for(keys() && keys()->filter() == "link" && !drawn_at(ctx, keys_row(bold))))
                return;
            check(keys() && keys()->filter() == "link", "\"link\" is typed in the filter");
            check(!drawn_at(ctx, keys_row(bold)), "and Bold is no longer listed");
            check(drawn_at(ctx, keys_row(link)).has_value(), "Insert link is listed");
            if (!record(ctx, "insert.link_to_note", { "key ctrl+shift+b", "sleep 0.5" }))
                return give_up(ctx, "Link to note has a row");
            next(PagesStage::Taken);
            return;
        case PagesStage::Taken:
            if (waiting_for(said() == "Ctrl+Shift+B was taken from “Bold”."))
                return;
            check(said() == "Ctrl+Shift+B was taken from “Bold”.", "the shortcut moves from Bold (" + said() + ")");
            check(!m_app->settings().keymap.get(m_app->registries().commands, "acme.cite"),
                "the plugin's Ctrl+K stays Insert link's");
            screenshot(ctx, "keys_conflict");
            if (!record(ctx, "acme.cite", { "key k", "sleep 0.5" }))
                return give_up(ctx, "the plugin's command has a row");
            next(PagesStage::Refused);
            return;
        case PagesStage::Refused:
            if (waiting_for(said().starts_with("K types")))
                return;
            check(said() == "K types, or moves about, as it is: hold Ctrl or Alt with it.",
                "a letter alone is refused (" + said() + ")");
            check(keys() && keys()->capturing() == std::optional<std::string>("acme.cite"), "and recording goes on");
            screenshot(ctx, "keys_recording");
            m_hands.run({ "key Escape", "sleep 0.5" });
            next(PagesStage::Cancelled);
            return;
        case PagesStage::Cancelled:
            if (waiting_for(keys() && !keys()->capturing()))
                return;
            check(overlay() != nullptr && keys() && !keys()->capturing(), "Escape ends recording, the settings open");
            if (!click(ctx, gui::id::make("keys-reset-all"), { "sleep 0.5" }))
                return give_up(ctx, "Reset all is drawn");
            next(PagesStage::ResetAll);
            return;
        case PagesStage::ResetAll:
            if (waiting_for(file().find("bind\t") == std::string::npos))
                return;
            check(file().find("bind\t") == std::string::npos, "Reset all leaves no bind line");
            check(said() == "All shortcuts restored to defaults.", "and says so");
            if (!click(ctx, nav_row(4), { "sleep 0.5" }))
                return give_up(ctx, "the Properties row is drawn");
            next(PagesStage::Properties);
            return;
        case PagesStage::Properties:
            if (waiting_for(open_id() == "properties" && drawn_at(ctx, gui::id::make("property-new"))))
                return;
            check(open_id() == "properties", "the fifth row opens Properties");
            // A choice property of the user's, added on the page: its type
            // first, then its name and two options.
            if (!click(ctx, gui::id::child(gui::id::make("property-new-type"), "select"), { "sleep 0.5" }))
                return give_up(ctx, "the new property's type is drawn");
            next(PagesStage::ChoiceType);
            return;
        case PagesStage::ChoiceType: {
            std::optional<gui::Rect> const choice = labelled(ctx, "Choice");
            if (waiting_for(choice.has_value()))
                return;
            if (!choice)
                return give_up(ctx, "the new property's types offer Choice");
            m_hands.run({ at(choice->center()), "sleep 0.1", "click 1", "sleep 0.5" });
            next(PagesStage::MoodNamed);
            return;
        }
        case PagesStage::MoodNamed:
            if (!waited(0.5))
                return;
            if (!type_into(ctx, gui::id::make("property-new"), { "type mood", "sleep 0.2", "key Return", "sleep 0.5" }))
                return give_up(ctx, "the new property's field is drawn");
            next(PagesStage::MoodOptions);
            return;
        case PagesStage::MoodOptions: {
            gui::Id const options = gui::id::child(gui::id::make("property-option-new"), std::size_t { 8 });
            if (waiting_for(file().find(", mood:choice\n") != std::string::npos && drawn_at(ctx, options)))
                return;
            if (!m_mood_checked) {
                check(file().find(", mood:choice\n") != std::string::npos, "\"mood\" added as a choice property");
                m_mood_checked = true;
            }
            // The new row is the last: down to it, a few wheel clicks at a time,
            // so the click lands on the field and not beside the card.
            if (std::optional<gui::Rect> const field = drawn_at(ctx, options); field && field->max.y > 700.0f) {
                if (++m_scrolls > 20)
                    return give_up(ctx, "the choice's option field comes into view");
                m_hands.run({ at({ 640.0f, 450.0f }), "click 5", "click 5", "sleep 0.4" });
                return;
            }
            m_scrolls = 0;
            if (!type_into(ctx, options,
                    { "type good", "sleep 0.2", "key Return", "sleep 0.5", "type bad", "sleep 0.2", "key Return",
                        "sleep 0.5" }))
                return give_up(ctx, "the choice's option field is drawn");
            next(PagesStage::MoodKept);
            return;
        }
        case PagesStage::MoodKept:
            if (waiting_for(file().find(", mood:choice=good|bad\n") != std::string::npos))
                return;
            check(file().find(", mood:choice=good|bad\n") != std::string::npos,
                "its two options are kept in suggested_properties");
            screenshot(ctx, "properties");
            // Down to the plugin's section, the pointer over the page's body.
            m_hands.run({ at({ 640.0f, 450.0f }), "click 5", "click 5", "click 5", "click 5", "click 5", "click 5",
                "click 5", "click 5", "click 5", "click 5", "sleep 0.6" });
            next(PagesStage::Scrolled);
            return;
        case PagesStage::Scrolled:
            screenshot(ctx, "properties_plugin");
            next(PagesStage::ToTimestamp);
            return;
        case PagesStage::ToTimestamp: {
            // On down to the timestamp row, a few wheel clicks at a time.
            std::optional<gui::Rect> const pill = drawn_at(ctx, gui::id::make("timestamp-format"));
            if (!pill || pill->max.y > 760.0f) {
                if (++m_scrolls > 20)
                    return give_up(ctx, "the timestamp format's row comes into view");
                m_hands.run({ at({ 640.0f, 450.0f }), "click 5", "click 5", "click 5", "sleep 0.4" });
                return;
            }
            if (!click(ctx, gui::id::make("timestamp-format"), { "sleep 0.5" }))
                return give_up(ctx, "the timestamp format is drawn");
            next(PagesStage::TimestampOpen);
            return;
        }
        case PagesStage::TimestampOpen: {
            std::optional<gui::Rect> const date = labelled(ctx, "Date");
            if (waiting_for(date.has_value()))
                return;
            if (!date)
                return give_up(ctx, "the timestamp format's list offers Date");
            m_hands.run({ at(date->center()), "sleep 0.1", "click 1", "sleep 0.5" });
            next(PagesStage::DateKept);
            return;
        }
        case PagesStage::DateKept:
            if (waiting_for(file().find("timestamp_format\t%Y-%m-%d\n") != std::string::npos))
                return;
            check(file().find("timestamp_format\t%Y-%m-%d\n") != std::string::npos,
                "Date picked as the timestamp format is kept");
            screenshot(ctx, "properties_date");
            if (!click(ctx, nav_row(5), { "sleep 0.5" }))
                return give_up(ctx, "the Daily notes row is drawn");
            next(PagesStage::Daily);
            return;
        case PagesStage::Daily:
            if (waiting_for(open_id() == "daily-notes" && drawn_at(ctx, gui::id::make("daily-template-create"))))
                return;
            check(open_id() == "daily-notes", "the sixth row opens Daily notes");
            check(drawn_at(ctx, gui::id::make("daily-template-create")).has_value(),
                "with no template, Create is offered");
            screenshot(ctx, "daily");
            if (!type_into(ctx, gui::id::make("daily-folder"),
                    { "key ctrl+a", "sleep 0.1", "type Journal", "sleep 0.2", "key Return", "sleep 0.5" }))
                return give_up(ctx, "the daily folder's field is drawn");
            next(PagesStage::FolderKept);
            return;
        case PagesStage::FolderKept:
            if (waiting_for(file().find("daily_folder\tJournal\n") != std::string::npos))
                return;
            check(file().find("daily_folder\tJournal\n") != std::string::npos, "the daily folder typed is kept");
            if (!type_into(ctx, gui::id::child(gui::id::make("period-format"), "weekly"),
                    { "key ctrl+a", "sleep 0.1", "type GGGG-[Week]WW", "sleep 0.2", "key Return", "sleep 0.5" }))
                return give_up(ctx, "the weekly name's field is drawn");
            next(PagesStage::WeekKept);
            return;
        case PagesStage::WeekKept:
            if (waiting_for(file().find("weekly_format\tGGGG-[Week]WW\n") != std::string::npos))
                return;
            check(file().find("weekly_format\tGGGG-[Week]WW\n") != std::string::npos, "the weekly name is kept");
            if (!click(ctx, gui::id::child(gui::id::make("button-row"), "Weekly notes"), { "sleep 0.8" }))
                return give_up(ctx, "the weekly notes' Open is drawn");
            next(PagesStage::WeekOpened);
            return;
        case PagesStage::WeekOpened: {
            fs::path const week = m_notes
                / *wendle_core::daily::path_for(
                    "Weekly", "GGGG-[Week]WW", wendle_ui::settings_page::week_of(wendle_core::daily::today()).date);
            if (waiting_for(overlay() == nullptr && fs::exists(week)))
                return;
            check(overlay() == nullptr, "Open closes the settings");
            check(fs::exists(week), "and makes this week's note under its new name: " + week.string());
            // The default keys of "Open today's note".
            m_hands.run({ focus(), "key ctrl+shift+d", "sleep 0.8" });
            next(PagesStage::TodayOpened);
            return;
        }
        case PagesStage::TodayOpened: {
            fs::path const day
                = m_notes / *wendle_core::daily::path_for("Journal", "YYYY-MM-DD", wendle_core::daily::today());
            if (waiting_for(fs::exists(day)))
                return;
            check(fs::exists(day), "Ctrl+Shift+D makes today's note in the folder typed: " + day.string());
            m_today = day;
            // With every shortcut at its default, Ctrl+B bolds.
            m_hands.run({ focus(), "sleep 0.3", "type alpha", "sleep 0.2", "key ctrl+a", "sleep 0.1", "key ctrl+b",
                "sleep 0.2", "key ctrl+s", "sleep 0.8" });
            next(PagesStage::BoldByDefault);
            return;
        }
        case PagesStage::BoldByDefault:
            if (waiting_for(read_file(m_today).find("**alpha**") != std::string::npos))
                return;
            check(read_file(m_today).find("**alpha**") != std::string::npos, "after Reset all Ctrl+B bolds");
            {
                // Made after Date was picked: its date alone, no time.
                std::string const day = wendle_core::time::format_at(
                    static_cast<std::int64_t>(wendle_core::time::now_secs()), "%Y-%m-%d");
                check(read_file(m_today).find("\ncreated: " + day + "\n") != std::string::npos,
                    "a new note's created is the date alone (" + read_file(m_today) + ")");
            }
            m_hands.run({ focus(), "key ctrl+comma", "sleep 0.5" });
            next(PagesStage::Reopened);
            return;
        case PagesStage::Reopened:
            if (waiting_for(overlay() != nullptr))
                return;
            if (!overlay() || !click(ctx, nav_row(6), { "sleep 0.3" }))
                return give_up(ctx, "the settings open again");
            next(PagesStage::BoldAgain);
            return;
        case PagesStage::BoldAgain:
            if (waiting_for(open_id() == "keybindings" && drawn_at(ctx, gui::id::make("keys-filter"))))
                return;
            if (!type_into(ctx, gui::id::make("keys-filter"), { "type bold", "sleep 0.5" }))
                return give_up(ctx, "the filter is drawn again");
            next(PagesStage::BoldRebound);
            return;
        case PagesStage::BoldRebound:
            if (waiting_for(drawn_at(ctx, keys_row(bold)).has_value()))
                return;
            if (!record(ctx, bold,
                    { "key ctrl+shift+b", "sleep 0.5", "key Escape", "sleep 0.3", "key Escape", "sleep 0.5", "key End",
                        "key Return", "type beta", "sleep 0.2", "key shift+Home", "sleep 0.1", "key ctrl+b",
                        "sleep 0.2", "key ctrl+shift+b", "sleep 0.2", "key ctrl+s", "sleep 0.8" }))
                return give_up(ctx, "Bold is listed again");
            next(PagesStage::BoldOnNewKeys);
            return;
        case PagesStage::BoldOnNewKeys:
            if (waiting_for(overlay() == nullptr && read_file(m_today).find("**beta**") != std::string::npos))
                return;
            check(overlay() == nullptr, "Escape, nothing recorded, leaves the row and then closes the settings");
            check(file().find("bind\t" + bold + "\tCmd+Shift+B\n") != std::string::npos, "Bold's bind line is back");
            // Ctrl+B bolding too would have Ctrl+Shift+B take it off again.
            check(read_file(m_today).find("**beta**") != std::string::npos,
                "Ctrl+Shift+B bolds in the editor and Ctrl+B no longer does (" + read_file(m_today) + ")");
            m_app->show_panel("properties");
            next(PagesStage::Panel);
            return;
        case PagesStage::Panel: {
            // The property added on the page is one the panel suggests.
            std::optional<gui::Rect> const mood = labelled(ctx, "mood");
            if (waiting_for(mood.has_value()))
                return;
            if (!mood)
                return give_up(ctx, "the Properties panel suggests \"mood\"");
            m_hands.run({ focus(), at(mood->center()), "sleep 0.2", "click 1", "sleep 0.5" });
            next(PagesStage::MoodOffered);
            return;
        }
        case PagesStage::MoodOffered: {
            gui::Id const field = gui::id::child(wendle_ui::inspector::row_id("mood"), "field");
            if (!m_opened_mood) {
                if (waiting_for(drawn_at(ctx, field).has_value()))
                    return;
                if (!click(ctx, field, { "sleep 0.5" }))
                    return give_up(ctx, "the note has a mood row");
                m_opened_mood = true;
                return;
            }
            if (waiting_for(labelled(ctx, "good") && labelled(ctx, "bad")))
                return;
            check(labelled(ctx, "good") && labelled(ctx, "bad"), "and offers its two options for the note");
            screenshot(ctx, "properties_panel");
            next(PagesStage::Done);
            return;
        }
        case PagesStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    fs::path m_today;
    int m_scrolls = 0;
    bool m_opened_mood = false;
    bool m_mood_checked = false;
};

enum class LogsStage {
    Opening,
    Open,
    Logs,
    Debug,
    DebugLine,
    ToFilter,
    ToProblems,
    ToCopy,
    Copied,
    Expanded,
    Folder,
    OpenSource,
    SourceRow,
    Work,
    Url,
    Performance,
    Narrow,
    Below,
    Done
};

// The Logs and Open source pages: the log detail changed on the page lets
// debug lines into the list and the day's file, the folder button opens the
// logs folder, and a work's source link goes to the opener.
class LogsDriver final : public OverlayDriver<LogsStage> {
public:
    using OverlayDriver::OverlayDriver;

private:
    static constexpr std::string_view DEBUG_LINE = "The settings check's own debug line";

    bool journal_has(std::string_view message) const
    {
        return wendle_core::journal::Journal::global().count([&](wendle_core::journal::Entry const& e) {
            return e.message == message;
        }) > 0;
    }

    // Whether a file of the logs folder holds the text.
    bool logged(std::string_view text) const
    {
        std::error_code ignored;
        if (!m_app->config_dir())
            return false;
        for (auto const& entry : fs::directory_iterator(*m_app->config_dir() / "logs", ignored))
            if (read_file(entry.path()).find(text) != std::string::npos)
                return true;
        return false;
    }

    // The first row the filter "lgpl" leaves: the page matches the query in
    // the name, the licence and the family.
    static std::optional<std::size_t> first_lgpl()
    {
        namespace os = wendle_ui::open_source;
        auto const has = [](std::string_view text) {
            std::string lower(text);
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return lower.find("lgpl") != std::string::npos;
        };
        for (std::size_t i = 0; i < os::works().size(); ++i)
            if (has(os::works()[i].name) || has(os::works()[i].license) || has(os::families()[i]))
                return i;
        return std::nullopt;
    }

    bool expanded() const
    {
        if (wendle_ui::settings_page::SettingsPage const* shown = overlay())
            for (auto const& page : shown->pages)
                if (auto const* logs = dynamic_cast<wendle_ui::logs_page::LogsPage const*>(page.get()))
                    return logs->expanded().has_value();
        return false;
    }

    static std::string clipboard()
    {
        char* text = SDL_GetClipboardText();
        std::string kept = text ? text : "";
        SDL_free(text);
        return kept;
    }

    // Presses Tab, one key at a time, until `id` has the keyboard; true once
    // it has. Gives up after more presses than the window has controls.
    bool tab_to(gui::Context& ctx, gui::Id id, std::string const& what)
    {
        if (focus_moving(ctx))
            return false;
        if (gui::focused_id(ctx) == std::optional<gui::Id>(id)) {
            m_tabs = 0;
            return true;
        }
        if (m_hands.busy())
            return false;
        if (++m_tabs > 80) {
            give_up(ctx, what);
            return false;
        }
        press_focus(ctx, { "key Tab", "sleep 0.15" });
        return false;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case LogsStage::Opening:
            if (!opened())
                return;
            m_app->set_folder_opener([this](fs::path const& folder) { m_folder = folder; });
            m_app->stand_ins().open_url = [this](std::string const& url) {
                m_url = url;
                return true;
            };
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+comma", "sleep 0.8" });
            next(LogsStage::Open);
            return;
        case LogsStage::Open:
            if (waiting_for(overlay() != nullptr))
                return;
            if (!overlay() || !click(ctx, nav_row(9), { "sleep 0.5" }))
                return give_up(ctx, "the settings open on the Logs row");
            next(LogsStage::Logs);
            return;
        case LogsStage::Logs:
            if (waiting_for(open_id() == "logs" && drawn_at(ctx, gui::id::make("logs-detail"))))
                return;
            check(open_id() == "logs", "the tenth row opens Logs");
            wendle_app::log::warn("A warning the settings check wrote", { { "path", "/tmp/somewhere" } });
            wendle_app::log::debug(std::string(DEBUG_LINE) + " before");
            if (!click(ctx, gui::id::child(gui::id::make("logs-detail"), 3), { "sleep 0.5" }))
                return give_up(ctx, "the log detail's Debug is drawn");
            next(LogsStage::Debug);
            return;
        case LogsStage::Debug:
            if (waiting_for(file().find("log_detail\tdebug\n") != std::string::npos))
                return;
            check(file().find("log_detail\tdebug\n") != std::string::npos, "Debug picked is kept as log_detail");
            check(!journal_has(std::string(DEBUG_LINE) + " before"), "before it, debug lines were left out");
            wendle_app::log::debug(std::string(DEBUG_LINE));
            next(LogsStage::DebugLine);
            return;
        case LogsStage::DebugLine:
            if (waiting_for(journal_has(DEBUG_LINE) && logged(DEBUG_LINE)))
                return;
            check(journal_has(DEBUG_LINE), "a debug line reaches the list at once");
            check(logged(DEBUG_LINE), "and the day's file in the logs folder");
            screenshot(ctx, "logs");
            next(LogsStage::ToFilter);
            return;
        // Then by keyboard alone: Tab into the filter and type, Tab to
        // Problems and Space, Tab to the copy button and Enter.
        case LogsStage::ToFilter:
            if (!tab_to(ctx, gui::id::make("logs-search"), "Tab reaches Filter lines"))
                return;
            m_hands.run({ "type warning", "sleep 0.5" });
            next(LogsStage::ToProblems);
            return;
        case LogsStage::ToProblems:
            if (!tab_to(ctx, gui::id::child(gui::id::make("logs-show"), std::size_t { 1 }), "Tab reaches Problems"))
                return;
            m_hands.run({ "key space", "sleep 0.5" });
            next(LogsStage::ToCopy);
            return;
        case LogsStage::ToCopy:
            if (!tab_to(ctx, gui::id::make("logs-copy"), "Tab reaches the copy button"))
                return;
            m_hands.run({ "key Return", "sleep 0.5" });
            next(LogsStage::Copied);
            return;
        case LogsStage::Copied: {
            std::string const copied = clipboard();
            bool const warning
                = copied.find("A warning the settings check wrote (path /tmp/somewhere)") != std::string::npos;
            if (waiting_for(warning && !m_hands.busy()))
                return;
            check(warning, "Enter on the copy button copies the warning shown: " + copied);
            check(copied.find(DEBUG_LINE) == std::string::npos, "and not the debug lines Problems leaves out");
            check(copied.find('\n') == std::string::npos, "the one line the filter and Problems leave");
            // The one row left, just under the controls, opened to its fields.
            std::optional<gui::Rect> const copy = drawn_at(ctx, gui::id::make("logs-copy"));
            if (!copy)
                return give_up(ctx, "the copy button is drawn");
            gui::Pos2 const row { copy->center().x - 300.0f, copy->max.y + 27.0f };
            m_hands.run({ focus(), at(row), "sleep 0.1", "click 1", "sleep 0.5" });
            next(LogsStage::Expanded);
            return;
        }
        case LogsStage::Expanded:
            if (waiting_for(!m_hands.busy() && expanded()))
                return;
            check(expanded(), "a click on the warning's row opens it to its fields");
            screenshot(ctx, "logs_expanded");
            if (!click(ctx, gui::id::child(gui::id::make("button-row"), "Logs folder"), { "sleep 0.5" }))
                return give_up(ctx, "the logs folder's Open is drawn");
            next(LogsStage::Folder);
            return;
        case LogsStage::Folder:
            if (waiting_for(m_folder.has_value()))
                return;
            check(m_folder && m_folder->filename() == "logs" && fs::is_directory(*m_folder),
                "Open opens the logs folder, which is there");
            if (!click(ctx, nav_row(10), { "sleep 0.5" }))
                return give_up(ctx, "the Open source row is drawn");
            next(LogsStage::OpenSource);
            return;
        case LogsStage::OpenSource: {
            gui::Id const first = gui::id::child(gui::id::make("open-source-row"), std::size_t { 0 });
            if (waiting_for(open_id() == "open-source" && drawn_at(ctx, first)))
                return;
            check(open_id() == "open-source", "the foot's row opens Open source");
            if (!m_table_shot) {
                // The build's own table: the bar, the legend and the first rows.
                screenshot(ctx, "open_source_table");
                m_table_shot = true;
            }
            check(wendle_ui::open_source::works().size() > 9, "the page lists the packages the build is made from");
            m_lgpl = first_lgpl();
            if (!m_lgpl)
                return give_up(ctx, "a work under an LGPL licence is listed");
            // By keyboard alone: Tab into the filter and type, Enter on the
            // row, Enter on its source link.
            if (!tab_to(ctx, gui::id::make("open-source-filter"), "Tab reaches the Open source filter"))
                return;
            m_hands.run({ "type lgpl", "sleep 0.5" });
            next(LogsStage::SourceRow);
            return;
        }
        case LogsStage::SourceRow:
            if (!tab_to(
                    ctx, gui::id::child(gui::id::make("open-source-row"), *m_lgpl), "Tab reaches the first LGPL row"))
                return;
            m_hands.run({ "key Return", "sleep 0.5" });
            next(LogsStage::Work);
            return;
        case LogsStage::Work: {
            wendle_ui::open_source::Work const& work = wendle_ui::open_source::works()[*m_lgpl];
            gui::Id const link
                = gui::id::child(gui::id::child(gui::id::make("open-source-repository"), work.name), work.version);
            if (waiting_for(!m_hands.busy() && drawn_at(ctx, link).has_value()))
                return;
            if (!m_shot) {
                screenshot(ctx, "open_source");
                m_shot = true;
            }
            if (!tab_to(ctx, link, "Tab reaches the work's source link"))
                return;
            m_hands.run({ "key Return", "sleep 0.5" });
            next(LogsStage::Url);
            return;
        }
        case LogsStage::Url:
            if (waiting_for(m_url.has_value()))
                return;
            check(m_url == std::optional<std::string>(wendle_ui::open_source::works()[*m_lgpl].repository),
                "the source link goes to the opener: " + m_url.value_or("nothing"));
            // The developer's view of the same page, with the frames drawn so far.
            m_app->settings_mut().developer = true;
            m_app->open_page("logs/performance");
            next(LogsStage::Performance);
            return;
        case LogsStage::Performance:
            if (waiting_for(open_id() == "logs" && wendle_perf::DEV.load() && waited(1.0)))
                return;
            check(open_id() == "logs" && wendle_perf::DEV.load(),
                "in developer mode the Logs page opens on its performance view");
            screenshot(ctx, "performance");
            // The page 600 wide, below the 620 its two columns need side by
            // side, so they stack: the card keeps 232 points left of the page
            // for its list and 36 right of it.
            m_app->settings_mut().settings_size = wendle_ui::settings::Size { 600.0f + 232.0f + 36.0f, 680.0f };
            next(LogsStage::Narrow);
            return;
        case LogsStage::Narrow:
            if (waiting_for(waited(1.0)))
                return;
            screenshot(ctx, "performance_narrow");
            // Further down, the right column's cards follow the left's.
            // The wheel turns over the page's middle, left of and below the
            // card's close button.
            if (std::optional<gui::Rect> const close = drawn_at(ctx, gui::id::make("settings-close")))
                m_hands.run({ focus(), at({ close->center().x - 300.0f, close->center().y + 400.0f }), "click 5",
                    "click 5", "click 5", "click 5", "click 5", "click 5", "click 5", "click 5", "sleep 0.6" });
            else
                check(false, "the card's close button is drawn");
            next(LogsStage::Below);
            return;
        case LogsStage::Below:
            if (waiting_for(waited(1.0)))
                return;
            screenshot(ctx, "performance_narrow_below");
            next(LogsStage::Done);
            return;
        case LogsStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::optional<fs::path> m_folder;
    std::optional<std::string> m_url;
    int m_tabs = 0;
    bool m_shot = false;
    bool m_table_shot = false;
    std::optional<std::size_t> m_lgpl;
};

int run_check(Arguments const& args)
{
    // Not a new user's very first start: the tour would cover the overlay.
    Home const home(args.get("--vault"), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    fs::path const settings = home.dir.path() / ".config" / "wendle" / "settings";
    for (Run run : { Run::First, Run::Restarted }) {
        Stepped::Setup const setup {
            .notes = home.notes,
            .out = args.get("OUT_PREFIX"),
        };
        int const code
            = in_own_process([&] { return run_checks(driven_by<Driver>(setup, run), TOP_LEFT); }).value_or(1);
        if (code != 0)
            return code == SKIP ? SKIP : 1;
        if (run == Run::First)
            check(read_file(settings).find("settings_size\t920x680\n") != std::string::npos,
                "the settings file keeps the card's size");
    }
    Stepped::Setup const pages {
        .notes = home.notes,
        .out = args.get("OUT_PREFIX"),
        .accessible = true,
    };
    int const code
        = in_own_process([&] { return run_checks(driven_by<PagesDriver>(pages, settings), TOP_LEFT); }).value_or(1);
    if (code != 0)
        return code == SKIP ? SKIP : 1;
    int const logs
        = in_own_process([&] { return run_checks(driven_by<LogsDriver>(pages, settings), TOP_LEFT); }).value_or(1);
    if (logs != 0)
        return logs == SKIP ? SKIP : 1;
    return outcome();
}

} // namespace settings_checks

int wendle_check::settings_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks settings OUT_PREFIX --theme dark|light --vault FIXTURE",
            .own_display = settings_checks::OWN_DISPLAY },
        settings_checks::run_check);
}
