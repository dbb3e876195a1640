// The General settings page in wendle's real window, changed as a user would
// with clicks and keys the window system synthesizes (xdotool), through the
// real start-up on the fixture vault, each change read back from the
// settings file:
// - Ctrl+comma opens the settings, a click on the list's first row the
//   General page, with its vault and update rows;
// - "Hi" typed into Greeting is kept at once ("greeting\tHi");
// - Tab from the greeting reaches the Check for updates switch through the
//   rows in their order, and Space turns it off ("check_updates\tfalse"),
//   the updater given a source as a build with a release key has one;
// - Developer mode turned on ("developer\ttrue") names the Logs page
//   "Logs & performance";
// - with the update preview's ready build and channels, Tab reaches the
//   Channel choice and Enter opens its list, where a click on Beta is kept
//   ("update_channel\tbeta");
// - Link dropped files turned on ("link_attachments\ttrue") makes a file
//   dropped on the note a link to it in the attachment folder; turned off
//   again, the next one dropped is copied there;
// - "Show" on the Welcome tour closes the settings and opens the tour;
// - started again with Screen reader off and no tree made for the check, a
//   screen reader that reads (as the platform tells it) is told nothing; the
//   switch, found by Tab alone and scrolled into sight by it, turned on with
//   Space ("screen_reader\ttrue") builds the tree, where the check finds the
//   switch on and its row saying a reader listens.
//   wendle_app_checks general OUT_PREFIX --theme dark|light --vault FIXTURE
// Leaves OUT_PREFIX_general.png (as the page opens), OUT_PREFIX_updates.png
// (scrolled to its update rows), OUT_PREFIX_channels.png (the channel list
// open) and OUT_PREFIX_screen_reader.png (the switch turned on by keyboard,
// its row saying a reader listens) to look at. Takes a display of its own
// (Xvfb). Exits 77 (a skip for CTest) without a display or xdotool, 1
// when a check fails.

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "window_checks.hpp"

namespace general_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_GENERAL_CHECK_OWN_DISPLAY";

enum class Stage {
    Opening,
    Open,
    General,
    Typing,
    Greeting,
    Greeted,
    Scrolling,
    Updates,
    UpdatesSwitch,
    UpdatesOff,
    DeveloperTab,
    Developer,
    DeveloperOn,
    Channels,
    ChannelsOpen,
    ChannelPicked,
    LinkOn,
    LinkKept,
    DropLinked,
    Linked,
    Reopened,
    LinkOff,
    LinkOffKept,
    DropCopied,
    Copied,
    TourShown,
    TourScrolled,
    Tour,
    Done
};

gui::Id switch_of(std::string_view label)
{
    return gui::id::child(gui::id::make("switch-row"), label);
}

class Driver final : public Staged<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup, fs::path settings)
        : Staged(std::move(inner), window, std::move(setup))
        , m_settings_file(std::move(settings))
        , m_window_id(SDL_GetWindowID(window))
    {
    }

private:
    wendle_ui::settings_page::SettingsPage const* overlay() const
    {
        auto const& page = m_app->settings_screen().page;
        return m_app->modals().settings && page ? &*page : nullptr;
    }

    std::string open_id() const
    {
        wendle_ui::settings_page::SettingsPage const* shown = overlay();
        return shown && shown->open < shown->pages.size() ? std::string(shown->pages[shown->open]->id()) : "";
    }

    bool file_has(std::string const& line) const
    {
        return read_file(m_settings_file).find(line + "\n") != std::string::npos;
    }

    // Clicks the middle of what `id` is drawn as; false when it isn't drawn.
    bool click(gui::Context& ctx, gui::Id id, std::vector<std::string> then = {})
    {
        std::optional<gui::Rect> const rect = drawn_at(ctx, id);
        if (!rect)
            return false;
        std::vector<std::string> hands { focus(), at(rect->center()), "sleep 0.1", "click 1", "sleep 0.3" };
        hands.insert(hands.end(), then.begin(), then.end());
        m_hands.run(std::move(hands));
        return true;
    }

    // Where the open channel list shows the row whose label starts with
    // `name`, when it does.
    static std::optional<gui::Rect> listed_channel(gui::Context& ctx, std::string_view name)
    {
        std::vector<gui::accessibility::NodeId> queue { { gui::id::IdStack::root().value } };
        for (std::size_t at = 0; at < queue.size(); ++at) {
            gui::accessibility::Node const* node = gui::access_node(ctx, gui::Id { queue[at].value });
            if (!node)
                continue;
            if (node->label.starts_with(name) && node->bounds.height() > 0.0f)
                return node->bounds;
            queue.insert(queue.end(), node->children.begin(), node->children.end());
        }
        return std::nullopt;
    }

    // A file from outside the vault dropped on the window, as the window
    // system hands it over.
    void drop(fs::path const& file)
    {
        // Each its own bytes: one the same as a file there already is found,
        // not added.
        std::ofstream(file) << "from outside: " << file.filename().string() << "\n";
        SDL_Event event {};
        event.type = SDL_DROPFILE;
        event.drop.windowID = m_window_id;
        event.drop.file = SDL_strdup(file.c_str());
        SDL_PushEvent(&event);
    }

    fs::path attached(std::string const& name) const { return m_notes / "attachments" / name; }

    // Presses Escape until the settings have closed: the first may only take
    // the keyboard from the switch. True once they have.
    bool settings_closed()
    {
        if (m_app->modals().blocks_keys() && !m_hands.busy() && m_escapes < 8) {
            ++m_escapes;
            m_hands.run({ "key Escape", "sleep 0.4" });
        }
        return !m_app->modals().blocks_keys() && !m_hands.busy();
    }

    // The settings open again on the page last shown: back to General by the
    // list's first row. True once General shows.
    bool on_general(gui::Context& ctx)
    {
        if (overlay() && open_id() != "general" && !m_hands.busy() && m_nav_clicks < 3) {
            ++m_nav_clicks;
            (void)click(ctx, gui::id::child(gui::id::make("settings-nav-row"), std::size_t(0)));
        }
        return open_id() == "general" && !m_hands.busy();
    }

    // Presses Tab, one key at a time, until `id` has the keyboard; true once
    // it has. Notes whether each stop on the page lay at or below the last.
    bool tab_to(gui::Context& ctx, gui::Id id, std::string const& what, bool back = false)
    {
        if (focus_moving(ctx))
            return false;
        std::optional<gui::Id> const focused = gui::focused_id(ctx);
        if (focused == std::optional<gui::Id>(id)) {
            m_tabs = 0;
            m_last_stop.reset();
            return true;
        }
        if (m_hands.busy())
            return false;
        if (focused && m_tabs > 0) {
            if (std::optional<gui::Rect> const at = drawn_at(ctx, *focused)) {
                // Rows scroll into view as Tab reaches them: compare in page
                // terms, through the greeting field's place.
                std::optional<gui::Rect> const anchor = drawn_at(ctx, gui::id::make("greeting-name"));
                float const y = at->min.y - (anchor ? anchor->min.y : 0.0f);
                if (m_last_stop && y + 1.0f < *m_last_stop)
                    m_in_order = false;
                m_walk += " " + std::to_string(static_cast<int>(y));
                m_visited.push_back(*focused);
                m_last_stop = y;
                ++m_stops;
            }
        }
        if (++m_tabs > 80) {
            give_up(ctx, what);
            return false;
        }
        press_focus(ctx, { back ? "key shift+Tab" : "key Tab", "sleep 0.2" });
        return false;
    }

    void give_up(gui::Context& ctx, std::string const& what)
    {
        check(false, what);
        ctx.send_viewport_cmd(gui::output::command::Close {});
        next(Stage::Done);
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            // A build made with a release key shows the update switch; this
            // one asks a port where nothing answers.
            m_app->updates_mut().set_source(wendle_update::Source { "https://127.0.0.1:9/feed", {}, "stable" });
            // Its first look, due a few seconds after the start, is taken now:
            // when it ends its status line grows, and the rows below move.
            m_app->updates_mut().look(ctx, "stable", false);
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+comma", "sleep 0.5" });
            next(Stage::Open);
            return;
        case Stage::Open:
            if (waiting_for(overlay() != nullptr))
                return;
            if (!overlay() || !click(ctx, gui::id::child(gui::id::make("settings-nav-row"), std::size_t(0))))
                return give_up(ctx, "Ctrl+comma opens the settings with their list");
            next(Stage::General);
            return;
        case Stage::General: {
            if (waiting_for(open_id() == "general"))
                return;
            check(open_id() == "general", "the list's first row opens General (" + open_id() + ")");
            screenshot(ctx, "general");
            next(Stage::Typing);
            return;
        }
        case Stage::Typing:
            // The field is left by Return, which commits.
            if (!click(ctx, gui::id::make("greeting-name"),
                    { "sleep 0.3", "key ctrl+a", "sleep 0.1", "type Hi", "sleep 0.2", "key Return", "sleep 0.5" }))
                return give_up(ctx, "the Greeting field is drawn");
            next(Stage::Greeting);
            return;
        case Stage::Greeting:
            if (waiting_for(file_has("greeting\tHi")))
                return;
            check(m_app->settings().greeting == "Hi", "the greeting typed is the setting at once");
            check(file_has("greeting\tHi"), "and the settings file keeps it");
            next(Stage::Greeted);
            return;
        case Stage::Greeted: {
            // Down to the update rows, under the pointer over the page.
            std::optional<gui::Rect> const field = drawn_at(ctx, gui::id::make("greeting-name"));
            gui::Pos2 const over
                = field ? gui::Pos2 { field->min.x - 200.0f, field->center().y } : gui::Pos2 { 700.0f, 400.0f };
            m_hands.run({ at(over), "click 5", "click 5", "click 5", "click 5", "click 5", "click 5", "click 5",
                "click 5", "sleep 0.6" });
            next(Stage::Scrolling);
            return;
        }
        case Stage::Scrolling: {
            // The switch is pressed where it rests: wheel notches a loaded
            // machine hasn't taken in yet would move it from under the click.
            std::optional<gui::Rect> const shown = drawn_at(ctx, switch_of("Check for updates"));
            bool const resting = !m_hands.busy() && !m_app->updates_mut().looking() && shown && shown == m_resting;
            m_resting = shown;
            if (waiting_for(steady(resting)))
                return;
            screenshot(ctx, "updates");
            next(Stage::Updates);
            return;
        }
        case Stage::Updates:
            // By keyboard: Tab into the greeting, on down to the switch with
            // every stop below the last, and Space flips it.
            if (!tab_to(ctx, gui::id::make("greeting-name"), "Tab reaches the Greeting field"))
                return;
            m_in_order = true;
            m_stops = 0;
            m_walk.clear();
            m_visited.clear();
            next(Stage::UpdatesSwitch);
            return;
        case Stage::UpdatesSwitch:
            if (!tab_to(ctx, switch_of("Check for updates"), "Tab reaches the Check for updates switch"))
                return;
            check(m_in_order, "Tab stops go down the page in row order:" + m_walk);
            {
                // Between them: the Screen reader switch, then the tour's Show.
                auto const reader = std::ranges::find(m_visited, switch_of("Screen reader"));
                auto const tour
                    = std::ranges::find(m_visited, gui::id::child(gui::id::make("button-row"), "Welcome tour"));
                check(reader != m_visited.end() && tour != m_visited.end() && reader < tour,
                    "Tab stops at the Screen reader switch, then the tour's Show (" + std::to_string(m_stops)
                        + " stops)");
            }
            m_hands.run({ "key space", "sleep 0.3" });
            next(Stage::UpdatesOff);
            return;
        case Stage::UpdatesOff:
            if (waiting_for(file_has("check_updates\tfalse")))
                return;
            check(file_has("check_updates\tfalse"), "turning Check for updates off is kept");
            next(Stage::DeveloperTab);
            return;
        case Stage::DeveloperTab:
            // Below the fold: Tab brings it into sight, and Space flips it.
            if (!tab_to(ctx, switch_of("Developer mode"), "Tab reaches the Developer mode switch"))
                return;
            m_hands.run({ "key space", "sleep 0.3" });
            next(Stage::Developer);
            return;
        case Stage::Developer: {
            if (waiting_for(file_has("developer\ttrue")))
                return;
            check(file_has("developer\ttrue"), "turning Developer mode on is kept");
            std::string logs;
            if (wendle_ui::settings_page::SettingsPage const* shown = overlay())
                for (auto const& page : shown->pages)
                    if (page->id() == "logs")
                        logs = std::string(page->title());
            check(logs == "Logs & performance", "the Logs page is now \"Logs & performance\" (" + logs + ")");
            next(Stage::DeveloperOn);
            return;
        }
        case Stage::DeveloperOn:
            // What the update preview shows: a build ready and three
            // published channels, so the Channel row appears.
            if (wendle_ui::notices::Notices* notices = m_app->notices())
                m_app->updates_mut().preview(notices->notifier());
            next(Stage::Channels);
            return;
        case Stage::Channels:
            // Enter on the focused choice opens its list.
            // It stands above the developer rows: Shift+Tab goes back up to it.
            if (!tab_to(ctx, gui::id::make("update-channel"), "Shift+Tab reaches the Channel choice", true))
                return;
            m_hands.run({ "key Return", "sleep 0.6" });
            next(Stage::ChannelsOpen);
            return;
        case Stage::ChannelsOpen: {
            std::optional<gui::Rect> const beta = listed_channel(ctx, "Beta");
            bool const listed = listed_channel(ctx, "Bleeding").has_value() && beta;
            if (waiting_for(!m_hands.busy() && listed))
                return;
            check(listed, "Enter opens the channel list");
            screenshot(ctx, "channels");
            if (!beta)
                return give_up(ctx, "the channel list shows Beta");
            // By its row's left end: a notice may stand over its middle.
            m_hands.run(
                { focus(), at({ beta->min.x + 16.0f, beta->center().y }), "sleep 0.2", "click 1", "sleep 0.5" });
            next(Stage::ChannelPicked);
            return;
        }
        case Stage::ChannelPicked:
            if (waiting_for(file_has("update_channel\tbeta")))
                return;
            check(file_has("update_channel\tbeta"), "picking Beta in the list is kept");
            next(Stage::LinkOn);
            return;
        case Stage::LinkOn:
            // It stands above the update rows: back up to it.
            if (!tab_to(ctx, switch_of("Link dropped files"), "Shift+Tab reaches Link dropped files", true))
                return;
            m_hands.run({ "key space", "sleep 0.3" });
            next(Stage::LinkKept);
            return;
        case Stage::LinkKept:
            if (waiting_for(file_has("link_attachments\ttrue")))
                return;
            check(file_has("link_attachments\ttrue"), "turning Link dropped files on is kept");
            m_hands.run({ "key Escape", "sleep 0.5" });
            m_app->open_looking(m_notes / "Welcome.md", true);
            next(Stage::DropLinked);
            return;
        case Stage::DropLinked:
            if (waiting_for(settings_closed()))
                return;
            m_escapes = 0;
            drop(m_outside.path() / "linked.bin");
            next(Stage::Linked);
            return;
        case Stage::Linked:
            if (waiting_for(fs::exists(attached("linked.bin"))))
                return;
            check(fs::is_symlink(attached("linked.bin")), "with Link dropped files on, a dropped file is linked");
            m_hands.run({ focus(), "key ctrl+comma", "sleep 0.5" });
            next(Stage::Reopened);
            return;
        case Stage::Reopened:
            if (waiting_for(on_general(ctx)))
                return;
            if (open_id() != "general")
                return give_up(ctx, "the settings open again, on General by the list (" + open_id() + ")");
            m_nav_clicks = 0;
            next(Stage::LinkOff);
            return;
        case Stage::LinkOff:
            if (!tab_to(ctx, switch_of("Link dropped files"), "Tab reaches Link dropped files again"))
                return;
            m_hands.run({ "key space", "sleep 0.3" });
            next(Stage::LinkOffKept);
            return;
        case Stage::LinkOffKept:
            if (waiting_for(file_has("link_attachments\tfalse")))
                return;
            check(file_has("link_attachments\tfalse"), "turning Link dropped files off is kept");
            m_hands.run({ "key Escape", "sleep 0.5" });
            next(Stage::DropCopied);
            return;
        case Stage::DropCopied:
            if (waiting_for(settings_closed()))
                return;
            m_escapes = 0;
            drop(m_outside.path() / "copied.bin");
            next(Stage::Copied);
            return;
        case Stage::Copied:
            if (waiting_for(fs::exists(attached("copied.bin"))))
                return;
            check(fs::is_regular_file(attached("copied.bin")) && !fs::is_symlink(attached("copied.bin")),
                "with Link dropped files off, a dropped file is copied");
            m_hands.run({ focus(), "key ctrl+comma", "sleep 0.5" });
            next(Stage::TourShown);
            return;
        case Stage::TourShown:
            if (waiting_for(on_general(ctx)))
                return;
            m_nav_clicks = 0;
            next(Stage::TourScrolled);
            return;
        case Stage::TourScrolled: {
            // The page opens at its top, the tour's row below the fold: Tab
            // brings it into sight, and the pointer clicks it there.
            gui::Id const show = gui::id::child(gui::id::make("button-row"), "Welcome tour");
            if (!tab_to(ctx, show, "Tab reaches the Welcome tour's Show"))
                return;
            std::optional<gui::Rect> const row = drawn_at(ctx, show);
            if (waiting_for(steady(row && row->min.y > 150.0f && row->max.y < ctx.screen_rect().max.y)))
                return;
            if (!click(ctx, show, { "sleep 0.8" }))
                return give_up(ctx, "the Welcome tour's button is drawn");
            next(Stage::Tour);
            return;
        }
        case Stage::Tour:
            if (waiting_for(overlay() == nullptr && m_app->modals().welcome_tour.has_value()))
                return;
            check(overlay() == nullptr, "Show closes the settings");
            check(m_app->modals().welcome_tour.has_value(), "and the tour opens");
            next(Stage::Done);
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    fs::path m_settings_file;
    std::optional<gui::Rect> m_resting;
    int m_tabs = 0;
    int m_stops = 0;
    bool m_in_order = true;
    std::optional<float> m_last_stop;
    std::string m_walk;
    std::vector<gui::Id> m_visited;
    Uint32 m_window_id;
    int m_escapes = 0;
    int m_nav_clicks = 0;
    wendle_test::TempDir m_outside;
};

enum class ReaderStage { Opening, Asked, Open, ToGeneral, Walking, Flipped, Published, Scrolling, Done };

// The window as a screen reader's user finds it with Screen reader off: a
// reader asked for the tree at the start and was told nothing. The switch is
// reached by keyboard alone (nothing can be found through the tree yet), and
// Space turns it on: the tree is built again, for the check as for the reader.
class ReaderDriver final : public Staged<ReaderStage> {
public:
    ReaderDriver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup, fs::path settings)
        : Staged(std::move(inner), window, std::move(setup))
        , m_settings_file(std::move(settings))
    {
    }

    // From the first frame on, the platform says a screen reader reads the
    // window, as the accessibility bridge does once one asks.
    void raw_input_hook(gui::Context& ctx, gui::input::RawInput& raw) override
    {
        raw.viewport.screen_reader = m_reader;
        Staged::raw_input_hook(ctx, raw);
    }

private:
    bool on_general() const
    {
        auto const& page = m_app->settings_screen().page;
        return m_app->modals().settings && page && page->open < page->pages.size()
            && page->pages[page->open]->id() == "general";
    }

    void give_up(gui::Context& ctx, std::string const& what)
    {
        check(false, what);
        ctx.send_viewport_cmd(gui::output::command::Close {});
        next(ReaderStage::Done);
    }

    // Presses Tab, one key at a time, until `id` has the keyboard: only the
    // keyboard's focus says where Tab has got to. True once it has.
    bool tab_to(gui::Context& ctx, gui::Id id, std::string const& what)
    {
        if (focus_moving(ctx))
            return false;
        if (gui::focused_id(ctx) == std::optional<gui::Id>(id)) {
            m_tabs = 0;
            return true;
        }
        if (++m_tabs > 80)
            give_up(ctx, what);
        else
            press_focus(ctx, { "key Tab", "sleep 0.2" });
        return false;
    }

    void step(gui::Context& ctx) override
    {
        gui::Id const reader = switch_of("Screen reader");
        switch (m_stage) {
        case ReaderStage::Opening:
            if (!opened())
                return;
            check(!gui::accessibility_listening(ctx), "the window opens without an accessibility tree");
            m_reader = true;
            next(ReaderStage::Asked);
            return;
        case ReaderStage::Asked:
            // The frame since has begun with the tree and seen the reader.
            check(!gui::accessibility_listening(ctx), "with Screen reader off, the reader that asked is told nothing");
            m_hands.run({ focus(), "key ctrl+comma", "sleep 0.5" });
            next(ReaderStage::Open);
            return;
        case ReaderStage::Open:
            if (waiting_for(m_app->modals().settings))
                return;
            if (!m_app->modals().settings)
                return give_up(ctx, "Ctrl+comma opens the settings");
            next(ReaderStage::ToGeneral);
            return;
        case ReaderStage::ToGeneral:
            // They open on the page last shown: General is the list's first
            // row, reached by Tab and opened with Return.
            if (on_general()) {
                next(ReaderStage::Walking);
                return;
            }
            if (m_returned) {
                if (!waiting_for(false))
                    give_up(ctx, "Return on the list's first row opens General");
                return;
            }
            if (!tab_to(ctx, gui::id::child(gui::id::make("settings-nav-row"), std::size_t(0)),
                    "Tab reaches the list's first row"))
                return;
            m_returned = true;
            m_hands.run({ "key Return", "sleep 0.5" });
            return;
        case ReaderStage::Walking:
            if (!tab_to(ctx, reader, "Tab reaches the Screen reader switch"))
                return;
            check(!gui::accessibility_listening(ctx), "no tree while the switch is off");
            check(!m_app->settings().screen_reader, "the switch starts off");
            next(ReaderStage::Flipped);
            return;
        case ReaderStage::Flipped:
            m_hands.run({ "key space", "sleep 0.3" });
            next(ReaderStage::Published);
            return;
        case ReaderStage::Published: {
            bool const kept = read_file(m_settings_file).find("screen_reader\ttrue\n") != std::string::npos;
            gui::accessibility::Node const* node = gui::access_node(ctx, reader);
            if (waiting_for(kept && node && drawn_at(ctx, reader).has_value()))
                return;
            check(m_app->settings().screen_reader, "Space turns Screen reader on");
            check(kept, "and the settings file keeps it (\"screen_reader\\ttrue\")");
            check(gui::accessibility_listening(ctx), "the accessibility tree is built again");
            check(node && node->selected == std::optional<bool>(true), "the tree knows the switch, and that it is on");
            check(node && node->description.ends_with("One is listening now."),
                "the row tells a reader is listening: " + (node ? node->description : std::string("no node")));
            next(ReaderStage::Scrolling);
            return;
        }
        case ReaderStage::Scrolling: {
            std::optional<gui::Rect> const shown = drawn_at(ctx, reader);
            bool const resting = !m_hands.busy() && shown && shown == m_resting;
            m_resting = shown;
            if (waiting_for(steady(resting)))
                return;
            check(shown && shown->max.y < ctx.screen_rect().max.y, "Tab brought the switch into sight");
            screenshot(ctx, "screen_reader");
            next(ReaderStage::Done);
            return;
        }
        case ReaderStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    fs::path m_settings_file;
    std::optional<gui::Rect> m_resting;
    int m_tabs = 0;
    bool m_returned = false;
    bool m_reader = false;
};

int run_check(Arguments const& args)
{
    // Not a new user's very first start: the tour would cover the overlay.
    Home const home(args.get("--vault"), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    fs::path const settings = home.dir.path() / ".config" / "wendle" / "settings";
    // The two runs below share CTest's 600 s; a loaded machine takes more
    // than two minutes over either.
    Stepped::Setup const setup {
        .notes = home.notes,
        .out = args.get("OUT_PREFIX"),
        .give_up = 280.0,
        .accessible = true,
    };
    int const code
        = in_own_process([&] { return run_checks(driven_by<Driver>(setup, settings), TOP_LEFT); }).value_or(1);
    if (code != 0)
        return code == SKIP ? SKIP : 1;

    // Started as a screen reader's user would find it: the setting off, and
    // no tree made for the check.
    Home const off(
        args.get("--vault"), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\nscreen_reader\tfalse\n");
    fs::path const kept = off.dir.path() / ".config" / "wendle" / "settings";
    Stepped::Setup const plain {
        .notes = off.notes,
        .out = args.get("OUT_PREFIX"),
        .give_up = 280.0,
    };
    int const read
        = in_own_process([&] { return run_checks(driven_by<ReaderDriver>(plain, kept), TOP_LEFT); }).value_or(1);
    if (read != 0)
        return read == SKIP ? SKIP : 1;
    return outcome();
}

} // namespace general_checks

int wendle_check::general_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks general OUT_PREFIX --theme dark|light --vault FIXTURE",
            .own_display = general_checks::OWN_DISPLAY },
        general_checks::run_check);
}
