/*
 * Puts up and takes down the panels, tabs and sections of plugins' scripts, and carries messages
 * between their views and the scripts. The list plugins.surfaces holds a pair of plugin and id for
 * what was put up: add_surface writes it before registering, and remove_surface and forget go by
 * it. The views hub is shared state: pump empties its queues of wanted views and user input and
 * passes them to the running scripts, and rendered puts a script's answer back under the view's
 * key. Hover cards and board cards take branches of their own in pump.
 */
#include "wendle_app/app/script_views.hpp"

#include "wendle_app/app.hpp"
#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_app/app/script_items.hpp"
#include "wendle_app/app/script_sections.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/board/board.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_script/values.hpp"
#include "wendle_ui/plugin_view/surfaces.hpp"
#include "wendle_ui/sections.hpp"
#include "wendle_ui/side_panel.hpp"
#include "wendle_ui/views.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wendle_app::app::script_views {

namespace {

    using wendle_script::Surface;
    using wendle_ui::commands::CommandSpec;
    using wendle_ui::plugin_view::ViewKey;

    void warn(Plugins const& plugins, std::string const& plugin, std::string text)
    {
        plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn), std::move(text));
    }

    /// Takes out the plugin's own menu entries at `places`, where a place
    /// ending in "/" stands for every place it begins: another plugin's
    /// entries with the same place text stay.
    void drop_entries(Plugins& plugins, std::string const& plugin, std::vector<std::string> const& places)
    {
        // Matches are gathered first, so the list isn't being walked while remove_item works on
        // it. With the places "section/a" and "button/header/own/a/", an entry at
        // "button/header/own/a/menu" goes and one at "section/ab" stays.
        std::vector<wendle_script::from_script::RemoveMenuItem> gone;
        for (ScriptItem const& item : plugins.script_items) {
            bool const here = std::ranges::any_of(places, [&](std::string const& place) {
                return item.place == place || (place.ends_with('/') && item.place.starts_with(place));
            });
            if (item.plugin == plugin && here)
                gone.push_back({ item.place, item.key });
        }
        for (auto& entry : gone)
            script_ui::remove_item(plugins, plugin, std::move(entry));
    }

    constexpr std::string_view CARD = "card/";

    /// What a hover card's entry is: "folder", "note" or "file".
    std::string_view entry_kind(std::filesystem::path const& path)
    {
        std::error_code error;
        // The form with an error code doesn't throw: a path that is missing or can't be read is
        // judged by its name. Folders are tested first, so a folder called "x.md" is still a
        // folder.
        if (std::filesystem::is_directory(path, error))
            return "folder";
        return wendle_core::vault::is_note(path) ? "note" : "file";
    }

    // Counts the pair with an empty id as well, which add_surface relies on to tell the first
    // refusal from later ones.
    std::size_t surfaces_of(Plugins const& plugins, std::string const& plugin)
    {
        return static_cast<std::size_t>(
            std::ranges::count_if(plugins.surfaces, [&](auto const& pair) { return pair.first == plugin; }));
    }

} // namespace

// The one place ids are built, so adding and removing agree on them. For plugin "clock" and key
// "main" a tab is "plugin.clock.main" with the command "view.open.plugin.clock.main", and a panel
// is "clock/main" with "panel.toggle.clock/main". A section is "clock/main" too, but its command
// is empty, which callers take to mean that there is none.
SurfaceNames names(std::string const& plugin, Surface surface, std::string const& key)
{
    switch (surface) {
    case Surface::Tab: {
        std::string kind = fmt::format("plugin.{}.{}", plugin, key);
        return { kind, "view.open." + kind, "Open" };
    }
    case Surface::Section:
        return { fmt::format("{}/{}", plugin, key), {}, {} };
    case Surface::Panel:
    default: {
        std::string id = fmt::format("{}/{}", plugin, key);
        return { id, "panel.toggle." + id, "Toggle" };
    }
    }
}

void add_surface(WendleApp& app, std::string const& plugin, wendle_script::from_script::AddSurface said)
{
    Plugins& plugins = app.plugins_mut();
    Registries& registries = app.registries_mut();
    SurfaceNames const named = names(plugin, said.surface, said.key);
    // A surface already listed skips the cap and is registered again below, so a plugin at its
    // limit can still change the title or icon of what it has.
    bool const known = std::ranges::find(plugins.surfaces, std::pair(plugin, named.id)) != plugins.surfaces.end();
    if (!known) {
        std::size_t const count = surfaces_of(plugins, plugin);
        if (count >= SURFACES_MAX) {
            if (count == SURFACES_MAX)
                warn(plugins, plugin,
                    fmt::format("Surface {}: a plugin has at most {} panels, tabs and sections; no more are added",
                        said.key, SURFACES_MAX));
            // Counted once past the cap, so the warning is said once.
            if (count == SURFACES_MAX)
                plugins.surfaces.emplace_back(plugin, std::string());
            return;
        }
        plugins.surfaces.emplace_back(plugin, named.id);
    }
    wendle_ui::icons::Icon const icon = wendle_ui::plugin_view::plugin_icon(plugin, said.icon.value_or("plugin"));
    bool registered = true;
    switch (said.surface) {
    case Surface::Panel:
        // The only registration here whose refusal is looked at: when it is refused, no toggle
        // command is made for the panel.
        registered = registries.panels.register_panel(named.id, said.title, plugin, icon,
            std::make_shared<wendle_ui::plugin_view::ScriptPanel>(plugin, said.key, plugins.views));
        break;
    case Surface::Tab:
        // The function may run long after this call, whenever a tab of the kind is opened, so it
        // holds copies of the key, title and icon and its own handle on the hub, and nothing that
        // refers to said.
        registries.views.register_kind(named.id, said.title,
            [plugin, key = said.key, title = said.title, icon, hub = plugins.views, wide = said.wide](
                std::string_view) -> std::unique_ptr<wendle_ui::views::View> {
                return std::make_unique<wendle_ui::plugin_view::ScriptView>(plugin, key, title, icon, hub, wide);
            });
        break;
    case Surface::Section:
        // Moves said away. The command registration after the switch reads said.title, but a
        // section's empty command stops it before that.
        script_ui::add_section(registries, plugin, std::move(said));
        break;
    }
    if (registered && !named.command.empty())
        registries.commands.register_spec(CommandSpec(named.command, named.category, said.title).from_plugin(plugin));
}

void remove_surface(WendleApp& app, std::string const& plugin, wendle_script::from_script::RemoveSurface said)
{
    Plugins& plugins = app.plugins_mut();
    Registries& registries = app.registries_mut();
    SurfaceNames const named = names(plugin, said.surface, said.key);
    auto const found = std::ranges::find(plugins.surfaces, std::pair(plugin, named.id));
    // Nothing else is touched for a surface the plugin hasn't listed, so a script can't take down
    // an id it never put up.
    if (found == plugins.surfaces.end())
        return;
    plugins.surfaces.erase(found);
    switch (said.surface) {
    case Surface::Panel:
        // A listed id doesn't prove the panel is this plugin's, as the pair is written before
        // registering and the registration can be refused. The owner is therefore checked.
        if (auto const* entry = registries.panels.get(named.id); entry && entry->owner == plugin)
            registries.panels.unregister(named.id);
        drop_entries(plugins, plugin, { "panel/own/" + said.key });
        break;
    case Surface::Tab:
        registries.views.unregister(named.id);
        break;
    case Surface::Section:
        script_ui::remove_section(registries, plugin, said.key);
        // Its item menu, its heading's buttons with their own menus, and its
        // heading's menu.
        drop_entries(plugins, plugin,
            { "section/" + said.key, "header/own/" + said.key, "button/header/own/" + said.key + "/",
                "heading/own/" + said.key });
        break;
    }
    if (!named.command.empty())
        registries.commands.unregister(named.command);
}

void forget(WendleApp& app, std::string const& plugin)
{
    Plugins& plugins = app.plugins_mut();
    Registries& registries = app.registries_mut();
    // The list doesn't say which kind of surface an id belongs to, so each id is tried as a panel,
    // a tab and a section. The empty id that marks a plugin past its cap names nothing and is
    // passed over.
    for (auto const& [owner, id] : plugins.surfaces) {
        if (owner != plugin || id.empty())
            continue;
        if (auto const* entry = registries.panels.get(id); entry && entry->owner == plugin)
            registries.panels.unregister(id);
        registries.views.unregister(id);
        // Panels and sections have ids such as "clock/main" while a tab has "plugin.clock.main",
        // so this test leaves tabs out.
        if (id.starts_with(plugin + "/"))
            registries.sections.unregister(id);
    }
    // Done after the loop, which still reads these pairs. It drops the mark of the cap too, so a
    // plugin started again counts from zero.
    std::erase_if(plugins.surfaces, [&](auto const& pair) { return pair.first == plugin; });
    plugins.commands_capped.erase(plugin);
    plugins.views->borrow()->forget(plugin);
}

void rendered(WendleApp& app, std::string const& plugin, wendle_script::from_script::View said)
{
    std::uint64_t count = 0;
    wendle_plugin::view::Node node = wendle_plugin::view::read(said.content, 0, count);
    std::optional<std::filesystem::path> item;
    // The path makes the same key the view was asked under; without it the answer belongs to a
    // view about no file.
    if (said.path)
        item = std::filesystem::path(*said.path);
    app.plugins_mut().views->borrow()->put(ViewKey(plugin, said.view, std::move(item)), said.stamp, std::move(node));
}

namespace {

    /// Sends the script the card a board card view is of, read from the
    /// open board the view names; an empty view when either is gone.
    void serve_board_card(WendleApp& app, wendle_script::Script& running, wendle_ui::plugin_view::Wanted const& asked)
    {
        // The caller has already checked the "board/" prefix. Splitting the rest at its first
        // slash lets a card id hold slashes itself: "board/task/a/b" is kind "task" and id "a/b".
        std::string_view const rest = std::string_view(asked.key.kind()).substr(std::string_view("board/").size());
        std::size_t const slash = rest.find('/');
        wendle_core::board::Node const* card = nullptr;
        if (slash != std::string_view::npos && asked.key.item()) {
            std::string_view const id = rest.substr(slash + 1);
            // The first open tab with this path decides. If its board no longer has the card, the
            // search ends there and the view is emptied.
            for (BoardTab const& tab : app.tabs().boards) {
                if (!tab.view || !wendle_core::vault::same_path(tab.path, *asked.key.item()))
                    continue;
                auto const& nodes = tab.view->doc().board.nodes;
                auto const found = std::ranges::find(nodes, id, &wendle_core::board::Node::id);
                if (found != nodes.end())
                    card = &*found;
                break;
            }
        }
        // Also covers a kind without a second slash and a key without a file. The empty column
        // carries the version asked for, so the request still gets an answer.
        if (!card) {
            app.plugins_mut().views->borrow()->put(asked.key, asked.version, wendle_plugin::view::Node::column({}));
            return;
        }
        std::optional<wendle_plugin::store::Value> value = wendle_script::values::json_to_value(card_json(*card));
        // Reading the item needs no check here: a card is found only when the key has one.
        running.board_card(rest.substr(0, slash), asked.key.item()->string(),
            std::move(value).value_or(wendle_plugin::store::Value {}), asked.version);
    }

} // namespace

// Delivers one round of what views asked for and what the user did in them. Requests for content
// go first, then clicks, changes and typed text, and commands last.
void pump(WendleApp& app, gui::Context& ctx)
{
    Plugins& plugins = app.plugins_mut();
    std::vector<wendle_ui::plugin_view::Wanted> wanted;
    std::vector<wendle_ui::plugin_view::Clicked> clicked;
    std::vector<wendle_ui::plugin_view::Changed> changed;
    std::vector<wendle_ui::plugin_view::Typed> typed;
    std::vector<std::string> commands;
    {
        // All queues are taken within one short borrow, as the loops below borrow the hub again to
        // put answers in. Whatever is queued from here on waits for the next call.
        auto hub = plugins.views->borrow();
        wanted = std::exchange(hub->wanted, {});
        clicked = std::exchange(hub->clicked, {});
        changed = std::exchange(hub->changed, {});
        typed = std::exchange(hub->typed, {});
        commands = std::exchange(hub->commands, {});
    }
    auto path_of = [](ViewKey const& key) -> std::optional<std::string> {
        if (!key.item())
            return std::nullopt;
        return key.item()->string();
    };
    // Null when the plugin has no running script. The pointer leads into the running map, so it is
    // looked up anew for each message and not kept.
    auto script = [&](std::string const& plugin) -> wendle_script::Script* {
        auto const found = plugins.scripts->running.find(plugin);
        return found == plugins.scripts->running.end() ? nullptr : &found->second;
    };
    double const now = ctx.input().time;
    // How long until the note a view is about has rested from typing.
    auto typing = [&](ViewKey const& key) -> std::optional<double> {
        // Hover cards and board cards are never held back, nor are views about no file.
        if (!key.item() || key.kind().starts_with("card/") || key.kind().starts_with("board/"))
            return std::nullopt;
        for (Tab const& tab : app.tabs().notes) {
            double const since = now - tab.last_edit;
            // A last_edit of zero counts as never edited, and a negative difference as no typing.
            // With an edit at 10.0 and the clock at 10.1, the wait is TYPING_PAUSE less 0.1.
            if (tab.last_edit > 0.0 && since >= 0.0 && since < TYPING_PAUSE
                && wendle_core::vault::same_path(tab.path, *key.item()))
                return TYPING_PAUSE - since;
        }
        return std::nullopt;
    };
    std::vector<wendle_ui::plugin_view::Wanted> deferred;
    for (auto& asked : wanted) {
        if (std::optional<double> const rest = typing(asked.key)) {
            // Without this a window that gets no more input might draw no further frame, and the
            // held request would sit unanswered after the pause.
            ctx.request_repaint_after(*rest);
            deferred.push_back(std::move(asked));
            continue;
        }
        if (asked.key.kind().starts_with("board/")) {
            // With no running script the request falls through to the last case, which says that
            // the plugin isn't running.
            if (wendle_script::Script* running = script(asked.key.plugin())) {
                serve_board_card(app, *running, asked);
                continue;
            }
        }
        if (asked.key.kind().starts_with(CARD)) {
            // A hover card's view is built by the hook's own handler, told
            // what kind of entry it is about; a plugin whose right to read
            // notes was withheld since its hook came is told of no entry.
            wendle_script::Script* running = script(asked.key.plugin());
            bool const reads = plugins.plugin_may(asked.key.plugin(), wendle_plugin::permission::Permission::NotesRead);
            // All three must hold. Otherwise an empty column is put under the version asked for,
            // so the card doesn't wait for an answer that won't come.
            if (running && reads && asked.key.item())
                running->card(std::string_view(asked.key.kind()).substr(CARD.size()), entry_kind(*asked.key.item()),
                    asked.key.item()->string(), asked.version);
            else
                plugins.views->borrow()->put(asked.key, asked.version, wendle_plugin::view::Node::column({}));
            continue;
        }
        if (wendle_script::Script* running = script(asked.key.plugin())) {
            // The answer comes back under the note's path, which names the view again.
            std::optional<std::pair<std::string, std::string>> note;
            if (asked.key.item()) {
                // The text reaches only a script that may read notes.
                std::string const& plugin = asked.key.plugin();
                // Either right is enough. Without one, or when the note has no text to give, the
                // path goes out with an empty text, as the script's answer needs the path to find
                // its view.
                bool const reads = plugins.plugin_may(plugin, wendle_plugin::permission::Permission::NotesRead)
                    || plugins.plugin_may(plugin, wendle_plugin::permission::Permission::Editor);
                std::string text;
                if (reads)
                    if (auto now_text = app.note_text_now(*asked.key.item()))
                        text = std::move(*now_text);
                note.emplace(asked.key.item()->string(), std::move(text));
            }
            (void)running->send(wendle_script::to_script::Render { asked.version, asked.key.kind(), std::move(note) });
            continue;
        }
        // Nothing will answer: the view says so instead of waiting for ever.
        plugins.views->borrow()->put(asked.key, asked.version,
            wendle_plugin::view::Node::note("It isn't running: turn it on in Settings, Plugins."));
    }
    if (!deferred.empty()) {
        // Still in `wanting`, so nothing asks for them twice meanwhile.
        auto hub = plugins.views->borrow();
        // Put in front of anything queued since the queues were taken, so older requests stay
        // first. The borrow ends with this block, before scripts and commands are called.
        hub->wanted.insert(
            hub->wanted.begin(), std::make_move_iterator(deferred.begin()), std::make_move_iterator(deferred.end()));
    }
    for (auto& click : clicked)
        if (wendle_script::Script* running = script(click.key.plugin())) {
            // Only a click is marked as asked for by the user, and before the message is sent;
            // changed values and typed text are passed on without the mark.
            plugins.asked_by_user(click.key.plugin());
            (void)running->send(
                wendle_script::to_script::Click { click.key.kind(), std::move(click.id), path_of(click.key) });
        }
    for (auto& change : changed)
        if (wendle_script::Script* running = script(change.key.plugin()))
            (void)running->send(wendle_script::to_script::Change {
                change.key.kind(), std::move(change.id), path_of(change.key), std::move(change.value) });
    for (auto& type : typed)
        if (wendle_script::Script* running = script(type.key.plugin()))
            (void)running->send(wendle_script::to_script::Suggest {
                type.key.kind(), std::move(type.name), std::move(type.text), path_of(type.key) });
    // Run when the hub is no longer borrowed and the messages above are sent, since a command gets
    // the whole app to work on.
    for (std::string const& command : commands)
        (void)app.run_id(ctx, command, ctx.input().time);
}

} // namespace wendle_app::app::script_views
