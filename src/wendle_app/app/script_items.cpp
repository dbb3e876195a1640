// What plugins' scripts put into the window's bars and places, kept in the
// registries and lists the built-in items use, and taken down as a whole
// when the plugin's script stops.

#include "wendle_app/app/script_items.hpp"

#include "wendle_app/app/menus.hpp"
#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_app/app/script_sections.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app_states.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_script/names/zone.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/widgets/hover_card.hpp"
#include "wendle_ui/widgets/row.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace wendle_app::app {

using wendle_script::names::ZoneName;

namespace {

    using wendle_plugin::store::Value;
    using wendle_ui::icons::Icon;

    // Null stands for an entry the script didn't give; the readers below turn it into an empty
    // optional.
    Value const* entry(Value const& description, char const* name)
    {
        return description.at(name);
    }

    // Empty both when the entry is missing and when it isn't a string, so a number given as "hint"
    // falls back to the default just as no hint would.
    std::optional<std::string> text_of(Value const& description, char const* name)
    {
        Value const* held = entry(description, name);
        if (!held || !held->as_str())
            return std::nullopt;
        return std::string(*held->as_str());
    }

    // Takes a real bool and nothing else: 1 or "true" counts as not given, and the caller's own
    // default then holds.
    std::optional<bool> flag_of(Value const& description, char const* name)
    {
        Value const* held = entry(description, name);
        auto const* flag = held ? std::get_if<bool>(&held->value) : nullptr;
        return flag ? std::optional<bool>(*flag) : std::nullopt;
    }

    /// A number as an order: clamped to 32 bits, cut towards zero, 0 for NaN.
    std::optional<std::int32_t> order_of(Value const& description)
    {
        Value const* held = entry(description, "order");
        if (!held)
            return std::nullopt;
        double number = 0;
        if (auto const* whole = std::get_if<std::int64_t>(&held->value))
            number = static_cast<double>(*whole);
        else if (auto const* real = std::get_if<double>(&held->value))
            number = *real;
        else
            return std::nullopt;
        // Has to come before the clamp and the cast: NaN passes through std::clamp unchanged, and
        // converting it to an integer is undefined.
        if (std::isnan(number))
            return 0;
        // Both 32-bit limits are exact as doubles, so the cast below stays in range: 3e9 becomes
        // 2147483647 and -2.7 becomes -2. Rounding a huge 64-bit integer to a double does no harm,
        // since it is far past the limits anyway.
        number = std::clamp(number, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
            static_cast<double>(std::numeric_limits<std::int32_t>::max()));
        return static_cast<std::int32_t>(std::trunc(number));
    }

    /// The plugin's own icon of that name once registered, else the
    /// built-in one, else the plugin icon.
    std::string icon_name(std::string_view plugin, std::optional<std::string> const& name)
    {
        if (!name || name->empty())
            return "plugin";
        // A plugin's icons are looked up under its own name first, so "star" asked for by "clock"
        // is tried as "clock.star" and wins over a built-in "star".
        std::string const own = fmt::format("{}.{}", plugin, *name);
        if (Icon::find(own))
            return own;
        // A find that as_named() answers for isn't taken as built in, so such a name falls through
        // to the plugin icon.
        if (std::optional<Icon> const builtin = Icon::find(*name); builtin && !builtin->as_named())
            return *name;
        return "plugin";
    }

    /// The word of `words` the script asked for, else the first with the
    /// warning to write in its log.
    template<std::size_t N>
    std::size_t placed(std::string const& key, std::optional<std::string> const& asked, std::string_view what,
        std::array<std::string_view, N> words, std::optional<std::string>& warning)
    {
        // Not asking is no mistake: it gives the first word without a warning.
        if (!asked)
            return 0;
        // The match is exact, so "Left" isn't "left" and ends in the warning.
        auto const found = std::ranges::find(words, std::string_view(*asked));
        if (found != words.end())
            return static_cast<std::size_t>(found - words.begin());
        warning = fmt::format("\u201c{}\u201d asked for {} \u201c{}\u201d, which isn't one of {}; it goes to {}", key,
            what, *asked, fmt::join(words, ", "), words[0]);
        // The first word doubles as the fallback, so the order in which callers list their words
        // decides the default.
        return 0;
    }

    // check() gives something back when it refuses, hence the negation. A plugin without a gate
    // may show nothing.
    bool may_show(Plugins const& plugins, std::string_view plugin)
    {
        std::optional<wendle_plugin::grants::Gate> const gate = script_gate(plugins, plugin);
        return gate && !gate->check(wendle_plugin::permission::Permission::Ui);
    }

    // Null when the plugin isn't found or has no manifest. The pointer leads into the plugin's
    // installed record, so use it within the call and don't keep it.
    wendle_plugin::manifest::Manifest const* manifest_of(Plugins const& plugins, std::string_view plugin)
    {
        wendle_plugin::installed::Installed const* installed = script_plugin(plugins, plugin);
        return installed && installed->manifest ? &*installed->manifest : nullptr;
    }

    // Splits the entries by who draws them: title-bar places are copied to `items`, button places
    // to `menus`, and the rest are read straight from `script_items` by the entries seam and
    // zone_entries.
    bool is_title_bar(std::string_view place)
    {
        return place == ZoneName::menu(ZoneName::TitlebarLeft) || place == ZoneName::menu(ZoneName::TitlebarRight);
    }

    /// Buttons the sidebar's headings and the trays draw from `menus`.
    bool is_button_place(std::string_view place)
    {
        return place.starts_with("header/") || place == ZoneName::menu(ZoneName::BoardTray)
            || place == ZoneName::menu(ZoneName::DrawingTray);
    }

    /// The title-bar items and the heading and tray buttons, made again from
    /// what scripts put up.
    void rebuild(Plugins& plugins)
    {
        // `script_items` is the source and these two lists are partly derived from it, so a change
        // to it needs a rebuild after it. The derived part is dropped whole and made again, which
        // spares matching single entries; what the lists hold for other places stays.
        std::erase_if(plugins.items, [](PluginItem const& item) { return is_title_bar(item.zone); });
        std::erase_if(plugins.menus, [](PluginMenu const& menu) { return is_button_place(menu.place); });
        // The copies follow the order of `script_items`, which is the order in which entries were
        // first added.
        for (ScriptItem const& item : plugins.script_items) {
            if (is_title_bar(item.place))
                plugins.items.push_back({ item.plugin, item.place, item.key, item.info->title, item.icon,
                    item.card_side, item.icon_color, item.card });
            else if (is_button_place(item.place))
                plugins.menus.push_back(
                    { item.plugin, item.key, item.info->title, item.place, Icon::named(item.icon, Icon::Plugin) });
        }
        plugins.menus_changed = true;
    }

    // May be called with any place, since zone_changed returns at once for one that doesn't begin
    // with "zone/".
    void announce(Plugins& plugins, std::string const& place)
    {
        script_ui::zone_changed(plugins, place);
    }

    /// The value a pick carries to the script, from the text its menu gave.
    sidebar_menus::PluginTable picked(std::string const& place, std::string const& value)
    {
        auto const is = [&](ZoneName zone) { return place == ZoneName::menu(zone); };
        // These menus give a path as their text, so a pick on a note carries { path: "a/b.md" }.
        // Here and for a tag even an empty text is passed on under its name.
        if (is(ZoneName::NoteMenu) || is(ZoneName::FileMenu) || is(ZoneName::FolderMenu) || is(ZoneName::NewNoteMenu)
            || is(ZoneName::TabMenu) || is(ZoneName::EditorMenu))
            return { { "path", value } };
        if (is(ZoneName::TagMenu))
            return { { "tag", value } };
        // Elsewhere an empty text means there is nothing to carry, and the script gets an empty
        // table.
        if (value.empty())
            return {};
        // The name "value" matters: the menu seam in attach() unwraps a table holding just that
        // entry into the bare text.
        return { { "value", value } };
    }

} // namespace

// Builds the item without touching a registry. Entries that are missing or of the wrong type take
// defaults; a side that isn't known also gives a warning, which the caller logs.
Read<wendle_ui::statusbar::StatusItem> script_status_item(
    wendle_plugin::manifest::Manifest const& manifest, std::string const& key, Value const& description)
{
    auto item = wendle_ui::statusbar::StatusItem::make(key, "");
    // The description may be a bare string, which is then the text itself; otherwise the text is
    // its "text" entry, or empty.
    if (auto const* text = std::get_if<std::string>(&description.value))
        item.text = *text;
    else
        item.text = text_of(description, "text").value_or("");
    item.hint = text_of(description, "hint").value_or(manifest.name);
    item.command = text_of(description, "command");
    if (auto color = text_of(description, "color"))
        item.color = manifest.color_ref(*color);
    if (auto color = text_of(description, "icon_color"))
        item.icon_color = manifest.color_ref(*color);
    item.plugin = manifest.id.text();
    // With no icon asked for the item keeps none, unlike a tool button, which gets the plugin
    // icon.
    if (auto icon = text_of(description, "icon"))
        item.icon = Icon::named(icon_name(manifest.id.text(), icon), Icon::Plugin);
    if (Value const* card = entry(description, "card")) {
        // Each card is read with a fresh count, so one card's reading has no bearing on the next
        // one's.
        std::uint64_t count = 0;
        item.card = wendle_plugin::view::read(*card, 0, count);
    }
    item.order = order_of(description).value_or(0);
    std::optional<std::string> warning;
    // "right" comes first and is therefore the default; index 1 is "left".
    std::size_t const side = placed(
        key, text_of(description, "side"), "a side", std::array<std::string_view, 2> { "right", "left" }, warning);
    item.side = side == 1 ? wendle_ui::statusbar::Side::Left : wendle_ui::statusbar::Side::Right;
    return { std::move(item), std::move(warning) };
}

// The toolbar's counterpart of script_status_item: same fallbacks and same way of handing the
// warning back, but a button without an icon gets the plugin icon.
Read<wendle_ui::toolbar::ToolItem> script_tool_item(
    wendle_plugin::manifest::Manifest const& manifest, std::string const& key, Value const& description)
{
    wendle_ui::toolbar::ToolItem tool;
    tool.id = key;
    tool.hint = text_of(description, "hint").value_or(manifest.name);
    // The plugin's id is the default group, so its buttons share one group unless the script names
    // others.
    tool.group = text_of(description, "group").value_or(manifest.id.text());
    tool.text = text_of(description, "text");
    tool.command = text_of(description, "command");
    if (auto color = text_of(description, "color"))
        tool.color = manifest.color_ref(*color);
    tool.plugin = manifest.id.text();
    tool.icon = Icon::named(icon_name(manifest.id.text(), text_of(description, "icon")), Icon::Plugin);
    // Buttons without an order get 900, where status items get 0.
    tool.order = order_of(description).value_or(900);
    tool.on = flag_of(description, "on").value_or(false);
    // A button is enabled unless the script says false outright; a value of another type leaves it
    // enabled too.
    tool.enabled = flag_of(description, "enabled").value_or(true);
    std::optional<std::string> warning;
    std::size_t const zone = placed(key, text_of(description, "zone"), "a zone",
        std::array<std::string_view, 3> { "left", "center", "right" }, warning);
    // The index is cast straight to the enum, so the words above must stay in the order of Zone's
    // enumerators.
    tool.zone = static_cast<wendle_ui::toolbar::Zone>(zone);
    return { std::move(tool), std::move(warning) };
}

// The side travels as a plain number in ScriptItem::card_side and is cast back to CardSide when
// the entries seam builds a menu entry. A missing or unknown side becomes Below, with no warning.
std::uint8_t entry_card_side(std::optional<std::string> const& side)
{
    using wendle_ui::widgets::CardSide;
    CardSide at = CardSide::Below;
    if (side == "right")
        at = CardSide::Right;
    else if (side == "left")
        at = CardSide::Left;
    else if (side == "above")
        at = CardSide::Above;
    return static_cast<std::uint8_t>(at);
}

namespace {

    /// Whether the plugin may keep one more of `what` beside the `own` it
    /// has; past the cap it is said once in its log.
    bool room_for(Plugins& plugins, std::string const& plugin, std::string_view what, std::size_t own, std::size_t most,
        std::string_view key)
    {
        // `own` is the count before the new one: with a cap of 3, the third comes with `own` at 2
        // and fits, the fourth with 3 and doesn't. Callers ask this just for keys not held yet, so
        // replacing still works at the cap.
        if (own < most)
            return true;
        // The set remembers what was said, as in "menu entries clock", so each kind of thing is
        // told once per plugin. forget() finds these by the plugin's name after the last space, so
        // keep that shape.
        if (plugins.items_capped.insert(fmt::format("{} {}", what, plugin)).second) {
            plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn),
                fmt::format("{}: a plugin keeps at most {} {}; no more are put up", key, most, what));
            plugins.tell_limit(plugin, std::string(what),
                fmt::format("It keeps at most {} {}: those past the first {} aren't shown", most, what, most));
        }
        return false;
    }

} // namespace

namespace script_ui {

    // Puts up, replaces or, when no look is given, takes down one status item. Without a manifest
    // or the Ui permission the request is dropped without a word.
    void status(
        Plugins& plugins, Registries& registries, std::string const& plugin, wendle_script::from_script::SetStatus said)
    {
        wendle_plugin::manifest::Manifest const* manifest = manifest_of(plugins, plugin);
        if (!manifest || !may_show(plugins, plugin))
            return;
        // The plugin's name in front keeps two plugins that chose the same item name apart.
        std::string const key = fmt::format("{}/{}", plugin, said.item);
        if (!said.look) {
            registries.status.clear(plugin, key);
            return;
        }
        // One snapshot serves both questions below: whether this key is already up, and how many
        // items the plugin has.
        std::vector<wendle_ui::statusbar::StatusItem> const kept = registries.status.kept();
        bool const known
            = std::ranges::any_of(kept, [&](auto const& item) { return item.plugin == plugin && item.id == key; });
        auto const own = static_cast<std::size_t>(
            std::ranges::count_if(kept, [&](auto const& item) { return item.plugin == plugin; }));
        // An item already up is let through at the cap, since setting it again adds nothing to the
        // count.
        if (!known && !room_for(plugins, plugin, "status items", own, ITEMS_MAX, key))
            return;
        auto [item, warning] = script_status_item(*manifest, key, *said.look);
        // The warning is about the side alone; the item still goes up, on the default side.
        if (warning)
            plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn), *warning);
        registries.status.set(plugin, std::move(item));
    }

    // Runs the same steps as status(), against the toolbar's registry.
    void tool(
        Plugins& plugins, Registries& registries, std::string const& plugin, wendle_script::from_script::SetTool said)
    {
        wendle_plugin::manifest::Manifest const* manifest = manifest_of(plugins, plugin);
        if (!manifest || !may_show(plugins, plugin))
            return;
        std::string const key = fmt::format("{}/{}", plugin, said.button);
        if (!said.look) {
            registries.tools.clear(plugin, key);
            return;
        }
        // The stored entries are pairs of owner and button, so ownership is read from the first
        // half and not from the button itself.
        auto const stored = registries.tools.stored();
        bool const known = std::ranges::any_of(
            stored, [&](auto const& kept) { return kept.first == plugin && kept.second.id == key; });
        auto const own = static_cast<std::size_t>(
            std::ranges::count_if(stored, [&](auto const& kept) { return kept.first == plugin; }));
        // Buttons are counted apart from status items: the words passed here name their own cap
        // and their own one-time warning.
        if (!known && !room_for(plugins, plugin, "formatting bar buttons", own, ITEMS_MAX, key))
            return;
        auto [tool, warning] = script_tool_item(*manifest, key, *said.look);
        if (warning)
            plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn), *warning);
        registries.tools.set(plugin, std::move(tool));
    }

    // Adds an entry or replaces the one with the same identity, then brings the derived lists up
    // to date and tells the zone's owner.
    void add_item(Plugins& plugins, std::string const& plugin, wendle_script::from_script::AddMenuItem said)
    {
        if (!may_show(plugins, plugin))
            return;
        // Plugin, place and key together identify an entry, so one key may stand in several
        // places, and plugins can't replace each other's entries.
        auto const same = std::ranges::find_if(plugins.script_items, [&](ScriptItem const& kept) {
            return kept.plugin == plugin && kept.place == said.place && kept.key == said.key;
        });
        if (same == plugins.script_items.end()) {
            auto const own = static_cast<std::size_t>(std::ranges::count_if(
                plugins.script_items, [&](ScriptItem const& kept) { return kept.plugin == plugin; }));
            if (!room_for(plugins, plugin, "menu entries", own, ENTRIES_MAX, said.key))
                return;
        }
        // A missing place is just warned about and the entry is kept, so a plugin may add to a
        // zone before its owner opens it.
        if (std::optional<std::string> missing = plugins.zone_missing(said.place))
            plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn), *missing);
        // said.info is moved from here on, so the lines below read item.info. The info is shared
        // as const: a later change comes as a new entry, not as an edit of this one.
        ScriptItem item { plugin, said.place, said.key,
            std::make_shared<wendle_script::MenuInfo const>(std::move(said.info)), {} };
        item.icon = icon_name(plugin, item.info->icon);
        item.card_side = entry_card_side(item.info->card_at);
        if (item.info->card) {
            std::uint64_t count = 0;
            item.card = std::make_shared<wendle_plugin::view::Node const>(
                wendle_plugin::view::read(*item.info->card, 0, count));
        }
        if (item.info->icon_color) {
            wendle_plugin::manifest::Manifest const* manifest = manifest_of(plugins, plugin);
            // Without a manifest to resolve it, the colour is taken as the script wrote it.
            item.icon_color = manifest ? manifest->color_ref(*item.info->icon_color) : *item.info->icon_color;
        }
        // Copied out because `item` is moved from before announce() needs the place.
        std::string const place = item.place;
        // Nothing has changed the list since `same` was found, so the iterator still holds.
        // Replacing in place keeps the entry's position; a new one goes to the end.
        if (same != plugins.script_items.end())
            *same = std::move(item);
        else
            plugins.script_items.push_back(std::move(item));
        rebuild(plugins);
        // Told last, so an owner that answers by asking for its zone's entries finds the list
        // already changed.
        announce(plugins, place);
    }

    // Doesn't ask for the Ui permission, so an entry can be taken down after the permission is
    // gone. The plugin's name is part of the match, so a script removes just its own entries.
    void remove_item(Plugins& plugins, std::string const& plugin, wendle_script::from_script::RemoveMenuItem said)
    {
        // Raised and told even when nothing went: the owner's view of its
        // zone is made again from the list either way.
        std::erase_if(plugins.script_items, [&](ScriptItem const& kept) {
            return kept.plugin == plugin && kept.place == said.place && kept.key == said.key;
        });
        rebuild(plugins);
        announce(plugins, said.place);
    }

    void add_board_card(
        PluginCards& cards, Plugins& plugins, std::string const& plugin, wendle_script::from_script::AddBoardCard said)
    {
        // The full name of a kind is "plugin/kind", so a slash inside the kind would blur where
        // the plugin's part ends.
        if (said.kind.empty() || said.kind.find('/') != std::string::npos) {
            plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn),
                fmt::format("Board card kind \u201c{}\u201d: a kind's name is one word without \u201c/\u201d, so "
                            "it isn't added",
                    said.kind));
            return;
        }
        std::size_t const own = static_cast<std::size_t>(
            std::ranges::count_if(cards.kinds(), [&](BoardCardKind const& kind) { return kind.plugin == plugin; }));
        // A kind the plugin has already added passes at the cap, as it is described anew rather
        // than added.
        if (!cards.find(plugin, said.kind) && !room_for(plugins, plugin, "board card kinds", own, ITEMS_MAX, said.kind))
            return;
        BoardCardKind kind;
        kind.plugin = plugin;
        kind.key = std::move(said.kind);
        // The label is copied before the title is moved into the text on the next line; the other
        // way round it would be read after the move.
        kind.label = said.info.title;
        kind.text = std::move(said.info.title);
        kind.icon = Icon::named(icon_name(plugin, said.info.icon), Icon::Plugin);
        kind.data = std::move(said.info.data);
        // Zero, a negative width and NaN all fail the comparison and become NaN, so one value
        // stands for no usable size. The height is treated alike.
        kind.width = said.info.width > 0 ? said.info.width : std::numeric_limits<float>::quiet_NaN();
        kind.height = said.info.height > 0 ? said.info.height : std::numeric_limits<float>::quiet_NaN();
        cards.add(std::move(kind));
    }

    void remove_board_card(
        PluginCards& cards, std::string const& plugin, wendle_script::from_script::RemoveBoardCard const& said)
    {
        // add_board_card turns down kinds with a slash, so there is none to remove under such a
        // name.
        if (said.kind.find('/') == std::string::npos)
            cards.remove(fmt::format("{}/{}", plugin, said.kind));
    }

    // Opens a place of the plugin's own, or gives a new title to one it has already opened.
    void open_zone(Plugins& plugins, std::string const& plugin, wendle_script::from_script::OpenZone said)
    {
        if (!may_show(plugins, plugin))
            return;
        // Searched before the cap is looked at, so a plugin with all its zones open can still
        // rename them.
        auto const same = std::ranges::find_if(
            plugins.zones, [&](PluginZone const& zone) { return zone.owner == plugin && zone.name == said.zone; });
        if (same != plugins.zones.end()) {
            same->title = std::move(said.title);
            return;
        }
        auto const own = static_cast<std::size_t>(
            std::ranges::count_if(plugins.zones, [&](PluginZone const& zone) { return zone.owner == plugin; }));
        // Works as room_for does, but with its own wording and its own set, keyed by the plugin
        // alone.
        if (own >= ZONES_MAX) {
            // Said once, when the first one too many comes.
            if (plugins.zones_capped.insert(plugin).second) {
                plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn),
                    fmt::format("Zone {}: a plugin opens at most {} places of its own; no more are opened", said.zone,
                        ZONES_MAX));
                plugins.tell_limit(plugin, "zones",
                    fmt::format("It opens at most {} places of its own: those past the first {} aren't opened",
                        ZONES_MAX, ZONES_MAX));
            }
            return;
        }
        plugins.zones.push_back({ plugin, std::move(said.zone), std::move(said.title) });
    }

    // Tells the owner of a zone that its entries may have changed. Places that aren't zones, or
    // whose owner can't be read, are passed over.
    void zone_changed(Plugins& plugins, std::string_view place)
    {
        constexpr std::string_view ZONE = "zone/";
        if (!place.starts_with(ZONE))
            return;
        // For "zone/clock/side" the rest is "clock/side": the part before the slash, "clock", is
        // the owner, and the event carries the whole rest. The first slash splits, so a zone's
        // name may hold further ones.
        std::string_view const rest = place.substr(ZONE.size());
        std::size_t const slash = rest.find('/');
        if (slash == std::string_view::npos)
            return;
        auto owner = wendle_plugin::manifest::PluginId::parse(rest.substr(0, slash));
        if (!owner)
            return;
        // Only the owner draws the zone's entries, so only it hears.
        plugins.bus.tell_one(*owner, wendle_plugin::events::ZoneChanged { std::string(rest) });
    }

    // Closing takes down the entries in the zone too, whichever plugin put them there. Opening it
    // again starts it empty.
    void close_zone(Plugins& plugins, std::string const& plugin, wendle_script::from_script::CloseZone said)
    {
        std::erase_if(
            plugins.zones, [&](PluginZone const& zone) { return zone.owner == plugin && zone.name == said.zone; });
        std::string const place = fmt::format("zone/{}/{}", plugin, said.zone);
        if (std::erase_if(plugins.script_items, [&](ScriptItem const& item) { return item.place == place; }) > 0)
            rebuild(plugins);
        // The owner is told even if the zone was not open or held no entries.
        announce(plugins, place);
    }

    // Lets a zone's owner, which draws the entries itself, pass a pick on to the plugin that put
    // the entry up.
    void run_entry(Plugins& plugins, std::string const& owner, wendle_script::from_script::RunEntry said)
    {
        // The place is built from the caller's own name, so a plugin can run entries in its own
        // zones but not in those of another.
        std::string const place = fmt::format("zone/{}/{}", owner, said.zone);
        bool const there = std::ranges::any_of(plugins.script_items, [&](ScriptItem const& item) {
            return item.plugin == said.plugin && item.place == place && item.key == said.entry;
        });
        if (there)
            (void)plugins.chose(said.plugin, place, said.entry, {});
    }

    // Answers an owner asking what others have put in its zone, as a list of tables in the order
    // the entries were added.
    Value zone_entries(Plugins const& plugins, std::string_view owner, std::string_view zone)
    {
        std::string const place = fmt::format("zone/{}/{}", owner, zone);
        Value::List out;
        // The owner's own entries are left out; it hears just of those from other plugins.
        for (ScriptItem const& item : plugins.script_items) {
            // The vault keeps such a plugin's entries out of the window, so
            // its owner isn't told of them either.
            if (item.place != place || item.plugin == owner || plugins.refused_the_vault(item.plugin))
                continue;
            // The icon as the window draws it, so an unknown name reads as
            // the plugin icon it falls back to.
            Value::Table entry { { "plugin", item.plugin }, { "key", item.key }, { "title", item.info->title },
                { "icon", item.icon } };
            // This is the colour as the script wrote it, not the one resolved in item.icon_color.
            // The name is left out of the table when no colour was given.
            if (item.info->icon_color)
                entry.emplace("icon_color", *item.info->icon_color);
            out.emplace_back(std::move(entry));
        }
        return Value(std::move(out));
    }

    // Undoes what the plugin's script put up, across the registries and the lists in Plugins. Each
    // step copes with a plugin that added nothing of that kind.
    void forget(Plugins& plugins, Registries& registries, std::string const& plugin)
    {
        registries.status.unregister(plugin);
        registries.tools.unregister(plugin);
        // Forgetting what was said lets a script that starts again be warned anew when it reaches
        // a cap.
        plugins.zones_capped.erase(plugin);
        // The space before the name is checked so that "clock" doesn't match "menu entries
        // my-clock". In "menu entries clock", 18 characters long, it sits at 18 - 5 - 1 = 12. The
        // size test comes first because that subtraction would wrap round on a shorter text.
        std::erase_if(plugins.items_capped, [&](std::string const& said) {
            return said.size() > plugin.size() && said.ends_with(plugin)
                && said[said.size() - plugin.size() - 1] == ' ';
        });
        registries.commands.unregister_owner(plugin);
        forget_sections(registries, plugin);
        std::erase_if(plugins.template_spaces, [&](auto const& space) { return space.second.plugin == plugin; });
        std::erase_if(plugins.card_hooks, [&](auto const& hook) { return hook.plugin == plugin; });
        // The macros are made again just when this plugin had some.
        if (plugins.looks.script_macros.erase(plugin) > 0)
            plugins.looks.rebuild_macros();
        std::erase_if(plugins.zones, [&](PluginZone const& zone) { return zone.owner == plugin; });
        // What others put in its zones goes with them.
        std::string const own = fmt::format("zone/{}/", plugin);
        std::erase_if(plugins.script_items,
            [&](ScriptItem const& item) { return item.plugin == plugin || item.place.starts_with(own); });
        // Has to follow the erasing above, since it copies from `script_items`; run earlier, it
        // would bring the plugin's buttons back.
        rebuild(plugins);
        plugins.unhandled.erase(plugin);
        // Keys taken by another plugin stay with it.
        if (plugins.key_taker == plugin)
            plugins.key_taker.reset();
    }

    // Fills in the functions through which the sidebar's menus reach the scripts. They capture
    // `plugins` by reference, so the object must stay where it is once this has run: a moved or
    // copied Plugins would carry seams that still point at the old one.
    void attach(Plugins& plugins)
    {
        sidebar_menus::PluginSeams& seams = plugins.seams;
        // The seams outlive no Plugins: they are its own member.
        seams.running = [&plugins](std::string_view plugin) { return plugins.scripts->running.contains(plugin); };
        seams.menu = [&plugins](std::string_view plugin, std::string_view place, std::string_view key,
                         sidebar_menus::PluginTable const& value) {
            Value context;
            // A lone "value" entry goes to the script as bare text, so { value: "x" } arrives as
            // "x". Anything else stays a table: { path: "a.md" } keeps its name, and an empty one
            // arrives as an empty table.
            if (value.size() == 1 && value.contains("value")) {
                context = Value(value.begin()->second);
            } else {
                Value::Table table;
                for (auto const& [name, text] : value)
                    table.emplace(name, text);
                context = Value(std::move(table));
            }
            (void)plugins.to_script(
                plugin, wendle_script::to_script::Menu { std::string(place), std::string(key), std::move(context) });
        };
        seams.may = [&plugins](std::string_view plugin, std::string_view permission) {
            std::optional<wendle_plugin::permission::Permission> const named
                = wendle_plugin::permission::Permission::from_name(permission);
            std::optional<wendle_plugin::grants::Gate> const gate = script_gate(plugins, plugin);
            // An unknown permission name and a plugin without a gate both answer no; the tests
            // come first so that neither optional is read while empty.
            return named && gate && !gate->check(*named);
        };
        // Makes the menu entries for a place afresh on each call. With `plugin` given, just that
        // plugin's are listed; `value` is the text of the thing the menu was opened on.
        seams.entries = [&plugins](std::string const& place, std::optional<std::string> const& plugin,
                            std::string const& value) {
            std::vector<sidebar_menus::PluginEntry> out;
            for (ScriptItem const& item : plugins.script_items) {
                if (item.place != place || (plugin && *plugin != item.plugin))
                    continue;
                // Kept, but offered nowhere while the vault holds it back.
                if (plugins.refused_the_vault(item.plugin))
                    continue;
                // The action carries plugin, place and key, which together identify the entry, and
                // the value already shaped for the script, so a pick needs nothing more from the
                // menu.
                MenuEntry made = MenuEntry::item(item.info->title,
                    menu_action::PluginItem { item.plugin, item.place, item.key, picked(place, value) });
                made = std::move(made).with_icon(wendle_ui::widgets::Lead::of(Icon::named(item.icon, Icon::Plugin)));
                made.icon_color = item.icon_color;
                // The side was stored by entry_card_side as a number of this same enum, so the
                // cast gives back what was chosen.
                if (item.card)
                    made.card = wendle_ui::plugin_view::held_card(
                        item.plugin, item.card, static_cast<wendle_ui::widgets::CardSide>(item.card_side));
                out.push_back({ item.key, std::move(made), item.plugin, plugins.display_name(item.plugin) });
            }
            return out;
        };
    }

} // namespace script_ui

} // namespace wendle_app::app
