// Later launches of wendle hand their command line to this one, and the
// system asks it to open files: a vault they name is switched to, a file is
// opened, and the window comes forward. What they name is only data: it is
// opened when it is a vault or a regular file; what can't be opened is said.

#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/launches_steps.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/glue.hpp"
#include "wendle_app/log.hpp"
#include "wendle_app/start.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/text.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    // Part by part, so a trailing separator on either names the same folder.
    bool same_root(fs::path const& a, fs::path const& b)
    {
        fs::path const one = a.lexically_normal();
        fs::path const other = b.lexically_normal();
        return within(one, other) && within(other, one);
    }

} // namespace

std::vector<instance::Launched> Launches::drain()
{
    std::vector<instance::Launched> out;
    if (launched)
        while (std::optional<instance::Launched> launch = launched->try_receive())
            out.push_back(std::move(*launch));
    return out;
}

std::vector<fs::path> Launches::take_files(std::vector<fs::path> opened)
{
    std::vector<fs::path> asked = std::exchange(files_to_open, {});
    asked.insert(asked.end(), std::make_move_iterator(opened.begin()), std::make_move_iterator(opened.end()));
    return asked;
}

void LaunchesSteps::later_launches(WendleApp& app, gui::Context& ctx)
{
    for (instance::Launched const& launch : app.m_launches.drain()) {
        if (auto named = launch.vault()) {
            std::error_code error;
            if (std::optional<std::string> const why = unopenable(*named)) {
                // Said where the user looks now, this window; the vault
                // open here stays.
                app.flash(
                    fmt::format("Couldn't open {}: {}", wendle_fs::text::lossy(named->native()), *why), app.m_now);
            } else if (wendle_fs::vault_at(*named)) {
                // The open vault is left as it is: the window only comes forward.
                if (!app.m_vault_path || !same_root(*app.m_vault_path, *named))
                    app.set_vault(*named);
            } else if (fs::is_regular_file(*named, error)) {
                app.m_launches.files_to_open.push_back(*named);
            }
        }
        log::info("Another start handed over to this one");
        app.publish(wendle_plugin::events::SecondInstance { launch.args, launch.cwd });
        ctx.send_viewport_cmd(gui::output::command::Minimized { false });
        ctx.send_viewport_cmd(gui::output::command::Focus {});
        ctx.send_viewport_cmd(gui::output::command::Attention {});
    }
}

void LaunchesSteps::files_asked(WendleApp& app, gui::Context& ctx)
{
    std::vector<fs::path> opened = glue::the().take_opened();
    if (opened.empty() && app.m_launches.files_to_open.empty())
        return;
    for (fs::path const& given : app.m_launches.take_files(std::move(opened))) {
        // A link opens what it points to, under that name.
        std::error_code error;
        fs::path path = fs::canonical(given, error);
        if (error)
            path = given;
        log::info(fmt::format("Asked to open {}", path.string()), { { "path", path.string() } });
        if (wendle_fs::vault_at(path)) {
            // The open vault itself only comes forward.
            if (!app.m_vault_path || !same_root(*app.m_vault_path, path))
                app.set_vault(path);
        } else if (fs::is_regular_file(path, error)) {
            app.open_looking(path);
        } else {
            log::warn("Not a file to open", { { "path", path.string() } });
            if (std::optional<std::string> const why = unopenable(path))
                app.flash(fmt::format("Couldn't open {}: {}", wendle_fs::text::lossy(path.native()), *why), app.m_now);
        }
        ctx.send_viewport_cmd(gui::output::command::Focus {});
    }
}

/// Later launches handed over to this one arrive here; the frame takes them as
/// they come.
void WendleApp::hear_launches(wendle_shared::channel::Receiver<instance::Launched> launched)
{
    m_launches.launched.emplace(std::move(launched));
}

} // namespace wendle_app::app
