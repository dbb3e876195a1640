// What a plugin's script tells the application, one message at a time on
// the UI thread: the one table of what each message does. A kind no row
// takes yet is passed over, said once a run in the plugin's log.

#include "wendle_app/app.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/script_items.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/sounds_steps.hpp"
#include "wendle_app/demo.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_script/question.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/icons/registry.hpp"
#include "wendle_ui/notices.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace wendle_app::app {

namespace {

    /// The application's log level of a script's: 0 debug, 1 info,
    /// 2 warning, 3 error, anything else an error.
    logging::Level script_level(std::uint8_t level)
    {
        switch (level) {
        case 0:
            return logging::Level::Debug;
        case 1:
            return logging::Level::Info;
        case 2:
            return logging::Level::Warn;
        default:
            return logging::Level::Error;
        }
    }

    void script_log(std::string const& plugin, logging::Level level, std::string_view text)
    {
        logging::plugin(plugin, static_cast<std::int64_t>(level), text);
    }

    /// A line of a write to its files folder, with the bytes it wrote.
    void script_wrote(std::string const& plugin, logging::Level level, std::string_view text, std::uint64_t bytes)
    {
        if (!logging::enabled(level))
            return;
        logging::Event event = logging::plugin_event(plugin, static_cast<std::int64_t>(level), text);
        event.fields.push_back(logging::plain("bytes", bytes));
        logging::emit(event.level, event.target, std::move(event.message), std::move(event.fields));
    }

    constexpr std::string_view NOT_LEFT = "its manifest doesn't leave it to its script";

    /// The `[[icons]]` entry of the installed plugin's manifest that leaves
    /// `name` to its script (one without a file); none otherwise.
    wendle_plugin::manifest::IconSpec const* scripts_icon(
        Plugins const& plugins, std::string const& plugin, std::string_view name)
    {
        wendle_plugin::installed::Installed const* installed = plugins.find(plugin);
        if (!installed || !installed->manifest)
            return nullptr;
        auto const& icons = installed->manifest->icons;
        auto const found
            = std::ranges::find_if(icons, [&](auto const& spec) { return spec.name == name && !spec.file; });
        return found == icons.end() ? nullptr : &*found;
    }

    /// Registers the icon a script set or drew as "{plugin}.{name}", once
    /// its manifest is asked again; every refusal is a line in its log.
    template<typename Said> void script_icon(Plugins& plugins, std::string const& plugin, Said const& said)
    {
        using wendle_ui::icons::Icon;
        wendle_plugin::manifest::IconSpec const* spec = scripts_icon(plugins, plugin, said.name);
        if (!spec) {
            script_log(plugin, logging::Level::Warn, fmt::format("Icon {}: {}", said.name, NOT_LEFT));
            return;
        }
        std::string const full = fmt::format("{}.{}", plugin, said.name);
        wendle_shared::Result<Icon> const made = [&]() -> wendle_shared::Result<Icon> {
            if constexpr (std::is_same_v<Said, wendle_script::from_script::SetIcon>) {
                auto const* bytes = std::get_if<std::string>(&said.icon.value);
                if (!bytes)
                    return wendle_shared::fail(
                        wendle_shared::ErrorKind::InvalidInput, "an icon is drawn from SVG text, or an image's bytes");
                return wendle_ui::icons::register_icon(full, *bytes, spec->tint, Icon::Plugin);
            } else {
                return demo::drawn_icon(full, said.drawing, Icon::Plugin);
            }
        }();
        if (!made) {
            script_log(plugin, logging::Level::Warn, fmt::format("Icon {}: {}", said.name, made.error().message()));
            return;
        }
        if (std::ranges::find(plugins.icons, full) == plugins.icons.end())
            plugins.icons.push_back(full);
    }

    /// Whether the plugin's grants let it do what `permission` covers now;
    /// asked quietly, for messages a refusal drops without a word.
    bool may(Plugins const& plugins, std::string const& plugin, wendle_plugin::permission::Permission permission)
    {
        std::optional<wendle_plugin::grants::Gate> const gate = script_gate(plugins, plugin);
        return gate && !gate->check(permission);
    }

    /// The kinds of message, in the order a script's messages list them.
    constexpr std::string_view KINDS[] = { "Ask", "OpenZone", "CloseZone", "RunEntry", "Listen", "Unlisten", "Log",
        "Failed", "Stopped", "View", "DrawBlocks", "TakeKeys", "RefreshBlocks", "Refresh", "Badge", "Suggest",
        "ProvideTitles", "Title", "SetSection", "AcceptDrops", "SetStatus", "SetTool", "Notice", "RunCommand",
        "AddCommand", "RemoveCommand", "AddSurface", "RemoveSurface", "OpenTab", "ShowPanel", "SetIcon", "DrawIcon",
        "TexMacro", "SignIn", "Copy", "OpenLink", "OpenFile", "ShowFile", "Share", "AddMenuItem", "RemoveMenuItem",
        "AddCard", "RemoveCard", "ShowDialog", "CloseDialog", "AddTemplate", "TemplateText", "AddBoardCard",
        "RemoveBoardCard", "Sound" };
    static_assert(std::size(KINDS) == std::variant_size_v<wendle_script::FromScript>);

    /// Says in the plugin's log, once a run, that a kind of its messages
    /// does nothing yet.
    void unhandled(Plugins& plugins, std::string const& plugin, std::size_t kind)
    {
        std::vector<std::size_t>& said = plugins.unhandled[plugin];
        if (std::ranges::find(said, kind) != said.end())
            return;
        said.push_back(kind);
        script_log(plugin, logging::Level::Warn,
            fmt::format("Its script's {} isn't handled yet: wendle passed it over", KINDS[kind]));
    }

    /// How long a script's notice stays by itself.
    constexpr std::chrono::seconds SCRIPT_NOTICE_LIFE { 6 };

    /// A script's notice in the notice centre, named after its plugin.
    void post_notice(std::string source, wendle_script::from_script::Notice said, wendle_ui::notices::Notices* notices)
    {
        if (!notices)
            return;
        using wendle_ui::notices::Kind;
        constexpr Kind KINDS[] = { Kind::Info, Kind::Success, Kind::Warning, Kind::Error };
        wendle_ui::notices::Notice notice;
        notice.text = std::move(said.text);
        notice.title = std::move(source);
        notice.kind = said.kind < std::size(KINDS) ? KINDS[said.kind] : Kind::Error;
        notice.life = SCRIPT_NOTICE_LIFE;
        (void)notices->notifier().notify(std::move(notice));
    }

} // namespace

void serve_scripts(WendleApp& app, gui::Context& ctx)
{
    Plugins& plugins = app.plugins_mut();
    std::vector<std::string> ids;
    for (auto const& [plugin, script] : plugins.scripts->running)
        ids.push_back(plugin);
    for (std::string const& plugin : ids) {
        send_queued(plugins, plugin);
        for (std::size_t handled = 0;; ++handled) {
            // Looked up anew each time: a message may have stopped it.
            auto const found = plugins.scripts->running.find(plugin);
            if (found == plugins.scripts->running.end())
                break;
            if (handled == MESSAGES_A_FRAME) {
                ctx.request_repaint();
                break;
            }
            std::optional<wendle_script::FromScript> got = found->second.from_script().try_receive();
            if (!got)
                break;
            script_asked(app, ctx, plugin, std::move(*got));
        }
    }
}

void script_asked(WendleApp& app, gui::Context& ctx, std::string const& plugin, wendle_script::FromScript message)
{
    double const now = ctx.input().time;
    namespace from = wendle_script::from_script;
    Plugins& plugins = app.plugins_mut();
    auto& running = plugins.scripts->running;
    std::visit(
        [&](auto& said) {
            using T = std::decay_t<decltype(said)>;
            if constexpr (std::is_same_v<T, from::Ask>) {
                answers::Named const named = answers::named(said.question);
                auto const found = running.find(plugin);
                // An answer for a script that has gone is dropped.
                if (found == running.end())
                    return;
                auto answerer = std::make_shared<wendle_script::Answerer>(found->second.answerer());
                std::function<void(wendle_script::Answer)> later =
                    [answerer, id = said.id](wendle_script::Answer answer) { answerer->answer(id, std::move(answer)); };
                answers::Reply reply = app.answer({ plugin, std::string(named.module), std::string(named.function), {},
                    &said.question, std::move(later) });
                if (reply)
                    answerer->answer(said.id, std::move(*reply));
            } else if constexpr (std::is_same_v<T, from::Log>) {
                if (said.bytes)
                    script_wrote(plugin, script_level(said.level), said.text, *said.bytes);
                else
                    plugins.log(plugin, static_cast<std::int64_t>(script_level(said.level)), said.text);
            } else if constexpr (std::is_same_v<T, from::Failed>) {
                plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Error), said.text);
            } else if constexpr (std::is_same_v<T, from::Stopped>) {
                plugins.log(
                    plugin, static_cast<std::int64_t>(logging::Level::Error), fmt::format("Stopped: {}", said.reason));
                running.erase(plugin);
                app.forget_script_ui(plugin);
                app.flash(fmt::format("{} stopped: {}", plugins.display_name(plugin), said.reason), now);
            } else if constexpr (std::is_same_v<T, from::Listen>) {
                auto const id = wendle_plugin::manifest::PluginId::parse(plugin);
                if (!id)
                    return;
                // Heard only as far as its permissions reach now; a plugin
                // that may not run hears what needs no permission.
                std::optional<wendle_plugin::grants::Gate> const gate = script_gate(plugins, plugin);
                wendle_plugin::permission::Set const may
                    = gate ? gate->granted() - gate->withheld() : wendle_plugin::permission::Set {};
                if (auto heard = plugins.bus.subscribe(*id, said.pattern, may); !heard)
                    script_log(plugin, logging::Level::Warn, heard.error().message());
            } else if constexpr (std::is_same_v<T, from::TemplateText>) {
                app.template_value(plugin, said.id, std::move(said.text));
            } else if constexpr (std::is_same_v<T, from::SetIcon> || std::is_same_v<T, from::DrawIcon>) {
                script_icon(plugins, plugin, said);
            } else if constexpr (std::is_same_v<T, from::Notice>) {
                post_notice(plugins.display_name(plugin), std::move(said), app.notices());
            } else if constexpr (std::is_same_v<T, from::Copy>) {
                // A plugin that may not copy is passed over without a word:
                // its script has no `copy` to call unless it was granted.
                if (!may(plugins, plugin, wendle_plugin::permission::Permission::ClipboardWrite))
                    return;
                script_log(plugin, logging::Level::Info,
                    fmt::format("Copied {} characters", wendle_shared::utf8::count_chars(said.text)));
                ctx.copy_text(std::move(said.text));
            } else if constexpr (std::is_same_v<T, from::Sound>) {
                // Its script has no sound module without the permission; a
                // grant taken back since it started is asked here.
                if (may(plugins, plugin, wendle_plugin::permission::Permission::Sound))
                    SoundsSteps::script_sound(app, ctx, plugin, std::move(said.call));
            } else if constexpr (std::is_same_v<T, from::Unlisten>) {
                if (auto const id = wendle_plugin::manifest::PluginId::parse(plugin))
                    plugins.bus.unsubscribe(*id, said.pattern);
            } else if constexpr (std::is_same_v<T, from::SetStatus>) {
                script_ui::status(plugins, app.registries_mut(), plugin, std::move(said));
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::SetTool>) {
                script_ui::tool(plugins, app.registries_mut(), plugin, std::move(said));
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::AddMenuItem>) {
                script_ui::add_item(plugins, plugin, std::move(said));
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::RemoveMenuItem>) {
                script_ui::remove_item(plugins, plugin, std::move(said));
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::OpenZone>) {
                script_ui::open_zone(plugins, plugin, std::move(said));
            } else if constexpr (std::is_same_v<T, from::CloseZone>) {
                script_ui::close_zone(plugins, plugin, std::move(said));
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::RunEntry>) {
                script_ui::run_entry(plugins, plugin, std::move(said));
            } else {
                unhandled(plugins, plugin, message.index());
            }
        },
        message);
}

} // namespace wendle_app::app
