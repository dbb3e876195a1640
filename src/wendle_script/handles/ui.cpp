/*
 * Builds the script modules for views, sections, status items, formatting bar buttons and zones,
 * and gathers them in `ui_modules` with those for dialogs and wizards. A function that adds
 * something checks its key and options, keeps any callback in the Host, sends the application a
 * message and returns a handle; the handle's methods read the key back through `self_of`. Menu
 * items and buttons share `add_menu_item`, whose place text says where the item belongs and lets
 * `take_away` find its callback by prefix. Callbacks are kept before the message goes, so whatever
 * the application asks next finds them.
 */
#include "wendle_script/handles/ui.hpp"

#include "rune/adapter.hpp"
#include "rune/identity.hpp"
#include "rune/native.hpp"
#include "wendle_script/handles.hpp"
#include "wendle_script/handles/calls.hpp"
#include "wendle_script/handles/dialogs.hpp"
#include "wendle_script/handles/options.hpp"
#include "wendle_script/handles/surfaces.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"
#include "wendle_script/names/method.hpp"
#include "wendle_script/names/zone.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace wendle_script::handles {

namespace {

    using rune::Arg;
    using Built = rune::Result<rune::Module, rune::ContextError>;
    using wendle_plugin::store::Value;

    /// The title of something whose options take a title alone, after its
    /// key passed the key rule.
    rune::Result<std::string, std::string> titled(
        std::string_view noun, std::string_view key, rune::Value const& options)
    {
        // The key is checked before the options are read, so a call with both wrong hears about
        // the key. `checked` gives a refusal or nothing, so a value here means failure.
        if (std::optional<std::string> refused = checked(key))
            return rune::fail(std::move(*refused));
        auto read = Options::read(noun, options, { "title" });
        if (!read)
            return rune::fail(std::move(read).error());
        return read->title(noun);
    }

    // --- wendle::views -------------------------------------------------------

    template<typename T>
    rune::Result<rune::Value, std::string> add_view(
        rune::NativeCall& cx, Surface kind, std::string_view key, rune::Value options, rune::Value render)
    {
        // `T` is the handle the script gets and `kind` is what the application puts up. Nothing
        // here ties the two together, so a caller has to pair `Panel` with `Surface::Panel` and
        // `Tab` with `Surface::Tab`.
        if (auto added = add_built(kind, key, options, std::move(render)); !added)
            return rune::fail(std::move(added).error());
        return handle(cx, T { std::string(key) });
    }

    /// The key a view's handlers are kept under and its refresh names: a
    /// panel's or tab's own key, a card's after "card/".
    template<typename T> std::string view_key(T const& held)
    {
        // A panel's or tab's key has passed `checked` and so has no slash. A refresh of the card
        // "a" therefore names "card/a", which can't be taken for the panel "a".
        if constexpr (std::is_same_v<T, Card>)
            return "card/" + held.key;
        else
            return held.key;
    }

    // Registers `refresh` for a handle type. It only sends the view's key: the Host isn't asked
    // whether the view is still up, so a handle kept after `remove` still sends.
    template<typename T> Registered refresh_member(rune::Module& module, rune::DocLines docs)
    {
        return method(
            module, T::type(), "refresh", std::array { Arg::Any },
            [](rune::NativeCall&, rune::Value self) -> rune::Result<void, std::string> {
                auto held = self_of<T>(self);
                if (!held)
                    return rune::fail(std::move(held).error());
                host::send(from_script::Refresh { view_key(*held) });
                return {};
            },
            { "self" }, std::move(docs));
    }

    /// `on_click`, `on_change` or `on_suggest`: the newest handler kept under
    /// the view key in `list`; nothing is sent.
    template<typename T>
    Registered handler_member(
        rune::Module& module, std::string_view name, host::Keyed host::Host::*list, rune::DocLines docs)
    {
        // `list` is a pointer to a member of the Host and is captured by value, so one body serves
        // clicks, changes and suggestions. The name a script calls and the list are separate
        // arguments, and `view_members` has to pair them rightly.
        return method(
            module, T::type(), name, std::array { Arg::Any, Arg::Function },
            [list](rune::NativeCall&, rune::Value self, rune::Value handler) -> rune::Result<void, std::string> {
                auto held = self_of<T>(self);
                if (!held)
                    return rune::fail(std::move(held).error());
                host::put(list, view_key(*held), std::move(handler));
                return {};
            },
            { "self", "handler" }, std::move(docs));
    }

    // `target` and `text` pass through unchecked. `items` is converted in `send_suggestions`, and
    // a failure there becomes this method's error with nothing sent.
    template<typename T> Registered suggest_member(rune::Module& module)
    {
        return method(module, T::type(), "suggest", std::array { Arg::Any, Arg::Text, Arg::Text, Arg::Any },
            [](rune::NativeCall&, rune::Value self, std::string_view target, std::string_view text,
                rune::Value items) -> rune::Result<void, std::string> {
                auto held = self_of<T>(self);
                if (!held)
                    return rune::fail(std::move(held).error());
                return send_suggestions(view_key(*held), target, text, items);
            },
            { "self", "target", "text", "items" },
            { " What it suggests for `text` in its field `target`: a list of text, or",
                " of `#{ text, detail, icon, value }`. Shown while that's what was last",
                " typed; a pick reaches `on_change` with its `value` (its text, unless it has one)." });
    }

    /// The five members every view of a panel's kind has, in their order;
    /// `click_docs` are `on_click`'s, which a tab words its own way.
    template<typename T> Registered view_members(rune::Module& module, rune::DocLines click_docs)
    {
        // Used for `Panel` and `Tab`, whose keys never meet because `add_built` refuses a clash.
        // The lists filled here are the ones `take_away` clears by that same key, so a new kind of
        // handler needs its list added there too.
        WENDLE_REGISTER(
            refresh_member<T>(module, { " Builds it again wherever it shows: after what it shows changed." }));
        WENDLE_REGISTER(handler_member<T>(module, "on_click", &host::Host::clickers, std::move(click_docs)));
        WENDLE_REGISTER(handler_member<T>(module, "on_change", &host::Host::changers,
            { " `handler(target, value, path)` when a switch, box, field or choice in",
                " it with a `target` changes." }));
        WENDLE_REGISTER(handler_member<T>(module, "on_suggest", &host::Host::suggesters,
            { " `handler(target, text, path)` once typing pauses in a field of it that",
                " asks for suggestions (`suggest: true`): it answers with `suggest`,",
                " now or once it knows (after a fetch, say)." }));
        return suggest_member<T>(module);
    }

    // This array is the default, the set of allowed values and the list an error prints, so a new
    // place is added here once.
    constexpr std::array<std::string_view, 3> PLACES { "note", "file", "folder" };

    /// The places a card shows on, from its options' `on`.
    rune::Result<std::vector<std::string>, std::string> card_places(Options const& read)
    {
        Value const* on = read.get("on");
        // No `on` means every place. That is why an empty list is refused further down: read as no
        // places, it would give a card that shows nowhere.
        if (!on)
            return std::vector<std::string>(PLACES.begin(), PLACES.end());
        std::vector<std::string> places;
        // A single text is taken as a list of one, so `on: "note"` and `on: ["note"]` come out the
        // same.
        if (auto const* one = std::get_if<std::string>(&on->value)) {
            places.push_back(*one);
        } else if (auto const* list = std::get_if<Value::List>(&on->value)) {
            for (Value const& item : *list) {
                auto const* text = std::get_if<std::string>(&item.value);
                // An item that isn't a text fails the whole call at once, before any name is
                // compared with the known places.
                if (!text)
                    return rune::fail(std::string("its on is a list of places"));
                places.push_back(*text);
            }
            if (places.empty())
                return rune::fail(std::string("its on names no place"));
        } else {
            return rune::fail(std::string("its on is a place, or a list of them"));
        }
        // The comparison is exact, so "Note" is refused. Names are checked after both shapes are
        // read, so a single text and a list get the same error, which quotes the first unknown
        // place. A place given twice stays in the result twice.
        for (std::string const& place : places) {
            if (std::ranges::find(PLACES, place) == PLACES.end())
                return rune::fail(fmt::format("\u201c{}\u201d isn't a place it can be: {}", place,
                    fmt::join(PLACES.begin(), PLACES.end(), ", ")));
        }
        return places;
    }

    // A card doesn't go through `add_built`: it has no title, its one option is `on`, and its
    // render function goes into `carders` rather than `renderers`. It isn't noted in `h.surfaces`
    // either, so `remove` on a card does its own clearing instead of calling `take_away`.
    rune::Result<rune::Value, std::string> add_card(
        rune::NativeCall& cx, std::string_view key, rune::Value const& options, rune::Value render)
    {
        // The permission comes first, so a script without it hears of that before any fault in its
        // options.
        if (std::optional<std::string> refused = reading_notes_refused(
                "cards::add takes the notes.read permission too: a card is about what's in the vault", key))
            return rune::fail(std::move(*refused));
        auto read = Options::read("a card", options, { "on" });
        if (!read)
            return rune::fail(std::move(read).error());
        // The last step that can refuse the card. Up to here nothing has been kept or sent, so a
        // failed call leaves the Host as it was.
        auto places = card_places(*read);
        if (!places)
            return rune::fail(std::move(places).error());
        // Kept before the message goes, so the content request after it
        // finds it.
        host::put(&host::Host::carders, std::string(key), std::move(render));
        host::send(from_script::AddCard { std::string(key), std::move(*places) });
        return handle(cx, Card { std::string(key) });
    }

    // Declares the three handle types, then the functions that make them, then each type's
    // methods. A method is registered against `T::type()`, so its type is declared before it.
    Built views_module()
    {
        rune::Module module({ "wendle", "views" });
        WENDLE_REGISTER(module.declare_type(Panel::type()));
        WENDLE_REGISTER(module.declare_type(Tab::type()));
        WENDLE_REGISTER(module.declare_type(Card::type()));
        // `panel`, `tab` and `card` take the same arguments: a key, the options and a render
        // function. The options are `Arg::Any` because a bare title is allowed where
        // `Options::read` takes it.
        std::array const built { Arg::Text, Arg::Any, Arg::Function };
        WENDLE_REGISTER(function(module, "panel", built,
            [](rune::NativeCall& cx, std::string_view key, rune::Value options, rune::Value render) {
                return add_view<Panel>(cx, Surface::Panel, key, std::move(options), std::move(render));
            }));
        WENDLE_REGISTER(function(module, "tab", built,
            [](rune::NativeCall& cx, std::string_view key, rune::Value options, rune::Value render) {
                return add_view<Tab>(cx, Surface::Tab, key, std::move(options), std::move(render));
            }));
        WENDLE_REGISTER(function(module, "card", built,
            [](rune::NativeCall& cx, std::string_view key, rune::Value options, rune::Value render) {
                return add_card(cx, key, options, std::move(render));
            }));

        WENDLE_REGISTER(view_members<Panel>(
            module, { " `handler(target, path)` when something in it with a `target` is clicked." }));
        WENDLE_REGISTER(method(module, Panel::type(), "remove", std::array { Arg::Any },
            [](rune::NativeCall&, rune::Value self) -> rune::Result<void, std::string> {
                auto panel = self_of<Panel>(self);
                if (!panel)
                    return rune::fail(std::move(panel).error());
                // This drops the panel's render function, its handlers and its button's menu items
                // from the Host in one borrow, then sends the message.
                take_away(Surface::Panel, panel->key);
                return {};
            },
            { "self" }, { " Takes it away, with the command that shows and hides it." }));
        WENDLE_REGISTER(method(module, Panel::type(), "show", std::array { Arg::Any },
            [](rune::NativeCall&, rune::Value self) -> rune::Result<void, std::string> {
                auto panel = self_of<Panel>(self);
                if (!panel)
                    return rune::fail(std::move(panel).error());
                // Only the key is sent, with no look at whether the panel is still up.
                host::send(from_script::ShowPanel { std::move(panel->key) });
                return {};
            },
            { "self" }, { " Shows it in the side panel, as its command does (and doesn't hide it)." }));
        WENDLE_REGISTER(method(module, Panel::type(), "badge", std::array { Arg::Any, Arg::Integer },
            [](rune::NativeCall&, rune::Value self, std::int64_t count) -> rune::Result<void, std::string> {
                auto panel = self_of<Panel>(self);
                if (!panel)
                    return rune::fail(std::move(panel).error());
                // Never a negative count: 0 and below take the count away.
                std::optional<std::uint64_t> const shown
                    = count > 0 ? std::optional(static_cast<std::uint64_t>(count)) : std::nullopt;
                // The script's number is signed and the message's is not, so the conversion is
                // made only above zero. 5 is sent as 5; 0 and -3 are both sent as no count, and no
                // negative number can turn into a huge one.
                host::send(from_script::Badge { shown, std::move(panel->key) });
                return {};
            },
            { "self", "count" },
            { " Says how many things are waiting in it, for the count on its button:", " `0` takes the count away." }));
        WENDLE_REGISTER(
            method(module, Panel::type(), "menu", std::array { Arg::Any, Arg::Text, Arg::Any, Arg::Function },
                [](rune::NativeCall& cx, rune::Value self, std::string_view key, rune::Value options,
                    rune::Value run) -> rune::Result<rune::Value, std::string> {
                    auto panel = self_of<Panel>(self);
                    if (!panel)
                        return rune::fail(std::move(panel).error());
                    // `add_menu_item` puts the item's key after this place, so the item "clear" on
                    // the panel "stats" is kept as "panel/own/stats/clear". `take_away` erases
                    // what starts with "panel/own/stats/", so the two spellings must change
                    // together.
                    auto item = add_menu_item(fmt::format("panel/own/{}", panel->key), key, options, std::move(run));
                    if (!item)
                        return rune::fail(std::move(item).error());
                    return handle(cx, std::move(*item));
                },
                { "self", "key", "options", "run" },
                { " Adds an item to its button's right-click menu, and returns it:", " `run()` when it's picked." }));

        // A tab shares the five view members with a panel, but has no `show`, `badge` or `menu`;
        // it has `open` instead.
        WENDLE_REGISTER(view_members<Tab>(module,
            { " `handler(target, path)` when something in it with a `target` is",
                " clicked. A tab's handlers are kept under its own key, as a panel's",
                " are, so the two are told in the same words." }));
        WENDLE_REGISTER(method(module, Tab::type(), "open", std::array { Arg::Any },
            [](rune::NativeCall&, rune::Value self) -> rune::Result<void, std::string> {
                auto tab = self_of<Tab>(self);
                if (!tab)
                    return rune::fail(std::move(tab).error());
                // As with a panel's `show`, the Host isn't asked first: the key is all that goes
                // out.
                host::send(from_script::OpenTab { std::move(tab->key) });
                return {};
            },
            { "self" }, { " Opens it, in a tab." }));
        WENDLE_REGISTER(method(module, Tab::type(), "remove", std::array { Arg::Any },
            [](rune::NativeCall&, rune::Value self) -> rune::Result<void, std::string> {
                auto tab = self_of<Tab>(self);
                if (!tab)
                    return rune::fail(std::move(tab).error());
                // The kind matters: it picks the entry removed from `h.surfaces` and goes out in
                // the message, so the application knows that a tab is meant.
                take_away(Surface::Tab, tab->key);
                return {};
            },
            { "self" }, { " Takes it away, with the command that opens it." }));

        // A card gets `refresh` and `remove` only. It has none of the click, change or suggest
        // handlers, so `carders` is the one list it has an entry in.
        WENDLE_REGISTER(refresh_member<Card>(
            module, { " Builds it again for whatever it shows on: after the script's own data changed." }));
        WENDLE_REGISTER(method(module, Card::type(), "remove", std::array { Arg::Any },
            [](rune::NativeCall&, rune::Value self) -> rune::Result<void, std::string> {
                auto card = self_of<Card>(self);
                if (!card)
                    return rune::fail(std::move(card).error());
                // Dropped before the message goes, so a content request after
                // it finds none.
                host::with([&](host::Host& h) {
                    // Compared with the bare key, because `add_card` keeps it that way; the
                    // "card/" form is used for the refresh message alone. The key is moved into
                    // the message only after this search has finished with it.
                    std::erase_if(h.carders, [&](auto const& kept) { return kept.first == card->key; });
                });
                host::send(from_script::RemoveCard { std::move(card->key) });
                return {};
            },
            { "self" }, { " Takes it away." }));
        return module;
    }

    // --- wendle::sections ----------------------------------------------------

    constexpr std::array<std::string_view, 5> TAKES { "items", "notes", "files", "images", "folders" };

    /// Whether a section can take `name`: one of its kinds, or a dot and an
    /// extension of ASCII letters and digits.
    bool takes(std::string_view name)
    {
        // Kinds are matched whole and in lowercase, so "Notes" fails here and, having no dot in
        // front, fails the extension test as well.
        if (std::ranges::find(TAKES, name) != TAKES.end())
            return true;
        // At least one character must follow the dot. ".pdf" and ".PDF" pass; "." is too short,
        // "pdf" has no dot, and ".tar.gz" fails on its second dot. The size test comes first, so
        // `front` is never called on an empty name.
        return name.size() >= 2 && name.front() == '.' && std::ranges::all_of(name.substr(1), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
    }

    // Turns the `accept` argument of `on_drop` into a list of names. Unlike a card's `on`, an
    // empty list passes and is sent as it is.
    rune::Result<std::vector<std::string>, std::string> accept_names(rune::Value const& accept)
    {
        auto plain = values::from_rune_at(accept, 0);
        if (!plain)
            return rune::fail(std::move(plain).error());
        constexpr std::string_view NOT_NAMES = "what a section takes is a name, or a list of them";
        std::vector<std::string> names;
        // `plain` is this function's own converted copy, so its texts can be moved out instead of
        // copied.
        if (auto* one = std::get_if<std::string>(&plain->value)) {
            names.push_back(std::move(*one));
        } else if (auto* list = std::get_if<Value::List>(&plain->value)) {
            for (Value& item : *list) {
                auto* text = std::get_if<std::string>(&item.value);
                if (!text)
                    return rune::fail(std::string(NOT_NAMES));
                names.push_back(std::move(*text));
            }
        } else {
            return rune::fail(std::string(NOT_NAMES));
        }
        // One unknown name refuses the whole list, so a section never ends up taking only part of
        // what was asked for. The error quotes the first one that failed.
        for (std::string const& name : names) {
            if (!takes(name))
                return rune::fail(fmt::format("a section can't take \u201c{}\u201d: it takes items, notes, folders, "
                                              "files, images, or files by extension, like \".pdf\"",
                    name));
        }
        return names;
    }

    /// `menu`, `action` or `heading_menu`: an item at the section's place
    /// that starts with `prefix`.
    Registered section_item(rune::Module& module, std::string_view name, std::string_view prefix, rune::DocLines docs)
    {
        // The registered function keeps `prefix` as a view, not a copy, so the text behind it must
        // live as long as the module does. The callers pass string literals, which do; a text
        // built on the spot would dangle.
        return method(
            module, Section::type(), name, std::array { Arg::Any, Arg::Text, Arg::Any, Arg::Function },
            [prefix](rune::NativeCall& cx, rune::Value self, std::string_view key, rune::Value options,
                rune::Value run) -> rune::Result<rune::Value, std::string> {
                auto section = self_of<Section>(self);
                if (!section)
                    return rune::fail(std::move(section).error());
                // The prefix ends in a slash and the section's key follows: "header/own/" and
                // "inbox" give the place "header/own/inbox". `take_away` spells out the same
                // prefixes, so one added here has to be added there for its callbacks to go with
                // the section.
                auto item = add_menu_item(fmt::format("{}{}", prefix, section->key), key, options, std::move(run));
                if (!item)
                    return rune::fail(std::move(item).error());
                return handle(cx, std::move(*item));
            },
            { "self", "key", "options", "run" }, std::move(docs));
    }

    // A section has no render function. Its content is pushed by `set`, so the callbacks it can
    // own are its menu items, its heading's buttons and its drop handler, all kept in
    // `menu_items`.
    Built sections_module()
    {
        rune::Module module({ "wendle", "sections" });
        WENDLE_REGISTER(module.declare_type(Section::type()));
        WENDLE_REGISTER(module.function("add", Arg::Text, Arg::Any,
            [](rune::NativeCall& cx, std::string_view key,
                rune::Value options) -> rune::Result<rune::Value, std::string> {
                // A section's options are its title alone, so a bare text does as well as a table,
                // and any other option is refused.
                auto title = titled("a section", key, options);
                if (!title)
                    return rune::fail(std::move(title).error());
                std::string name(key);
                // Noted once per key, so adding the same section again doesn't double the entry.
                // Panels and tabs aren't searched: a section may have the same key as one of them.
                host::with([&](host::Host& h) {
                    if (std::ranges::find(h.surfaces, std::pair { name, Surface::Section }) == h.surfaces.end())
                        h.surfaces.emplace_back(name, Surface::Section);
                });
                // Sections share this message with panels and tabs. They have neither an icon nor
                // a width to give, hence the none and the false.
                host::send(from_script::AddSurface { name, std::move(*title), std::nullopt, false, Surface::Section });
                return handle(cx, Section { std::move(name) });
            }));
        WENDLE_REGISTER(method(module, Section::type(), "set", std::array { Arg::Any, Arg::Any },
            [](rune::NativeCall&, rune::Value self, rune::Value items) -> rune::Result<void, std::string> {
                auto section = self_of<Section>(self);
                if (!section)
                    return rune::fail(std::move(section).error());
                // The items are converted to plain data here, and only the outer shape is tested
                // afterwards. A table or a text is refused, while an empty list passes and is
                // sent.
                auto plain = values::from_rune_at(items, 0);
                if (!plain)
                    return rune::fail(std::move(plain).error());
                // Read by the application, which keeps what it can.
                if (!std::holds_alternative<Value::List>(plain->value))
                    return rune::fail(std::string("a section's items are a list"));
                host::send(from_script::SetSection { std::move(section->key), std::move(*plain) });
                return {};
            },
            { "self", "items" }, { " Replaces what it shows: a list of items." }));
        WENDLE_REGISTER(method(module, Section::type(), "remove", std::array { Arg::Any },
            [](rune::NativeCall&, rune::Value self) -> rune::Result<void, std::string> {
                auto section = self_of<Section>(self);
                if (!section)
                    return rune::fail(std::move(section).error());
                // Besides the entry in `h.surfaces`, this clears the item menus, the heading's
                // buttons and menu, and the drop handler, all found by the prefixes that carry the
                // section's key.
                take_away(Surface::Section, section->key);
                return {};
            },
            { "self" }, { " Takes it away." }));
        // These items belong to the place "section/" plus the section's key, not to one item in
        // it. One registration therefore serves all of the section's items.
        WENDLE_REGISTER(section_item(module, "menu", "section/",
            { " Adds an item to its items' right-click menu, and returns it:",
                " `run(item)` gets the id of the item the menu was opened on." }));
        WENDLE_REGISTER(method(module, Section::type(), "on_drop", std::array { Arg::Any, Arg::Any, Arg::Function },
            [](rune::NativeCall&, rune::Value self, rune::Value accept,
                rune::Value run) -> rune::Result<void, std::string> {
                auto section = self_of<Section>(self);
                if (!section)
                    return rune::fail(std::move(section).error());
                // Checked before the callback is kept, so a refused `accept` leaves an earlier
                // drop handler and what it takes untouched.
                auto names = accept_names(accept);
                if (!names)
                    return rune::fail(std::move(names).error());
                // Kept before the message goes, so a drop after it finds it.
                host::put(&host::Host::menu_items, fmt::format("drop/{}/drop", section->key), std::move(run));
                // This doesn't go through `add_menu_item`, since a drop has no title or options.
                // The callback still lies in `menu_items`, under "drop/inbox/drop" for the section
                // "inbox", where `take_away` finds it by "drop/inbox/". The section's key is moved
                // out here only after that name has been made from it.
                host::send(from_script::AcceptDrops { std::move(section->key), std::move(*names) });
                return {};
            },
            { "self", "accept", "run" },
            { " What can be dropped on it, and `run(drop)` when something is:",
                " `accept` names what it takes, or lists them." }));
        // The place starts with "header/", which `holds_buttons` accepts, so the entry returned
        // can be given a menu of its own. The heading's menu items below start with "heading/" and
        // can't.
        WENDLE_REGISTER(section_item(module, "action", "header/own/",
            { " Adds a button to its heading, and returns it: `run()` when it's clicked." }));
        WENDLE_REGISTER(section_item(module, "heading_menu", "heading/own/",
            { " Adds an item to its heading's right-click menu, and returns it: `run()` when it's picked." }));
        return module;
    }

    // --- wendle::status and wendle::tools -----------------------------------

    constexpr std::array<std::string_view, 9> STATUS_KEYS { "text", "icon", "hint", "side", "card", "order", "color",
        "command", "icon_color" };
    // The two lists differ on purpose: `zone`, `group`, `on` and `enabled` are for a button only,
    // while `side`, `hint`'s companion `card` and `icon_color` are for a status item only.
    constexpr std::array<std::string_view, 10> TOOL_KEYS { "icon", "text", "hint", "command", "zone", "group", "order",
        "on", "enabled", "color" };

    /// The most characters a status item's text and hint hold: the bar has
    /// room for a line, and its tooltip for a few more.
    constexpr std::size_t STATUS_TEXT_MOST = 1000;

    // Counts the bytes of UTF-8 that start a character and skips the continuation bytes, whose top
    // two bits are 10. "é" is the bytes C3 A9: C3 is counted, A9 is not, which makes one. A mark
    // encoded separately from its letter counts as a character too.
    std::size_t characters(std::string_view text)
    {
        return static_cast<std::size_t>(
            std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }

    /// A status item's text or hint past the bound is refused, so the
    /// plugin hears of it rather than the bar holding it.
    std::optional<std::string> too_long(Value::Table const& item)
    {
        // `text` is looked at before `hint`, so with both too long the error is about `text`. A
        // missing key, or a value that isn't text, is passed over here rather than refused.
        for (std::string_view key : { std::string_view("text"), std::string_view("hint") }) {
            auto const found = item.find(std::string(key));
            if (found == item.end())
                continue;
            auto const* text = std::get_if<std::string>(&found->second.value);
            if (!text)
                continue;
            std::size_t const n = characters(*text);
            // The bound itself is allowed: 1000 characters pass and 1001 are refused. As
            // characters are counted and not bytes, a thousand "é" pass although they take 2000
            // bytes.
            if (n > STATUS_TEXT_MOST)
                return fmt::format(
                    "a status item's {} is at most {} characters; this one has {}", key, STATUS_TEXT_MOST, n);
        }
        return std::nullopt;
    }

    /// The item a `set` sends, checked for its shape, its keys and the
    /// length of a status item's texts only: the application reads the
    /// values.
    rune::Result<Value, std::string> item_of(rune::Value const& given, bool status)
    {
        // The value is converted first, and the checks then read the plain copy. The kinds of the
        // values inside aren't tested: a number under `icon` goes through as given.
        auto plain = values::from_rune_at(given, 0);
        if (!plain)
            return rune::fail(std::move(plain).error());
        std::string_view const noun = status ? "a status item" : "a formatting bar button";
        // A bare text is short for a table with `text` alone, so "Saved" becomes `{ text: "Saved"
        // }`. Only a status item has this short form; for a button a text falls through to the
        // error below.
        if (auto* text = std::get_if<std::string>(&plain->value); text && status) {
            Value::Table item { { "text", std::move(*text) } };
            // This path returns early and never reaches the length check at the end, so it needs
            // its own.
            if (std::optional<std::string> refused = too_long(item))
                return rune::fail(std::move(*refused));
            return Value(std::move(item));
        }
        auto const* table = std::get_if<Value::Table>(&plain->value);
        if (!table)
            return rune::fail(std::string(status ? "a status item is text, or an object with its text"
                                                 : "a formatting bar button is an object with its icon and command"));
        // A single unknown key refuses the whole item, so a misspelt option is reported instead of
        // being dropped. `color` is known to both kinds, while `side` on a button is refused.
        for (auto const& [key, held] : *table) {
            bool const known = status ? std::ranges::find(STATUS_KEYS, key) != STATUS_KEYS.end()
                                      : std::ranges::find(TOOL_KEYS, key) != TOOL_KEYS.end();
            if (!known)
                return rune::fail(fmt::format("{} has no option \u201c{}\u201d", noun, key));
        }
        // Only status items have a bound on their texts; a button's `text` and `hint` go out at
        // any length.
        if (status) {
            if (std::optional<std::string> refused = too_long(*table))
                return rune::fail(std::move(*refused));
        }
        return std::move(*plain);
    }

    // Builds `wendle::status` and `wendle::tools` from one body. The Host keeps nothing for these
    // items, as they have no callbacks: a click runs the `command` named in the item. `name` has
    // to be the module that `T`'s descriptor gives.
    template<typename T> Built item_module(std::string_view name, rune::DocLines set_docs, rune::DocLines remove_docs)
    {
        // Chosen by type at compile time. Whatever isn't `Status` is treated as a button, so a
        // third kind of item would need more than this test.
        constexpr bool STATUS = std::is_same_v<T, Status>;
        rune::Module module({ "wendle", name });
        WENDLE_REGISTER(module.declare_type(T::type()));
        // Naming an item shows nothing: its first `set` does.
        WENDLE_REGISTER(module.function(
            "add", Arg::Text, [](rune::NativeCall& cx, std::string_view key) -> rune::Result<rune::Value, std::string> {
                // `add` checks the key and makes a handle, and that is all. Adding the same key
                // twice gives two handles for the same item, and the later `set` through either
                // one is the one sent last.
                if (std::optional<std::string> refused = checked(key))
                    return rune::fail(std::move(*refused));
                return handle(cx, T { std::string(key) });
            }));
        WENDLE_REGISTER(method(
            module, T::type(), "set", std::array { Arg::Any, Arg::Any },
            [](rune::NativeCall&, rune::Value self, rune::Value item) -> rune::Result<void, std::string> {
                auto held = self_of<T>(self);
                if (!held)
                    return rune::fail(std::move(held).error());
                // The item is checked in full before the message is built, so a refused `set`
                // sends nothing.
                auto checked_item = item_of(item, STATUS);
                if (!checked_item)
                    return rune::fail(std::move(checked_item).error());
                // The branch is settled at compile time, since the two messages are different
                // types. The key is moved into the message, so `held` must not be used for its key
                // afterwards.
                if constexpr (STATUS)
                    host::send(from_script::SetStatus { std::move(held->key), std::move(*checked_item) });
                else
                    host::send(from_script::SetTool { std::move(held->key), std::move(*checked_item) });
                return {};
            },
            { "self", "item" }, std::move(set_docs)));
        WENDLE_REGISTER(method(
            module, T::type(), "remove", std::array { Arg::Any },
            [](rune::NativeCall&, rune::Value self) -> rune::Result<void, std::string> {
                auto held = self_of<T>(self);
                if (!held)
                    return rune::fail(std::move(held).error());
                // Removing is the same message as `set` with no item in it. The key stays valid in
                // the script's handle, so `set` can follow at any time.
                if constexpr (STATUS)
                    host::send(from_script::SetStatus { std::move(held->key), std::nullopt });
                else
                    host::send(from_script::SetTool { std::move(held->key), std::nullopt });
                return {};
            },
            { "self" }, std::move(remove_docs)));
        return module;
    }

    // --- wendle::zones -------------------------------------------------------

    constexpr std::string_view NOT_A_ZONE = "zones::add takes one of wendle's places first (Zone::NoteMenu, "
                                            "Zone::TitlebarLeft \u2026) or the name of a plugin's own, like "
                                            "\"acme.tasks/toolbar\"";

    // Covers both sides of a zone: `add` puts an entry into a place and gives an `Entry`, while
    // `open` makes a place of the plugin's own and gives an `OwnZone`.
    Built zones_module()
    {
        rune::Module module({ "wendle", "zones" });
        WENDLE_REGISTER(module.declare_type(Entry::type()));
        WENDLE_REGISTER(module.declare_type(OwnZone::type()));
        // The zone is `Arg::Any` because it may be one of the built-in names or a text; `place_of`
        // sorts out which and words the error.
        WENDLE_REGISTER(function(module, "add", std::array { Arg::Any, Arg::Text, Arg::Any, Arg::Function },
            [](rune::NativeCall& cx, rune::Value zone, std::string_view key, rune::Value options,
                rune::Value run) -> rune::Result<rune::Value, std::string> {
                // The place first: a bad zone is told before a bad key.
                auto place = place_of(zone);
                if (!place)
                    return rune::fail(std::move(place).error());
                auto entry = add_menu_item(std::move(*place), key, options, std::move(run));
                if (!entry)
                    return rune::fail(std::move(entry).error());
                return handle(cx, std::move(*entry));
            }));
        WENDLE_REGISTER(module.function("open", Arg::Text, Arg::Any,
            [](rune::NativeCall& cx, std::string_view key,
                rune::Value options) -> rune::Result<rune::Value, std::string> {
                // Reads the key and title just as a section does, with "a place" as the noun, so
                // the errors say for instance that a place needs a title.
                auto title = titled("a place", key, options);
                if (!title)
                    return rune::fail(std::move(title).error());
                // Nothing is kept here: the application holds the zone.
                host::send(from_script::OpenZone { std::string(key), std::move(*title) });
                return handle(cx, OwnZone { std::string(key) });
            }));

        // Serves entries from every source, as the menu and action methods of panels and sections
        // return the same `Entry` type.
        WENDLE_REGISTER(method(module, Entry::type(), "remove", std::array { Arg::Any },
            [](rune::NativeCall&, rune::Value self) -> rune::Result<void, std::string> {
                auto entry = self_of<Entry>(self);
                if (!entry)
                    return rune::fail(std::move(entry).error());
                // Joined just as `add_menu_item` joins it, or the callback wouldn't be found. The
                // name is made first because both parts are moved into the message afterwards.
                std::string const name = entry->place + "/" + entry->key;
                host::with([&](host::Host& h) {
                    std::erase_if(h.menu_items, [&](auto const& kept) { return kept.first == name; });
                });
                host::send(from_script::RemoveMenuItem { std::move(entry->place), std::move(entry->key) });
                return {};
            },
            { "self" }, { " Takes it out of the place it was put in." }));
        WENDLE_REGISTER(
            method(module, Entry::type(), "menu", std::array { Arg::Any, Arg::Text, Arg::Any, Arg::Function },
                [](rune::NativeCall& cx, rune::Value self, std::string_view key, rune::Value options,
                    rune::Value run) -> rune::Result<rune::Value, std::string> {
                    auto entry = self_of<Entry>(self);
                    if (!entry)
                        return rune::fail(std::move(entry).error());
                    // Tested on the place the entry sits in, before the new item's key or options
                    // are looked at. An entry made by this method sits in a place starting with
                    // "button/", which is neither of the prefixes the test looks for.
                    if (!holds_buttons(entry->place))
                        return rune::fail(std::string("only a button has a menu of its own: one zones::add put in a "
                                                      "place that holds buttons, or a section's own action"));
                    // The button's whole name becomes part of the place. For the button "add" in
                    // "header/own/inbox", the item "more" is kept as
                    // "button/header/own/inbox/add/more", apart from the items of any other
                    // button.
                    auto item = add_menu_item(
                        fmt::format("button/{}/{}", entry->place, entry->key), key, options, std::move(run));
                    if (!item)
                        return rune::fail(std::move(item).error());
                    return handle(cx, std::move(*item));
                },
                { "self", "key", "options", "run" },
                { " On a button (one in a place that holds buttons, or a section's own): an item in the button's own "
                  "right-click menu, which `run()` runs." }));

        WENDLE_REGISTER(method(module, OwnZone::type(), "entries", std::array { Arg::Any },
            [](rune::NativeCall&, rune::Value self) -> rune::Result<rune::Value, std::string> {
                auto zone = self_of<OwnZone>(self);
                if (!zone)
                    return rune::fail(std::move(zone).error());
                // A question to the application rather than a look into the Host, because other
                // plugins' entries aren't kept on this script's side.
                return host::list_of(question::ZoneEntries { std::move(zone->key) });
            },
            { "self" },
            { " What other plugins have put in it: a list of `#{ plugin, key, title, icon, icon_color }`, in the "
              "order they came. Empty while nobody has." }));
        WENDLE_REGISTER(method(module, OwnZone::type(), "run", std::array { Arg::Any, Arg::Text, Arg::Text },
            [](rune::NativeCall&, rune::Value self, std::string_view plugin,
                std::string_view entry) -> rune::Result<void, std::string> {
                auto zone = self_of<OwnZone>(self);
                if (!zone)
                    return rune::fail(std::move(zone).error());
                // `plugin` and `entry` are passed on as given: neither is checked for its form or
                // for being in the zone. They are the `plugin` and `key` fields that `entries`
                // lists.
                host::send(from_script::RunEntry { std::move(zone->key), std::string(plugin), std::string(entry) });
                return {};
            },
            { "self", "plugin", "entry" },
            { " Runs one of them: the plugin that put it there hears it, as it would hear one of wendle's own "
              "places. The owner decides what a press on what it drew means, so nothing runs behind its back." }));
        WENDLE_REGISTER(method(module, OwnZone::type(), "close", std::array { Arg::Any },
            [](rune::NativeCall&, rune::Value self) -> rune::Result<void, std::string> {
                auto zone = self_of<OwnZone>(self);
                if (!zone)
                    return rune::fail(std::move(zone).error());
                // There is nothing to clear in the Host, since `open` kept nothing there.
                host::send(from_script::CloseZone { std::move(zone->key) });
                return {};
            },
            { "self" }, { " Takes the place away, with whatever others put in it." }));
        return module;
    }

} // namespace

// Built once and shared by all callers. The module and type name given here have to agree with the
// module that declares the type and with the path written for it.
rune::TypeDesc const& Panel::type()
{
    static rune::TypeDesc const desc
        = make_desc("views", "Panel", [](rune::TextSink& sink) { return sink.write("::wendle::views::Panel"); });
    return desc;
}

// A separate descriptor from `Panel`'s, although both handles hold just a key: the type is what
// lets `self_of` tell a tab from a panel.
rune::TypeDesc const& Tab::type()
{
    static rune::TypeDesc const desc
        = make_desc("views", "Tab", [](rune::TextSink& sink) { return sink.write("::wendle::views::Tab"); });
    return desc;
}

// A card's type lives in the `views` module beside the other two, though its callbacks are kept in
// a list of its own.
rune::TypeDesc const& Card::type()
{
    static rune::TypeDesc const desc
        = make_desc("views", "Card", [](rune::TextSink& sink) { return sink.write("::wendle::views::Card"); });
    return desc;
}

// The one handle type of the `sections` module. What its `menu`, `action` and `heading_menu`
// return is an `Entry`, declared by `zones`.
rune::TypeDesc const& Section::type()
{
    static rune::TypeDesc const desc = make_desc(
        "sections", "Section", [](rune::TextSink& sink) { return sink.write("::wendle::sections::Section"); });
    return desc;
}

// `item_module` reaches this through `T::type()`, so the module name here must be the "status"
// that `ui_modules` passes.
rune::TypeDesc const& Status::type()
{
    static rune::TypeDesc const desc
        = make_desc("status", "Status", [](rune::TextSink& sink) { return sink.write("::wendle::status::Status"); });
    return desc;
}

// The counterpart for the formatting bar; here the module name must be "tools".
rune::TypeDesc const& Tool::type()
{
    static rune::TypeDesc const desc
        = make_desc("tools", "Tool", [](rune::TextSink& sink) { return sink.write("::wendle::tools::Tool"); });
    return desc;
}

// Declared in `zones`, yet also returned by methods in `views` and `sections`. Those modules rely
// on `zones` being installed for the entry's `remove` and `menu` to exist.
rune::TypeDesc const& Entry::type()
{
    static rune::TypeDesc const desc
        = make_desc("zones", "Entry", [](rune::TextSink& sink) { return sink.write("::wendle::zones::Entry"); });
    return desc;
}

// Kept apart from `Entry` because the rights differ: this is a place the plugin owns and can
// close, while an `Entry` is something put into a place.
rune::TypeDesc const& OwnZone::type()
{
    static rune::TypeDesc const desc
        = make_desc("zones", "OwnZone", [](rune::TextSink& sink) { return sink.write("::wendle::zones::OwnZone"); });
    return desc;
}

// Tells whether an entry in `place` is a button, and so may have a menu. "header/own/inbox" is
// one; "heading/own/inbox", "panel/own/stats" and "section/inbox" are not. The two trays are
// compared whole, as they have no prefix to go by.
bool holds_buttons(std::string_view place)
{
    using names::ZoneName;
    // "header/" and never "heading/": a heading's menu is a menu.
    return place.starts_with("header/") || place.starts_with("titlebar/")
        || place == ZoneName::menu(ZoneName::BoardTray) || place == ZoneName::menu(ZoneName::DrawingTray);
}

} // namespace wendle_script::handles

namespace wendle_script::names {

// Gives the place text of a built-in zone. The table is read by index, so it needs an entry for
// each zone, in the same order.
std::string_view ZoneName::menu(ZoneName zone)
{
    return MENUS[zone.index()];
}

} // namespace wendle_script::names

namespace wendle_script::handles {

// Turns the first argument of `zones::add` into a place text. A `ZoneName` gives its fixed text; a
// text names another plugin's zone and is checked for its form only, not for whether that zone is
// open.
rune::Result<std::string, std::string> place_of(rune::Value const& zone)
{
    // The type is compared before borrowing, so a text isn't reported as a failed borrow but goes
    // on to the second form.
    if (zone.native_type_hash() == names::ZoneName::type().hash.value) {
        auto named = zone.borrow_ref<names::ZoneName>(names::ZoneName::type());
        if (!named)
            return rune::fail(named.error().describe());
        return std::string(names::ZoneName::menu(**named));
    }
    // A value that can't be converted and one that isn't a text get the same explanation of what a
    // place may be, as the conversion's own words wouldn't help with that.
    auto plain = values::from_rune_at(zone, 0);
    std::string const* text = plain ? std::get_if<std::string>(&plain->value) : nullptr;
    if (!text)
        return rune::fail(std::string(NOT_A_ZONE));
    std::size_t const slash = text->find('/');
    // Both halves must be valid keys, and no refusal from `checked` means valid.
    // "acme.tasks/toolbar" passes. "toolbar" has no slash, "/toolbar" has an empty id, and in
    // "a/b/c" the second half is "b/c", whose slash isn't allowed in a key. Without a slash the
    // test stops before either half is cut.
    bool const named = slash != std::string::npos && !checked(std::string_view(*text).substr(0, slash))
        && !checked(std::string_view(*text).substr(slash + 1));
    if (!named)
        return rune::fail(fmt::format("\u201c{}\u201d isn't a place: a plugin's is its id, a slash, and its key, "
                                      "like acme.tasks/toolbar",
            *text));
    // The prefix keeps plugin zones apart from the other places. A plugin with the id "header"
    // gives "zone/header/bar", which `holds_buttons` doesn't mistake for a section's heading.
    return "zone/" + *text;
}

// The one way a menu item or button is added, whichever module asks. `place` comes from the caller
// and isn't checked here; the key and options are. All checks come before the callback is kept, so
// a refused item leaves no trace in the Host or the application.
rune::Result<Entry, std::string> add_menu_item(
    std::string place, std::string_view key, rune::Value const& options, rune::Value run)
{
    if (std::optional<std::string> refused = checked(key))
        return rune::fail(std::move(*refused));
    constexpr std::string_view NOUN = "a menu item";
    // An option outside this list is refused before any known one is read, so a misspelt name is
    // reported ahead of a missing title.
    auto read = Options::read(NOUN, options, { "title", "icon", "icon_color", "card", "card_at" });
    if (!read)
        return rune::fail(std::move(read).error());
    MenuInfo info;
    // Read before the title, so a call with a wrong `card_at` and no title hears about `card_at`.
    // The order of these reads is the order in which errors are told.
    auto side = read->text("card_at");
    if (!side)
        return rune::fail(std::move(side).error());
    // Two layers: the read can fail, and a read that worked can still hold none. An absent
    // `card_at` skips the comparison and stays none in the message.
    if (*side) {
        auto const& sides = names::SideName::IDS;
        if (std::ranges::find(sides, std::string_view(**side)) == std::end(sides))
            return rune::fail(fmt::format("its card_at is a side: Side::Left, Side::Right, Side::Above or "
                                          "Side::Below, not \u201c{}\u201d",
                **side));
    }
    // Moved only now, because the comparison and its error text above still read it.
    info.card_at = std::move(*side);
    auto title = read->title(NOUN);
    if (!title)
        return rune::fail(std::move(title).error());
    info.title = std::move(*title);
    auto icon = read->text("icon");
    if (!icon)
        return rune::fail(std::move(icon).error());
    info.icon = std::move(*icon);
    auto color = read->text("icon_color");
    if (!color)
        return rune::fail(std::move(color).error());
    info.icon_color = std::move(*color);
    // The card is copied as given, with no check of its shape. It may stand without a `card_at`,
    // and the other way round, as neither is tested against the other.
    if (Value const* card = read->get("card"))
        info.card = *card;
    // Kept before the message goes, so the pick that follows finds it.
    host::put(&host::Host::menu_items, fmt::format("{}/{}", place, key), std::move(run));
    // `place` is copied into the message because the handle returned below still needs it; only
    // there is it moved. The callback's name joins the same two parts with a slash, which
    // `Entry`'s `remove` rebuilds.
    host::send(from_script::AddMenuItem { place, std::string(key), std::move(info) });
    return Entry { std::move(place), std::string(key) };
}

// Gathers the modules in a fixed order. The result is all of them or an error, never a partial
// list.
rune::Result<std::vector<rune::Module>, rune::ContextError> ui_modules()
{
    std::vector<rune::Module> out;
    // A builder returns a module or an error, but `WENDLE_REGISTER` is used here on results that
    // carry no value. This stores the module and passes on just success or the error.
    auto const add = [&](Built built) -> Registered {
        if (!built)
            return rune::fail(std::move(built).error());
        out.push_back(std::move(*built));
        return {};
    };
    WENDLE_REGISTER(add(views_module()));
    WENDLE_REGISTER(add(sections_module()));
    // The type argument and the name have to match: `Status` goes with "status" and `Tool` with
    // "tools", as their descriptors say. The texts are what a script's author reads for `set` and
    // `remove`.
    WENDLE_REGISTER(add(item_module<Status>("status",
        { " Shows it, or changes it: its text, or `#{ text, icon, hint, command, side, order, color }`." },
        { " Hides it; `set` shows it again." })));
    WENDLE_REGISTER(add(item_module<Tool>("tools",
        { " Shows it, or changes it: `#{ icon, text, hint, command, zone, group, order, on, enabled, color }`.", "",
            " `command` is a command's id, wendle's own or the plugin's, run the way a shortcut runs it. `zone` is "
            "`left`, `center` or `right`, and `order` says where among the bar's own buttons it goes: wendle's "
            "leave a hundred between them, so 205 sits between bold and italic." },
        { " Takes it out of the bar; `set` puts it back." })));
    // Its `Entry` type is what the view and section modules hand out for menu items, so leaving
    // this module out would take the methods from those handles as well.
    WENDLE_REGISTER(add(zones_module()));
    WENDLE_REGISTER(add(dialogs_module()));
    WENDLE_REGISTER(add(wizards_module()));
    return out;
}

} // namespace wendle_script::handles
