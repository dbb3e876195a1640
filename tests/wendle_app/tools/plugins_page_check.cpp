// Settings → Plugins in wendle's real window, through the real start-up in a
// throwaway home whose configuration folder holds five plugins: a signed one
// with cautions, sites, an open socket, script time and log lines; one
// linked from a folder; an unsigned one that runs nothing; one that can't
// load; and one never approved. Kept to the keyboard where a user would:
// - the list shows them all; Tab reaches the signed one's switch, whose
//   name is its row's title, and Space switches it off (its script stops)
//   and on again (it starts);
// - "Review" on the unapproved one opens the approval question; Tab reaches
//   "Allow" and Enter approves it, and its script starts;
// - each plugin's page is drawn narrow and wide.
//   wendle_app_checks plugins_page OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_list.png, _question.png and _<plugin>_narrow/_wide.png
// to look at. Takes a display of its own (Xvfb). Exits 77 (a skip for
// CTest) without a display or xdotool, 1 when a check fails.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "overlay_driver.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_plugin/ipc.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_ui/plugins_page.hpp"
#include "wendle_ui/settings_page.hpp"
#include "window_checks.hpp"

namespace plugins_page_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* PAGE_OWN_DISPLAY = "WENDLE_PLUGINS_PAGE_CHECK_OWN_DISPLAY";
constexpr char const* SIGNED = "acme.sync";
constexpr char const* NEW = "acme.review";
/// The Plugins page's place in the settings' list of pages.
constexpr std::size_t PLUGINS_ROW = 8;
constexpr char const* PAGES[] = { "acme.sync", "acme.linked", "acme.plain", "acme.broken", "acme.review" };

std::string const SYNC = R"(id = "acme.sync"
name = "Sync"
version = "2.1.0"
author = "Acme"
license = "MIT"
description = "Keeps your notes in step with the Acme cloud."
main = "main.rn"
permissions = ["notes.read", "notify"]

[net]
hosts = ["api.acme.test", "*.acme.test", "localhost:8080"]

[ipc]
sockets = ["run:acme-agent"]
)";

std::string const LINKED = R"(id = "acme.linked"
name = "Counter"
version = "0.3.0-dev"
author = "Me"
license = "MIT"
main = "main.rn"
permissions = ["commands"]
)";

std::string const PLAIN = R"(id = "acme.plain"
name = "Acme words"
version = "1.0.0"
author = "Acme"
license = "CC0-1.0"

[spelling]
words = ["acme", "wendle"]
)";

std::string const BROKEN = R"(id = "acme.broken"
name = "Broken"
version = "1.0.0"
author = "Acme"
license = "MIT"
main = "main.rn"
permissions = ["zap"]
)";

std::string const REVIEW = R"(id = "acme.review"
name = "Clipper"
version = "1.0.0"
author = "Acme"
license = "MIT"
main = "main.rn"
permissions = ["notes.read", "notes.write", "links.open"]

[net]
hosts = ["*.clips.test"]
)";

std::string const GRANTS = R"([plugins."acme.sync"]
version = "2.1.0"
enabled = true
permissions = ["ipc", "net", "notes.read", "notify"]
hosts = ["api.acme.test", "*.acme.test", "localhost:8080"]
sockets = ["run:acme-agent"]

[plugins."acme.linked"]
version = "0.3.0-dev"
enabled = true
permissions = ["commands"]
)";

std::string script(std::string const& line)
{
    return "use wendle::log;\n\npub fn load() {\n    log::info(\"" + line + "\");\n}\n";
}

enum class Stage { Opening, Open, List, Tabbing, Off, On, Review, Asked, Allowing, Allowed, Pages, Done };

class PageDriver final : public OverlayDriver<Stage> {
public:
    using OverlayDriver::OverlayDriver;

private:
    bool running(std::string const& id) { return m_app->plugins_mut().scripts->running.contains(id); }

    gui::Id row(std::string const& id) const { return gui::id::child(gui::id::make("plugin-row"), id); }
    gui::Id switch_of(std::string const& id) const { return gui::id::child(gui::id::make("plugin-on"), id); }

    /// What a user of the signed plugin would have seen of it by now: a
    /// signature, sites reached, a socket held open, its own lines.
    void lived_in()
    {
        for (wendle_plugin::installed::Installed& plugin : m_app->plugins_mut().installed)
            if (plugin.folder() == SIGNED)
                plugin.signer = std::string(64, 'c');
        auto const now = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
        auto& sites = wendle_plugin::net::Sites::global();
        sites.record(SIGNED, "api.acme.test", now - 240, false);
        for (int i = 0; i < 3; ++i)
            sites.record(SIGNED, "*.acme.test", now - 90'000, i == 2);
        auto socket = wendle_plugin::ipc::Opens::global().opened(
            SIGNED, "run:acme-agent", "/run/user/1000/acme-agent", now - 600);
        if (socket)
            wendle_plugin::ipc::Opens::global().moved(socket->id, 999, 2'500'000);
        for (char const* line :
            { "Synced 12 notes", "The cloud said: busy, trying again in a minute", "Synced 3 notes" })
            m_app->plugin_log(SIGNED, line);
        m_app->set_developer(true);
        if (!m_app->harness().frame_timings)
            m_app->toggle_frame_timings();
    }

    void step(gui::Context& ctx) override
    {
        if (sending(ctx))
            return;
        switch (m_stage) {
        case Stage::Opening:
            if (waiting_for(opened() && running(SIGNED)))
                return;
            check(running(SIGNED), "the approved plugin runs from the launch");
            lived_in();
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+comma", "sleep 0.5" });
            next(Stage::Open);
            return;
        case Stage::Open:
            if (open_listed(ctx, PLUGINS_ROW, "the settings open on the Plugins row"))
                next(Stage::List);
            return;
        case Stage::List: {
            bool const listed = open_id() == "plugins" && drawn_at(ctx, row("acme.broken")) && !m_hands.busy();
            if (waiting_for(listed))
                return;
            check(open_id() == "plugins", "Settings → Plugins");
            for (char const* id : PAGES)
                check(drawn_at(ctx, row(id)).has_value(), std::string("the list shows ") + id);
            screenshot(ctx, "list");
            next(Stage::Tabbing);
            return;
        }
        case Stage::Tabbing: {
            if (m_hands.busy() || focus_moving(ctx))
                return;
            gui::Id const knob = switch_of(SIGNED);
            if (gui::focused_id(ctx) == knob) {
                gui::accessibility::Node const* named = gui::access_node(ctx, knob);
                check(named && named->label == "Sync", "the switch is named by its row's title");
                m_hands.run({ focus(), "key space", "sleep 0.3" });
                next(Stage::Off);
                return;
            }
            if (++m_tabs > 80)
                return give_up(ctx, "Tab reaches the signed plugin's switch");
            press_focus(ctx, { focus(), "key Tab", "sleep 0.1" });
            return;
        }
        case Stage::Off:
            if (waiting_for(!running(SIGNED) && !m_hands.busy()))
                return;
            check(!m_app->plugins().grants.is_enabled(SIGNED), "Space switches it off");
            check(!running(SIGNED), "and its script stops");
            m_hands.run({ focus(), "key space", "sleep 0.3" });
            next(Stage::On);
            return;
        case Stage::On:
            if (waiting_for(running(SIGNED) && !m_hands.busy()))
                return;
            check(m_app->plugins().grants.is_enabled(SIGNED), "Space again switches it on");
            check(running(SIGNED), "and it starts, nothing asked: all it asks was allowed");
            next(Stage::Review);
            return;
        case Stage::Review:
            // Below the fold of the list: a click there would land outside
            // the card and close the settings.
            if (m_hands.busy() || !reach(ctx, gui::id::child(gui::id::make("plugin-review"), NEW)))
                return;
            next(Stage::Asked);
            return;
        case Stage::Asked: {
            auto const* asked
                = m_app->pending() ? std::get_if<wendle_app::app::pending::Approve>(&*m_app->pending()) : nullptr;
            if (waiting_for(asked && drawn_at(ctx, dialog_button(0)) && !m_hands.busy()))
                return;
            check(asked != nullptr, "Review asks whether to let it run");
            if (asked) {
                check(asked->approval.title == "Allow Clipper to run?", "the question names it");
                check(asked->approval.warning.has_value(), "and warns where what it reads can go");
            }
            screenshot(ctx, "question");
            next(Stage::Allowing);
            return;
        }
        case Stage::Allowing:
            if (m_hands.busy() || focus_moving(ctx))
                return;
            // The approval is answered by no Enter, not even on its focused
            // button, so a key meant for the note can't let a plugin run:
            // Space presses Allow.
            if (gui::focused_id(ctx) == dialog_button(0)) {
                m_hands.run({ focus(), "key space", "sleep 0.3" });
                next(Stage::Allowed);
                return;
            }
            if (++m_tabs > 160)
                return give_up(ctx, "Tab reaches Allow");
            press_focus(ctx, { focus(), "key Tab", "sleep 0.1" });
            return;
        case Stage::Allowed:
            if (waiting_for(running(NEW) && !m_hands.busy()))
                return;
            check(!m_app->pending(), "Space on Allow answers the question");
            check(running(NEW), "the approved plugin starts");
            next(Stage::Pages);
            return;
        case Stage::Pages: {
            // Each page narrow in the overlay's own size, then wide with the
            // overlay as large as the window lets it be.
            if (m_page >= std::size(PAGES) * 2) {
                next(Stage::Done);
                return;
            }
            std::string const id = PAGES[m_page % std::size(PAGES)];
            bool const wide = m_page >= std::size(PAGES);
            if (!m_asked_page) {
                if (wide)
                    m_app->settings_mut().settings_size = wendle_ui::settings::Size { 1260.0f, 790.0f };
                m_app->open_page("plugins/" + id);
                m_asked_page = true;
                return;
            }
            auto const* page = overlay()
                ? dynamic_cast<wendle_ui::plugins_page::PluginsPage const*>(overlay()->pages[overlay()->open].get())
                : nullptr;
            bool const shown = page && page->open == id
                && drawn_at(ctx, gui::id::child(gui::id::child(gui::id::make("plugin-button"), id), "Remove…"));
            if (waiting_for(shown))
                return;
            check(shown, "the page of " + id + (wide ? " wide" : " narrow"));
            screenshot(ctx, id.substr(5) + (wide ? "_wide" : "_narrow"));
            ++m_page;
            m_asked_page = false;
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    static gui::Id dialog_button(std::uint64_t index) { return gui::id::child(gui::id::make("dialog-button"), index); }

    int m_tabs = 0;
    std::size_t m_page = 0;
    bool m_asked_page = false;
};

int run_page_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    fs::path const vault = args.get("--vault");
    Home const home(vault, "mode\t" + look + "\nwelcome_seen\ttrue\n");
    fs::path const config = home.dir.path() / ".config" / "wendle";
    fs::path const plugins = config / "plugins";
    fs::path const dev = home.dir.path() / "dev" / "counter";
    auto write = [](fs::path const& path, std::string const& text) {
        std::error_code made;
        fs::create_directories(path.parent_path(), made);
        std::ofstream(path, std::ios::binary) << text;
    };
    write(plugins / "acme.sync" / "plugin.toml", SYNC);
    write(plugins / "acme.sync" / "main.rn", script("Sync is on"));
    write(plugins / "acme.sync" / "README.md", "# Sync\n\nKeeps your notes in step.\n");
    write(dev / "plugin.toml", LINKED);
    write(dev / "main.rn", script("Counter is counting"));
    write(plugins / "acme.plain" / "plugin.toml", PLAIN);
    write(plugins / "acme.broken" / "plugin.toml", BROKEN);
    write(plugins / "acme.review" / "plugin.toml", REVIEW);
    write(plugins / "acme.review" / "main.rn", script("Clipper is ready"));
    write(plugins / "grants.toml", GRANTS);
    std::error_code linked;
    fs::create_directory_symlink(dev, plugins / "acme.linked", linked);
    if (linked) {
        std::fprintf(stderr, "couldn't link the development plugin: %s\n", linked.message().c_str());
        return 1;
    }
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(driven_by<PageDriver>(setup, config / "settings"), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugins_page_checks

int wendle_check::plugins_page_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugins_page OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugins_page_checks::PAGE_OWN_DISPLAY },
        plugins_page_checks::run_page_check);
}
