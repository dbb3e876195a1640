// The worked examples of the plugin docs (docs/plugins/examples) in wendle's
// real window, each passed by `wendle plugin check`, copied as it is into a
// throwaway home's plugins folder and approved in its grants file, so the
// launch starts them all, and tried as a user would, with clicks and keys
// the window system synthesizes (xdotool); every command an example adds is
// run, from the palette or by its key, and the check fails on one it never
// ran:
// - the status item's timer sets the time of day again, and a click on it
//   opens the palette (run as the bar runs it when the bar has no room
//   for the item);
// - "Toggle: Outline" shows the side panel, with the note in front's words
//   and open tasks;
// - Ctrl+Alt+Shift+W posts the notice of the note's words, and "Count
//   words" with a line selected the selection's;
// - the sidebar section lists the Journal folder's notes, and a click on
//   one opens it;
// - resting the pointer on the note in the sidebar shows the hover card
//   part's figures;
// - a note with a ```bars block shows the code block's script's chart,
//   drawn in the look's colours;
// - a right click on the note's tab offers "Copy the vault path", which
//   posts its notice; a right click in the editor offers "Insert today's
//   date", which types the date into the note;
// - "Open: Tally" opens the tab, whose "Add one" counts and keeps the count
//   in the plugin's store, and "Take one away" counts down;
// - the reminder typed on its settings page (Settings, Plugins, Reminder,
//   Settings) shows in its status item at once, and its switch hides it;
// - the palette's "Change theme" puts on the look plugin's Dusk (dark) or
//   Dawn (light);
// - a note's formula written in the maths plugin's macros is laid out as
//   the one they stand for; the sailing words of a note take no underline,
//   a misspelt word beside them does; a click on build.log opens it in a tab
//   to read only; "New note" from the palette plays the chime;
// - the formatting bar's "Mark as a key" wraps the selected word in <kbd>,
//   and run from the palette with nothing selected puts in an empty pair
//   with the caret between;
// - a note's {++added++} and {--removed--} are drawn in the marks plugin's
//   colours for the look;
// - a ```sql block is coloured by the languages plugin's lexicon, an ```ini
//   one as TOML;
// - "New note from template" on a template calling tp.week.number() and
//   tp.week.days() writes the week and its days, as the script answers;
// - an article's address pasted into a note is named by the script;
// - the garden's status item shows its sprout, its title bar drop waters it
//   (a sun then), and "Change icon pack" puts on its Garden pack;
// - "New meeting note" asks the meeting's name and makes its note, asks
//   whether to open the one it has when run again, "Meetings so far" lists
//   it in a dialog whose row opens it, and the two-page wizard ends asking
//   for a name;
// - a board's "Add a plugin's card", "Open tasks" places the card kind's
//   card listing the vault's open tasks, and a click on one opens its note;
// - "Start a focus stretch" shows the focus timer's stretch in its status
//   item, and "End the focus stretch" shares its end with the focus log,
//   which writes it in its note;
// - "Hide or show private notes" takes the notes tagged #private out of the
//   sidebar, and a click on its status item brings them back;
// - "Countdown: Start" counts twenty-five minutes down in its status item,
//   and "Countdown: Stop" stops it;
// - the reading list signs in to its account (its sites moved to the check's
//   own web servers, the browser a fake xdg-open), its count is answered by
//   the API its token goes to, and it signs out;
// - before that, in windows of their own, "wendle preview
//   example.countdown/running --plugin FOLDER" shows the timer counting
//   down, and ".../over" the notice that the time is up.
//   wendle_app_checks plugin_examples OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_panel, _command, _selection_count, _section, _card, _block, _tab_menu, _editor_menu, _dated,
// _tab, _settings, _settings_hidden, _look, _macros, _spelling, _opened, _keys, _marks, _sql, _template, _link,
// _icons, _pack, _prompt, _confirm, _meetings, _tour, _board_menu, _board, _board_near, _focus, _focus_log,
// _private_hidden, _private_shown, _countdown, _signed_in, _preview_running and _preview_over.png to look at. Takes a
// display of its own (Xvfb). Exits 77 (a skip for CTest) without a display or xdotool, 1 when a check fails; the
// sign-in is left out, and says so, without python3, openssl or curl.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <variant>

#include <sys/stat.h>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/png.hpp"
#include "overlay_driver.hpp"
#include "rope/rope.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/highlight_steps.hpp"
#include "wendle_app/app/menus.hpp"
#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_app/app/titles.hpp"
#include "wendle_app/cli/plugin.hpp"
#include "wendle_app/cli/previews.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_script/fetch_fixture.hpp"
#include "wendle_script/script.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/icons/registry.hpp"
#include "wendle_ui/math.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/sections.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "wendle_ui/statusbar/items.hpp"
#include "wendle_ui/tabs.hpp"
#include "wendle_ui/widgets/hover_card.hpp"
#include "window_checks.hpp"

namespace plugin_examples_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* EXAMPLES_OWN_DISPLAY = "WENDLE_PLUGIN_EXAMPLES_CHECK_OWN_DISPLAY";
constexpr char const* CLOCK = "example.clock/clock";
constexpr char const* OUTLINE = "example.outline/outline";
constexpr char const* COUNT = "plugin.example.word-count.count";
constexpr char const* BARS = "example.bars/bars";
constexpr char const* TALLY = "example.tally";
constexpr char const* TALLY_COMMAND = "view.open.plugin.example.tally.tally";
constexpr char const* TALLY_KIND = "plugin.example.tally.tally";
constexpr char const* REMINDER = "example.reminder";
constexpr char const* REMINDER_ITEM = "example.reminder/reminder";
constexpr char const* REMINDED = "Water the plants";
constexpr char const* NOTE = "Welcome.md";
constexpr char const* JOURNAL = "example.journal/journal";
constexpr char const* DAY = "Journal/2026-12-01.md";
constexpr char const* BARS_NOTE = "Bars.md";
constexpr char const* BARS_SOURCE = "Mon: 3\nTue: 5\nWed: 2\nThu: 4";
constexpr char const* COPY_PATH = "Copy the vault path";
constexpr char const* DATE = "Insert today's date";
/// The Plugins page's place in the settings' list of pages.
constexpr std::size_t PLUGINS_ROW = 8;

struct Example {
    char const* folder;
    char const* id;
    char const* permissions;
    /// More of its grants, as grants.toml lines.
    char const* more = "";
};

// Every folder of the docs' examples, with what its manifest asks for.
constexpr Example EXAMPLES[] = {
    { "status-timer", "example.clock", "[\"ui\"]" },
    { "side-panel", "example.outline", "[\"notes.read\", \"ui\"]" },
    { "palette-command", "example.word-count", "[\"commands\", \"editor\", \"notify\"]" },
    { "code-block", "example.bars", "[\"markdown\"]" },
    { "menu-entries", "example.menus", "[\"clipboard.write\", \"editor\", \"notify\", \"ui\"]" },
    { "tab-view", "example.tally", "[\"ui\"]" },
    { "settings", "example.reminder", "[\"ui\"]" },
    { "theme", "example.dusk", "[]" },
    { "sidebar-section", "example.journal", "[\"notes.read\", \"ui\"]" },
    { "hover-card", "example.facts", "[\"notes.read\", \"ui\"]" },
    { "formula-macros", "example.maths", "[]" },
    { "spelling", "example.sailing", "[]" },
    { "opens", "example.logs", "[]" },
    { "sounds", "example.chime", "[\"notes.read\", \"sound\"]" },
    { "formatting-button", "example.keys", "[\"commands\", \"editor\", \"ui\"]" },
    { "marks", "example.marks", "[]" },
    { "code-languages", "example.sql", "[]" },
    { "template-functions", "example.week", "[\"templates\"]" },
    { "link-names", "example.wiki-links", "[\"net\"]", "hosts = [\"*.wikipedia.org\"]\n" },
    { "icons", "example.garden", "[\"ui\"]" },
    { "stamps", "example.flowchart", "[]" },
    { "settings-fields", "example.book-goal", "[\"commands\", \"notes.read\", \"ui\"]" },
    { "dialogs", "example.meetings", "[\"commands\", \"notes.read\", \"notes.write\", \"ui\"]" },
    { "board-card", "example.open-tasks", "[\"notes.read\", \"ui\"]" },
    { "sharing", "example.focus", "[\"commands\", \"plugins.share\", \"ui\"]" },
    // Approved to hear the timer as it is granted now.
    { "hearing", "example.focus-log", "[\"notes.read\", \"notes.write\", \"plugins.hear\"]",
        "[plugins.\"example.focus-log\".heard]\n\"example.focus\" = [\"commands\", \"plugins.share\", \"ui\"]\n" },
    { "hidden-notes", "example.private", "[\"commands\", \"notes.read\", \"ui\"]" },
    { "accounts", "example.reading", "[\"accounts\", \"commands\", \"net\", \"notify\", \"ui\"]" },
    { "previews", "example.countdown", "[\"commands\", \"notify\", \"ui\"]" },
};

namespace kinds {
    constexpr char const* MATHS_NOTE = "Maths.md";
    constexpr char const* FORMULA = "\\norm{\\vx} \\in \\RR";
    constexpr char const* EXPANDED = "\\left\\lVert \\mathbf{x} \\right\\rVert \\in \\mathbb{R}";
    constexpr char const* SAILING_NOTE = "Sailing.md";
    constexpr char const* SAILED = "We gybed twice, rigged the jacklines and lazyjacks with Dyneema, and a wrnog word.";
    constexpr char const* LOG = "build.log";
    constexpr char const* LOGGED = "[12:00:01] build started\n[12:00:09] build finished: 0 errors\n";
    constexpr char const* CHIME = "example.chime";
    constexpr char const* FLOW = "Flow.excalidraw";
    constexpr char const* GOAL = "example.book-goal";
    constexpr char const* GOAL_ITEM = "example.book-goal/goal";

    /// The notes and files those examples are tried on.
    void write(wendle_test::TempDir const& home)
    {
        (void)home.write(
            std::string("Notes/") + MATHS_NOTE, std::string("# Maths\n\nA unit vector:\n\n$$") + FORMULA + "$$\n");
        (void)home.write(std::string("Notes/") + SAILING_NOTE, std::string("# Sailing\n\n") + SAILED + "\n");
        (void)home.write(std::string("Notes/") + LOG, LOGGED);
        (void)home.write(std::string("Notes/") + FLOW, "");
    }
} // namespace kinds

namespace accounts {
    constexpr char const* READING = "example.reading";
    constexpr char const* ITEM = "example.reading/reading";
    /// The keychain entry its account's tokens are kept in.
    constexpr char const* KEPT = "example.reading/account.reading";
    constexpr char const* SIGNED_OUT = "Reading list: signed out";
    constexpr char const* SIGNED_IN = "Reading list: signed in";

    bool written(fs::path const& path, std::string const& text)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        return bool(out.flush());
    }

    std::string replaced(std::string text, std::string const& from, std::string const& to)
    {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }

    /// The installed copy of the accounts example with its sites moved to
    /// the check's web servers (every name leads there, at the servers'
    /// port), the grants of those sites, and a fake browser first on PATH:
    /// an "xdg-open" that fetches the sign-in page and follows its redirect
    /// back to wendle, as a browser would once the user said yes. False when
    /// it can't be set up; nothing is changed without the servers.
    bool point_at_servers(fs::path const& home, fs::path const& plugins, std::string& grants)
    {
        if (!fetch_fixture::servers().up() || std::system("command -v curl >/dev/null 2>&1") != 0)
            return true;
        fs::path const folder = plugins / READING;
        auto const manifest = wendle_fs::io::read_file(folder / "plugin.toml");
        auto const script = wendle_fs::io::read_file(folder / "main.rn");
        if (!manifest || !script)
            return false;
        std::string const port = std::to_string(fetch_fixture::servers().secure);
        std::string toml = replaced(*manifest, "\"https://accounts.example.com/authorize\"",
            "\"" + fetch_fixture::servers().secured("/authorize", "accounts.example.com") + "\"");
        toml = replaced(toml, "\"https://accounts.example.com/oauth/token\"",
            "\"" + fetch_fixture::servers().secured("/token/secret", "accounts.example.com") + "\"");
        toml = replaced(toml, "\"accounts.example.com\"", "\"accounts.example.com:" + port + "\"");
        toml = replaced(toml, "\"api.example.com\"", "\"api.example.com:" + port + "\"");
        std::string const rn = replaced(*script, "\"https://api.example.com/v1/saved\"",
            "\"" + fetch_fixture::servers().secured("/saved", "api.example.com") + "\"");
        std::string const table = std::string("[plugins.\"") + READING + "\"]\n";
        std::size_t const at = grants.find(table);
        if (at == std::string::npos || toml == *manifest || rn == *script)
            return false;
        grants.insert(
            at + table.size(), "hosts = [\"accounts.example.com:" + port + "\", \"api.example.com:" + port + "\"]\n");
        fs::path const bin = home / "bin";
        std::error_code error;
        fs::create_directories(bin, error);
        std::string const opener = "#!/bin/sh\nexec curl -s -L --max-time 60 --cacert '"
            + fetch_fixture::servers().certificate + "' --resolve accounts.example.com:" + port
            + ":127.0.0.1 -o /dev/null \"$1\"\n";
        if (!written(folder / "plugin.toml", toml) || !written(folder / "main.rn", rn)
            || !written(bin / "xdg-open", opener) || ::chmod((bin / "xdg-open").c_str(), 0755) != 0)
            return false;
        // The application opens addresses with the first "xdg-open" on PATH.
        char const* const path = std::getenv("PATH");
        setenv("PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        return true;
    }
} // namespace accounts

enum class ExamplesStage {
    Opening,
    Ticked,
    ClockClicked,
    Panel,
    Counted,
    Selected,
    SelectionCounted,
    Section,
    Sectioned,
    Hover,
    Card,
    Carded,
    Block,
    Welcome,
    TabMenu,
    Copied,
    EditorMenu,
    Dated,
    Tab,
    Tallied,
    TakenAway,
    Open,
    List,
    Plugin,
    Page,
    Reminded,
    Switched,
    Closing,
    Picker,
    Look,
    Kinds,
    Authored,
    Shared,
    Accounts,
    Done
};

/// The steps of the accounts example: signed out, signed in through the
/// browser, its API asked with the account's token, signed out again.
enum class AccountStage { Restart, SignIn, SignedIn, Counted, SignedOut, Done };

/// The steps of the examples of what a plugin adds without a view of its
/// own (formulas' macros, spelling, files it opens, sounds, stamps), and of
/// every other kind of setting.
enum class KindsStage {
    Macros,
    Formula,
    Sailing,
    Spelt,
    Log,
    Typed,
    Chime,
    Drawing,
    Stamps,
    Stamped,
    Goal,
    GoalPage,
    Chapters,
    Counted,
    Sided,
    Plan,
    PlanFocused,
    Planned,
    Closed,
    Clicked,
    Done
};

// The steps of the examples of formatting bar buttons, marks, languages,
// template functions, link names and icons, after the ones above.
enum class AuthorStage {
    Keys,
    Keyed,
    Paired,
    Marked,
    Marks,
    Coloured,
    Made,
    Pasting,
    Pasted,
    Garden,
    Watered,
    Pack,
    Choosing,
    Meeting,
    Named,
    Again,
    Confirm,
    Confirmed,
    Listed,
    Opened,
    Tour,
    Toured,
    Toured2,
    Board,
    BoardMenu,
    CardKinds,
    Placed,
    Near,
    TaskOpened,
    Done
};

// The steps of the examples of sharing between two plugins and of hiding
// notes, after the ones above.
enum class SharedStage { Start, Choose, Focusing, Logged, LogShown, Hidden, Shown, Counting, Stopped, Done };

namespace sharing {
    constexpr char const* FOCUS_ITEM = "example.focus/focus";
    constexpr char const* FOCUS_LOG = "Focus log.md";
    constexpr char const* PRIVATE_ITEM = "example.private/private";
    constexpr char const* DIARY = "Diary.md";
    constexpr char const* SALARY = "Salary.md";

    /// The notes tagged #private, one in its text and one in its properties.
    void write(wendle_test::TempDir const& home)
    {
        (void)home.write(std::string("Notes/") + DIARY, "# Diary\n\n#private\n\nA quiet day.\n");
        (void)home.write(std::string("Notes/") + SALARY, "---\ntags: [private]\n---\n# Salary\n\nThe rise is due.\n");
    }
} // namespace sharing

constexpr char const* KEYS_NOTE = "Examples/Keys.md";
constexpr char const* KEY_HINT = "Mark as a key";
constexpr char const* MARKS_NOTE = "Examples/Marks.md";
constexpr char const* MARKS_TEXT = "# Suggested changes\n\nThe meeting moves to {--Tuesday--} {++Thursday++} at ten.\n";
constexpr char const* QUERY_NOTE = "Examples/Query.md";
constexpr char const* CONF_NOTE = "Examples/Conf.md";
constexpr char const* LINKS_NOTE = "Examples/Reading.md";
constexpr char const* ARTICLE = "https://en.wikipedia.org/wiki/Ada_Lovelace";
constexpr char const* GARDEN = "example.garden/garden";
constexpr char const* WATER = "Water the garden";
constexpr char const* MEETINGS = "example.meetings";
constexpr char const* MEETING = "Meetings/Planning.md";
constexpr char const* CHORES_NOTE = "Examples/Chores.md";
constexpr char const* COUNTDOWN_ITEM = "example.countdown/countdown";

class ExamplesDriver final : public OverlayDriver<ExamplesStage> {
public:
    ExamplesDriver(
        std::unique_ptr<gui::App> inner, SDL_Window* window, Stepped::Setup setup, fs::path settings, bool dark)
        : OverlayDriver(std::move(inner), window, setup, std::move(settings))
        , m_out(setup.out)
        , m_dark(dark)
    {
    }

private:
    std::optional<wendle_ui::statusbar::StatusItem> status_item(std::string_view id) const
    {
        for (auto const& item : m_app->registries().status.kept()) {
            if (item.id == id)
                return item;
        }
        return std::nullopt;
    }

    std::optional<std::string> status(std::string_view id) const
    {
        for (auto const& item : m_app->registries().status.kept()) {
            if (item.id == id)
                return item.text;
        }
        return std::nullopt;
    }

    bool registered() const
    {
        auto const& commands = m_app->registries().commands;
        return commands.get(std::string("panel.toggle.") + OUTLINE) && commands.get(COUNT)
            && commands.get(TALLY_COMMAND) && m_app->diagrams().registered(BARS);
    }

    /// Whether the hub holds a fresh rendering of the outline panel for the
    /// note in front: the panel is rendered about the note it shows.
    /// Whether the hub holds a fresh rendering of the view `key`.
    bool rendered(wendle_ui::plugin_view::ViewKey const& key) const
    {
        auto hub = m_app->plugins().views->borrow();
        auto const found = hub->shown.find(key);
        return found != hub->shown.end() && !found->second.stale;
    }

    /// The tree the hub last holds for the view `key`.
    std::optional<wendle_plugin::view::Node> shown_tree(wendle_ui::plugin_view::ViewKey const& key) const
    {
        auto hub = m_app->plugins().views->borrow();
        auto const found = hub->shown.find(key);
        return found == hub->shown.end() ? std::nullopt : std::optional(found->second.node);
    }

    /// Where the clock's item is drawn: the control labelled with a time of
    /// day (its text changes every second, so not by the text of the
    /// moment).
    static std::optional<gui::Rect> clock_drawn(gui::Context& ctx) { return labelled_where(ctx, clock_like); }

    bool outlined() const
    {
        return rendered(wendle_ui::plugin_view::ViewKey("example.outline", "outline", m_notes / NOTE));
    }

    /// Whether `text` is a time of day as the clock writes it, "14:05:09".
    static bool clock_like(std::string_view text)
    {
        auto const digit = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '9'; };
        return text.size() == 8 && text[2] == ':' && text[5] == ':' && digit(0) && digit(1) && digit(3) && digit(4)
            && digit(6) && digit(7);
    }

    /// Besides the rest, the hands may await "first ID": the palette lists
    /// the command ID first, so Return runs it.
    bool shows(std::string_view what) const override
    {
        if (!what.starts_with("first "))
            return OverlayDriver::shows(what);
        auto const& palette = m_app->chrome().palette;
        if (!palette || !palette->listed || palette->listed->query != palette->query || palette->listed->rows.empty())
            return false;
        auto const* command = std::get_if<wendle_ui::palette::item::Command>(&palette->listed->rows.front());
        return command && command->id == what.substr(6);
    }

    /// The command `id` run from the palette, as a user finds it: `query`
    /// typed after ">", and Return once it is the first row.
    void by_palette(std::string const& query, std::string const& id, std::vector<std::string> const& then = {})
    {
        std::vector<std::string> keys { focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette",
            "type --delay 40 '>" + query + "'", "await first " + id, "key Return", "sleep 0.3" };
        keys.insert(keys.end(), then.begin(), then.end());
        m_hands.run(std::move(keys));
    }

    bool noticed(std::string_view title, std::string_view text) const
    {
        return std::ranges::any_of(m_app->notices()->kept(), [&](wendle_ui::notices::Kept const& kept) {
            return kept.notice.title == title && kept.notice.text == text;
        });
    }

    bool counted() const
    {
        for (wendle_ui::notices::Kept const& kept : m_app->notices()->kept()) {
            if (kept.notice.title == "Word count" && kept.notice.text.starts_with("Start here has ")
                && kept.notice.text.ends_with(" words"))
                return true;
        }
        return false;
    }

    bool charted() const
    {
        bool const drawn = std::ranges::any_of(m_app->diagrams().cache(),
            [](auto const& entry) { return std::holds_alternative<wendle_ui::diagrams::entry::Drawn>(entry.second); });
        bool const failed = std::ranges::any_of(m_app->diagrams().cache(),
            [](auto const& entry) { return std::holds_alternative<wendle_ui::diagrams::entry::Failed>(entry.second); });
        return drawn && !failed;
    }

    std::string note_text() const
    {
        return m_app->shown_path() == m_notes / NOTE ? m_app->front_text().value_or("") : "";
    }

    /// Whether a line of `text` starts with the date the editor's entry
    /// types, as the script's clock gives it: today's, or the one of two
    /// minutes ago for a check that runs over midnight. (Saving may add an
    /// "updated" property, with a date of its own, meanwhile.)
    static bool dated(std::string const& text)
    {
        auto const day = [](std::time_t at) {
            std::tm local {};
            localtime_r(&at, &local);
            return fmt::format("\n{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        };
        std::time_t const now = std::time(nullptr);
        return text.find(day(now)) != std::string::npos || text.find(day(now - 120)) != std::string::npos;
    }

    bool tally_shown(gui::Context& ctx) const
    {
        bool const open
            = std::ranges::any_of(m_app->tabs().views, [](auto const& tab) { return tab.key == TALLY_KIND; });
        return open && labelled(ctx, "Add one").has_value();
    }

    std::optional<wendle_plugin::store::Value> tally() const
    {
        fs::path const store = m_notes.parent_path() / ".config/wendle/plugin-data" / TALLY / "store.toml";
        wendle_shared::Result<wendle_plugin::store::Store> read = wendle_plugin::store::Store::load(store);
        if (!read)
            return std::nullopt;
        auto const found = read->data.find("count");
        return found == read->data.end() ? std::nullopt : std::optional(found->second);
    }

    static gui::Id setting(std::string const& key)
    {
        return gui::id::child(gui::id::child(gui::id::make("plugin-setting"), REMINDER), key);
    }

    static gui::Id plugin_button(std::string const& label)
    {
        return gui::id::child(gui::id::child(gui::id::make("plugin-button"), REMINDER), label);
    }

    std::string look() const { return m_dark ? "Dusk" : "Dawn"; }

    /// A right click at what `where` names, once it is drawn.
    bool right_click(std::optional<gui::Pos2> where)
    {
        if (!where)
            return false;
        m_hands.run({ focus(), at(*where), "sleep 0.3", "click 3", "sleep 0.3" });
        return true;
    }

    std::optional<gui::Pos2> note_tab(gui::Context& ctx) const
    {
        auto const& notes = m_app->tabs().notes;
        auto const tab = std::ranges::find(notes, m_notes / NOTE, &wendle_app::app::Tab::path);
        if (tab == notes.end())
            return std::nullopt;
        std::optional<gui::Rect> const rect = drawn_at(ctx, wendle_ui::tabs::tab_id(tab->id));
        return rect ? std::optional(rect->center()) : std::nullopt;
    }

    /// An entry of the open menu, labelled `label`.
    std::optional<gui::Rect> menu_entry(gui::Context& ctx, std::string_view label) const
    {
        return m_app->modals().menu ? labelled(ctx, label) : std::nullopt;
    }

    void step(gui::Context& ctx) override
    {
        // What was run from the palette or the status bar, as it comes.
        m_ran.insert(m_app->chrome().recent_commands.begin(), m_app->chrome().recent_commands.end());
        if (sending(ctx))
            return;
        switch (m_stage) {
        case ExamplesStage::Opening: {
            bool const up = opened() && registered() && status(CLOCK) && status(REMINDER_ITEM);
            if (waiting_for(up))
                return;
            check(registered(),
                "the panel's toggle, the palette command, the tab's command and the block are "
                "registered");
            check(status(CLOCK) && clock_like(*status(CLOCK)),
                "the clock's status item shows the time of day: " + status(CLOCK).value_or("none"));
            check(status(REMINDER_ITEM) == "Stand up and stretch", "the reminder shows its setting's default");
            m_first = status(CLOCK).value_or("");
            m_app->open_looking(m_notes / NOTE, true);
            next(ExamplesStage::Ticked);
            return;
        }
        case ExamplesStage::Ticked: {
            // The timer sets the item every second; what it shows is the
            // time, so a later text proves the timer ran again.
            bool const ticked = status(CLOCK) && *status(CLOCK) != m_first;
            if (waiting_for(steady(ticked && !m_hands.busy())) || !rested(ctx, 0.3))
                return;
            check(ticked, "the status item's timer set it again");
            screenshot(ctx, "clock");
            std::optional<wendle_ui::statusbar::StatusItem> const clock = status_item(CLOCK);
            check(clock && clock->command == "command_palette", "what a click on the clock runs is the palette");
            if (std::optional<gui::Rect> const item = clock_drawn(ctx)) {
                m_hands.run({ focus(), at(item->center()), "sleep 0.2", "click 1", "sleep 0.3" });
            } else if (clock && clock->command) {
                // Beside so many plugins' items, the clock is among those the
                // bar has no room for ("+N"): its command is run as a click
                // on it in the bar runs it.
                std::puts("note: the clock is among the status items the bar has no room for; its command is run as "
                          "a click runs it");
                m_app->run_palette_command(ctx, *clock->command, ctx.input().time);
            }
            next(ExamplesStage::ClockClicked);
            return;
        }
        case ExamplesStage::ClockClicked: {
            bool const open = m_app->chrome().palette.has_value();
            if (waiting_for(steady(open && !m_hands.busy())))
                return;
            check(open, "a click on the clock opens the palette");
            m_hands.run({ focus(), "key Escape", "sleep 0.3" });
            by_palette("Toggle: Outline", std::string("panel.toggle.") + OUTLINE);
            next(ExamplesStage::Panel);
            return;
        }
        case ExamplesStage::Panel: {
            // The note's title and words, its heading, and its tasks, none
            // of them open.
            namespace node = wendle_plugin::view::node;
            std::optional<wendle_plugin::view::Node> const tree
                = shown_tree(wendle_ui::plugin_view::ViewKey("example.outline", "outline", m_notes / NOTE));
            auto const* column = tree ? std::get_if<node::Column>(&tree->kind) : nullptr;
            auto const item = [&]<typename Kind>(std::size_t at) -> Kind const* {
                return column && at < column->items.size() ? std::get_if<Kind>(&column->items[at].kind) : nullptr;
            };
            node::Header const* header = item.template operator()<node::Header>(0);
            node::Row const* heading = item.template operator()<node::Row>(1);
            node::Caption const* tasks = item.template operator()<node::Caption>(2);
            bool const listed = column && column->items.size() == 3 && header && header->title == "Start here"
                && header->subtitle == "25 words" && heading && heading->text == "Start here"
                && heading->hint == "line 4" && tasks && tasks->text == "0 open tasks";
            bool const drawn = m_app->shown_panel() == OUTLINE && outlined();
            if (waiting_for(steady(drawn && listed && !m_hands.busy())))
                return;
            check(drawn, "\u201cToggle: Outline\u201d in the palette shows the side panel");
            check(listed, "which lists the note in front's title and words, its heading and its open tasks");
            screenshot(ctx, "panel");
            // Its own key, in the note, as a user runs it.
            at_end({ "key ctrl+alt+shift+w", "sleep 0.3" });
            next(ExamplesStage::Counted);
            return;
        }
        case ExamplesStage::Counted: {
            // The notice's toast slides and fades in over its first frames.
            bool const said = noticed("Word count", "Start here has 25 words");
            if (waiting_for(steady(said && !m_hands.busy()) && waited(0.6)))
                return;
            check(
                said, "Ctrl+Alt+Shift+W says in a notice how many words the note has, its heading's mark one of them");
            m_ran.insert(COUNT);
            screenshot(ctx, "command");
            // The note's last line, from the empty one after it.
            at_end({ "key shift+Up", "sleep 0.3" });
            next(ExamplesStage::Selected);
            return;
        }
        case ExamplesStage::Selected: {
            wendle_editor::Editor const* editor = front_editor();
            bool const selected
                = editor && !editor->document.selections().empty() && !editor->document.selections().front().is_caret();
            if (waiting_for(steady(selected && !m_hands.busy())))
                return;
            check(selected, "Shift+Up selects the note's last line");
            by_palette("Count words", COUNT);
            next(ExamplesStage::SelectionCounted);
            return;
        }
        case ExamplesStage::SelectionCounted: {
            bool const said = noticed("Word count", "The selection has 7 words");
            if (waiting_for(steady(said && !m_hands.busy()) && waited(0.6)))
                return;
            check(said, "\u201cCount words\u201d in the palette counts the selection's words when there is one");
            screenshot(ctx, "selection_count");
            at_end({});
            next(ExamplesStage::Section);
            return;
        }
        case ExamplesStage::Section: {
            wendle_ui::sections::Section const* section = m_app->registries().sections.get(JOURNAL);
            std::optional<gui::Rect> const day = labelled(ctx, "2026-12-01");
            bool const listed = section && section->items.size() == 2 && day;
            if (waiting_for(steady(listed && !m_hands.busy())))
                return;
            check(listed, "the sidebar section lists the Journal folder's two notes");
            check(section && !section->items.empty() && section->items.front().name == "Ideas",
                "in reverse order of their names: Ideas before 2026-12-01");
            if (day)
                m_hands.run({ focus(), at(day->center()), "sleep 0.2", "click 1", "sleep 0.3" });
            next(ExamplesStage::Sectioned);
            return;
        }
        case ExamplesStage::Sectioned: {
            bool const opened_day = m_app->shown_path() == m_notes / DAY;
            if (waiting_for(steady(!m_hands.busy() && opened_day)))
                return;
            check(opened_day, "a click on its item opens the note");
            screenshot(ctx, "section");
            next(ExamplesStage::Hover);
            return;
        }
        case ExamplesStage::Hover: {
            std::optional<gui::Rect> const row = drawn_at(ctx, wendle_ui::sidebar::row_id(m_notes / NOTE));
            if (waiting_for(row.has_value() && !m_hands.busy()))
                return;
            check(row.has_value(), "the note's row is in the sidebar");
            if (row)
                m_hands.run({ focus(), at({ row->min.x + 40.0f, row->center().y }) });
            next(ExamplesStage::Card);
            return;
        }
        case ExamplesStage::Card: {
            wendle_ui::plugin_view::CardHook const hook { "example.facts", "facts", { "note" } };
            // Its figures are painted, not labelled: the hub's rendering of
            // the part for the note says the card asked the script for it.
            bool const shown = rendered(hook.view_key(m_notes / NOTE));
            std::optional<wendle_plugin::view::Node> const tree = shown_tree(hook.view_key(m_notes / NOTE));
            auto const* stats = tree ? std::get_if<wendle_plugin::view::node::Stats>(&tree->kind) : nullptr;
            // The note's words, and neither tasks nor links.
            std::vector<std::pair<std::string, std::string>> const figures { { "25", "words" }, { "0", "open tasks" },
                { "0", "links" } };
            if (waiting_for(!m_hands.busy() && steady(shown && stats && stats->items == figures)))
                return;
            check(shown, "resting on the note shows the script's figures in its hover card");
            std::string told;
            for (auto const& [value, label] : stats ? stats->items : decltype(figures) {})
                told += " " + label + "=" + value;
            check(stats && stats->items == figures, "its words, open tasks and links:" + told);
            next(ExamplesStage::Carded);
            return;
        }
        case ExamplesStage::Carded:
            // The card fades in; the picture is of it whole.
            if (!rested(ctx, wendle_ui::widgets::CARD_FADE_IN * 3.0))
                return;
            screenshot(ctx, "card");
            m_hands.run({ at({ 640.0f, 790.0f }), "sleep 0.2" });
            m_app->open_looking(m_notes / BARS_NOTE, true);
            next(ExamplesStage::Block);
            return;
        case ExamplesStage::Block: {
            if (waiting_for(steady(charted() && m_app->shown_path() == m_notes / BARS_NOTE) && waited(0.6)))
                return;
            check(charted(), "the ```bars block comes back as the script's picture");
            // The script's drawing, asked again here, is in this look's colours.
            wendle_ui::diagrams::DiagramColors const colors = wendle_ui::diagrams::DiagramColors::of(m_app->theme());
            auto const svg = m_app->diagrams().render_now("bars", BARS_SOURCE, 1.0f, colors);
            std::string const accent
                = fmt::format("#{:02x}{:02x}{:02x}", colors.accent.r, colors.accent.g, colors.accent.b);
            check(svg && svg->has_value() && (*svg)->find(accent) != std::string::npos
                    && (*svg)->find(">Tue</text>") != std::string::npos,
                "its bars are in the look's accent, under their labels");
            screenshot(ctx, "block");
            m_app->open_looking(m_notes / NOTE, true);
            next(ExamplesStage::Welcome);
            return;
        }
        case ExamplesStage::Welcome: {
            bool const shown = m_app->shown_path() == m_notes / NOTE && note_tab(ctx);
            if (waiting_for(steady(shown && !m_hands.busy())))
                return;
            check(right_click(note_tab(ctx)), "the note's tab is drawn");
            next(ExamplesStage::TabMenu);
            return;
        }
        case ExamplesStage::TabMenu: {
            std::optional<gui::Rect> const found = menu_entry(ctx, COPY_PATH);
            if (waiting_for(steady(found && !m_hands.busy() && waited(0.4))))
                return;
            check(found.has_value(), "the tab's right-click menu offers the plugin's \u201cCopy the vault path\u201d");
            screenshot(ctx, "tab_menu");
            if (found)
                m_hands.run({ at(found->center()), "sleep 0.2", "click 1", "sleep 0.3" });
            next(ExamplesStage::Copied);
            return;
        }
        case ExamplesStage::Copied: {
            bool const copied = noticed("Menu entries", std::string("Copied ") + NOTE);
            // The window hands a copy to the system as its frame ends: the
            // script's notice after it can come in the same frame, ahead.
            char* const clipboard = SDL_GetClipboardText();
            std::string const held = clipboard ? clipboard : "";
            SDL_free(clipboard);
            if (waiting_for(!m_hands.busy() && copied && !m_app->modals().menu && held == NOTE))
                return;
            check(copied, "picked, it says the path it copied: the note's in the vault");
            check(held == NOTE, "which the clipboard holds: " + held);
            m_before = note_text();
            // Below the note's text, above where the notice stands.
            check(right_click(m_app->placed().front().body.center()), "the editor is drawn");
            next(ExamplesStage::EditorMenu);
            return;
        }
        case ExamplesStage::EditorMenu: {
            std::optional<gui::Rect> const found = menu_entry(ctx, DATE);
            if (waiting_for(steady(found && !m_hands.busy() && waited(0.4))))
                return;
            check(
                found.has_value(), "the editor's right-click menu offers the plugin's \u201cInsert today's date\u201d");
            screenshot(ctx, "editor_menu");
            if (found)
                m_hands.run({ at(found->center()), "sleep 0.2", "click 1", "sleep 0.3" });
            next(ExamplesStage::Dated);
            return;
        }
        case ExamplesStage::Dated: {
            std::string const text = note_text();
            bool const typed = dated(text) && !dated(m_before);
            if (waiting_for(steady(!m_hands.busy() && typed)))
                return;
            check(typed, "picked, it types the date into the note");
            screenshot(ctx, "dated");
            by_palette("Open: Tally", TALLY_COMMAND);
            next(ExamplesStage::Tab);
            return;
        }
        case ExamplesStage::Tab: {
            if (waiting_for(steady(tally_shown(ctx) && !m_hands.busy())))
                return;
            check(tally_shown(ctx), "\u201cOpen: Tally\u201d in the palette opens the tab with the script's view");
            check(click_labelled(ctx, "Add one"), "the tab's \u201cAdd one\u201d is drawn");
            next(ExamplesStage::Tallied);
            return;
        }
        case ExamplesStage::Tallied: {
            bool const one = tally() == wendle_plugin::store::Value(std::int64_t { 1 });
            if (waiting_for(steady(!m_hands.busy() && one) && waited(0.4)))
                return;
            check(one, "the click reaches the script, which keeps the count 1 in its store");
            screenshot(ctx, "tab");
            check(click_labelled(ctx, "Take one away"), "the tab's \u201cTake one away\u201d is drawn");
            next(ExamplesStage::TakenAway);
            return;
        }
        case ExamplesStage::TakenAway: {
            bool const none = tally() == wendle_plugin::store::Value(std::int64_t { 0 });
            if (waiting_for(steady(!m_hands.busy() && none) && waited(0.4)))
                return;
            check(none, "and \u201cTake one away\u201d counts it down to 0");
            // A note in front again, for the status bar under the settings.
            m_app->open_looking(m_notes / NOTE, true);
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+comma", "sleep 0.5" });
            next(ExamplesStage::Open);
            return;
        }
        case ExamplesStage::Open:
            if (open_listed(ctx, PLUGINS_ROW, "the settings open on the Plugins row"))
                next(ExamplesStage::List);
            return;
        case ExamplesStage::List: {
            // Eight plugins make a list longer than the page: the wheel
            // brings the reminder's row into view first.
            gui::Id const row = gui::id::child(gui::id::make("plugin-row"), REMINDER);
            if (waiting_for(open_id() == "plugins" && !m_hands.busy()))
                return;
            if (open_id() != "plugins")
                return give_up(ctx, "the settings' Plugins row opens the list of plugins");
            if (reach(ctx, row, { "sleep 0.3" }))
                next(ExamplesStage::Plugin);
            return;
        }
        case ExamplesStage::Plugin:
            if (waiting_for(drawn_at(ctx, plugin_button("Settings")) && !m_hands.busy()))
                return;
            if (!drawn_at(ctx, plugin_button("Settings")))
                return give_up(ctx, "Reminder's page offers its Settings");
            if (reach(ctx, plugin_button("Settings"), { "sleep 0.3" }))
                next(ExamplesStage::Page);
            return;
        case ExamplesStage::Page: {
            bool const open = open_id() == "plugin:example.reminder" && drawn_at(ctx, setting("text"));
            if (waiting_for(open && !m_hands.busy()))
                return;
            check(open, "Settings on the plugin's page opens its settings page, with its reminder");
            check(drawn_at(ctx, setting("shown")).has_value(), "and its switch");
            if (!type_into(ctx, setting("text"),
                    { "key ctrl+a", "type --delay 40 '" + std::string(REMINDED) + "'", "key Return", "sleep 0.3" }))
                return give_up(ctx, "the reminder's field is drawn");
            next(ExamplesStage::Reminded);
            return;
        }
        case ExamplesStage::Reminded: {
            bool const reminded = status(REMINDER_ITEM) == REMINDED;
            if (waiting_for(steady(!m_hands.busy() && reminded)))
                return;
            check(reminded, "the script hears the setting change and its status item shows the new reminder");
            screenshot(ctx, "settings");
            if (!click(ctx, setting("shown"), { "sleep 0.3" }))
                return give_up(ctx, "the reminder's switch is drawn");
            next(ExamplesStage::Switched);
            return;
        }
        case ExamplesStage::Switched: {
            bool const hidden = !status(REMINDER_ITEM).has_value();
            if (waiting_for(steady(!m_hands.busy() && hidden)))
                return;
            check(hidden, "its switch turned off hides the reminder: " + status(REMINDER_ITEM).value_or(""));
            screenshot(ctx, "settings_hidden");
            m_hands.run({ "key Escape", "sleep 0.5" });
            next(ExamplesStage::Closing);
            return;
        }
        case ExamplesStage::Closing:
            if (waiting_for(!m_hands.busy() && !m_app->modals().settings))
                return;
            check(!m_app->modals().settings, "Escape closes the settings");
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette",
                "type --delay 60 '>Change theme'", "await listed >Change theme", "key Return", "sleep 0.8",
                "type --delay 60 '" + look() + "'", "sleep 0.8", "key Return", "sleep 0.5" });
            next(ExamplesStage::Picker);
            return;
        case ExamplesStage::Picker: {
            bool const on = m_app->theme().name == look() && !m_app->modals().palette;
            if (waiting_for(steady(!m_hands.busy() && on)))
                return;
            check(on, "\u201cChange theme\u201d puts on the plugin's " + look() + " (" + m_app->theme().name + ")");
            check(m_app->theme().is_dark == m_dark, "in the look it was made for");
            next(ExamplesStage::Look);
            return;
        }
        case ExamplesStage::Look:
            // The look eases in over its first frames.
            if (!rested(ctx, 0.8))
                return;
            screenshot(ctx, "look");
            next(ExamplesStage::Kinds);
            return;
        case ExamplesStage::Kinds:
            if (kinds(ctx))
                next(ExamplesStage::Authored);
            return;
        case ExamplesStage::Authored:
            if (authored(ctx))
                next(ExamplesStage::Shared);
            return;
        case ExamplesStage::Shared:
            if (shared(ctx))
                next(ExamplesStage::Accounts);
            return;
        case ExamplesStage::Accounts:
            if (signed_in(ctx))
                next(ExamplesStage::Done);
            return;
        case ExamplesStage::Done:
            ran_every_command();
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    /// Fails for each command an example added that the check never ran
    /// from the palette, the status bar or its key: an example's command
    /// the docs gain is run here too.
    void ran_every_command() const
    {
        std::size_t owned = 0;
        for (wendle_ui::commands::CommandSpec const& spec : m_app->registries().commands.specs()) {
            bool const example
                = spec.owner && std::ranges::any_of(EXAMPLES, [&](Example const& e) { return *spec.owner == e.id; });
            if (!example || (*spec.owner == accounts::READING && !m_signing_in))
                continue;
            ++owned;
            check(m_ran.contains(spec.id),
                "the check runs " + *spec.owner + "'s command \u201c" + spec.title + "\u201d (" + spec.id + ")");
        }
        check(owned >= 13, fmt::format("the examples' commands are all registered ({} of them)", owned));
    }

    // --- The examples of what a plugin adds without a view of its own:
    // formulas' macros, spelling, the files it opens, sounds.

    void to(KindsStage stage)
    {
        m_kinds = stage;
        began();
    }

    wendle_editor::Editor const* front_editor() const
    {
        wendle_app::app::Tab const* tab = m_app->front_tab();
        return tab && tab->editor ? tab->editor.get() : nullptr;
    }

    /// The words the spell checker marks on the sailing note's line, once
    /// it has checked that line.
    std::optional<std::vector<std::string>> marked() const
    {
        wendle_editor::Editor const* editor = front_editor();
        if (!editor || m_app->shown_path() != m_notes / kinds::SAILING_NOTE)
            return std::nullopt;
        std::string const all = editor->document.text().to_string();
        std::size_t const at = all.find(kinds::SAILED);
        if (at == std::string::npos)
            return std::nullopt;
        wendle_editor::spelling::LineMarks const* line
            = editor->spelling.find(editor->document.text().line_of(rope::chars_in(all.substr(0, at))));
        if (!line)
            return std::nullopt;
        std::string_view const sailed = kinds::SAILED;
        std::vector<std::string> words;
        for (auto const& [from, to] : line->ranges)
            words.emplace_back(sailed.substr(from, to - from));
        return words;
    }

    /// The formula's layout, with the macros every formula gets now, or
    /// none.
    std::optional<wendle_ui::math::Metrics> laid_out(std::string_view macros, std::string_view formula) const
    {
        auto const laid = wendle_ui::math::layout(
            wendle_ui::math::source(macros, formula), true, { 0.5f, 0.5f, 0.5f, 1.0f }, wendle_ui::math::Output::Svg);
        return laid ? std::optional(laid->metrics) : std::nullopt;
    }

    bool chimed() const
    {
        return wendle_core::journal::Journal::global().count([](wendle_core::journal::Entry const& entry) {
            return entry.plugin == kinds::CHIME && entry.message == "Played \u201cchime\u201d";
        }) > 0;
    }

    wendle_editor::drawing::DrawingView* flow() const
    {
        for (wendle_app::app::DrawingTab& tab : m_app->tabs_mut().drawings) {
            if (tab.path == m_notes / kinds::FLOW && tab.view && m_app->shown_path() == tab.path)
                return tab.view.get();
        }
        return nullptr;
    }

    std::optional<wendle_ui::statusbar::StatusItem> goal_item() const
    {
        for (wendle_ui::statusbar::StatusItem const& item : m_app->registries().status.kept()) {
            if (item.id == kinds::GOAL_ITEM)
                return item;
        }
        return std::nullopt;
    }

    static gui::Id goal_setting(std::string const& key)
    {
        return gui::id::child(gui::id::child(gui::id::make("plugin-setting"), kinds::GOAL), key);
    }

    /// The stamps of the flowchart plugin, placed in a drawing from the
    /// drawing's own stamps.
    void stamps_step(gui::Context& ctx)
    {
        wendle_editor::drawing::DrawingView* view = flow();
        switch (m_kinds) {
        case KindsStage::Drawing: {
            std::optional<gui::Rect> const button
                = view ? drawn_at(ctx, gui::id::child(view->id(), "stamps")) : std::nullopt;
            if (waiting_for(steady(button && !m_hands.busy())))
                return;
            check(button.has_value(), "a drawing's toolbar offers the stamps, as a plugin brings some");
            if (button)
                m_hands.run({ focus(), at(button->center()), "sleep 0.3", "click 1", "sleep 0.5" });
            to(KindsStage::Stamps);
            return;
        }
        case KindsStage::Stamps: {
            std::optional<gui::Rect> const stamp = labelled(ctx, "Start or end");
            bool const open = view && view->stamps_open && stamp && labelled(ctx, "Decision");
            if (waiting_for(steady(open && !m_hands.busy())))
                return;
            check(open, "they list the plugin's stamps by their names");
            screenshot(ctx, "stamps");
            m_elements = view ? view->drawing.elements.size() : 0;
            if (stamp)
                m_hands.run({ focus(), at(stamp->center()), "sleep 0.3", "click 1", "sleep 0.5" });
            to(KindsStage::Stamped);
            return;
        }
        case KindsStage::Stamped: {
            bool const placed = view && view->drawing.elements.size() == m_elements + 2;
            if (waiting_for(steady(placed && !m_hands.busy())))
                return;
            check(placed, "a click on \u201cStart or end\u201d places its shape and its label");
            check(placed && view->selected.size() == 1 && view->drawing.elements[m_elements].stroke_color == "#2f9e44",
                "its green shape selected");
            screenshot(ctx, "stamped");
            // A note in front, for the status bar the book goal's item is in.
            m_app->open_looking(m_notes / NOTE, true);
            to(KindsStage::Goal);
            return;
        }
        default:
            return;
        }
    }

    /// Book goal's settings, one of each kind, changed on its page.
    void goal_step(gui::Context& ctx)
    {
        std::optional<wendle_ui::statusbar::StatusItem> const item = goal_item();
        std::string const text = item ? item->text : "";
        switch (m_kinds) {
        case KindsStage::Goal: {
            bool const counted = text.find(" words \u00b7 ") != std::string::npos && text.ends_with("%");
            if (waiting_for(counted))
                return;
            check(counted, "the book goal's status item counts words and how far along they are: " + text);
            m_app->open_page(std::string("plugin:") + kinds::GOAL);
            to(KindsStage::GoalPage);
            return;
        }
        case KindsStage::GoalPage: {
            bool all = true;
            for (char const* key : { "chapters", "left_out", "goal", "reached", "plan" })
                all = all && drawn_at(ctx, goal_setting(key));
            bool const chips = labelled(ctx, "Percent") && labelled(ctx, "Left");
            if (waiting_for(steady(all && chips && !m_hands.busy())))
                return;
            check(all && chips,
                "its page shows a setting of each kind: a folder, a list, a number, a multichoice, a "
                "choice, a colour and a note");
            screenshot(ctx, "kinds_of_settings");
            if (!type_into(ctx, goal_setting("chapters"),
                    { "key ctrl+a", "type --delay 40 'Journal'", "key Return", "sleep 0.3" }))
                return to(KindsStage::Done);
            to(KindsStage::Chapters);
            return;
        }
        case KindsStage::Chapters: {
            // The Journal folder holds two notes; "Notes" ticked shows how many.
            if (waiting_for(!m_hands.busy()))
                return;
            check(click_labelled(ctx, "Notes"), "the multichoice's \u201cNotes\u201d is drawn");
            to(KindsStage::Counted);
            return;
        }
        case KindsStage::Counted: {
            bool const two = text.ends_with(" \u00b7 2 notes");
            if (waiting_for(steady(two && !m_hands.busy())))
                return;
            check(two, "typed in, the folder counts the Journal's two notes, which ticking Notes shows: " + text);
            check(click_labelled(ctx, "Left"), "the choice's \u201cLeft\u201d is drawn");
            to(KindsStage::Sided);
            return;
        }
        case KindsStage::Sided: {
            bool const left = item && item->side == wendle_ui::statusbar::Side::Left;
            if (waiting_for(steady(left && !m_hands.busy())))
                return;
            check(left, "picking Left moves the item to the status bar's left");
            screenshot(ctx, "settings_changed");
            to(KindsStage::Plan);
            return;
        }
        case KindsStage::Plan:
            // The note's field is below the page's fold: the wheel brings it up.
            if (!m_hands.busy() && reach(ctx, goal_setting("plan")))
                to(KindsStage::PlanFocused);
            return;
        case KindsStage::PlanFocused: {
            bool const focused = gui::has_focus(ctx, goal_setting("plan"));
            if (waiting_for(focused && !m_hands.busy()))
                return;
            check(focused, "a click on the note's field gives it the keys");
            m_hands.run({ "key ctrl+a", "type --delay 40 'Journal/Ideas.md'", "key Return", "sleep 0.3" });
            to(KindsStage::Planned);
            return;
        }
        case KindsStage::Planned:
            if (waiting_for(!m_hands.busy()))
                return;
            m_hands.run({ "key Escape", "sleep 0.4", "key Escape", "sleep 0.4" });
            to(KindsStage::Closed);
            return;
        case KindsStage::Closed:
            if (waiting_for(!m_hands.busy() && !m_app->modals().settings))
                return;
            check(!m_app->modals().settings, "Escape closes the settings");
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette",
                "type --delay 60 '>Book goal: Open the plan'", "await listed >Book goal: Open the plan", "key Return",
                "sleep 0.5" });
            to(KindsStage::Clicked);
            return;
        case KindsStage::Clicked: {
            bool const opened_plan = m_app->shown_path() == m_notes / "Journal/Ideas.md";
            if (waiting_for(steady(!m_hands.busy() && opened_plan)))
                return;
            check(opened_plan, "its command, the one a click on the item runs, opens the note typed in as the plan");
            to(KindsStage::Done);
            return;
        }
        default:
            return;
        }
    }

    /// One step of those examples; true once they are all done.
    bool kinds(gui::Context& ctx)
    {
        switch (m_kinds) {
        case KindsStage::Macros: {
            std::string const& macros = m_app->plugins().looks.math_macros;
            bool const defined = macros.find("\\def\\RR{\\mathbb{R}}") != std::string::npos
                && macros.find("\\def\\vx{\\mathbf{x}}") != std::string::npos;
            if (waiting_for(defined))
                return false;
            check(defined, "the manifest's \\RR and the script's \\vx reach every formula");
            check(macros.find("\\def\\norm#1{\\left\\lVert #1 \\right\\rVert}") != std::string::npos,
                "and \\norm takes its argument");
            m_app->open_looking(m_notes / kinds::MATHS_NOTE, true);
            to(KindsStage::Formula);
            return false;
        }
        case KindsStage::Formula: {
            bool const shown = m_app->shown_path() == m_notes / kinds::MATHS_NOTE;
            if (waiting_for(steady(shown) && waited(0.8)))
                return false;
            std::string const& macros = m_app->plugins().looks.math_macros;
            std::optional<wendle_ui::math::Metrics> const long_form = laid_out("", kinds::EXPANDED);
            if (long_form) {
                check(laid_out(macros, kinds::FORMULA) == long_form,
                    "the note's formula in macros is laid out as the one they stand for");
                check(laid_out("", kinds::FORMULA) != long_form, "which it isn't without them");
            } else {
                // A machine set up without the helper's modules draws no formula.
                std::puts("note: the math helper can't lay formulas out here, so none is compared");
            }
            screenshot(ctx, "macros");
            m_app->open_looking(m_notes / kinds::SAILING_NOTE, true);
            to(KindsStage::Sailing);
            return false;
        }
        case KindsStage::Sailing: {
            std::optional<std::vector<std::string>> const words = marked();
            bool const only_wrong = words == std::vector<std::string> { "wrnog" };
            if (waiting_for(steady(only_wrong) && waited(0.5)))
                return false;
            std::string seen;
            for (std::string const& word : words.value_or(std::vector<std::string> {}))
                seen += " " + word;
            check(only_wrong,
                "the plugin's words and its dictionary's, endings and all, are spelt right; only "
                "\u201cwrnog\u201d is marked:"
                    + seen);
            screenshot(ctx, "spelling");
            to(KindsStage::Spelt);
            return false;
        }
        case KindsStage::Spelt: {
            std::optional<gui::Rect> const row = drawn_at(ctx, wendle_ui::sidebar::row_id(m_notes / kinds::LOG));
            if (waiting_for(row && !m_hands.busy()))
                return false;
            check(row.has_value(), "the sidebar lists build.log");
            if (row)
                m_hands.run({ focus(), at(row->center()), "sleep 0.2", "click 1", "sleep 0.4" });
            to(KindsStage::Log);
            return false;
        }
        case KindsStage::Log: {
            wendle_app::app::Tab const* tab = m_app->front_tab();
            bool const opened_log = tab && tab->editor && tab->path == m_notes / kinds::LOG;
            if (waiting_for(steady(opened_log && !m_hands.busy())))
                return false;
            check(opened_log, "a click on build.log opens it in a tab of wendle's");
            check(opened_log && tab->read_only, "to read only, as its opener says");
            m_hands.run({ focus(), at({ 640.0f, 300.0f }), "click 1", "type --delay 40 'typed'", "sleep 0.3" });
            to(KindsStage::Typed);
            return false;
        }
        case KindsStage::Typed: {
            if (waiting_for(!m_hands.busy()))
                return false;
            check(m_app->front_text() == std::optional<std::string>(kinds::LOGGED),
                "what is typed into it changes nothing");
            screenshot(ctx, "opened");
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette", "type --delay 60 '>New note'",
                "await listed >New note", "key Return", "sleep 0.5" });
            to(KindsStage::Chime);
            return false;
        }
        case KindsStage::Chime:
            if (waiting_for(!m_hands.busy() && chimed()))
                return false;
            check(chimed(), "a new note reaches the chime's script, whose sound plays");
            m_app->open_looking(m_notes / kinds::FLOW, true);
            to(KindsStage::Drawing);
            return false;
        case KindsStage::Drawing:
        case KindsStage::Stamps:
        case KindsStage::Stamped:
            stamps_step(ctx);
            return false;
        case KindsStage::Goal:
        case KindsStage::GoalPage:
        case KindsStage::Chapters:
        case KindsStage::Counted:
        case KindsStage::Sided:
        case KindsStage::Plan:
        case KindsStage::PlanFocused:
        case KindsStage::Planned:
        case KindsStage::Closed:
        case KindsStage::Clicked:
            goal_step(ctx);
            return false;
        case KindsStage::Done:
            return true;
        }
        return true;
    }

    // --- formatting bar buttons, marks, languages, templates, link names, icons

    void onward(AuthorStage stage)
    {
        m_author = stage;
        began();
    }

    std::string shown_text(char const* note) const
    {
        return m_app->shown_path() == m_notes / note ? m_app->front_text().value_or("") : "";
    }

    /// A click at the end of the note in front's text, then `keys`.
    void at_end(std::vector<std::string> keys)
    {
        std::vector<std::string> hands { focus(), at(m_app->placed().front().body.center()), "sleep 0.2", "click 1",
            "sleep 0.2", "key ctrl+End", "sleep 0.2" };
        hands.insert(hands.end(), keys.begin(), keys.end());
        m_hands.run(std::move(hands));
    }

    /// The palette's command `title` run, then `then` typed into the picker
    /// it opens.
    void pick(std::string const& title, std::string const& then)
    {
        m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette",
            "type --delay 60 '>" + title + "'", "await listed >" + title, "key Return", "sleep 0.8",
            "type --delay 60 '" + then + "'", "sleep 0.8", "key Return", "sleep 0.5" });
    }

    /// The value the plugin colour `name` has in the look in use.
    std::optional<gui::Color32> plugin_color(std::string const& name) const { return m_app->theme().color_at(name); }

    bool coloured_code(char const* note) const
    {
        wendle_app::app::Tab const* front = m_app->front_tab();
        return front && front->path == m_notes / note
            && wendle_app::app::HighlightSteps::coloured(const_cast<wendle_app::app::WendleApp&>(*m_app), *front);
    }

    std::optional<wendle_ui::statusbar::StatusItem> garden() const
    {
        for (auto const& item : m_app->registries().status.kept()) {
            if (item.id == GARDEN)
                return item;
        }
        return std::nullopt;
    }

    static bool shows_icon(std::optional<wendle_ui::statusbar::StatusItem> const& item, std::string const& name)
    {
        using wendle_ui::icons::Icon;
        return item && item->icon && *item->icon == Icon::named("example.garden." + name, Icon::Plugin);
    }

    /// How many pixels of the editor in the screenshot `name` are drawn in
    /// (or within a little of) `color`: glyphs are smoothed at their edges.
    std::size_t pixels_of(std::string const& name, gui::Color32 color) const
    {
        auto const shot = gui::png::read(m_out + "_" + name + ".png");
        if (!shot || m_app->placed().empty())
            return 0;
        gui::Rect const body = m_app->placed().front().body;
        float const scale = static_cast<float>(shot->width()) / 1280.0f;
        auto const near = [](std::uint8_t a, std::uint8_t b) { return std::abs(int(a) - int(b)) <= 12; };
        std::size_t count = 0;
        for (auto y = static_cast<std::size_t>(body.min.y * scale);
             y < std::min(shot->height(), static_cast<std::size_t>(body.max.y * scale)); ++y) {
            for (auto x = static_cast<std::size_t>(body.min.x * scale);
                 x < std::min(shot->width(), static_cast<std::size_t>(body.max.x * scale)); ++x) {
                gui::Color32 const at = shot->at(x, y);
                count += near(at.r, color.r) && near(at.g, color.g) && near(at.b, color.b);
            }
        }
        return count;
    }

    /// The plugin's log, newest first, for a failure to show.
    static std::string logged(std::string const& plugin)
    {
        std::string out;
        auto const lines = wendle_core::journal::Journal::global().lines(
            [&](wendle_core::journal::Entry const& entry) {
                return entry.plugin == plugin || entry.message.find("title") != std::string::npos;
            },
            12);
        for (auto const& entry : lines)
            out += "\n  log: " + entry.message;
        return out;
    }

    std::string providers() const
    {
        std::string out;
        auto const target = wendle_plugin::net::Target::parse(ARTICLE);
        for (auto const& provider : m_app->titles().providers)
            out += fmt::format("\n  provider {} net {} running {} covers {}", provider.plugin, provider.net,
                provider.running, target && provider.covers && provider.covers(*target));
        return out;
    }

    static std::string hex(std::optional<gui::Color32> color)
    {
        return color ? fmt::format("#{:02x}{:02x}{:02x}{:02x}", color->r, color->g, color->b, color->a) : "none";
    }

    /// Picks the palette's row titled `title` once it lists it; false
    /// while waiting for it.
    bool pick_listed(std::string const& title)
    {
        std::optional<std::size_t> const row = palette_row(*m_app, title);
        if (waiting_for(steady(row.has_value())))
            return false;
        check(row.has_value(), "the palette lists \u201c" + title + "\u201d");
        std::vector<std::string> keys { focus() };
        for (std::size_t i = 0; i < row.value_or(0); ++i)
            keys.push_back("key Down");
        keys.insert(keys.end(), { "key Return", "sleep 0.3" });
        m_hands.run(std::move(keys));
        return true;
    }

    /// The palette's command `title`, its row picked by the stage Choosing,
    /// then on at `then`.
    void command(std::string title, AuthorStage then)
    {
        m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette",
            "type --delay 40 '>" + title + "'", "await listed >" + title });
        m_command = std::move(title);
        m_then = then;
        onward(AuthorStage::Choosing);
    }

    /// Whether the meetings plugin's dialog titled `title` is in front (any
    /// of the window's plugin dialogs for none).
    bool asking(char const* title) const
    {
        auto const& queued = m_app->modals().plugin_dialogs;
        if (!title)
            return !queued.empty();
        return !queued.empty() && queued.front().plugin == MEETINGS && queued.front().title == title;
    }

    wendle_app::app::PluginWizard const* touring() const
    {
        auto const& queued = m_app->modals().plugin_dialogs;
        return !queued.empty() && queued.front().plugin == MEETINGS && queued.front().wizard ? &*queued.front().wizard
                                                                                             : nullptr;
    }

    wendle_editor::board::BoardView* board() const
    {
        for (wendle_app::app::BoardTab& tab : m_app->tabs_mut().boards) {
            if (tab.path == m_notes / "Plan.canvas" && tab.view && m_app->shown_path() == tab.path)
                return tab.view.get();
        }
        return nullptr;
    }

    /// The card of the open tasks plugin's kind on the board, once there is one.
    wendle_core::board::Node const* tasks_card() const
    {
        wendle_editor::board::BoardView const* shown = board();
        if (!shown)
            return nullptr;
        auto const& nodes = shown->doc().board.nodes;
        auto const found = std::ranges::find_if(nodes, [](wendle_core::board::Node const& node) {
            return wendle_app::app::PluginCards::kind_of(node) == "example.open-tasks/tasks";
        });
        return found == nodes.end() ? nullptr : &*found;
    }

    /// Whether the hub holds a fresh rendering of that card by its script.
    bool tasks_drawn() const
    {
        wendle_core::board::Node const* card = tasks_card();
        auto const view = card ? m_app->plugin_cards_mut().view_of(*card) : std::nullopt;
        return view && rendered(view->key);
    }

    /// One step of the later examples; true once they're all tried.
    bool authored(gui::Context& ctx)
    {
        if (m_hands.busy())
            return false;
        switch (m_author) {
        case AuthorStage::Keys: {
            if (!m_started) {
                m_started = true;
                m_app->open_looking(m_notes / KEYS_NOTE, true);
                return false;
            }
            // The button marks the word before the caret, as selected with
            // Ctrl+Shift+Left.
            bool const shown = shown_text(KEYS_NOTE) != "" && labelled(ctx, KEY_HINT);
            if (waiting_for(steady(shown)))
                return false;
            check(
                labelled(ctx, KEY_HINT).has_value(), "the formatting bar shows the plugin's \u201cMark as a key\u201d");
            at_end({ "key ctrl+shift+Left", "sleep 0.5" });
            onward(AuthorStage::Keyed);
            return false;
        }
        case AuthorStage::Keyed: {
            std::optional<gui::Rect> const button = labelled(ctx, KEY_HINT);
            if (m_clicked) {
                bool const marked = shown_text(KEYS_NOTE).find("Press <kbd>Ctrl</kbd>") != std::string::npos;
                if (waiting_for(steady(marked)))
                    return false;
                check(marked, "a click on the button wraps the selected word in <kbd>: " + shown_text(KEYS_NOTE));
                screenshot(ctx, "keys");
                m_clicked = false;
                // Nothing selected now; what is typed next goes between.
                at_end({});
                by_palette("Mark as a key", "plugin.example.keys.kbd", { "type --delay 40 'Alt'", "sleep 0.3" });
                onward(AuthorStage::Paired);
                return false;
            }
            // The bar fades back in once the keys have paused.
            if (waiting_for(steady(button.has_value()) && waited(0.6)))
                return false;
            if (!button) {
                check(false, "the button is drawn over the note");
                onward(AuthorStage::Marked);
                return false;
            }
            m_hands.run({ focus(), at(button->center()), "sleep 0.3", "click 1", "sleep 0.3" });
            m_clicked = true;
            return false;
        }
        case AuthorStage::Paired: {
            bool const paired = shown_text(KEYS_NOTE).ends_with("</kbd><kbd>Alt</kbd>");
            if (waiting_for(steady(paired)))
                return false;
            check(paired,
                "\u201cMark as a key\u201d in the palette, with nothing selected, puts in an empty pair with the caret "
                "between: "
                    + shown_text(KEYS_NOTE));
            m_app->open_looking(m_notes / MARKS_NOTE, true);
            onward(AuthorStage::Marked);
            return false;
        }
        case AuthorStage::Marked: {
            auto const& entries = m_app->registries().syntaxes.entries;
            bool const registered = std::ranges::count_if(entries, [](auto const& entry) {
                return *entry.id == "example.marks/added" || *entry.id == "example.marks/removed";
            }) == 2;
            if (waiting_for(steady(registered && shown_text(MARKS_NOTE) == MARKS_TEXT) && waited(0.5)))
                return false;
            check(registered, "both marks are registered");
            screenshot(ctx, "marks");
            onward(AuthorStage::Marks);
            return false;
        }
        case AuthorStage::Marks: {
            // Its colours' values for this look, as its manifest gives them.
            gui::Color32 const added
                = m_dark ? gui::Color32(0x5f, 0xd0, 0x8a, 0xff) : gui::Color32(0x1d, 0x7a, 0x3e, 0xff);
            gui::Color32 const removed
                = m_dark ? gui::Color32(0xff, 0x7b, 0x72, 0xff) : gui::Color32(0xb4, 0x23, 0x18, 0xff);
            check(plugin_color("example.marks/added") == added,
                "the theme knows its colour for added text: " + hex(plugin_color("example.marks/added")) + " "
                    + hex(added));
            check(plugin_color("example.marks/removed") == removed, "and for removed text");
            check(pixels_of("marks", added) > 20, "Thursday is drawn in the added text's colour");
            check(pixels_of("marks", removed) > 20, "Tuesday in the removed text's colour");
            m_app->open_looking(m_notes / QUERY_NOTE, true);
            onward(AuthorStage::Coloured);
            return false;
        }
        case AuthorStage::Coloured: {
            if (!m_queried) {
                if (waiting_for(steady(coloured_code(QUERY_NOTE))))
                    return false;
                check(coloured_code(QUERY_NOTE), "the ```sql block is coloured by the plugin's language");
                screenshot(ctx, "sql");
                m_queried = true;
                m_app->open_looking(m_notes / CONF_NOTE, true);
                return false;
            }
            if (waiting_for(steady(coloured_code(CONF_NOTE))))
                return false;
            check(coloured_code(CONF_NOTE), "the ```ini block is coloured, as TOML");
            pick("New note from template", "Week");
            onward(AuthorStage::Made);
            return false;
        }
        case AuthorStage::Made: {
            std::string const text = m_app->front_text().value_or("");
            std::time_t const now = std::time(nullptr);
            std::tm local {};
            localtime_r(&now, &local);
            char week[16] {};
            std::strftime(week, sizeof week, "%G-W%V", &local);
            // Monday of this week, local time.
            std::time_t const monday = now - static_cast<std::time_t>((local.tm_wday + 6) % 7) * 86400;
            std::tm first {};
            localtime_r(&monday, &first);
            std::string const day
                = fmt::format("- [[{:04}-{:02}-{:02}|Monday]]", first.tm_year + 1900, first.tm_mon + 1, first.tm_mday);
            bool const made = text.find(std::string("# Week ") + week + "\n") != std::string::npos
                && text.find(day + "\n") != std::string::npos && text.find("|Sunday]]") != std::string::npos;
            if (waiting_for(steady(made && !m_app->modals().palette)))
                return false;
            check(made, "the template's tp.week calls are answered by the script: " + text);
            screenshot(ctx, "template");
            m_app->open_looking(m_notes / LINKS_NOTE, true);
            onward(AuthorStage::Pasting);
            return false;
        }
        case AuthorStage::Pasting:
            if (waiting_for(steady(shown_text(LINKS_NOTE) != "")))
                return false;
            ctx.copy_text(ARTICLE);
            at_end({ "key Return", "key ctrl+v", "sleep 0.3" });
            onward(AuthorStage::Pasted);
            return false;
        case AuthorStage::Pasted: {
            bool const named = shown_text(LINKS_NOTE).find(std::string("[Ada Lovelace (Wikipedia)](") + ARTICLE + ")")
                != std::string::npos;
            if (waiting_for(steady(named)))
                return false;
            check(named,
                "the pasted link is named by the script: " + shown_text(LINKS_NOTE) + logged("example.wiki-links")
                    + providers());
            screenshot(ctx, "link");
            // Room in the status bar for the garden's item beside the others.
            check(m_app->run_id(ctx, std::string("panel.toggle.") + OUTLINE, ctx.input().time),
                "the side panel's command runs again, and closes it");
            onward(AuthorStage::Garden);
            return false;
        }
        case AuthorStage::Garden: {
            std::optional<gui::Rect> const button = labelled(ctx, WATER);
            bool const ready = shows_icon(garden(), "sprout") && button;
            if (waiting_for(steady(ready)))
                return false;
            check(shows_icon(garden(), "sprout"), "the status item shows the plugin's sprout");
            check(button.has_value(), "the title bar shows its drop button");
            if (button)
                m_hands.run({ focus(), at(button->center()), "sleep 0.3", "click 1", "sleep 0.3" });
            onward(AuthorStage::Watered);
            return false;
        }
        case AuthorStage::Watered: {
            std::optional<wendle_ui::statusbar::StatusItem> const item = garden();
            bool const watered = item && item->text.starts_with("Watered at ") && shows_icon(item, "sun");
            if (waiting_for(steady(watered)))
                return false;
            check(watered, "a click on the drop reaches the script, whose status item then shows its sun");
            check(std::ranges::count(m_app->plugins_mut().icons, std::string("example.garden.drop")) == 1,
                "the drop is drawn by its script");
            screenshot(ctx, "icons");
            pick("Change icon pack", "Garden icons");
            onward(AuthorStage::Pack);
            return false;
        }
        case AuthorStage::Pack: {
            auto const& pack = m_app->theme().icon_pack;
            bool const on = pack.name == "Garden" && !m_app->modals().palette;
            if (!m_packed) {
                if (waiting_for(steady(on)))
                    return false;
                check(on, "\u201cChange icon pack\u201d puts on the plugin's Garden pack (" + pack.name + ")");
                check(pack.supplies(wendle_ui::icons::Icon::Folder) && pack.supplies(wendle_ui::icons::Icon::File),
                    "whose folder and note icons are its own");
                m_packed = true;
            }
            if (!rested(ctx, 0.5))
                return false;
            screenshot(ctx, "pack");
            command("New meeting note", AuthorStage::Meeting);
            return false;
        }
        case AuthorStage::Choosing:
            if (pick_listed(m_command))
                onward(m_then);
            return false;
        case AuthorStage::Meeting:
        case AuthorStage::Again: {
            bool const asked = asking("New meeting note") && gui::focused_id(ctx).has_value();
            if (waiting_for(steady(asked)) || !rested(ctx, 0.4))
                return false;
            check(asked, "the script's prompt asks what the meeting is about, its field with the keys");
            if (m_author == AuthorStage::Meeting)
                screenshot(ctx, "prompt");
            m_hands.run({ focus(), "type --delay 40 'Planning'", "key Return", "sleep 0.3" });
            onward(m_author == AuthorStage::Meeting ? AuthorStage::Named : AuthorStage::Confirm);
            return false;
        }
        case AuthorStage::Named: {
            bool const made = m_app->shown_path() == m_notes / MEETING
                && read_file(m_notes / MEETING).find("## Agenda") != std::string::npos;
            if (waiting_for(steady(made && !asking("New meeting note"))))
                return false;
            check(made, "the name typed reaches the script, which makes Meetings/Planning.md and opens it");
            m_app->open_looking(m_notes / NOTE, true);
            command("New meeting note", AuthorStage::Again);
            return false;
        }
        case AuthorStage::Confirm: {
            bool const asked = asking("\u201cPlanning\u201d has a note already") && labelled(ctx, "Open it");
            if (waiting_for(steady(asked)) || !rested(ctx, 0.4))
                return false;
            std::string queued;
            for (auto const& dialog : m_app->modals().plugin_dialogs)
                queued += " [" + dialog.plugin + ": " + dialog.title + "]";
            check(
                asked, "a name that has a note already asks whether to open it; dialogs:" + queued + logged(MEETINGS));
            screenshot(ctx, "confirm");
            check(click_labelled(ctx, "Open it"), "its \u201cOpen it\u201d is drawn");
            onward(AuthorStage::Confirmed);
            return false;
        }
        case AuthorStage::Confirmed: {
            bool const opened_it = m_app->shown_path() == m_notes / MEETING && !asking(nullptr);
            if (waiting_for(steady(opened_it)))
                return false;
            check(opened_it, "\u201cOpen it\u201d reaches the script, which opens the note it has");
            m_app->open_looking(m_notes / NOTE, true);
            command("Meetings so far", AuthorStage::Listed);
            return false;
        }
        case AuthorStage::Listed: {
            std::optional<gui::Rect> const row = asking("Meetings so far") ? labelled(ctx, "Planning") : std::nullopt;
            if (waiting_for(steady(row.has_value())) || !rested(ctx, 0.4))
                return false;
            check(row.has_value(), "its dialog lists the meeting");
            screenshot(ctx, "meetings");
            if (row)
                m_hands.run({ focus(), at(row->center()), "sleep 0.2", "click 1", "sleep 0.3" });
            onward(AuthorStage::Opened);
            return false;
        }
        case AuthorStage::Opened: {
            bool const opened_it = m_app->shown_path() == m_notes / MEETING && !asking(nullptr);
            if (waiting_for(steady(opened_it)))
                return false;
            check(opened_it, "a click on it opens the note and closes the dialog");
            command("Meeting notes: how it works", AuthorStage::Tour);
            return false;
        }
        case AuthorStage::Tour:
        case AuthorStage::Toured: {
            std::size_t const page = m_author == AuthorStage::Tour ? 0 : 1;
            wendle_app::app::PluginWizard const* wizard = touring();
            bool const on = wizard && wizard->state.page == page;
            if (waiting_for(steady(on)) || !rested(ctx, 0.6))
                return false;
            check(on, fmt::format("the script's wizard shows its page {}", page + 1));
            if (m_author == AuthorStage::Tour) {
                screenshot(ctx, "tour");
                m_hands.run({ focus(), "key Right", "sleep 0.3" });
                onward(AuthorStage::Toured);
                return false;
            }
            check(click_labelled(ctx, "Name the first"), "its last page's \u201cName the first\u201d is drawn");
            onward(AuthorStage::Toured2);
            return false;
        }
        case AuthorStage::Toured2: {
            bool const asked = asking("New meeting note") && !touring();
            if (waiting_for(steady(asked)))
                return false;
            check(asked, "gone through to its end, the wizard asks for the first meeting's name");
            m_hands.run({ focus(), "key Escape", "sleep 0.3" });
            m_app->open_looking(m_notes / "Plan.canvas", true);
            onward(AuthorStage::Board);
            return false;
        }
        case AuthorStage::Board: {
            wendle_editor::board::BoardView* shown = board();
            std::optional<gui::Rect> const drawn = shown ? drawn_at(ctx, shown->id()) : std::nullopt;
            if (waiting_for(steady(drawn && shown->fitted && !asking(nullptr))))
                return false;
            check(drawn.has_value(), "Plan.canvas opens");
            if (!drawn) {
                onward(AuthorStage::Done);
                return false;
            }
            // Empty board right of the shed and its cards.
            right_click(shown->camera.to_screen(shown->rect, { 1400.0f, 310.0f }));
            onward(AuthorStage::BoardMenu);
            return false;
        }
        case AuthorStage::BoardMenu:
        case AuthorStage::CardKinds: {
            char const* const entry = m_author == AuthorStage::BoardMenu ? "Add a plugin's card" : "Open tasks";
            std::optional<gui::Rect> const found = menu_entry(ctx, entry);
            if (waiting_for(steady(found.has_value())))
                return false;
            check(found.has_value(), std::string("the board's menu offers \u201c") + entry + "\u201d");
            if (m_author == AuthorStage::CardKinds)
                screenshot(ctx, "board_menu");
            if (found)
                m_hands.run({ at(found->center()), "sleep 0.2", "click 1", "sleep 0.3" });
            onward(m_author == AuthorStage::BoardMenu ? AuthorStage::CardKinds : AuthorStage::Placed);
            return false;
        }
        case AuthorStage::Placed: {
            if (waiting_for(steady(tasks_drawn() && !m_app->modals().menu)) || !rested(ctx, 0.4))
                return false;
            check(tasks_card() != nullptr, "\u201cOpen tasks\u201d puts a card of the plugin's kind on the board");
            check(tasks_drawn(), "which shows what its script drew for it");
            screenshot(ctx, "board");
            // Near enough to read, as a user zooms in to read a card.
            board()->camera.zoom = 1.0f;
            board()->camera.centre = { 1400.0f, 310.0f };
            onward(AuthorStage::Near);
            return false;
        }
        case AuthorStage::Near:
            if (!rested(ctx, 0.6))
                return false;
            screenshot(ctx, "board_near");
            // The card's rows lie in the board's own units, as its cards do.
            if (std::optional<gui::Rect> const task = labelled(ctx, "Water the tomatoes"))
                m_hands.run({ focus(), at(board()->camera.to_screen(board()->rect, task->center())), "sleep 0.3",
                    "click 1", "sleep 0.3" });
            else
                check(false, "the card lists the chores' open task");
            onward(AuthorStage::TaskOpened);
            return false;
        case AuthorStage::TaskOpened: {
            bool const opened_chores = m_app->shown_path() == m_notes / CHORES_NOTE;
            if (waiting_for(steady(opened_chores)))
                return false;
            check(opened_chores, "a click on a task in the card reaches its script, which opens the task's note");
            onward(AuthorStage::Done);
            return false;
        }
        case AuthorStage::Done:
            return true;
        }
        return true;
    }

    // --- sharing between two plugins, and hiding notes

    void share_to(SharedStage stage)
    {
        m_shared = stage;
        began();
    }

    /// The palette's command `title`, its row picked by the stage Choose,
    /// then on at `then`.
    void palette_command(std::string title, SharedStage then)
    {
        m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette",
            "type --delay 40 '>" + title + "'", "await listed >" + title });
        m_shared_command = std::move(title);
        m_shared_then = then;
        share_to(SharedStage::Choose);
    }

    bool in_sidebar(gui::Context& ctx, char const* note) const
    {
        return drawn_at(ctx, wendle_ui::sidebar::row_id(m_notes / note)).has_value();
    }

    /// Whether the sidebar lists the note: its row drawn, or, below the
    /// list's fold (opening a note whose row is in view leaves the list where
    /// it is), in the vault's tree and not hidden.
    bool listed(gui::Context& ctx, char const* note) const
    {
        if (in_sidebar(ctx, note))
            return true;
        std::filesystem::path const path = m_notes / note;
        auto holds = [&](auto const& self, std::vector<wendle_core::vault::Node> const& nodes) -> bool {
            return std::ranges::any_of(nodes, [&](wendle_core::vault::Node const& node) {
                return node.path == path || (node.children && self(self, *node.children));
            });
        };
        return holds(holds, m_app->vault().tree) && !m_app->vault().hidden.covers(m_notes, path);
    }

    bool hidden_both() const
    {
        auto const& hidden = m_app->vault().hidden;
        return hidden.covers(m_notes, m_notes / sharing::DIARY) && hidden.covers(m_notes, m_notes / sharing::SALARY);
    }

    /// One step of those examples; true once they're all tried.
    bool shared(gui::Context& ctx)
    {
        if (m_hands.busy())
            return false;
        std::string const focus_text = status(sharing::FOCUS_ITEM).value_or("");
        std::string const private_text = status(sharing::PRIVATE_ITEM).value_or("");
        switch (m_shared) {
        case SharedStage::Start: {
            if (waiting_for(steady(focus_text == "Not focusing" && private_text == "2 private shown")))
                return false;
            check(focus_text == "Not focusing", "the focus timer's status item shows: " + focus_text);
            check(private_text == "2 private shown",
                "the private notes' item counts the two notes tagged #private: " + private_text);
            palette_command("Start a focus stretch", SharedStage::Focusing);
            return false;
        }
        case SharedStage::Choose:
            if (pick_listed(m_shared_command))
                share_to(m_shared_then);
            return false;
        case SharedStage::Focusing: {
            bool const on = focus_text.starts_with("Focus until ");
            if (waiting_for(steady(on)) || !rested(ctx, 0.4))
                return false;
            check(on, "its command starts a stretch, which its status item shows: " + focus_text);
            check(labelled(ctx, focus_text).has_value(), "in sight at the status bar's end, full as it is");
            screenshot(ctx, "focus");
            palette_command("End the focus stretch", SharedStage::Logged);
            return false;
        }
        case SharedStage::Logged: {
            std::string const log = read_file(m_notes / sharing::FOCUS_LOG);
            bool const logged = log.starts_with("# Focus log\n\n- ") && log.ends_with(" minutes\n");
            if (waiting_for(steady(logged && focus_text == "Not focusing")))
                return false;
            check(focus_text == "Not focusing", "its end is shown in the timer's item");
            check(logged, "and, shared, reaches the focus log, which writes the stretch in its note: " + log);
            m_app->open_looking(m_notes / sharing::FOCUS_LOG, true);
            share_to(SharedStage::LogShown);
            return false;
        }
        case SharedStage::LogShown: {
            bool const shown = m_app->shown_path() == m_notes / sharing::FOCUS_LOG;
            bool const listed = this->listed(ctx, sharing::DIARY) && this->listed(ctx, sharing::SALARY);
            if (waiting_for(steady(shown && listed)) || !rested(ctx, 0.4))
                return false;
            screenshot(ctx, "focus_log");
            check(listed, "the sidebar lists the two private notes");
            palette_command("Hide or show private notes", SharedStage::Hidden);
            return false;
        }
        case SharedStage::Hidden: {
            bool const gone = !in_sidebar(ctx, sharing::DIARY) && !in_sidebar(ctx, sharing::SALARY);
            if (waiting_for(steady(gone && hidden_both() && private_text == "2 private hidden")) || !rested(ctx, 0.4))
                return false;
            check(hidden_both(), "its command hides the notes tagged #private, in the vault's hidden items");
            check(gone, "which leave the sidebar");
            check(
                private_text == "2 private hidden", "and its item, told they're hidden, counts them: " + private_text);
            screenshot(ctx, "private_hidden");
            check(click_labelled(ctx, "2 private hidden"), "its status item is drawn");
            share_to(SharedStage::Shown);
            return false;
        }
        case SharedStage::Shown: {
            bool const back = listed(ctx, sharing::DIARY) && listed(ctx, sharing::SALARY);
            if (waiting_for(steady(back && !hidden_both() && private_text == "2 private shown")) || !rested(ctx, 0.4))
                return false;
            check(back && !hidden_both(), "a click on its status item runs the command again, which shows them");
            check(private_text == "2 private shown", "as its item says: " + private_text);
            screenshot(ctx, "private_shown");
            palette_command("Countdown: Start", SharedStage::Counting);
            return false;
        }
        case SharedStage::Counting: {
            // Twenty-five minutes, a second or two of them gone on a slow machine.
            std::string const left = status(COUNTDOWN_ITEM).value_or("");
            // Among so many plugins' items, the bar may have no room to draw it.
            bool const counting
                = (left == "Countdown: 25:00 left" || left.starts_with("Countdown: 24:")) && left.ends_with(" left");
            if (waiting_for(steady(counting)) || !rested(ctx, 0.4))
                return false;
            check(counting, "\u201cCountdown: Start\u201d counts twenty-five minutes down in the status bar: " + left);
            screenshot(ctx, "countdown");
            palette_command("Countdown: Stop", SharedStage::Stopped);
            return false;
        }
        case SharedStage::Stopped: {
            std::string const left = status(COUNTDOWN_ITEM).value_or("");
            bool const stopped = left == "Countdown";
            if (waiting_for(steady(stopped)))
                return false;
            check(stopped, "\u201cCountdown: Stop\u201d stops it: " + left);
            share_to(SharedStage::Done);
            return false;
        }
        case SharedStage::Done:
            return true;
        }
        return true;
    }

    // --- The accounts example, against the check's own web servers.

    void account_step(AccountStage stage)
    {
        m_account = stage;
        began();
    }

    std::string reading_item() const { return status(accounts::ITEM).value_or(""); }

    bool reading_token() const
    {
        auto const got = m_keychain->get(accounts::KEPT);
        return got && got->has_value() && !(*got)->empty();
    }

    void run_from_palette(std::string const& title)
    {
        m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette",
            "type --delay 40 '>" + title + "'", "await listed >" + title, "key Return", "sleep 0.3" });
    }

    /// The status item `text`, kept and drawn.
    bool reading_shows(gui::Context& ctx, char const* text) const
    {
        return reading_item() == text && labelled(ctx, text).has_value();
    }

    /// One step of the accounts example; true once it's tried.
    bool signed_in(gui::Context& ctx)
    {
        if (m_hands.busy())
            return false;
        switch (m_account) {
        case AccountStage::Restart: {
            if (!fetch_fixture::servers().up() || std::system("command -v curl >/dev/null 2>&1") != 0) {
                std::puts("note: no sign-in is tried: the check's web servers need python3 and openssl, its browser "
                          "curl");
                return true;
            }
            m_signing_in = true;
            // Started again with a keychain of the check's own and its
            // servers in reach: the desktop's keychain is never touched.
            m_app->set_keychain(m_keychain);
            auto const reach = std::make_shared<wendle_script::net::Reach const>(fetch_fixture::servers().reach());
            m_app->plugins_mut().scripts->starter = [reach](wendle_script::Setup setup, std::function<void()> wake) {
                wendle_script::Seams seams;
                seams.reach = reach;
                return wendle_script::Script::start(std::move(setup), std::move(wake), std::move(seams));
            };
            wendle_plugin::installed::Installed const* const installed = m_app->plugins().find(accounts::READING);
            check(installed && installed->manifest, "the reading list plugin is installed");
            if (installed && installed->manifest)
                m_app->start_plugin(*installed->manifest);
            m_app->open_looking(m_notes / NOTE, true);
            account_step(AccountStage::SignIn);
            return false;
        }
        case AccountStage::SignIn: {
            bool const out = reading_shows(ctx, accounts::SIGNED_OUT);
            if (waiting_for(steady(out)))
                return false;
            check(out, "its status item says it isn't signed in: " + reading_item() + logged(accounts::READING));
            run_from_palette("Reading list: Sign in");
            account_step(AccountStage::SignedIn);
            return false;
        }
        case AccountStage::SignedIn: {
            bool const in = reading_shows(ctx, accounts::SIGNED_IN)
                && noticed("Reading list", "Signed in to the reading list (repo)");
            if (waiting_for(steady(in)))
                return false;
            check(in,
                "once the browser is back, the callback says so and the status item is signed in: " + reading_item()
                    + logged(accounts::READING));
            check(reading_token(), "the account's token is in the keychain");
            run_from_palette("Reading list: Count");
            account_step(AccountStage::Counted);
            return false;
        }
        case AccountStage::Counted: {
            bool const counted = noticed("Reading list", "3 pages wait in the reading list");
            if (waiting_for(steady(counted)) || !rested(ctx, 0.6))
                return false;
            check(counted,
                "a fetch naming the account carries its token, and the API answers its three pages"
                    + logged(accounts::READING));
            screenshot(ctx, "signed_in");
            run_from_palette("Reading list: Sign out");
            account_step(AccountStage::SignedOut);
            return false;
        }
        case AccountStage::SignedOut: {
            bool const out = reading_shows(ctx, accounts::SIGNED_OUT);
            if (waiting_for(steady(out)))
                return false;
            check(out, "signed out, its status item says so: " + reading_item());
            check(!reading_token(), "and the token is out of the keychain");
            account_step(AccountStage::Done);
            return false;
        }
        case AccountStage::Done:
            return true;
        }
        return true;
    }

    /// The commands run, by their ids.
    std::set<std::string> m_ran;
    SharedStage m_shared = SharedStage::Start;
    SharedStage m_shared_then = SharedStage::Done;
    std::string m_shared_command;
    AccountStage m_account = AccountStage::Restart;
    bool m_signing_in = false;
    // Never the desktop's own keychain from a check.
    std::shared_ptr<wendle_plugin::secrets::MemoryKeychain> const m_keychain
        = std::make_shared<wendle_plugin::secrets::MemoryKeychain>();
    KindsStage m_kinds = KindsStage::Macros;
    AuthorStage m_author = AuthorStage::Keys;
    bool m_started = false;
    bool m_clicked = false;
    bool m_queried = false;
    bool m_packed = false;
    std::string m_command;
    AuthorStage m_then = AuthorStage::Done;
    std::string m_out;
    std::size_t m_elements = 0;

    bool const m_dark;
    std::string m_first;
    std::string m_before;
};

namespace previews {
    constexpr char const* COUNTDOWN = "example.countdown";
    constexpr char const* ITEM = "example.countdown/countdown";

    enum class Stage { Opening, Shown, Done };

    /// One of the previews example's screens, as `wendle preview
    /// example.countdown/NAME` shows it: "running", its timer counting down
    /// in the status bar from 12:34; "over", the notice that the time is up.
    class Driver final : public Staged<Stage> {
    public:
        Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup, std::string name)
            : Staged(std::move(inner), window, std::move(setup))
            , m_name(std::move(name))
        {
        }

    private:
        std::string item() const
        {
            for (wendle_ui::statusbar::StatusItem const& item : m_app->registries().status.kept()) {
                if (item.id == ITEM)
                    return item.text;
            }
            return {};
        }

        bool noticed(std::string_view text) const
        {
            return m_app->notices() && std::ranges::any_of(m_app->notices()->kept(), [&](auto const& kept) {
                return kept.notice.title == "Countdown" && kept.notice.text == text;
            });
        }

        /// Whether the screen shows what the preview is for.
        bool shown(gui::Context& ctx) const
        {
            std::string const text = item();
            if (m_name == "over")
                return text == "Countdown" && labelled(ctx, text) && noticed("Time's up: take five minutes");
            // Started at 12:34 left; a slow start may have ticked a few times.
            return text.starts_with("Countdown: 12:") && text.ends_with(" left") && labelled(ctx, text);
        }

        void step(gui::Context& ctx) override
        {
            switch (m_stage) {
            case Stage::Opening: {
                bool const running = m_app->plugins().scripts->running.contains(COUNTDOWN);
                if (waiting_for(steady(running && shown(ctx))))
                    return;
                check(running, "wendle preview starts the plugin from its folder");
                check(shown(ctx),
                    "and calls the handler of preview::on(\"" + m_name + "\"), whose screen shows: " + item());
                next(Stage::Shown);
                return;
            }
            case Stage::Shown:
                if (!rested(ctx, 0.6))
                    return;
                screenshot(ctx, "preview_" + m_name);
                next(Stage::Done);
                return;
            case Stage::Done:
                ctx.send_viewport_cmd(gui::output::command::Close {});
                return;
            }
        }

        std::string const m_name;
    };

    /// `wendle preview example.countdown/NAME --plugin FOLDER`, as the example's
    /// readme has the user type it, in a process of its own.
    int run(Stepped::Setup setup, fs::path const& folder, std::string const& name)
    {
        auto launch
            = wendle_app::cli::plugin_preview(std::string(COUNTDOWN) + "/" + name, { "--plugin", folder.string() }, {});
        if (!launch) {
            check(false, "wendle preview example.countdown/" + name + " starts: " + launch.error());
            return outcome();
        }
        return in_own_process([&] {
            SizedOutside outside(driven_by<Driver>(setup, name), TOP_LEFT);
            int const code = run_window(outside, std::move(*launch)) ? outcome() : SKIP;
            // What it said is written before the process ends without its
            // buffers'.
            std::fflush(stdout);
            return code;
        }).value_or(1);
    }
} // namespace previews

int run_examples_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\n");
    fs::path const config = home.dir.path() / ".config/wendle";
    fs::path const plugins = config / "plugins";
    // An example the docs gain is tried here too, or this check fails.
    fs::path const examples = wendle_test::source_path("docs/plugins/examples");
    for (fs::directory_entry const& entry : fs::directory_iterator(examples)) {
        std::string const folder = entry.path().filename().string();
        check(!entry.is_directory()
                || std::ranges::any_of(EXAMPLES, [&](Example const& e) { return folder == e.folder; }),
            "the check installs the docs' example " + folder);
    }
    std::string grants;
    for (Example const& example : EXAMPLES) {
        // As `wendle plugin check FOLDER` checks it, before it's installed.
        std::ostringstream out, err;
        auto const checked = wendle_app::cli::check(examples / example.folder, out, err);
        check(checked && out.str().ends_with(" is ready to pack\n") && err.str().empty(),
            std::string("wendle plugin check passes the example ") + example.folder + ": "
                + (checked ? out.str() + err.str() : checked.error()));
        std::error_code error;
        fs::create_directories(plugins / example.id, error);
        fs::copy(examples / example.folder, plugins / example.id, fs::copy_options::recursive, error);
        if (error) {
            std::fprintf(stderr, "couldn't copy the example %s: %s\n", example.folder, error.message().c_str());
            return 1;
        }
        grants += std::string("[plugins.\"") + example.id
            + "\"]\nversion = \"1.0.0\"\nenabled = true\npermissions = " + example.permissions + "\n" + example.more;
    }
    if (!accounts::point_at_servers(home.dir.path(), plugins, grants)) {
        std::fprintf(stderr, "couldn't point the accounts example at the check's web servers\n");
        return 1;
    }
    // Approved already, so the launch itself starts their scripts.
    (void)home.dir.write(".config/wendle/plugins/grants.toml", grants);
    (void)home.dir.write(std::string("Notes/") + KEYS_NOTE, "# Keys\n\nTo start, Press Ctrl");
    (void)home.dir.write(std::string("Notes/") + MARKS_NOTE, MARKS_TEXT);
    (void)home.dir.write(std::string("Notes/") + QUERY_NOTE,
        "# Query\n\n```sql\n-- Who wrote the most\nselect author, count(*) as notes from notes\n"
        "where created >= '2026-12-01' group by author order by notes desc limit 3;\n```\n");
    (void)home.dir.write(
        std::string("Notes/") + CONF_NOTE, "# Conf\n\n```ini\n[server]\nport = 8080\nname = \"notes\"\n```\n");
    (void)home.dir.write(std::string("Notes/") + CHORES_NOTE,
        "# Chores\n\n- [x] Sow the beans\n- [ ] Water the tomatoes\n- [ ] Mend the fence\n");
    (void)home.dir.write(std::string("Notes/") + LINKS_NOTE, "# Reading\n\nTo read next:");
    (void)home.dir.write("Notes/Templates/Week.md", "# Week <% tp.week.number() %>\n\n<% tp.week.days() %>\n");
    (void)home.dir.write(std::string("Notes/") + BARS_NOTE,
        std::string("# Bars\n\nTasks done this week:\n\n```bars\n") + BARS_SOURCE + "\n```\n");
    kinds::write(home.dir);
    sharing::write(home.dir);
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    // First, each in a process of its own made before any window: a fork
    // after a window's threads ran could inherit their locks held.
    int previewed = 0;
    for (char const* name : { "running", "over" }) {
        int const code = previews::run(setup, examples / "previews", name);
        previewed = previewed == 1 || code == 0 ? previewed : code;
    }
    int const code = run_checks(driven_by<ExamplesDriver>(setup, config / "settings", look == "dark"), TOP_LEFT);
    if (code != 0)
        return code;
    int const own = outcome();
    return own != 0 ? own : previewed;
}

} // namespace plugin_examples_checks

int wendle_check::plugin_examples_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_examples OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_examples_checks::EXAMPLES_OWN_DISPLAY },
        plugin_examples_checks::run_examples_check);
}
