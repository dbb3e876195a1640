// A plugin switched on in wendle's real window asks first, and what it is
// allowed stays allowed after a restart, through the real start-up in a
// throwaway home whose configuration folder holds two plugins:
// - one whose manifest fails three checks: its installed record holds the
//   three problems;
// - one with a script that asks for two sites, a program on this computer
//   and the files: switching it on (the settings' own action) shows the
//   question with a row per group of permissions, the weighty ones marked,
//   and the warning of where what it reads can go; a click on "Allow" writes
//   grants.toml;
// - started again in a process of its own, it is still switched on and
//   nothing is asked.
//   wendle_app_checks plugin_review OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_question.png to look at. Takes a display of its own
// (Xvfb). Exits 77 (a skip for CTest) without a display or xdotool,
// 1 when a check fails.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/id.hpp"
#include "wendle_app/app.hpp"
#include "wendle_plugin/grants.hpp"
#include "window_checks.hpp"

namespace plugin_review_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_PLUGIN_REVIEW_CHECK_OWN_DISPLAY";

std::string const BROKEN = R"(id = "acme.broken"
name = "Broken"
version = "1.0.0"
author = "Acme"
license = "MIT"
main = "main.rn"
permissions = ["zap"]
readme = "README.txt"
wendle = "2"
)";

std::string const SYNC = R"(id = "acme.sync"
name = "Acme Sync"
version = "1.0.0"
author = "Acme"
license = "MIT"
main = "main.rn"
permissions = ["files.read"]

[net]
hosts = ["api.acme.dev", "files.acme.dev"]

[ipc]
sockets = ["run:acme-agent"]
)";

std::vector<std::string> const BROKEN_PROBLEMS = {
    "there's no permission \u201czap\u201d",
    "it's written for wendle's plugin API 2, and this wendle's is 1.0.0",
    "readme: \u201cREADME.txt\u201d is a markdown file (.md)",
};

enum class Run { Approve, Restarted };
enum class Stage { Opening, Asked, Allowing, Allowed, Done };

fs::path config()
{
    return fs::path(std::getenv("HOME")) / ".config" / "wendle";
}

class Driver final : public Staged<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup, Run run)
        : Staged(std::move(inner), window, std::move(setup))
        , m_run(run)
    {
    }

private:
    wendle_plugin::installed::Installed const* installed(std::string_view id) const
    {
        auto const& all = m_app->plugins().installed;
        auto found = std::ranges::find_if(all, [&](auto const& p) { return p.folder() == id; });
        return found == all.end() ? nullptr : &*found;
    }

    bool asking() const
    {
        auto const& pending = m_app->pending();
        return pending && std::holds_alternative<wendle_app::app::pending::Approve>(*pending);
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening: {
            if (!opened() || !waited(0.5))
                return;
            auto const* broken = installed("acme.broken");
            check(broken && !broken->manifest && broken->manifest.error() == BROKEN_PROBLEMS,
                "the broken plugin's record holds its three problems");
            auto const* sync = installed("acme.sync");
            check(sync && sync->manifest, "the plugin that asks reads");
            if (m_run == Run::Restarted) {
                check(m_app->plugins().grants.is_enabled("acme.sync"), "after the restart it is still switched on");
                check(sync && sync->manifest && !m_app->plugins().grants.request(*sync->manifest),
                    "and it asks for nothing more");
                check(!asking(), "nothing is asked");
                next(Stage::Done);
                return;
            }
            check(!m_app->plugins().grants.is_enabled("acme.sync"), "it starts switched off");
            m_app->settings_action(
                ctx, wendle_ui::settings_page::action::SetPluginEnabled { "acme.sync", true }, ctx.input().time);
            next(Stage::Asked);
            return;
        }
        case Stage::Asked: {
            if (waiting_for(asking()))
                return;
            check(asking(), "switching it on asks first");
            if (asking()) {
                auto const& approve = std::get<wendle_app::app::pending::Approve>(*m_app->pending());
                auto const row = [&](std::string const& text) {
                    return std::ranges::find_if(
                        approve.approval.items, [&](auto const& item) { return item.text == text; });
                };
                auto const sites = row("Beyond wendle: connect only to the sites shown");
                check(sites != approve.approval.items.end()
                        && sites->sites == std::vector<std::string> { "api.acme.dev", "files.acme.dev" },
                    "the question names the sites");
                auto const program = row("Programs on this computer: talk to the ones it names");
                check(program != approve.approval.items.end() && program->weighty
                        && program->sites == std::vector<std::string> { "run:acme-agent" },
                    "and the program it talks to, marked");
                check(approve.approval.warning
                        == "What it reads can leave wendle: it reaches a program on this computer and the sites it "
                           "names.",
                    "and warns where what it reads can go");
            }
            screenshot(ctx, "question");
            next(Stage::Allowing);
            return;
        }
        case Stage::Allowing: {
            std::optional<gui::Rect> const allow
                = drawn_at(ctx, gui::id::child(gui::id::make("dialog-button"), static_cast<std::uint64_t>(0)));
            if (!allow) {
                give_up_if(ctx, waited(PATIENT), "the question's Allow button is drawn");
                return;
            }
            m_hands.run({ focus(), at(allow->center()), "click 1", "sleep 0.8" });
            next(Stage::Allowed);
            return;
        }
        case Stage::Allowed: {
            bool const on = m_app->plugins().grants.is_enabled("acme.sync");
            if (waiting_for(on && !m_hands.busy()))
                return;
            check(on, "Allow switches it on");
            check(!asking(), "and the question is gone");
            auto const saved = wendle_plugin::grants::Grants::load(wendle_plugin::installed::grants_path(config()));
            check(saved.is_enabled("acme.sync"), "grants.toml holds it, switched on");
            check(saved.plugins.contains("acme.sync")
                    && saved.plugins.at("acme.sync").hosts
                        == std::vector<std::string> { "api.acme.dev", "files.acme.dev" },
                "with the sites approved");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    Run m_run;
};

int run_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\n");
    (void)home.dir.write(".config/wendle/plugins/acme.broken/plugin.toml", BROKEN);
    (void)home.dir.write(".config/wendle/plugins/acme.broken/main.rn", "");
    (void)home.dir.write(".config/wendle/plugins/acme.sync/plugin.toml", SYNC);
    (void)home.dir.write(".config/wendle/plugins/acme.sync/main.rn", "");
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    for (Run run : { Run::Approve, Run::Restarted }) {
        int const code
            = in_own_process([&] { return run_checks(driven_by<Driver>(setup, run), TOP_LEFT); }).value_or(1);
        if (code != 0)
            return code == SKIP ? SKIP : 1;
    }
    return outcome();
}

} // namespace plugin_review_checks

int wendle_check::plugin_review_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_review OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_review_checks::OWN_DISPLAY },
        plugin_review_checks::run_check);
}
