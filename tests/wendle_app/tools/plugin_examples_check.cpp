// The worked examples of the plugin docs (docs/plugins/examples) in wendle's
// real window, each copied as it is into a throwaway home's plugins folder
// and approved in its grants file, so the launch starts all three:
// - the status item's timer sets the time again: its text changes;
// - the side panel, shown by its command, lists the note in front;
// - the palette command, run, posts its notice of the note's words.
//   wendle_app_checks plugin_examples OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_panel.png and OUT-PREFIX_command.png to look at. Takes a
// display of its own (Xvfb). Exits 77 (a skip for CTest) without a display,
// 1 when a check fails.

#include <cstdio>
#include <string>

#include "gui/context.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "window_checks.hpp"

namespace plugin_examples_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* EXAMPLES_OWN_DISPLAY = "WENDLE_PLUGIN_EXAMPLES_CHECK_OWN_DISPLAY";
constexpr char const* CLOCK = "example.clock/clock";
constexpr char const* OUTLINE = "example.outline/outline";
constexpr char const* COUNT = "plugin.example.word-count.count";
constexpr char const* NOTE = "Welcome.md";

struct Example {
    char const* folder;
    char const* id;
    char const* permissions;
};

constexpr Example EXAMPLES[] = {
    { "status-timer", "example.clock", "[\"ui\"]" },
    { "side-panel", "example.outline", "[\"notes.read\", \"ui\"]" },
    { "palette-command", "example.word-count", "[\"commands\", \"editor\", \"notify\"]" },
};

enum class ExamplesStage { Opening, Ticked, Panel, Counted, Done };

class ExamplesDriver final : public Staged<ExamplesStage> {
public:
    using Staged::Staged;

private:
    std::optional<std::string> clock() const
    {
        for (auto const& item : m_app->registries().status.kept()) {
            if (item.id == CLOCK)
                return item.text;
        }
        return std::nullopt;
    }

    bool registered() const
    {
        auto const& commands = m_app->registries().commands;
        return commands.get(std::string("panel.toggle.") + OUTLINE) && commands.get(COUNT);
    }

    /// Whether the hub holds a fresh rendering of the outline panel for the
    /// note in front: the panel is rendered about the note it shows.
    bool outlined() const
    {
        auto hub = m_app->plugins().views->borrow();
        auto const found
            = hub->shown.find(wendle_ui::plugin_view::ViewKey("example.outline", "outline", m_notes / NOTE));
        return found != hub->shown.end() && !found->second.stale;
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

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case ExamplesStage::Opening: {
            bool const up = opened() && registered() && clock().has_value();
            if (waiting_for(up))
                return;
            check(registered(), "the panel's toggle and the palette command are registered");
            check(clock().has_value(), "the clock's status item shows");
            m_first = clock().value_or("");
            m_app->open_looking(m_notes / NOTE, true);
            next(ExamplesStage::Ticked);
            return;
        }
        case ExamplesStage::Ticked: {
            // The timer sets the item every second; what it shows is the
            // time, so a later text proves the timer ran again.
            bool const ticked = clock() && *clock() != m_first;
            if (waiting_for(ticked))
                return;
            check(ticked, "the status item's timer set it again");
            check(m_app->run_id(ctx, std::string("panel.toggle.") + OUTLINE, ctx.input().time),
                "the panel's command runs");
            next(ExamplesStage::Panel);
            return;
        }
        case ExamplesStage::Panel: {
            bool const drawn = m_app->shown_panel() == OUTLINE && outlined();
            if (waiting_for(steady(drawn)))
                return;
            check(drawn, "the side panel shows what its script rendered for the note in front");
            screenshot(ctx, "panel");
            check(m_app->run_id(ctx, COUNT, ctx.input().time), "the palette command runs");
            next(ExamplesStage::Counted);
            return;
        }
        case ExamplesStage::Counted: {
            // The notice's toast slides and fades in over its first frames.
            if (waiting_for(steady(counted()) && waited(0.6)))
                return;
            check(counted(), "the palette command's notice counts the note's words");
            screenshot(ctx, "command");
            next(ExamplesStage::Done);
            return;
        }
        case ExamplesStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::string m_first;
};

int run_examples_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\n");
    fs::path const plugins = home.dir / ".config/wendle/plugins";
    std::string grants;
    for (Example const& example : EXAMPLES) {
        std::error_code error;
        fs::create_directories(plugins / example.id, error);
        fs::copy(wendle_test::source_path("docs/plugins/examples") / example.folder, plugins / example.id,
            fs::copy_options::recursive, error);
        if (error) {
            std::fprintf(stderr, "couldn't copy the example %s: %s\n", example.folder, error.message().c_str());
            return 1;
        }
        grants += std::string("[plugins.\"") + example.id
            + "\"]\nversion = \"1.0.0\"\nenabled = true\npermissions = " + example.permissions + "\n";
    }
    // Approved already, so the launch itself starts their scripts.
    (void)home.dir.write(".config/wendle/plugins/grants.toml", grants);
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX") };
    int const code = run_checks(driven_by<ExamplesDriver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_examples_checks

int wendle_check::plugin_examples_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_examples OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_examples_checks::EXAMPLES_OWN_DISPLAY },
        plugin_examples_checks::run_examples_check);
}
