/*
 * Keeps the icons registered at run time in one process-wide table that is keyed by named index
 * and guarded by its mutex. Registering claims the name, decodes or checks the picture with no
 * lock held, and then swaps the finished entry in through put. The table's generation moves when a
 * name gains or loses its entry, which tells registered_by_name whether its sorted list still
 * holds. Source labels live apart, under a mutex of their own, so reading them never waits on the
 * icon table.
 */
#include "wendle_ui/icons/registry.hpp"

#include <algorithm>
#include <utility>

#include "wendle_plugin/drawing.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/icons/picture.hpp"
#include "wendle_ui/svg_motion.hpp"

namespace wendle_ui::icons {

using wendle_shared::ErrorKind;
using wendle_shared::fail;

namespace {

    struct Sources {
        std::mutex mutex;
        std::unordered_map<std::string, std::string> labels;
    };

    Sources& sources()
    {
        static Sources s;
        return s;
    }

    // Limits passed to svg_motion::frames; at 24 frames a second, 96 frames cover 4 seconds.
    constexpr std::size_t MOST_FRAMES = 96;
    constexpr double FRAMES_PER_SECOND = 24.0;

    // Compares plain ASCII ranges, so capitals, spaces and the bytes of any non-ASCII letter are
    // refused whatever the locale.
    bool name_character(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    }

    void put(std::uint32_t index, Registered entry)
    {
        // The entry replaced is dropped after the lock goes: releasing its
        // textures need not hold up painters.
        Registered old;
        registered::Table& table = registered::table();
        {
            std::lock_guard lock(table.mutex);
            // try_emplace leaves entry untouched when the index is already present, which is why
            // the other branch may still move from it.
            auto [it, inserted] = table.entries.try_emplace(index, std::move(entry));
            // The generation stays put on a replacement: the set of names is the same, so the
            // cached order in by_name is still right.
            if (inserted)
                ++table.generation;
            else {
                old = std::move(it->second);
                it->second = std::move(entry);
            }
        }
    }

    std::string quoted(std::string_view name)
    {
        return "\u201c" + std::string(name) + "\u201d";
    }

    // Looks at the first byte that isn't white space. Empty or blank input answers false and so
    // goes to the PNG decoder.
    bool starts_as_svg(std::string_view bytes)
    {
        std::size_t first = bytes.find_first_not_of("\t\n\f\r ");
        return first != std::string_view::npos && bytes[first] == '<';
    }

} // namespace

namespace registered {
    // A function-local static is built on the first call, and the language makes that first call
    // safe from several threads.
    Table& table()
    {
        static Table t;
        return t;
    }
} // namespace registered

// The spelling is checked before Icon::named runs, so a badly formed name creates nothing. A
// well-formed name that comes back without a Named belongs to a built-in and is refused too.
wendle_shared::Result<Named> claim(std::string_view name, Icon fallback)
{
    bool well_formed = !name.empty();
    for (char c : name)
        well_formed = well_formed && name_character(c);
    if (!well_formed)
        return fail(ErrorKind::InvalidInput,
            quoted(name) + " can't name an icon: use lowercase letters, digits, dots and dashes");
    Icon icon = Icon::named(name, fallback);
    std::optional<Named> named = icon.as_named();
    if (!named)
        return fail(ErrorKind::InvalidInput, quoted(name) + " is a built-in icon; icon packs are what replace those");
    return *named;
}

// All or nothing: one unreadable frame discards the rest, and register_icon then tries the same
// bytes as a still picture.
std::optional<std::vector<gui::ColorImage>> decode_moving(std::vector<std::string> const& frames)
{
    std::vector<gui::ColorImage> images;
    images.reserve(frames.size());
    for (std::string const& frame : frames) {
        std::optional<gui::ColorImage> image = rasterize_svg(frame);
        if (!image)
            return std::nullopt;
        images.push_back(std::move(*image));
    }
    return images;
}

// Tries the bytes as an animation first and as a still picture second. The name is claimed before
// any decoding, so on a decoding failure the caller gets an error while the name exists with its
// fallback, and an earlier entry under it stays in place.
wendle_shared::Result<Icon> register_icon(std::string_view name, std::string_view bytes, bool tint, Icon fallback)
{
    Named named = WENDLE_TRY(claim(name, fallback));
    // Everything below is decoding, with no lock held.
    if (wendle_shared::utf8::is_valid(bytes)) {
        if (auto motion = svg_motion::frames(bytes, MOST_FRAMES, FRAMES_PER_SECOND)) {
            if (auto frames = decode_moving(motion->texts)) {
                if (tint) {
                    for (gui::ColorImage& frame : *frames)
                        mask(frame);
                }
                // Read before the frames are moved away below; textures needs exactly one empty
                // slot for each frame.
                std::size_t count = frames->size();
                put(named.index,
                    registered::Moving { std::move(*frames), std::vector<std::optional<gui::TextureHandle>>(count),
                        motion->duration, motion->loops, tint });
                return Icon(named);
            }
        }
    }
    std::optional<gui::ColorImage> image = starts_as_svg(bytes) ? rasterize_svg(bytes) : decode_png(bytes);
    if (!image)
        return fail(ErrorKind::InvalidData, "the image for " + quoted(name) + " isn't an SVG or PNG that can be read");
    if (tint)
        mask(*image);
    // The picture is masked before it goes in, because a painter may read the entry as soon as put
    // lets the lock go.
    put(named.index, registered::Picture { std::nullopt, std::move(*image), tint });
    return Icon(named);
}

// The check comes before the claim, and the canvas is moved into shared const storage only once
// both have passed, so painters can hold it without the table's lock.
wendle_shared::Result<Icon> register_drawn(std::string_view name, canvas::Canvas canvas, Icon fallback)
{
    if (std::optional<std::string> problem = wendle_plugin::drawing::check(canvas.parts))
        return fail(ErrorKind::InvalidInput, std::move(*problem));
    Named named = WENDLE_TRY(claim(name, fallback));
    put(named.index, registered::Drawn { std::make_shared<canvas::Canvas const>(std::move(canvas)) });
    return Icon(named);
}

void unregister(std::string_view name)
{
    std::optional<Icon> icon = Icon::find(name);
    std::optional<Named> named = icon ? icon->as_named() : std::nullopt;
    if (!named)
        return;
    // Declared outside the locked block so that the removed entry, with its textures, is destroyed
    // after the mutex is released.
    std::optional<Registered> old;
    registered::Table& table = registered::table();
    {
        std::lock_guard lock(table.mutex);
        auto it = table.entries.find(named->index);
        if (it == table.entries.end())
            return;
        old = std::move(it->second);
        table.entries.erase(it);
        ++table.generation;
    }
}

void name_source(std::string_view source, std::string_view label)
{
    std::lock_guard lock(sources().mutex);
    sources().labels.insert_or_assign(std::string(source), std::string(label));
}

// Splits at the last dot, so "pack.sub.star" asks for the label of "pack.sub" and gets "pack.sub"
// back when none was recorded. The label is returned as a copy, since the map may change once the
// lock goes.
std::optional<std::string> source_of(std::string_view name)
{
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string id(name.substr(0, dot));
    std::lock_guard lock(sources().mutex);
    auto it = sources().labels.find(id);
    if (it != sources().labels.end())
        return it->second;
    return id;
}

bool any_registered()
{
    registered::Table& table = registered::table();
    std::lock_guard lock(table.mutex);
    return !table.entries.empty();
}

bool is_registered(Icon icon)
{
    std::optional<Named> named = icon.as_named();
    if (!named)
        return false;
    registered::Table& table = registered::table();
    std::lock_guard lock(table.mutex);
    return table.entries.contains(named->index);
}

std::vector<Icon> registered_icons()
{
    std::vector<Icon> out;
    registered::Table& table = registered::table();
    std::lock_guard lock(table.mutex);
    out.reserve(table.entries.size());
    for (auto const& [index, entry] : table.entries)
        out.push_back(Icon(Named { index }));
    return out;
}

// Returns the cached list while the generation matches. Otherwise it copies the indices under the
// lock, sorts them outside it and takes the lock again to store the result. Two callers may sort
// at the same time; each still gets a complete list.
std::shared_ptr<std::vector<Icon> const> registered_by_name()
{
    registered::Table& table = registered::table();
    std::vector<Icon> icons;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(table.mutex);
        if (table.by_name && table.by_name_generation == table.generation)
            return table.by_name;
        generation = table.generation;
        icons.reserve(table.entries.size());
        for (auto const& [index, entry] : table.entries)
            icons.push_back(Icon(Named { index }));
    }
    // Sorted without the lock: the names are behind the name table's own.
    std::vector<std::pair<std::string_view, Icon>> named;
    named.reserve(icons.size());
    for (Icon const icon : icons)
        named.emplace_back(icon.name(), icon);
    // Orders by name alone; the icon itself is not compared.
    std::ranges::sort(named, {}, &std::pair<std::string_view, Icon>::first);
    for (std::size_t i = 0; i < named.size(); ++i)
        icons[i] = named[i].second;
    auto sorted = std::make_shared<std::vector<Icon> const>(std::move(icons));
    std::lock_guard lock(table.mutex);
    // An icon may have come or gone during the sort. The list is then still returned for the
    // moment it was taken, but not cached, so the next call sorts afresh.
    if (table.generation == generation) {
        table.by_name = sorted;
        table.by_name_generation = generation;
    }
    return sorted;
}

} // namespace wendle_ui::icons
