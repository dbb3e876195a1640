#pragma once

// What the window tells the user when a plugin runs into trouble: a run cut
// off at its instruction budget or its memory, its files full, a limit of the
// window reached, its script stopped or the plugin removed. Each is one
// notice naming the plugin and why, with a button to its page while it is
// installed; a limit is told once a run of the plugin, a stop every time.

#include <chrono>
#include <string>
#include <string_view>

#include "wendle_script/from_script.hpp"
#include "wendle_ui/notices.hpp"

namespace wendle_app::app {

class WendleApp;
struct Plugins;

namespace plugin_troubles {

    /// How long such a notice stays by itself; the notices panel keeps it.
    inline constexpr std::chrono::seconds NOTICE_LIFE { 12 };
    /// The button that opens the plugin's page.
    inline constexpr std::string_view TO_ITS_PAGE = "Open its page";

    /// Posts a notice titled with the plugin's name, with a button to its
    /// page when it is installed.
    void tell(WendleApp& app, std::string const& plugin, std::string text, wendle_ui::notices::Kind kind);
    /// A run that failed: told, once a run of the plugin, when its budget,
    /// its memory or its files' room ended it.
    void failed(WendleApp& app, std::string const& plugin, wendle_script::from_script::Failed const& said);
    /// Its script stopped by itself (it doesn't compile, it failed too often,
    /// wendle's side of it broke): told, and its switch turned off, so the
    /// page shows it off and switching it on tries again.
    void stopped(WendleApp& app, std::string const& plugin, std::string_view reason);
    /// Posts what was queued where the application wasn't at hand.
    void post(WendleApp& app);
    /// A run of the plugin starts: what it was told once may be told again.
    void started(Plugins& plugins, std::string const& plugin);

} // namespace plugin_troubles

} // namespace wendle_app::app
