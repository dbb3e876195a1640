// A plugin package installed in wendle's real window, as a new user takes
// it, through the real start-up in a throwaway home: the author's folder is
// packed and signed by our packer, the file is offered as the package picker
// offers it, the question names the signer's key, a click on "Install" puts
// it under the configuration folder with its signer, and the plugin's page
// in Settings shows it there.
//   wendle_app_checks plugin_install OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_question.png and OUT-PREFIX_page.png to look at. Takes a
// display of its own (Xvfb). Exits 77 (a skip for CTest) without a
// display or xdotool, 1 when a check fails.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/id.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_plugin/package.hpp"
#include "wendle_plugin/package/pack.hpp"
#include "window_checks.hpp"

namespace plugin_install_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_PLUGIN_INSTALL_CHECK_OWN_DISPLAY";

// The id, name and version here are repeated as literals elsewhere: in the question's title
// ("Install Hello 1.0.0?"), in the file name package_file() builds, and in the lookups for
// "acme.hello". A change to one of them needs the others changed with it.
std::string const HELLO = R"(id = "acme.hello"
name = "Hello"
version = "1.0.0"
author = "Acme"
license = "MIT"
description = "Says hello when it loads."
main = "main.rn"
)";

// Fixed, so that run_check can sign with it and step() can derive the same public key again to
// compare with, without the key being handed over.
std::string const AUTHOR_SEED(64, '4');

enum class Stage { Opening, Asked, Installing, Installed, Approving, Running, Page, Done };

// The path is built from HOME, while run_check writes the package under home.dir by the name the
// packer gave it. The two meet only while HOME points at that folder and the packer's name is
// "acme.hello-1.0.0.wendle-plugin".
fs::path package_file()
{
    return fs::path(std::getenv("HOME")) / "acme.hello-1.0.0.wendle-plugin";
}

// Walks the install one stage at a time: step() returns early while its stage still waits, and
// otherwise checks, acts and moves on with next(). What the app holds is asked afresh on each
// call, so the helpers below keep no state.
class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    bool asking() const
    {
        auto const& pending = m_app->pending();
        return pending && std::holds_alternative<wendle_app::app::pending::Install>(*pending);
    }

    bool approving() const
    {
        auto const& pending = m_app->pending();
        return pending && std::holds_alternative<wendle_app::app::pending::Approve>(*pending);
    }

    // True once the journal holds the line that the main.rn written in run_check logs from `load`;
    // the text must stay the same in both places.
    static bool loaded()
    {
        return !wendle_core::journal::Journal::global()
                    .lines(
                        [](wendle_core::journal::Entry const& entry) {
                            return entry.plugin == "acme.hello" && entry.message == "hello from its thread";
                        },
                        1)
                    .empty();
    }

    // Points into the app's own list, or is null when the plugin isn't there. Look it up again for
    // each use, since a change to the list can leave an old pointer dangling.
    wendle_plugin::installed::Installed const* hello() const
    {
        auto const& all = m_app->plugins().installed;
        auto found = std::ranges::find_if(all, [](auto const& p) { return p.folder() == "acme.hello"; });
        return found == all.end() ? nullptr : &*found;
    }

    void step(gui::Context& ctx) override
    {
        std::string const key = wendle_plugin::package::Key::from_hex(AUTHOR_SEED)->public_hex();
        switch (m_stage) {
        case Stage::Opening:
            if (!opened() || !waited(0.5))
                return;
            m_app->offer_package(package_file());
            next(Stage::Asked);
            return;
        case Stage::Asked:
            if (waiting_for(asking()))
                return;
            check(asking(), "offering the package asks first");
            // The wait above can also end without a question, so the pending value is read only
            // when there is one; the failed check is then already recorded.
            if (asking()) {
                auto const& install = std::get<wendle_app::app::pending::Install>(*m_app->pending());
                check(install.title == "Install Hello 1.0.0?", "the question names the plugin and its version");
                check(install.note == "Its key: " + wendle_plugin::package::fingerprint(key),
                    "and the fingerprint of the key that signed it");
            }
            next(Stage::Installing);
            return;
        case Stage::Installing: {
            // Button 0 is the one clicked to go ahead. The cast makes the index plainly a number,
            // as a bare 0 could also be read as a null pointer.
            std::optional<gui::Rect> const install
                = drawn_at(ctx, gui::id::child(gui::id::make("dialog-button"), static_cast<std::uint64_t>(0)));
            if (!install) {
                give_up_if(ctx, waited(PATIENT), "the question's Install button is drawn");
                return;
            }
            // The picture waits out the question's fade-in; the click doesn't need to.
            if (!waited(0.5))
                return;
            // Taken before the click, which closes the question.
            screenshot(ctx, "question");
            m_hands.run({ focus(), at(install->center()), "click 1", "sleep 0.8" });
            next(Stage::Installed);
            return;
        }
        case Stage::Installed: {
            bool const there = hello() != nullptr;
            // Waits for the typed commands to finish as well, so that the next stage doesn't send
            // its own click into the middle of this one.
            if (waiting_for(there && !m_hands.busy()))
                return;
            check(there, "Install puts it among the installed plugins");
            check(!asking(), "and the question is gone");
            if (auto const* plugin = hello()) {
                check(plugin->manifest.has_value(), "its folder reads");
                check(plugin->signer == key, "listed with the key that signed it");
            }
            next(Stage::Approving);
            return;
        }
        case Stage::Approving: {
            // The approval's button has the same id as the Install button, so the kind of question
            // is tested first; a button found by id alone could belong to the install question.
            std::optional<gui::Rect> const allow = approving()
                ? drawn_at(ctx, gui::id::child(gui::id::make("dialog-button"), static_cast<std::uint64_t>(0)))
                : std::nullopt;
            if (!allow) {
                give_up_if(ctx, waited(PATIENT), "its script asks to be approved before it runs");
                return;
            }
            if (!waited(0.5))
                return;
            m_hands.run({ focus(), at(allow->center()), "click 1", "sleep 0.8" });
            next(Stage::Running);
            return;
        }
        case Stage::Running:
            // Waits for the log line, not just for the script to be listed as running, because the
            // line comes from the script's own `load`.
            if (waiting_for(loaded() && !m_hands.busy()))
                return;
            check(!approving(), "the approval is gone");
            check(m_app->plugins().scripts->running.contains("acme.hello"), "approved, its script runs");
            check(loaded(), "and its load's line reaches the log");
            m_app->open_page("plugins/acme.hello");
            next(Stage::Page);
            return;
        case Stage::Page:
            if (!waited(1.0))
                return;
            screenshot(ctx, "page");
            next(Stage::Done);
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }
};

int run_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\n");
    // Written under "work", outside the configuration folder, so the plugin can only get there by
    // being installed. The packer takes the folder, hence the parent of the written file.
    fs::path const source = home.dir.write("work/acme.hello/plugin.toml", HELLO).parent_path();
    (void)home.dir.write(
        "work/acme.hello/main.rn", "use wendle::log;\npub fn load() {\n    log::info(\"hello from its thread\");\n}\n");
    auto const key = wendle_plugin::package::Key::from_hex(AUTHOR_SEED);
    auto const packed = wendle_plugin::package::pack(source, &*key);
    if (!packed) {
        check(false, "the author's folder packs: " + packed.error().front());
        return outcome();
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the window starts and reads it.
    std::ofstream(home.dir / packed->name, std::ios::binary)
        .write(reinterpret_cast<char const*>(packed->bytes.data()), static_cast<std::streamsize>(packed->bytes.size()));
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    // No exit code from the other process counts as a failure, 1.
    int const code = in_own_process([&] { return run_checks(driven_by<Driver>(setup), TOP_LEFT); }).value_or(1);
    // A skip is passed on as it is; any other code but 0 becomes 1, so a 3 would be returned as 1.
    if (code != 0)
        return code == SKIP ? SKIP : 1;
    return outcome();
}

} // namespace plugin_install_checks

int wendle_check::plugin_install_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_install OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_install_checks::OWN_DISPLAY },
        plugin_install_checks::run_check);
}
