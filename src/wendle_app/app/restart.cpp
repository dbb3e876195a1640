// Looking for a newer build, and putting a staged one in place and
// restarting into it once everything is saved.

#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/system.hpp"
#include "wendle_app/app/vaults_steps.hpp"

namespace wendle_app::app {

/// Looks for a newer build now (never in a preview).
void WendleApp::check_for_updates(gui::Context& ctx)
{
    if (m_harness.preview)
        return;
    // Asked for, it says why it can't look, or that it is looking already.
    if (!m_updates.source()) {
        cant("This build doesn't update itself: it wasn't made with a release key", m_now);
        return;
    }
    if (m_updates.looking()) {
        flash("Looking for updates\u2026", m_now);
        return;
    }
    m_updates.look(ctx, updates::channel(m_settings.update_channel, m_updates.source()), true);
}

/// Saves everything and restarts into the staged build, or says why not.
void WendleApp::restart_to_update(gui::Context& ctx, double now)
{
    using namespace updates::state;
    if (m_harness.preview) {
        flash("A preview doesn't update wendle", now);
        return;
    }
    if (auto const* out = std::get_if<CantInstall>(&m_updates.state()); out && !m_updates.seams.packaged()) {
        if (std::optional<wendle_update::manifest::Asset> asset = out->manifest.asset()) {
            // Installed by hand, from the release's own page.
            if (m_stand_ins.open_url)
                (void)m_stand_ins.open_url(asset->url);
            else
                open_url(asset->url);
            return;
        }
    }
    if (!std::holds_alternative<Ready>(m_updates.state())) {
        check_for_updates(ctx);
        return;
    }
    std::vector<std::string> const failed = save_all(now);
    if (!failed.empty()) {
        VaultsSteps::post_notice(*this, wendle_ui::notices::Kind::Error, "Not updated: notes couldn't be saved",
            fmt::format("{}", fmt::join(failed, "\n")));
        return;
    }
    std::string error;
    if (!m_config_dir) {
        // The swap records the update there, for the next start to confirm
        // it or roll it back.
        error = "there's no config folder to record the update in";
    } else if (auto const* ready = std::get_if<Ready>(&m_updates.state())) {
        auto swapped = m_updates.seams.swap(
            ready->install, ready->staged, m_updates.running(), ready->manifest.version, *m_config_dir);
        if (!swapped) {
            error = swapped.error().message();
        } else if (auto started = m_updates.seams.start(*swapped, static_cast<std::uint32_t>(getpid())); !started) {
            error = fmt::format("couldn't start the new build: {}", started.error().message());
        } else {
            save_session();
            quit(ctx);
            return;
        }
    } else {
        error = "no update is ready";
    }
    VaultsSteps::post_notice(*this, wendle_ui::notices::Kind::Error, "Couldn't update", fmt::format("{}.", error));
}

} // namespace wendle_app::app
