/*
 * Turns plugins' troubles into notices and holds back repeats with keys kept in `troubles_told`. A
 * limit goes through Plugins::tell_limit into a queue that post empties, while failed and stopped
 * tell theirs at once; all of them end in tell. Limits and failures share the one set of keys, and
 * started clears a plugin's keys for its new run. A stop has no key, so it is told each time.
 */
#include "wendle_app/app/plugin_troubles.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/plugins.hpp"

namespace wendle_app::app {

namespace {

    /// The key of what was told of the plugin once a run.
    std::string told_key(std::string const& plugin, std::string_view what)
    {
        return fmt::format("{} {}", plugin, what);
    }

    /// What of a failure's cause is told once a run; none for a failure of
    /// the script's own, which its page and its log tell.
    std::string_view once_of(wendle_script::from_script::Cause cause)
    {
        using wendle_script::from_script::Cause;
        switch (cause) {
        case Cause::RanTooLong:
            return "ran too long";
        case Cause::TooMuchMemory:
            return "too much memory";
        case Cause::FilesFull:
            return "files full";
        case Cause::Failed:
            break;
        }
        return {};
    }

} // namespace

void Plugins::tell_limit(std::string const& plugin, std::string what, std::string text)
{
    // The insert both asks and marks: it fails for a key already there, and the trouble is
    // dropped. `what` is read here, before it is moved into the queue.
    if (!troubles_told.insert(told_key(plugin, what)).second)
        return;
    troubles.push_back({ plugin, std::move(what), std::move(text) });
}

namespace plugin_troubles {

    void tell(WendleApp& app, std::string const& plugin, std::string text, wendle_ui::notices::Kind kind)
    {
        wendle_ui::notices::Notices* const notices = app.notices();
        if (!notices)
            return;
        Plugins const& plugins = app.plugins();
        wendle_ui::notices::Notice notice;
        notice.text = std::move(text);
        notice.title = plugins.display_name(plugin);
        notice.kind = kind;
        notice.life = NOTICE_LIFE;
        // A plugin that is gone has no page to open, so its notice gets no button and display_name
        // falls back to the id.
        if (plugins.find(plugin))
            notice = std::move(notice).page(std::string(TO_ITS_PAGE), "plugins/" + plugin);
        (void)notices->notifier().notify(std::move(notice));
    }

    void failed(WendleApp& app, std::string const& plugin, wendle_script::from_script::Failed const& said)
    {
        std::string_view const once = once_of(said.cause);
        if (once.empty())
            return;
        Plugins& plugins = app.plugins_mut();
        if (!plugins.troubles_told.insert(told_key(plugin, once)).second)
            return;
        std::string text = said.text;
        // For full files the script's message alone wouldn't say why the write was refused.
        if (said.cause == wendle_script::from_script::Cause::FilesFull)
            text = fmt::format("Its files are full, so what it writes is refused: {}", said.text);
        tell(app, plugin, std::move(text), wendle_ui::notices::Kind::Warning);
    }

    void stopped(WendleApp& app, std::string const& plugin, std::string_view reason)
    {
        Plugins& plugins = app.plugins_mut();
        wendle_plugin::installed::Installed const* const installed = plugins.find(plugin);
        // Off, so its page shows what is so; switching it on starts it again,
        // and so does a change to a linked plugin's files.
        if (installed && plugins.grants.is_enabled(plugin)) {
            // Marked in `stopped_itself` just when this switches it off.
            // PluginsSteps::reload_changed_scripts turns marked plugins on again, so one the user
            // had switched off stays off.
            plugins.grants.set_enabled(plugin, false);
            plugins.stopped_itself.insert(plugin);
            app.save_grants();
        }
        // A plugin that isn't linked is watched for changes while it runs, so once stopped, saving
        // a file wouldn't bring it back.
        std::string_view const until = installed && installed->linked
            ? "It stays off until you save one of its files or switch it on again."
            : "It stays off until you switch it on again.";
        tell(app, plugin, fmt::format("Stopped: {}. {}", reason, until), wendle_ui::notices::Kind::Error);
    }

    void post(WendleApp& app)
    {
        Plugins& plugins = app.plugins_mut();
        if (plugins.troubles.empty())
            return;
        // Taken out first, so a trouble queued during the loop waits for the next post and doesn't
        // change the list being walked.
        std::vector<PluginTrouble> const waiting = std::exchange(plugins.troubles, {});
        for (PluginTrouble const& trouble : waiting)
            tell(app, trouble.plugin, trouble.text, wendle_ui::notices::Kind::Warning);
    }

    void started(Plugins& plugins, std::string const& plugin)
    {
        // The space ends the id: clearing demo leaves "demo2 files full" alone.
        std::string const own = plugin + " ";
        std::erase_if(plugins.troubles_told, [&](std::string const& told) { return told.starts_with(own); });
    }

} // namespace plugin_troubles

} // namespace wendle_app::app
