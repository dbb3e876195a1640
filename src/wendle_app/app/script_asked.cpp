// What a plugin's script tells the application, one message at a time on
// the UI thread: the one table of what each message does. A kind no row
// takes yet is passed over, said once a run in the plugin's log.

#include "wendle_app/app.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/plugin_dialogs.hpp"
#include "wendle_app/app/plugin_files.hpp"
#include "wendle_app/app/plugin_troubles.hpp"
#include "wendle_app/app/script_commands.hpp"
#include "wendle_app/app/script_items.hpp"
#include "wendle_app/app/script_sections.hpp"
#include "wendle_app/app/script_views.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/sounds_steps.hpp"
#include "wendle_app/app/system.hpp"
#include "wendle_app/app/titles.hpp"
#include "wendle_app/demo.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_script/question.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/icons/registry.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/sections.hpp"
#include "wendle_ui/side_panel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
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

    /// The application's log level of a script's (0 debug .. 3 error): 3
    /// minus it. A level past 3 would wrap round to a level no log has, so
    /// it counts as an error.
    logging::Level script_level(std::uint8_t level)
    {
        // The cut to 3 comes before the subtraction: 0, 1, 2 and 3 become 3, 2, 1 and 0, and a
        // level of 7 is cut to 3 first and so becomes 0 too. The template argument is spelled out
        // because the literal 3 is an int, and std::min can't settle on one type for the pair.
        return static_cast<logging::Level>(3 - std::min<std::uint8_t>(level, 3));
    }

    // Goes straight to the logging module, so it needs no Plugins object, unlike the `plugins.log`
    // calls used by most handlers below.
    void script_log(std::string const& plugin, logging::Level level, std::string_view text)
    {
        logging::plugin(plugin, static_cast<std::int64_t>(level), text);
    }

    /// A line of a write to its files folder, with the bytes it wrote.
    void script_wrote(std::string const& plugin, logging::Level level, std::string_view text, std::uint64_t bytes)
    {
        // Asked first, so that a level nobody logs costs neither the event nor its fields.
        if (!logging::enabled(level))
            return;
        // The event is built by hand because the line carries a number beside its text: `bytes`
        // goes in as a field of its own, not as part of the message.
        logging::Event event = logging::plugin_event(plugin, static_cast<std::int64_t>(level), text);
        event.fields.push_back(logging::plain("bytes", bytes));
        logging::emit(event.level, event.target, std::move(event.message), std::move(event.fields));
    }

    // The end of the log line script_icon writes when scripts_icon returns null, after "Icon
    // {name}: ".
    constexpr std::string_view NOT_LEFT = "its manifest doesn't leave it to its script";

    /// The `[[icons]]` entry of the installed plugin's manifest that leaves
    /// `name` to its script (one without a file); none otherwise.
    wendle_plugin::manifest::IconSpec const* scripts_icon(
        Plugins const& plugins, std::string const& plugin, std::string_view name)
    {
        // Two things can be absent here: the plugin itself, as a null pointer, and its manifest,
        // as an empty value. Both give null, as does a name that isn't found below.
        wendle_plugin::installed::Installed const* installed = plugins.find(plugin);
        if (!installed || !installed->manifest)
            return nullptr;
        auto const& icons = installed->manifest->icons;
        // An entry that names a file is passed by even when its name matches, so a script can't
        // put its own drawing in place of an icon the manifest takes from a file. The pointer
        // returned leads into the manifest's own list, so use it before anything changes that
        // manifest.
        auto const found
            = std::ranges::find_if(icons, [&](auto const& spec) { return spec.name == name && !spec.file; });
        return found == icons.end() ? nullptr : &*found;
    }

    /// Registers the icon a script set or drew as "{plugin}.{name}", once
    /// its manifest is asked again; every refusal is a line in its log.
    template<typename Said> void script_icon(Plugins& plugins, std::string const& plugin, Said const& said)
    {
        using wendle_ui::icons::Icon;
        // Looked up for each message, before any drawing is done. The entry is also needed further
        // down, as a set icon takes its `tint` from it.
        wendle_plugin::manifest::IconSpec const* spec = scripts_icon(plugins, plugin, said.name);
        if (!spec) {
            script_log(plugin, logging::Level::Warn, fmt::format("Icon {}: {}", said.name, NOT_LEFT));
            return;
        }
        // The plugin's id in front keeps two plugins' icons apart: "star" from plugin "a.b" is
        // registered as "a.b.star", whatever other plugins call theirs.
        std::string const full = fmt::format("{}.{}", plugin, said.name);
        // A lambda called on the spot, so both kinds of message end in one const Result and share
        // the error handling below. The choice has to be `if constexpr`: SetIcon has an `icon` and
        // DrawIcon a `drawing`, and the branch for the other type wouldn't compile.
        wendle_shared::Result<Icon> const made = [&]() -> wendle_shared::Result<Icon> {
            if constexpr (std::is_same_v<Said, wendle_script::from_script::SetIcon>) {
                // The value is a variant, and just its string alternative can be registered. Any
                // other alternative becomes an error, which is logged below like a failed
                // registration.
                auto const* bytes = std::get_if<std::string>(&said.icon.value);
                if (!bytes)
                    return wendle_shared::fail(
                        wendle_shared::ErrorKind::InvalidInput, "an icon is drawn from SVG text, or an image's bytes");
                return wendle_ui::icons::register_icon(full, *bytes, spec->tint, Icon::Plugin);
            } else {
                return demo::drawn_icon(full, said.drawing, Icon::Plugin);
            }
        }();
        // A failure returns before the name is listed, so `plugins.icons` holds names that were
        // registered at least once.
        if (!made) {
            script_log(plugin, logging::Level::Warn, fmt::format("Icon {}: {}", said.name, made.error().message()));
            return;
        }
        // A script may set the same icon again and again. Each time it is registered anew, but its
        // name is listed once.
        if (std::ranges::find(plugins.icons, full) == plugins.icons.end())
            plugins.icons.push_back(full);
    }

    /// Adds a template function under the plugin's namespace; the first
    /// plugin to add one under a namespace keeps it.
    void add_template(Plugins& plugins, std::string const& plugin, std::string const& name)
    {
        // Two plugin ids can come to the same namespace, which is why the entry below records the
        // plugin that owns it.
        std::string const space = template_namespace(plugin);
        // try_emplace leaves an entry that is already there as it is, so the first plugin stays
        // the owner. For a new entry the owner is this plugin, so the one comparison below serves
        // both cases.
        auto const [found, made] = plugins.template_spaces.try_emplace(space, TemplateSpace { plugin, {} });
        if (found->second.plugin != plugin) {
            plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Error),
                fmt::format(
                    "tp.{} is {}'s: its templates::add(\"{}\") isn't added", space, found->second.plugin, name));
            return;
        }
        // Adding the same name twice keeps one entry, at the place it first had.
        std::vector<std::string>& functions = found->second.functions;
        if (std::ranges::find(functions, name) == functions.end())
            functions.push_back(name);
    }

    /// The kinds of message, in the order a script's messages list them.
    constexpr std::string_view KINDS[] = { "Ask", "OpenZone", "CloseZone", "RunEntry", "Listen", "Unlisten", "Log",
        "Failed", "Stopped", "View", "DrawBlocks", "TakeKeys", "RefreshBlocks", "Refresh", "Badge", "Suggest",
        "ProvideTitles", "Title", "SetSection", "AcceptDrops", "SetStatus", "SetTool", "Notice", "RunCommand",
        "AddCommand", "RemoveCommand", "AddSurface", "RemoveSurface", "OpenTab", "ShowPanel", "SetIcon", "DrawIcon",
        "TexMacro", "SignIn", "Copy", "OpenLink", "OpenFile", "ShowFile", "Share", "AddMenuItem", "RemoveMenuItem",
        "AddCard", "RemoveCard", "ShowDialog", "CloseDialog", "AddTemplate", "TemplateText", "AddBoardCard",
        "RemoveBoardCard", "Sound" };
    // This compares the counts and can't see the order. `unhandled` uses the variant's index to
    // pick a name, so a kind added in the middle of the variant must go to the same place in this
    // list, or the log names the wrong kind.
    static_assert(std::size(KINDS) == std::variant_size_v<wendle_script::FromScript>);

    /// Says in the plugin's log, once a run, that a kind of its messages
    /// does nothing yet.
    void unhandled(Plugins& plugins, std::string const& plugin, std::size_t kind)
    {
        // operator[] makes an empty list the first time a plugin gets here. The list is kept per
        // plugin, so two plugins sending the same kind each get their own line.
        std::vector<std::size_t>& said = plugins.unhandled[plugin];
        if (std::ranges::find(said, kind) != said.end())
            return;
        said.push_back(kind);
        plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn),
            fmt::format("Its script's {} isn't handled yet: wendle passed it over", KINDS[kind]));
    }

    /// How long a script's notice stays by itself.
    constexpr std::chrono::seconds SCRIPT_NOTICE_LIFE { 6 };

    /// A script's notice in the notice centre, named after its plugin.
    void post_notice(std::string source, wendle_script::from_script::Notice said, wendle_ui::notices::Notices* notices)
    {
        // Without a notice centre the notice is dropped, so callers can pass on `app.notices()`
        // without testing it.
        if (!notices)
            return;
        using wendle_ui::notices::Kind;
        // This local table hides the list of message names above. The script's number is the
        // index: 0 is Info, 1 Success, 2 Warning and 3 Error, and a number past the end, such as
        // 9, is shown as an Error instead of reading beyond the table.
        constexpr Kind KINDS[] = { Kind::Info, Kind::Success, Kind::Warning, Kind::Error };
        wendle_ui::notices::Notice notice;
        notice.text = std::move(said.text);
        notice.title = std::move(source);
        notice.kind = said.kind < std::size(KINDS) ? KINDS[said.kind] : Kind::Error;
        notice.life = SCRIPT_NOTICE_LIFE;
        (void)notices->notifier().notify(std::move(notice));
    }

    using wendle_plugin::permission::Permission;

    /// What a kind of message needs granted, both when two are named; a
    /// message without them is dropped without a word, as its script has
    /// no function to send it unless it was granted.
    struct Needs {
        // `first` is needed in every case; `second` is left empty by the kinds that need one
        // permission.
        Permission first;
        std::optional<Permission> second = std::nullopt;
    };
    // Worked out at compile time for each kind. A kind with no row gives nullopt and passes
    // `granted` unasked, so a new kind that needs a permission must get a row here or a test in
    // its own branch, as TakeKeys, AcceptDrops and RunCommand have.
    template<typename T> constexpr std::optional<Needs> needs()
    {
        namespace from = wendle_script::from_script;
        if constexpr (
            std::is_same_v<T,
                from::
                    OpenZone> || std::is_same_v<T, from::AddSurface> || std::is_same_v<T, from::OpenTab> || std::is_same_v<T, from::ShowPanel> || std::is_same_v<T, from::AddMenuItem> || std::is_same_v<T, from::ShowDialog>)
            return Needs { Permission::Ui };
        else if constexpr (std::is_same_v<T, from::AddCard> || std::is_same_v<T, from::AddBoardCard>)
            return Needs { Permission::Ui, Permission::NotesRead };
        else if constexpr (std::is_same_v<T, from::ProvideTitles>)
            return Needs { Permission::Net };
        else if constexpr (std::is_same_v<T, from::AddCommand>)
            return Needs { Permission::Commands };
        else if constexpr (std::is_same_v<T, from::Copy>)
            return Needs { Permission::ClipboardWrite };
        else if constexpr (std::is_same_v<T, from::OpenLink>)
            return Needs { Permission::LinksOpen };
        else if constexpr (std::is_same_v<T, from::Share>)
            return Needs { Permission::PluginsShare };
        else if constexpr (std::is_same_v<T, from::AddTemplate>)
            return Needs { Permission::Templates };
        else if constexpr (std::is_same_v<T, from::Sound>)
            return Needs { Permission::Sound };
        else
            return std::nullopt;
    }

    // Asked when the message is handled, not when the script sent it, so a message that waited in
    // the queue is judged by what the plugin may do by then.
    template<typename T> bool granted(Plugins const& plugins, std::string const& plugin, T const& said)
    {
        // This has to be constexpr: the `if constexpr` below then removes the branch reading
        // `NEEDS->first` for kinds that have no needs. In the branch that stays for them the
        // parameters go unused, hence the casts to void.
        constexpr std::optional<Needs> NEEDS = needs<T>();
        if constexpr (!NEEDS) {
            (void)plugins;
            (void)plugin;
            (void)said;
            return true;
        } else {
            // Either missing permission is enough to refuse. AddCard names Ui and NotesRead, so a
            // plugin with Ui alone has its card dropped.
            if (!plugins.plugin_may(plugin, NEEDS->first))
                return false;
            if (NEEDS->second && !plugins.plugin_may(plugin, *NEEDS->second))
                return false;
            // A command that types into the note also needs the editor.
            if constexpr (std::is_same_v<T, wendle_script::from_script::AddCommand>)
                return !said.info.snippet || plugins.plugin_may(plugin, Permission::Editor);
            return true;
        }
    }

    /// Whether the system may be handed `address`: web pages and mail
    /// only. A script could name a local file, a program's own scheme or
    /// script text, which the system's opener would act on.
    std::string scheme_of(std::string_view address)
    {
        // The result is what stands before the first colon, in lower case: "HTTPS:..." gives
        // "https". No colon gives an empty string, and so does a colon at the very start; neither
        // matches a scheme in `openable`.
        std::size_t const colon = address.find(':');
        if (colon == std::string_view::npos)
            return {};
        std::string scheme(address.substr(0, colon));
        // The lambda takes an unsigned char because std::tolower is undefined for negative values,
        // which bytes past 127 would be where char is signed.
        std::ranges::transform(
            scheme, scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return scheme;
    }

    // A list of what is let through, compared as a whole word. A Windows path starting "C:" gives
    // the scheme "c" and "file:" gives "file", so both are refused. A space before "https" becomes
    // part of the scheme and is refused as well.
    bool openable(std::string_view address)
    {
        std::string const scheme = scheme_of(address);
        return scheme == "http" || scheme == "https" || scheme == "mailto";
    }

    /// Opens a script's address with the system, when it is one to open;
    /// false after a warning in its log otherwise.
    bool open_address(Plugins const& plugins, std::string const& plugin, std::string const& address)
    {
        // The test sits here, in front of both ways of opening, so no caller can hand on an
        // address that `openable` refuses.
        if (!openable(address)) {
            plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn),
                fmt::format("Didn't open “{}”: only http, https and mailto addresses are opened", address));
            return false;
        }
        // When `plugins.open_link` is set it takes the place of the system's opener, but the test
        // above still comes first.
        if (plugins.open_link)
            plugins.open_link(address);
        else
            open_url(address);
        // True means the address was handed on, not that a page came up; neither opener's outcome
        // is looked at. SignIn posts its notice on the strength of this.
        return true;
    }

    /// What the log says was opened: the host of an address with "://", else
    /// a mail address.
    std::string opened_what(std::string_view address)
    {
        // With "https" the "://" is found at 5, so the host starts at 8, and the text is cut at
        // the first "#", "/" or "?". Paths and queries thus stay out of the log, while a port
        // stays in. With none of the three characters, the cut takes all that is left.
        std::size_t const start = address.find("://");
        if (start == std::string_view::npos)
            return "a mail address";
        std::string_view const rest = address.substr(start + 3);
        return std::string(rest.substr(0, rest.find_first_of("#/?")));
    }

    /// Makes the plugin one that names pages, once, in the order plugins
    /// offered. Whether it is asked is judged when a page wants a name: its
    /// grants as they stand then must let it fetch the page, and a stopped
    /// script is never asked.
    void provide_titles(WendleApp& app, std::string const& plugin)
    {
        // A copy of the list is changed and handed back whole at the end, through
        // set_title_providers. A second offer from the same plugin finds its entry and returns
        // without setting anything.
        std::vector<TitleProvider> providers = app.titles().providers;
        if (std::ranges::any_of(providers, [&](TitleProvider const& held) { return held.plugin == plugin; }))
            return;
        Plugins& plugins = app.plugins_mut();
        // The three flags are set true and not kept up to date here. What decides at the time of
        // asking is `covers` and `ask`, which look at the plugin's state on each call.
        TitleProvider provider;
        provider.plugin = plugin;
        provider.installed = true;
        provider.net = true;
        provider.running = true;
        // `plugins` is captured by reference, so it must outlive the provider, while the id is
        // copied, as the parameter is gone by the time this is called. The page must pass three
        // tests: the plugin has a gate, it may use Net, and the gate lets this address through.
        provider.covers = [&plugins, plugin](wendle_plugin::net::Target const& target) {
            std::optional<wendle_plugin::grants::Gate> const gate = script_gate(plugins, plugin);
            return gate && plugins.plugin_may(plugin, Permission::Net) && gate->check_url(target.address()).has_value();
        };
        // Gives false when the script isn't running, else what `send` says. The name itself isn't
        // returned here: it comes later as a Title message with an id, which script_asked passes
        // to `app.plugin_title`.
        provider.ask = [&plugins, plugin](std::uint64_t request, std::string const& address) {
            auto const found = plugins.scripts->running.find(plugin);
            return found != plugins.scripts->running.end()
                && found->second.send(wendle_script::to_script::LinkTitle { address, request });
        };
        providers.push_back(std::move(provider));
        app.set_title_providers(std::move(providers));
    }

    // The tests go from owner to limit, and nothing is registered until both have passed. The
    // warning that comes with the spec is held back until then, so a refused command doesn't also
    // log a complaint about its details.
    void add_command(WendleApp& app, std::string const& plugin, wendle_script::from_script::AddCommand const& said)
    {
        Plugins& plugins = app.plugins_mut();
        auto& commands = app.registries_mut().commands;
        auto [spec, warning] = script_command(plugin, plugins.display_name(plugin), said.key, said.info);
        // Ids and keys both hold dots, so "a.b" adding "c.x" names the id of
        // "a.b.c"'s "x": the registry would hand one plugin's command to
        // another.
        if (wendle_ui::commands::CommandSpec const* held = commands.get(spec.id); held && held->owner != plugin) {
            // An id held with no owner is one of the application's own, so the line names wendle
            // as the holder.
            plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn),
                fmt::format("Command {}: \u201c{}\u201d is {}'s command, so it isn't added", said.key, spec.id,
                    held->owner ? plugins.display_name(*held->owner) : std::string("wendle")));
            return;
        }
        // Past the owner test, an id that is already registered can only be this plugin's. It
        // skips the limit, so a plugin that has all its commands can still send one of them again
        // to change it.
        if (!commands.get(spec.id)) {
            std::size_t const own = static_cast<std::size_t>(
                std::ranges::count_if(commands.specs(), [&](auto const& other) { return other.owner == plugin; }));
            // Were the limit 3, the third command would find 2 of its own and be added, and the
            // fourth would find 3 and be refused. Commands removed by the script no longer count,
            // so it may then add others.
            if (own >= SCRIPT_COMMANDS_MAX) {
                if (own == SCRIPT_COMMANDS_MAX && !plugins.commands_capped.contains(plugin)) {
                    // Remembering the plugin here keeps a script that adds commands in a loop from
                    // filling the log: later refusals return in silence.
                    plugins.commands_capped.insert(plugin);
                    plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn),
                        fmt::format("Command {}: a plugin adds at most {} commands; no more are added", said.key,
                            SCRIPT_COMMANDS_MAX));
                    plugins.tell_limit(plugin, "commands",
                        fmt::format("It adds at most {} commands: those past the first {} aren't in the palette",
                            SCRIPT_COMMANDS_MAX, SCRIPT_COMMANDS_MAX));
                }
                return;
            }
        }
        if (warning)
            plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn),
                fmt::format("Command {}: {}", said.key, *warning));
        commands.register_spec(std::move(spec));
    }

    // The script is judged as the one who asks: its own gate, the command's owner and whether the
    // command changes the note all go to `may_run`, and nothing runs before that has agreed.
    void run_command(WendleApp& app, gui::Context& ctx, std::string const& plugin, std::string const& id, double now)
    {
        Plugins& plugins = app.plugins_mut();
        auto const& commands = app.registries().commands;
        wendle_ui::commands::CommandSpec const* spec = commands.get(id);
        // A view into the registry's own spec, not a copy. It is used up in `may_run` before the
        // command runs, which matters because running one could change the registry.
        std::optional<std::string_view> owner;
        if (spec && spec->owner)
            owner = *spec->owner;
        // A built-in id is judged by its keymap scope. Other ids are judged by their spec, where a
        // snippet counts as changing the note whatever the scope. An id that is neither stays
        // false and is left to `may_run`.
        bool changes_note = false;
        if (auto const built_in = wendle_ui::keymap::from_id(id))
            changes_note = wendle_ui::keymap::scope(*built_in) == wendle_ui::keymap::Scope::Editor;
        else if (spec)
            changes_note = spec->scope == wendle_ui::keymap::Scope::Editor || spec->snippet.has_value();
        // Having no gate counts as a refusal with its own reason, so a plugin without one can't
        // run anything by this way.
        std::optional<std::string> refused;
        if (std::optional<wendle_plugin::grants::Gate> const gate = script_gate(plugins, plugin))
            refused = wendle_script::may_run(*gate, id, owner, changes_note);
        else
            refused = "it isn't allowed to run";
        if (refused) {
            plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn), fmt::format("Refused: {}", *refused));
            return;
        }
        (void)app.run_id(ctx, id, now);
    }

    /// Hands what `sender` shared to every other running plugin that names
    /// it among those it hears and may hear plugins; each gets its own copy.
    void relay_share(Plugins& plugins, std::string const& sender, wendle_script::from_script::Share said)
    {
        std::size_t told = 0;
        // The sender's right to share was tested by `granted` before this is reached. Here each
        // receiver is tested in turn: it must be another plugin, be allowed to hear, and name the
        // sender in its manifest.
        for (auto& [plugin, script] : plugins.scripts->running) {
            if (plugin == sender || !plugins.plugin_may(plugin, Permission::PluginsHear))
                continue;
            wendle_plugin::installed::Installed const* installed = plugins.find(plugin);
            if (!installed || !installed->manifest)
                continue;
            auto const& hears = installed->manifest->hears;
            if (std::ranges::none_of(hears, [&](auto const& id) { return id.text() == sender; }))
                continue;
            using Hearing = wendle_script::Script::Hearing;
            // The script tells the first drop apart from later ones, so a receiver that has fallen
            // behind gets one line and not one per share. The line goes into the receiver's log,
            // as its script is the one to catch up.
            if (script.heard(sender, said.name, said.value) == Hearing::FirstDropped)
                plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn),
                    fmt::format("{} shares waited unheard: what {} shares is dropped until its script catches up",
                        wendle_script::Script::HEARD_WAITING, sender));
            ++told;
        }
        // Just the name and the count are logged; the shared value stays out of the log.
        plugins.log(sender, static_cast<std::int64_t>(logging::Level::Debug),
            fmt::format("Shared {} with {} plugins", said.name, told));
    }

} // namespace

// Works through the scripts' queues for one frame: each script in turn gets a bounded number of
// messages handled, then the views and the troubles are seen to once for all of them.
void serve_scripts(WendleApp& app, gui::Context& ctx)
{
    Plugins& plugins = app.plugins_mut();
    // Taken first: a message may stop or start plugins.
    std::vector<std::string> ids;
    // These copies do more than survive changes to the map. script_asked takes the id by reference
    // and goes on using it after the Stopped branch has erased the script, so it mustn't be handed
    // the map's own key.
    ids.reserve(plugins.scripts->running.size());
    for (auto const& [plugin, script] : plugins.scripts->running)
        ids.push_back(plugin);
    for (std::string const& plugin : ids) {
        // A message from a plugin earlier in the list may have stopped this one.
        if (!plugins.scripts->running.contains(plugin))
            continue;
        // A waiting preview goes with the ready notice (send_queued).
        (void)send_queued(plugins, plugin);
        // Only what waited as the frame came to it: a script sending faster
        // than it is handled would otherwise hold the frame for ever.
        std::size_t const due = [&] {
            auto const found = plugins.scripts->running.find(plugin);
            return found == plugins.scripts->running.end() ? 0 : found->second.from_script().waiting();
        }();
        // Two bounds apply: what was waiting, and the limit for a frame. Were the limit 4 with 10
        // waiting, 4 would be handled now and 6 left for later frames, so one busy script can't
        // starve the others or the drawing.
        std::size_t const now = std::min(due, MESSAGES_A_FRAME);
        for (std::size_t handled = 0; handled < now; ++handled) {
            // Looked up anew each time: a message may have stopped it.
            auto const found = plugins.scripts->running.find(plugin);
            if (found == plugins.scripts->running.end())
                break;
            std::optional<wendle_script::FromScript> got = found->second.from_script().try_receive();
            if (!got)
                break;
            script_asked(app, ctx, plugin, std::move(*got));
        }
        // Covers both messages past the limit and those that came in meanwhile. Without the
        // repaint they could sit in the queue until something else caused a frame.
        auto const found = plugins.scripts->running.find(plugin);
        if (found != plugins.scripts->running.end() && found->second.from_script().waiting() > 0)
            ctx.request_repaint();
    }
    // Comes after the loop, so it sees what this frame's messages did to the surfaces and views of
    // all the plugins.
    script_views::pump(app, ctx);
    plugin_troubles::post(app);
}

// The message is taken by value and visited as an lvalue, so a branch may move parts out of
// `said`. The lambda is compiled once for each kind, and `if constexpr` keeps just the branch for
// that kind, which is why branches can use members other kinds don't have.
void script_asked(WendleApp& app, gui::Context& ctx, std::string const& plugin, wendle_script::FromScript message)
{
    double const now = ctx.input().time;
    namespace from = wendle_script::from_script;
    Plugins& plugins = app.plugins_mut();
    // A reference to the live map: a handler may stop a script, so branches that call out look the
    // plugin up again instead of keeping an iterator.
    auto& running = plugins.scripts->running;
    std::visit(
        [&](auto& said) {
            using T = std::decay_t<decltype(said)>;
            // Each kind passes through here before its branch. The tests inside branches, such as
            // those of TakeKeys, come on top of it.
            if (!granted(plugins, plugin, said))
                return;
            if constexpr (std::is_same_v<T, from::Ask>) {
                answers::Named const named = answers::named(said.question);
                auto const found = running.find(plugin);
                // An answer for a script that has gone is dropped.
                if (found == running.end())
                    return;
                // Taken out of the script entry before the handler runs, so answering doesn't
                // depend on `found`, which may no longer hold. It is shared because `later` can be
                // kept and called after this function has returned.
                auto answerer = std::make_shared<wendle_script::Answerer>(found->second.answerer());
                std::function<void(wendle_script::Answer)> later =
                    [answerer, id = said.id](wendle_script::Answer answer) { answerer->answer(id, std::move(answer)); };
                // A reply with a value is sent at once; an empty one means the handler answers
                // through `later`, with the same id. The pointer to the question leads into this
                // message, which ends with the call, so a handler answering later must not keep
                // it.
                answers::Reply reply = app.answer({ plugin, std::string(named.module), std::string(named.function), {},
                    &said.question, std::move(later), now });
                // The handler may have stopped it meanwhile.
                if (reply && running.contains(plugin))
                    answerer->answer(said.id, std::move(*reply));
            } else if constexpr (std::is_same_v<T, from::Log>) {
                // A line with a byte count comes from a write to the files folder and takes the
                // path that logs the count as a field.
                if (said.bytes)
                    script_wrote(plugin, script_level(said.level), said.text, *said.bytes);
                else
                    plugins.log(plugin, static_cast<std::int64_t>(script_level(said.level)), said.text);
            } else if constexpr (std::is_same_v<T, from::Failed>) {
                plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Error), said.text);
                plugin_troubles::failed(app, plugin, said);
            } else if constexpr (std::is_same_v<T, from::Stopped>) {
                SoundsSteps::stop_plugin_sounds(app, plugin);
                // Once the entry is gone, serve_scripts finds no script on its next lookup and
                // leaves this queue, so nothing the script sent after Stopped is handled.
                running.erase(plugin);
                plugins.log_stop(plugin, fmt::format("Stopped: {}", said.reason));
                app.forget_script_ui(plugin);
                // A notice each: several plugins may stop in one frame.
                plugin_troubles::stopped(app, plugin, said.reason);
            } else if constexpr (std::is_same_v<T, from::Listen>) {
                auto const id = wendle_plugin::manifest::PluginId::parse(plugin);
                if (!id)
                    return;
                // Heard only as far as its permissions reach now; a plugin
                // that may not run hears what needs no permission.
                std::optional<wendle_plugin::grants::Gate> const gate = script_gate(plugins, plugin);
                wendle_plugin::permission::Set const may
                    = gate ? gate->granted() - gate->withheld() : wendle_plugin::permission::Set {};
                // What the plugin may hear is fixed by the set passed here, at the time of
                // subscribing. A pattern the bus refuses is logged with its reason.
                if (auto heard = plugins.bus.subscribe(*id, said.pattern, may); !heard)
                    plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Error), heard.error().message());
            } else if constexpr (std::is_same_v<T, from::Unlisten>) {
                if (auto const id = wendle_plugin::manifest::PluginId::parse(plugin))
                    plugins.bus.unsubscribe(*id, said.pattern);
            } else if constexpr (std::is_same_v<T, from::DrawBlocks>) {
                plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Debug),
                    fmt::format("Draws ```{} blocks", said.language));
                app.diagrams_mut().touch();
            } else if constexpr (std::is_same_v<T, from::RefreshBlocks>) {
                // The key joins plugin and language, so a script can refresh just its own blocks.
                // No entry means there is no revision to raise, and the message is passed over.
                auto const found = plugins.block_revisions.find(fmt::format("{}/{}", plugin, said.language));
                if (found == plugins.block_revisions.end())
                    return;
                // The revision is atomic, so raising it can't tear or lose a count. Relaxed order
                // is enough for a bare counter, but it promises nothing about other data written
                // before it.
                found->second->fetch_add(1, std::memory_order_relaxed);
                app.diagrams_mut().touch();
            } else if constexpr (std::is_same_v<T, from::TakeKeys>) {
                // Taking keys needs all three permissions together. A request lacking one of them
                // is treated like a release.
                bool const may = said.take && plugins.plugin_may(plugin, Permission::KeysTake)
                    && plugins.plugin_may(plugin, Permission::Keys)
                    && plugins.plugin_may(plugin, Permission::KeysWhich);
                // An allowed request replaces whoever held the keys before. A release, or a
                // refused request, clears the holder only when it is this plugin, so one plugin
                // can't end another's hold by letting go.
                if (may)
                    plugins.key_taker = plugin;
                else if (plugins.key_taker == plugin)
                    plugins.key_taker.reset();
            } else if constexpr (std::is_same_v<T, from::Badge>) {
                // Cut to the largest 32-bit value before the cast: 5000000000 becomes 4294967295,
                // where the cast alone would wrap it to 705032704. A message without a count
                // passes on none, which is not the same as a count of 0.
                std::optional<std::uint32_t> const count = said.count
                    ? std::optional(static_cast<std::uint32_t>(std::min<std::uint64_t>(*said.count, UINT32_MAX)))
                    : std::nullopt;
                (void)app.registries_mut().panels.set_badge(fmt::format("{}/{}", plugin, said.panel), count);
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::ProvideTitles>) {
                provide_titles(app, plugin);
            } else if constexpr (std::is_same_v<T, from::Title>) {
                app.plugin_title(plugin, static_cast<std::uint64_t>(said.id), std::move(said.title));
            } else if constexpr (std::is_same_v<T, from::AcceptDrops>) {
                using wendle_ui::sections::Accept;
                // Texts that don't parse as a rule are left out without a line in the log; the
                // others still count.
                std::vector<Accept> rules;
                for (std::string const& text : said.accept) {
                    if (std::optional<Accept> rule = Accept::parse(text))
                        rules.push_back(std::move(*rule));
                }
                // Without notes.read the request isn't refused as a whole: the rules for items are
                // kept and the rest erased. The section then gets what remains, which may be an
                // empty list.
                if (!plugins.plugin_may(plugin, Permission::NotesRead)
                    && std::ranges::any_of(
                        rules, [](Accept const& rule) { return rule.kind != Accept::Kind::Items; })) {
                    plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn),
                        "Notes, folders and files are only dropped on sections of plugins that may read notes "
                        "(notes.read)");
                    std::erase_if(rules, [](Accept const& rule) { return rule.kind != Accept::Kind::Items; });
                }
                (void)app.registries_mut().sections.set_accept(
                    fmt::format("{}/{}", plugin, said.section), std::move(rules));
            } else if constexpr (std::is_same_v<T, from::TemplateText>) {
                app.template_value(plugin, said.id, std::move(said.text));
            } else if constexpr (std::is_same_v<T, from::SetIcon> || std::is_same_v<T, from::DrawIcon>) {
                script_icon(plugins, plugin, said);
            } else if constexpr (std::is_same_v<T, from::TexMacro>) {
                if (std::optional<std::string> const refused = plugins.looks.script_macro(plugin, said.name, said.body))
                    plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn), *refused);
            } else if constexpr (std::is_same_v<T, from::AddTemplate>) {
                add_template(plugins, plugin, said.name);
            } else if constexpr (std::is_same_v<T, from::AddCard>) {
                // Adding a card under a key already used replaces the old hook, and the new one
                // goes to the end of the list. The erasing must come first, since it reads
                // `said.key`, which the next statement moves away.
                std::erase_if(plugins.card_hooks,
                    [&](auto const& hook) { return hook.plugin == plugin && hook.name == said.key; });
                plugins.card_hooks.push_back({ plugin, std::move(said.key), std::move(said.on) });
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::RemoveCard>) {
                std::erase_if(plugins.card_hooks,
                    [&](auto const& hook) { return hook.plugin == plugin && hook.name == said.key; });
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::Notice>) {
                post_notice(plugins.display_name(plugin), std::move(said), app.notices());
            } else if constexpr (std::is_same_v<T, from::SignIn>) {
                // A sign-in page is a web page: a mail address isn't one.
                if (scheme_of(said.address) == "mailto") {
                    // `openable` lets mailto through, so it has to be turned away here. Every
                    // other refused scheme is left to open_address, which logs its own warning.
                    plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn),
                        fmt::format("Didn't open “{}”: a sign-in opens only http and https addresses", said.address));
                } else if (open_address(plugins, plugin, said.address)) {
                    // Posted only once the address was handed on, so the user isn't told to finish
                    // in a browser that was never asked. Kind 0 shows it as Info.
                    post_notice(plugins.display_name(plugin),
                        from::Notice { fmt::format("Finish signing in to {} in your browser.", said.account), 0 },
                        app.notices());
                }
            } else if constexpr (std::is_same_v<T, from::OpenLink>) {
                // Tested ahead of the log line, so a refused address isn't written down as opened.
                // The call inside is made for its warning alone, since open_address tests the
                // address again and refuses it.
                if (!openable(said.url)) {
                    (void)open_address(plugins, plugin, said.url);
                    return;
                }
                plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Info), "Opened " + opened_what(said.url));
                (void)open_address(plugins, plugin, said.url);
            } else if constexpr (std::is_same_v<T, from::Copy>) {
                // The count has to be taken before the text is moved to the clipboard below. It
                // counts characters, not bytes, and the copied text itself isn't logged.
                plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Info),
                    fmt::format("Copied {} characters", wendle_shared::utf8::count_chars(said.text)));
                ctx.copy_text(std::move(said.text));
            } else if constexpr (std::is_same_v<T, from::OpenFile> || std::is_same_v<T, from::ShowFile>) {
                // Both kinds share one path; the last argument is true for ShowFile and false for
                // OpenFile.
                plugin_files::open(app, plugin, said.path, std::is_same_v<T, from::ShowFile>);
            } else if constexpr (std::is_same_v<T, from::ShowDialog>) {
                plugin_dialogs::queue(app, plugin, std::move(said), now);
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::CloseDialog>) {
                plugin_dialogs::close(app, plugin, said.id);
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::Sound>) {
                SoundsSteps::script_sound(app, ctx, plugin, std::move(said.call));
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
            } else if constexpr (std::is_same_v<T, from::AddSurface>) {
                // Key and surface are copied first because add_surface takes the rest of the
                // message by move, and open_previewed needs both once the surface has been added.
                std::string const key = said.key;
                wendle_script::Surface const surface = said.surface;
                script_views::add_surface(app, plugin, std::move(said));
                PluginFilesSteps::open_previewed(app, plugin, surface, key);
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::RemoveSurface>) {
                script_views::remove_surface(app, plugin, std::move(said));
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::ShowPanel>) {
                // Only a panel the plugin has up.
                std::string const id = script_views::names(plugin, wendle_script::Surface::Panel, said.key).id;
                if (app.registries().panels.get(id))
                    app.show_panel(id);
            } else if constexpr (std::is_same_v<T, from::OpenTab>) {
                // The kind is built from the plugin's own id, so a script can name just its own
                // tabs. One that isn't registered is passed over without a word.
                std::string const kind = script_views::names(plugin, wendle_script::Surface::Tab, said.key).id;
                if (app.registries().views.get(kind))
                    app.open_view(kind);
            } else if constexpr (std::is_same_v<T, from::SetSection>) {
                // Whether the plugin may read notes is worked out now and handed over with the
                // vault's path, so set_section can act on it without asking for the permission
                // itself.
                script_ui::set_section(plugins, app.registries_mut(), plugin, std::move(said), app.vault_path(),
                    plugins.plugin_may(plugin, Permission::NotesRead));
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::AddCommand>) {
                add_command(app, plugin, std::move(said));
            } else if constexpr (std::is_same_v<T, from::RemoveCommand>) {
                auto& commands = app.registries_mut().commands;
                // The same id can arise from two plugins: "a" removing "b.x" and "a.b" removing
                // "x" both give "plugin.a.b.x". The owner test below keeps one from removing the
                // other's command.
                std::string const id = fmt::format("plugin.{}.{}", plugin, said.key);
                if (auto const* spec = commands.get(id); spec && spec->owner == plugin)
                    commands.unregister(id);
            } else if constexpr (std::is_same_v<T, from::RunCommand>) {
                run_command(app, ctx, plugin, said.command, now);
            } else if constexpr (std::is_same_v<T, from::View>) {
                script_views::rendered(app, plugin, std::move(said));
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::Suggest>) {
                // Shown by the view's entry while it still holds the text asked.
                plugins.views->borrow()->offer(
                    plugin, said.view, said.field, std::move(said.query), wendle_plugin::view::suggestions(said.items));
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::AddBoardCard>) {
                script_ui::add_board_card(app.plugin_cards_mut(), plugins, plugin, std::move(said));
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::RemoveBoardCard>) {
                script_ui::remove_board_card(app.plugin_cards_mut(), plugin, said);
                ctx.request_repaint();
            } else if constexpr (std::is_same_v<T, from::Share>) {
                // The value is moved in, as this branch is its last user; relay_share gives it to
                // each receiver from its own copy of the message.
                relay_share(plugins, plugin, std::move(said));
            } else if constexpr (std::is_same_v<T, from::Refresh>) {
                // A board-card kind or a wizard names the views of each of
                // its cards or pages, never a view of its own.
                if (said.view.starts_with("board/") || said.view.starts_with("wizard/"))
                    plugins.views->borrow()->refresh_prefix(plugin, said.view + "/");
                else
                    plugins.views->borrow()->refresh(plugin, said.view);
                ctx.request_repaint();
            } else {
                // A kind with no branch still compiles and ends up here, so a forgotten branch
                // shows as a line in the plugin's log, not as a build error. The index is the
                // variant's own and is what KINDS must line up with.
                unhandled(plugins, plugin, message.index());
            }
        },
        message);
}

} // namespace wendle_app::app
