// A plugin's script talking to the user in wendle's real window, through
// the real start-up in a throwaway home whose configuration folder holds one
// plugin approved for notices and copying. Its `load` logs a line, posts a
// notice of each kind, copies a text, sets a timer whose function posts
// one more notice, and plays a tone whose end posts another:
// - the four notices, the timer's and the tone's, each naming the plugin;
// - the line and the copy are in the plugin's log.
//   wendle_app_checks plugin_notices OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_notices.png to look at. Takes a display of its own
// (Xvfb). Exits 77 (a skip for CTest) without a display, 1 when a check
// fails.

#include <cstdlib>
#include <string>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_ui/notices.hpp"
#include "window_checks.hpp"

namespace plugin_notices_checks {

using namespace wendle_check;

constexpr char const* NOTICES_OWN_DISPLAY = "WENDLE_PLUGIN_NOTICES_CHECK_OWN_DISPLAY";
constexpr char const* NOTICES_PLUGIN = "acme.herald";

constexpr char const* NOTICES_SCRIPT = R"(use wendle::{log, notices, clipboard, time, sound, events};
pub fn load() {
    events::on(wendle::Event::SoundEnded, |e| notices::success("The tone ended"));
    sound::tone(440.0, 150);
    log::info("The herald is here");
    notices::info("Four notices, one of each kind");
    notices::success("Saved the day");
    notices::warn("Mind the gap");
    notices::error("Something broke");
    clipboard::copy("copied by a script");
    time::after(0.3, || notices::info("A timer fired"));
}
)";

enum class NoticesStage { Opening, Shown, Settled, Done };

class NoticesDriver final : public Staged<NoticesStage> {
public:
    using Staged::Staged;

private:
    static bool logged_line(std::string const& message)
    {
        return wendle_core::journal::Journal::global().count([&](wendle_core::journal::Entry const& entry) {
            return entry.plugin == NOTICES_PLUGIN && entry.message == message;
        }) > 0;
    }

    static bool from_herald(
        wendle_ui::notices::Notice const& notice, std::string const& text, wendle_ui::notices::Kind kind)
    {
        return notice.text == text && notice.title == "Herald" && notice.kind == kind;
    }

    /// How many of this session's notices came from the herald with `text`.
    std::size_t posted(std::string const& text, wendle_ui::notices::Kind kind) const
    {
        std::size_t count = 0;
        for (wendle_ui::notices::Kept const& kept : m_app->notices()->kept())
            count += from_herald(kept.notice, text, kind) ? 1 : 0;
        return count;
    }

    /// Whether a toast on screen now came from the herald with `text`.
    bool on_screen(std::string const& text, wendle_ui::notices::Kind kind) const
    {
        for (wendle_ui::notices::Shown const& toast : m_app->notices()->shown()) {
            if (from_herald(toast.notice, text, kind))
                return true;
        }
        return false;
    }

    void step(gui::Context& ctx) override
    {
        using wendle_ui::notices::Kind;
        switch (m_stage) {
        case NoticesStage::Opening:
            if (!opened())
                return;
            next(NoticesStage::Shown);
            return;
        case NoticesStage::Shown: {
            bool const kinds = posted("Four notices, one of each kind", Kind::Info) == 1
                && posted("Saved the day", Kind::Success) == 1 && posted("Mind the gap", Kind::Warning) == 1
                && posted("Something broke", Kind::Error) == 1;
            bool const timer = posted("A timer fired", Kind::Info) == 1 && on_screen("A timer fired", Kind::Info);
            bool const logged = logged_line("The herald is here") && logged_line("Copied 18 characters");
            bool const tone = posted("The tone ended", Kind::Success) == 1;
            if (waiting_for(kinds && timer && logged && tone))
                return;
            check(tone, "its tone played through the sound record and its end reached the script");
            check(kinds, "the four kinds of notice were posted, each naming the plugin");
            check(timer, "the timer's function ran and its notice is on screen");
            check(logged, "the plugin's log holds its line and the copy");
            m_shown_at = ctx.input().time;
            next(NoticesStage::Settled);
            return;
        }
        case NoticesStage::Settled:
            // The timer's toast slides and fades in over its first frames.
            if (ctx.input().time - m_shown_at < SETTLE) {
                ctx.request_repaint();
                return;
            }
            screenshot(ctx, "notices");
            next(NoticesStage::Done);
            return;
        case NoticesStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    static constexpr double SETTLE = 0.6;
    double m_shown_at = 0.0;
};

int run_notices_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\n");
    std::string const folder = std::string(".config/wendle/plugins/") + NOTICES_PLUGIN;
    (void)home.dir.write(folder + "/plugin.toml",
        std::string("id = \"") + NOTICES_PLUGIN
            + "\"\nname = \"Herald\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = \"main.rn\"\n"
              "permissions = [\"notify\", \"clipboard.write\", \"sound\"]\n");
    (void)home.dir.write(folder + "/main.rn", NOTICES_SCRIPT);
    // Approved already, so the launch itself starts the script.
    (void)home.dir.write(".config/wendle/plugins/grants.toml",
        std::string("[plugins.\"") + NOTICES_PLUGIN
            + "\"]\nversion = \"1.0.0\"\nenabled = true\npermissions = [\"clipboard.write\", \"notify\", \"sound\"]\n");
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX") };
    int const code = run_checks(driven_by<NoticesDriver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_notices_checks

int wendle_check::plugin_notices_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_notices OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_notices_checks::NOTICES_OWN_DISPLAY },
        plugin_notices_checks::run_notices_check);
}
