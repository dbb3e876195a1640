/*
 * Provides the script functions that set an icon's image or drawing. Both follow one path: ask the
 * Host whether the name is among the declared icons, check the value given, then send one message
 * that owns its copy of the name and the data. A refusal at any step returns as text before the
 * send, so a failed call hands nothing over.
 */
#include "wendle_script/host/icons.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "rune/adapter.hpp"
#include "rune/native.hpp"
#include "wendle_plugin/drawing.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/values.hpp"

namespace wendle_script::host {

namespace {

    std::string not_left_to_script(std::string_view name)
    {
        return fmt::format(
            "its manifest has no icon \u201C{}\u201D for its script to draw ([[icons]] without a file)", name);
    }

    rune::Result<void, std::string> icons_set(std::string_view name, rune::Value const& image)
    {
        if (!drawn_by_script(name))
            return fail(not_left_to_script(name));
        // One generic lambda serves the text and the bytes alike, so the limit and its message are
        // the same for both.
        std::string bytes;
        // Measured before anything is copied, so a huge image costs nothing.
        auto take = [&](auto view) -> rune::Result<void, std::string> {
            if (!view)
                return fail(view.error().describe());
            // The limit is inclusive: 262144 bytes pass and 262145 are refused, with a message
            // that speaks of 256 KB.
            if ((*view)->size() > MAX_ICON_BYTES)
                return fail(fmt::format("an icon's image is at most {} KB", MAX_ICON_BYTES / 1024));
            bytes.assign((*view)->data(), (*view)->size());
            return {};
        };
        rune::Result<void, std::string> taken;
        if (image.kind() == rune::Kind::String)
            taken = take(image.string_view());
        else if (image.kind() == rune::Kind::Bytes)
            taken = take(image.bytes_view());
        else
            return fail("an icon is drawn from SVG text, or an image's bytes");
        if (!taken)
            return taken;
        // `bytes` is moved here, after its last use, so the image is copied once out of the
        // script's value and not again.
        send(from_script::SetIcon { std::string(name), wendle_plugin::store::Value(std::move(bytes)) });
        return {};
    }

    rune::Result<void, std::string> icons_draw(std::string_view name, rune::Value const& drawing)
    {
        if (!drawn_by_script(name))
            return fail(not_left_to_script(name));
        auto value = values::from_rune_at(drawing, 0);
        if (!value)
            return fail(std::move(value).error());
        // Read here so that a bad drawing fails in the script at once; the
        // application reads the value again for itself.
        if (auto parts = wendle_plugin::drawing::from_value(*value); !parts)
            return fail(fmt::format("icon \u201C{}\u201D: {}", name, parts.error()));
        // The value is moved only after the check above has read it through a reference; moving it
        // sooner would leave the check an emptied value.
        send(from_script::DrawIcon { std::string(name), std::move(*value) });
        return {};
    }

} // namespace

bool drawn_by_script(std::string_view name)
{
    // The borrow of the Host ends here, before anything is sent.
    return with([&](Host& host) { return std::ranges::find(host.declared.icons, name) != host.declared.icons.end(); });
}

rune::Result<rune::Module, rune::ContextError> icons_module()
{
    // A registration that fails drops the module with whatever it already held, so a caller gets
    // both functions or an error.
    rune::Module icons({ "wendle", "icons" });
    if (auto made = icons.function("set", rune::Arg::Text, rune::Arg::Any,
            [](rune::NativeCall&, std::string_view name, rune::Value image) { return icons_set(name, image); });
        !made)
        return rune::fail(std::move(made).error());
    if (auto made = icons.function("draw", rune::Arg::Text, rune::Arg::Any,
            [](rune::NativeCall&, std::string_view name, rune::Value drawing) { return icons_draw(name, drawing); });
        !made)
        return rune::fail(std::move(made).error());
    return icons;
}

} // namespace wendle_script::host
