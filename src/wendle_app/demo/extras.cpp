// What the preview screens add the way a plugin would: sample plugins with
// the sites one reached, log lines, commands, a sidebar section, a drawn icon
// and a code language.

#include <fmt/format.h>

#include "wendle_app/demo.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/time.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_ui/canvas.hpp"
#include "wendle_ui/icons/registry.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/schema.hpp"

namespace wendle_app::demo {

namespace fs = std::filesystem;

namespace {

    // The host names are filled in by position: {0} goes into the host list and both account
    // addresses, which therefore stay in step. Since fmt reads this text, a literal brace added to
    // it must be doubled. The string is built at run time during static initialization, so another
    // file's static initializer can't count on it being ready.
    std::string const SYNC_MANIFEST = fmt::format(R"(id = "vessa.sync"
name = "Sync"
version = "1.2.0"
author = "Vessa"
license = "MIT"
description = "Keeps your notes in step with a folder on your own server."
main = "main.rn"
permissions = ["notes.read", "notes.write", "commands", "ui", "accounts"]

[net]
hosts = ["{0}", "*.cdn.example.org", "{1}", "localhost:8384"]

[[accounts]]
id = "server"
name = "your server"
authorize_url = "https://{0}/authorize"
token_url = "https://{0}/token"
client_id = "sync"
)",
        API_HOST, FILE_HOST);

    // Nothing to fill in, so this stays a constant view of the literal and its braces, if it
    // gained some, would need no doubling.
    constexpr std::string_view TASKS_MANIFEST = R"(id = "vessa.tasks"
name = "Tasks"
version = "0.3.0"
author = "Vessa"
license = "MIT"
description = "Gathers the tasks in your notes into one list."
main = "main.rn"
permissions = ["notes.read", "notes.write", "commands"]
)";

    // The parser reports a list of problems while Result carries one message, so the list is
    // joined into a single InvalidData failure.
    wendle_shared::Result<wendle_plugin::manifest::Manifest> read(std::string_view text)
    {
        auto manifest = wendle_plugin::manifest::Manifest::parse(text);
        if (!manifest) {
            std::string problems;
            // The separator goes in front of every problem but the first: "a" and "b" become "a;
            // b", and a lone problem stays as it is.
            for (std::string const& problem : manifest.error())
                problems += (problems.empty() ? "" : "; ") + problem;
            return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData, std::move(problems));
        }
        return std::move(*manifest);
    }

    // Plugin lines pass the script's level numbers.
    constexpr std::int64_t INFO = 2;
    // Lower numbers are graver: 0 for errors, 1 for warnings, 2 for information. They are handed
    // on as plain integers, so the app's Level values don't fit here.
    constexpr std::int64_t WARN = 1;
    constexpr std::int64_t ERRORS = 0;

} // namespace

std::string_view sync_manifest_text()
{
    // The view points into a string that lives as long as the program, so callers may keep it.
    return SYNC_MANIFEST;
}

std::string_view tasks_manifest_text()
{
    return TASKS_MANIFEST;
}

wendle_shared::Result<wendle_plugin::manifest::Manifest> sample_plugin()
{
    // Parsed anew on each call. A manifest the parser refuses comes back as the joined failure
    // from read.
    return read(SYNC_MANIFEST);
}

// All or nothing: if either manifest fails to parse, the list is empty and the reason is dropped.
// Callers that need the reason for Sync can ask sample_plugin instead.
std::vector<wendle_plugin::installed::Installed> sample_plugins()
{
    auto tasks = read(TASKS_MANIFEST);
    auto sync = read(SYNC_MANIFEST);
    if (!tasks || !sync)
        return {};
    // The fields are filled by position. The two entries differ in the last two: Sync has a text
    // and no path, Tasks a path and no text, so a list drawn from them meets both cases.
    wendle_plugin::installed::Installed first { fs::path("plugins") / "vessa.sync", std::move(*sync), std::nullopt,
        "5c9f2f3c6f9e2d3e", std::nullopt };
    wendle_plugin::installed::Installed second { fs::path("plugins") / "vessa.tasks", std::move(*tasks), std::nullopt,
        std::nullopt, fs::path("/home/vessa/code/tasks") };
    // Filled by push_back because a braced list would copy both entries instead of moving them.
    std::vector<wendle_plugin::installed::Installed> both;
    both.push_back(std::move(first));
    both.push_back(std::move(second));
    return both;
}

// Writes to the object that Sites::global() returns, so the entries stay after the call. `now` is
// unsigned seconds and must be at least 3600, or the first subtraction wraps round to a huge time.
// The entries go in oldest first: with `now` at 10000 they are stamped 6400, 9100, 9760 and 9980.
void site_activity(std::uint64_t now)
{
    auto& sites = wendle_plugin::net::Sites::global();
    sites.record("vessa.sync", API_HOST, now - 3600, false);
    sites.record("vessa.sync", API_HOST, now - 900, false);
    sites.record("vessa.sync", API_HOST, now - 240, false);
    sites.record("vessa.sync", FILE_HOST, now - 20, true);
}

// Uses the clock's time. Callers that need the same times on every run pass their own `now` to the
// other overload.
void site_activity()
{
    site_activity(wendle_core::time::now_secs());
}

void log_lines(logging::Logger& to)
{
    using logging::Level;
    // The message and the field are taken by value and moved into the event, so each call must
    // pass its own. The field is the single entry of the event's list.
    auto app = [&](Level level, std::string_view target, std::string message, logging::Field field) {
        // Only built when the gate lets the level through.
        if (to.enabled(level))
            to.log(logging::Event { level, std::string(target), std::move(message), { std::move(field) } });
    };
    // Takes the script's number rather than a Level and leaves the conversion to plugin_event.
    // Unlike `app`, it doesn't ask enabled first, so the event is built on every call.
    auto plugin = [&](std::string_view id, std::int64_t level, std::string_view text) {
        to.log(logging::plugin_event(id, level, text));
    };
    // A std::string, so that + can join it to the literals in the messages below.
    std::string const api(API_HOST);
    app(Level::Info, "wendle_app::demo", "Opened vault Notes", logging::text("path", "/home/vessa/Notes"));
    plugin("vessa.tasks", INFO, "Changed Projects/Launch plan.md");
    app(Level::Info, "wendle::plugins", "GET " + api + "/v1/notes: 200 in 182 ms",
        logging::text("plugin", "vessa.sync"));
    plugin("vessa.tasks", INFO, "synced 12 tasks");
    app(Level::Warn, "wendle::plugins", "GET " + api + "/v1/notes failed: it took longer than 30 seconds",
        logging::text("plugin", "vessa.sync"));
    plugin("vessa.sync", WARN, "Refused: Sync wasn't given permission to: read what you copy");
    app(Level::Info, "wendle::plugins", "Signed in to GitHub", logging::text("plugin", "vessa.sync"));
    plugin("vessa.sync", ERRORS, "ready: couldn't reach the server");
    app(Level::Warn, "wendle::notices", "Couldn't save the note: the disk is full",
        logging::text("path", "Daily/2026-09-12.md"));
}

// Builds the specs without registering them, so they can be looked at without a registry. Each is
// marked with from_plugin("demo"), matching the "plugin.demo." prefix of its id.
std::vector<wendle_ui::commands::CommandSpec> command_specs()
{
    using wendle_ui::commands::CommandSpec;
    using wendle_ui::keymap::Key;
    using wendle_ui::keymap::Shortcut;
    // `cmd` is the platform's command key: Ctrl here.
    Shortcut goal { Key::G, true, false, true, false };
    Shortcut sync { Key::I, true, false, false, true };
    std::vector<CommandSpec> specs;
    specs.push_back(
        CommandSpec("plugin.demo.goal", "Demo", "Show today's goal").from_plugin("demo").with_shortcut(goal));
    specs.push_back(CommandSpec("plugin.demo.sync", "Demo", "Sync now").from_plugin("demo").with_shortcut(sync));
    specs.push_back(
        CommandSpec("plugin.demo.sign", "Demo", "Sign the note").from_plugin("demo").types("signed {date}", false));
    return specs;
}

void commands(wendle_ui::commands::CommandRegistry& registry)
{
    // The returned vector lives until the loop ends, and nothing else holds it, so each spec can
    // be moved into the registry.
    for (auto& spec : command_specs())
        registry.register_spec(std::move(spec));
}

// Gives two top-level items: a "Notes" folder with a leaf for each path, in the order given, and a
// Settings leaf that runs a command instead of opening a note. With no paths the folder is still
// there, empty, with the detail "0".
std::vector<wendle_ui::sections::Item> pinned(Paths const& paths)
{
    using wendle_ui::icons::Icon;
    using wendle_ui::sections::Item;
    using wendle_ui::sections::Open;
    std::vector<Item> children;
    children.reserve(paths.size());
    for (fs::path const& path : paths) {
        std::string const name = path.filename().string();
        std::size_t const dot = name.rfind('.');
        // Cuts the last extension only: "Plan.v2.md" shows as "Plan.v2". A name without a dot, or
        // with its only dot in front, such as ".draft", is shown whole.
        std::string const shown = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        // The full path is the id, so two notes with the same name in different folders stay
        // apart. The same path given twice would give two items with one id.
        children.push_back(Item::leaf(path.string(), shown, Icon::File, Open::of_note(path)));
    }
    Item notes = Item::folder("notes", "Notes", std::move(children));
    // Counted from `paths`, since `children` has been moved into the folder by now.
    notes.detail = std::to_string(paths.size());
    std::vector<Item> items;
    items.push_back(std::move(notes));
    items.push_back(Item::leaf("settings", "Settings", Icon::Settings,
        Open::of_command(std::string(wendle_ui::keymap::id(wendle_ui::keymap::Command::Settings)))));
    return items;
}

// Draws two axes as one open line and three filled-in bars beside them. The name it registers must
// stay the one Dashboard::icon looks up.
void register_chart_icon()
{
    using wendle_plugin::drawing::Part;
    namespace shape = wendle_plugin::drawing::shape;
    wendle_ui::canvas::Canvas canvas;
    canvas.width = 1.4f;
    // The result is assigned back, so the bars below are added to a canvas that already holds the
    // axes: down the left side to y 13.5, then right to x 14.
    canvas = std::move(canvas).path({ { 2.5f, 2.0f }, { 2.5f, 13.5f }, { 14.0f, 13.5f } }, false);
    // Each pair is a bar's two opposite corners. The bars are 2 wide with 1.5 between them, and
    // all end at y 11.8, which leaves 1.7 to the axis. Their heights are 3.3, 7.3 and 4.8.
    for (auto const& [min, max] :
        { std::pair { wendle_plugin::drawing::Point { 4.8f, 8.5f }, wendle_plugin::drawing::Point { 6.8f, 11.8f } },
            std::pair { wendle_plugin::drawing::Point { 8.3f, 4.5f }, wendle_plugin::drawing::Point { 10.3f, 11.8f } },
            std::pair {
                wendle_plugin::drawing::Point { 11.8f, 7.0f }, wendle_plugin::drawing::Point { 13.8f, 11.8f } } })
        canvas.parts.push_back(Part { shape::Rect { min, max, 0.6f, true }, std::nullopt, canvas.width });
    // A refusal leaves the dashboard its fallback icon.
    (void)wendle_ui::icons::register_drawn("demo.chart", std::move(canvas), wendle_ui::icons::Icon::List);
}

// Adds both specs under the key "demo". The options are set on `stage` before it is moved into the
// registry; "rating" is a number and gets none.
void property_specs(wendle_ui::schema::PropertyRegistry& registry)
{
    wendle_ui::schema::PropertySpec stage("stage", "choice");
    stage.options = { "idea", "draft", "review", "done" };
    registry.register_("demo", std::move(stage));
    registry.register_("demo", wendle_ui::schema::PropertySpec("rating", "number"));
}

// Describes the language as word lists and delimiters, with no code of its own. The block comment
// is a pair of opening and closing marks.
wendle_editor::highlight::Lexicon ledger()
{
    wendle_editor::highlight::Lexicon lexicon;
    lexicon.names = { "ledger" };
    lexicon.keywords = { "account", "commodity" };
    lexicon.types = { "USD", "EUR" };
    lexicon.line_comments = { ";" };
    lexicon.strings = { "\"" };
    lexicon.block_comment = std::pair<std::string, std::string> { "/*", "*/" };
    // Case counts, so the words above are to be written as listed: "USD" is among the types, "usd"
    // isn't.
    lexicon.ignore_case = false;
    lexicon.calls = true;
    return lexicon;
}

} // namespace wendle_app::demo
