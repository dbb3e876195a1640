// Later launches of wendle hand their command line to this one: a vault they
// name is switched to, a file is opened, and the window comes forward.

#include "wendle_app/app.hpp"
#include "wendle_app/log.hpp"
#include "wendle_fs/fs.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

void WendleApp::later_launches(gui::Context& ctx)
{
    if (!m_launched)
        return;
    while (auto launch = m_launched->try_receive()) {
        if (auto named = launch->vault()) {
            std::error_code error;
            if (wendle_fs::vault_at(*named)) {
                if (!m_vault_path || *m_vault_path != *named)
                    set_vault(*named);
            } else if (fs::is_regular_file(*named, error)) {
                m_files_to_open.push_back(*named);
            }
        }
        log::info("Another start handed over to this one");
        publish("app.second_instance");
        ctx.send_viewport_cmd(gui::output::command::Minimized { false });
        ctx.send_viewport_cmd(gui::output::command::Focus {});
        ctx.send_viewport_cmd(gui::output::command::Attention {});
    }
}

} // namespace wendle_app::app
