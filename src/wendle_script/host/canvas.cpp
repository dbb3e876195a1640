/*
 * Fills the module `wendle::canvas` from a table of builders and three functions written out by
 * hand. A builder's arguments are converted one by one, paired with their keys and handed to
 * `shape`, which makes the script's table of them. `moving` and `keys` convert what they get to
 * plain values, change those and convert them back; `ease` only computes a number. `canvas_module`
 * registers them all and stops at the first that is refused.
 */
#include "wendle_script/host/canvas.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>
#include <variant>

#include "rune/adapter.hpp"
#include "rune/native.hpp"
#include "wendle_plugin/animation/ease.hpp"
#include "wendle_plugin/drawing.hpp"
#include "wendle_script/values.hpp"

namespace wendle_script::host {

namespace {

    using wendle_plugin::store::Value;

    // `kind` is both the name the script calls and the "kind" in the finished table. `keys` names
    // the arguments by position, so changing their order changes what existing scripts mean. Both
    // are views, so they must point to text that outlives the module, as the literals below do.
    struct Builder {
        std::string_view kind;
        std::vector<std::string_view> keys;
    };

    // In the order the module offers them: the shapes, then the simple motions.
    std::array<Builder, 15> const BUILDERS { {
        { "line", { "from", "to" } },
        { "path", { "points" } },
        { "polygon", { "points" } },
        { "circle", { "center", "radius" } },
        { "dot", { "center", "radius" } },
        { "rect", { "min", "max" } },
        { "fill_rect", { "min", "max" } },
        { "arc", { "center", "radius", "start", "sweep" } },
        { "spin", { "origin", "period" } },
        { "sway", { "origin", "angle", "period" } },
        { "pulse", { "origin", "amount", "period" } },
        { "bob", { "by", "period" } },
        { "drift", { "by", "period" } },
        { "fade", { "low", "period" } },
        { "blink", { "period" } },
    } };

    rune::Status fails_with(std::string const& text)
    {
        return rune::fail(rune::err::panic(text));
    }

    rune::NativeFunction builder_of(Builder const& builder)
    {
        // The builder is captured by value, so the function holds its own list of keys.
        return
            [builder](rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out) -> rune::Status {
                // The count must match exactly, since keys and arguments are paired by index
                // below: `circle(c, 2)` gives "center" c and "radius" 2.
                if (argc != builder.keys.size())
                    return rune::fail(rune::err::argument_count(argc, builder.keys.size()));
                auto window = cx.window(first, argc);
                if (!window)
                    return rune::fail(std::move(window).error());
                std::vector<ShapeEntry> entries;
                entries.reserve(argc);
                // A refused conversion isn't returned here: it stays in its entry, and `shape`
                // reports it with the builder's name and ahead of any later one.
                for (std::size_t i = 0; i < argc; ++i)
                    entries.push_back({ builder.keys[i], values::from_rune_at((*window)[i], 0) });
                auto made = shape(builder.kind, std::move(entries));
                if (!made)
                    return fails_with(made.error());
                return out.put(cx, std::move(*made));
            };
    }

    rune::Result<rune::Value, std::string> canvas_moving(rune::Value shapes, rune::Value motion)
    {
        // Both are converted before either is looked at; if both fail, the shapes' error is the
        // one reported.
        auto list = values::from_rune_at(shapes, 0);
        auto moving = values::from_rune_at(motion, 0);
        if (!list)
            return rune::fail("canvas::moving: " + list.error());
        if (!moving)
            return rune::fail("canvas::moving: " + moving.error());
        auto* items = std::get_if<Value::List>(&list->value);
        if (!items)
            return rune::fail(std::string("canvas::moving: its shapes are a list"));
        // Each table gets its own copy of the motion, in place of one it already had. Items that
        // aren't tables stay as they are, and an empty list comes back empty.
        for (Value& item : *items) {
            if (auto* table = std::get_if<Value::Table>(&item.value))
                table->insert_or_assign("motion", *moving);
        }
        return values::to_rune_at(*list, 0);
    }

    rune::Result<rune::Value, std::string> canvas_keys(rune::Value tracks)
    {
        auto read = values::from_rune_at(tracks, 0);
        if (!read)
            return rune::fail("canvas::keys: " + read.error());
        auto* table = std::get_if<Value::Table>(&read->value);
        if (!table)
            return rune::fail(
                std::string("canvas::keys: its tracks are an object, like #{ alpha: [[0, 0], [0.5, 1]] }"));
        // `table` points into `read`, so the reader below sees this entry. It also replaces a
        // track the script happened to call "kind".
        table->insert_or_assign("kind", Value("keys"));
        // The motion is read only to find mistakes now: what goes back to the script is the table,
        // not the motion read from it.
        auto motion = wendle_plugin::drawing::motion(*read);
        if (!motion)
            return rune::fail("canvas::keys: " + motion.error());
        if (auto problem = wendle_plugin::drawing::check_motion(*motion))
            return rune::fail("canvas::keys: " + *problem);
        return values::to_rune_at(*read, 0);
    }

    rune::Result<double, std::string> canvas_ease(std::string_view name, rune::Value progress)
    {
        using wendle_plugin::animation::Ease;
        std::optional<Ease> ease = Ease::named(name);
        if (!ease)
            return rune::fail(
                fmt::format("canvas::ease: there's no ease called \u201C{}\u201D: {}", name, Ease::names()));
        auto read = values::from_rune_at(progress, 0);
        // Scripts may write 1 as well as 1.0, so whole numbers are taken too. A value that can't
        // be converted and one of the wrong kind both leave `far` empty and get the same message.
        std::optional<double> far;
        if (read) {
            if (auto const* x = std::get_if<double>(&read->value))
                far = *x;
            else if (auto const* i = std::get_if<std::int64_t>(&read->value))
                far = static_cast<double>(*i);
        }
        if (!far)
            return rune::fail(std::string("canvas::ease: how far through it is is a number, 0 to 1"));
        // The curves are worked out in 32 bits, as the painter eases parts.
        return static_cast<double>(ease->apply(static_cast<float>(*far)));
    }

} // namespace

rune::Result<rune::Value, std::string> shape(std::string_view kind, std::vector<ShapeEntry> entries)
{
    Value::Table table;
    table.emplace("kind", Value(std::string(kind)));
    for (ShapeEntry& entry : entries) {
        if (!entry.value)
            return rune::fail(fmt::format("canvas::{}: {}", kind, entry.value.error()));
        // A later entry replaces an earlier one with the same key, "kind" included, so a builder's
        // keys have to differ from each other and from that.
        table.insert_or_assign(std::string(entry.key), std::move(*entry.value));
    }
    return values::to_rune_at(Value(std::move(table)), 0);
}

rune::Result<rune::Module, rune::ContextError> canvas_module()
{
    rune::Module canvas({ "wendle", "canvas" });
    for (Builder const& builder : BUILDERS) {
        if (auto made = canvas.function(builder.kind, builder_of(builder)); !made)
            return rune::fail(std::move(made).error());
    }
    // The arguments are declared as `Any`, so one of the wrong kind still reaches `canvas_moving`
    // and is refused in its words, which name the function.
    if (auto made = canvas.function("moving", rune::Arg::Any, rune::Arg::Any,
            [](rune::NativeCall&, rune::Value shapes, rune::Value motion) {
                return canvas_moving(std::move(shapes), std::move(motion));
            });
        !made)
        return rune::fail(std::move(made).error());
    if (auto made = canvas.function("keys", rune::Arg::Any,
            [](rune::NativeCall&, rune::Value tracks) { return canvas_keys(std::move(tracks)); });
        !made)
        return rune::fail(std::move(made).error());
    if (auto made = canvas.function("ease", rune::Arg::Text, rune::Arg::Any,
            [](rune::NativeCall&, std::string_view name, rune::Value progress) {
                return canvas_ease(name, std::move(progress));
            });
        !made)
        return rune::fail(std::move(made).error());
    return canvas;
}

} // namespace wendle_script::host
