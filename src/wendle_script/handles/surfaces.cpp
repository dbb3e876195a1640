/*
 * Keeps the script's panels, tabs, sections and waiting dialogs in the Host and tells the
 * application of changes by message. `add_built` checks everything first, then keeps the render
 * function, notes the surface and sends; `take_away` undoes this, dropping the callbacks before
 * its message goes. The two agree on the key alone, which is why a panel and a tab may not share
 * one. `ask` only notes a dialog and hands out its id.
 */
#include "wendle_script/handles/surfaces.hpp"

#include "wendle_script/handles/options.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace wendle_script::handles {

rune::Result<void, std::string> add_built(
    Surface kind, std::string_view key, rune::Value const& options, rune::Value render)
{
    bool const tab = kind == Surface::Tab;
    if (std::optional<std::string> refused = checked(key))
        return rune::fail(std::move(*refused));
    // The noun words the errors, and the list decides what is allowed: `wide` on a panel is
    // refused as an unknown option.
    std::string_view const noun = tab ? "a tab" : "a panel";
    auto read = tab ? Options::read(noun, options, { "title", "icon", "wide" })
                    : Options::read(noun, options, { "title", "icon" });
    if (!read)
        return rune::fail(std::move(read).error());
    auto title = read->title(noun);
    if (!title)
        return rune::fail(std::move(title).error());
    auto icon = read->text("icon");
    if (!icon)
        return rune::fail(std::move(icon).error());
    bool wide = false;
    if (tab) {
        auto flag = read->flag("wide");
        if (!flag)
            return rune::fail(std::move(flag).error());
        wide = *flag;
    }
    std::string const name(key);
    // Panels and tabs keep their callbacks in the same lists under the bare key, so a shared key
    // would mix them up. Sections aren't looked at.
    Surface const other = tab ? Surface::Panel : Surface::Tab;
    bool const clash = host::with([&](host::Host& h) {
        return std::ranges::find(h.surfaces, std::pair { name, other }) != h.surfaces.end();
    });
    if (clash)
        return rune::fail(fmt::format("\u201c{}\u201d names one of its {} already", key, tab ? "panels" : "tabs"));
    // Kept before the message goes, so the render request after it finds it.
    host::put(&host::Host::renderers, name, std::move(render));
    // Adding the same key and kind again leaves one entry, but the message below still goes out
    // with the new title and icon.
    host::with([&](host::Host& h) {
        if (std::ranges::find(h.surfaces, std::pair { name, kind }) == h.surfaces.end())
            h.surfaces.emplace_back(name, kind);
    });
    host::send(from_script::AddSurface { name, std::move(*title), std::move(*icon), wide, kind });
    return {};
}

rune::Result<void, std::string> send_suggestions(
    std::string_view name, std::string_view target, std::string_view text, rune::Value const& items)
{
    auto plain = values::from_rune_at(items, 0);
    if (!plain)
        return rune::fail(std::move(plain).error());
    host::send(from_script::Suggest { std::string(name), std::string(target), std::string(text), std::move(*plain) });
    return {};
}

void take_away(Surface kind, std::string const& key)
{
    // With the slash, so a section "s" never takes away what "st" put up.
    std::array<std::string, 4> prefixes;
    std::size_t count = 0;
    if (kind == Surface::Section) {
        for (char const* start : { "section/", "header/own/", "heading/own/", "drop/" })
            prefixes[count++] = fmt::format("{}{}/", start, key);
    } else {
        prefixes[count++] = fmt::format("panel/own/{}/", key);
    }
    host::with([&](host::Host& h) {
        std::erase(h.surfaces, std::pair { key, kind });
        std::erase_if(h.menu_items, [&](auto const& entry) {
            // Only the first `count` prefixes are tried. An unused slot is an empty text, which
            // every name starts with, so testing it would erase all menu items.
            return std::any_of(prefixes.begin(), prefixes.begin() + static_cast<std::ptrdiff_t>(count),
                [&](std::string const& prefix) { return entry.first.starts_with(prefix); });
        });
        // A section may share its key with a panel or tab, so taking the section away must leave
        // these lists alone.
        if (kind != Surface::Section) {
            for (host::Keyed host::Host::*list :
                { &host::Host::renderers, &host::Host::clickers, &host::Host::changers, &host::Host::suggesters })
                std::erase_if(h.*list, [&](auto const& entry) { return entry.first == key; });
        }
    });
    host::send(from_script::RemoveSurface { key, kind });
}

rune::Result<std::uint64_t, std::string> ask(Waiting waiting)
{
    return host::with([&](host::Host& h) -> rune::Result<std::uint64_t, std::string> {
        // Tested before the id is counted up, so a refused dialog uses up no id. With two waiting
        // a third is taken; with three the next is refused.
        if (h.waiting.size() >= WAITING_LIMIT)
            return rune::fail(fmt::format("it has {} dialogs waiting on the user already", WAITING_LIMIT));
        std::uint64_t const id = ++h.last_dialog;
        h.waiting.emplace_back(id, std::move(waiting));
        return id;
    });
}

} // namespace wendle_script::handles
