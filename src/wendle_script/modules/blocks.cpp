/*
 * Lets a script draw fenced blocks in the languages its manifest declares. Both functions put the
 * language through the same check first; on then stores the handler in the host and sends a
 * message, while refresh stores nothing and only sends one.
 */
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace wendle_script::host {

namespace {

    using BlockDone = rune::Result<void, std::string>;

    // Exact, letter case included: the renderer is made for the language as
    // the manifest writes it, and only that one ever asks for a drawing.
    BlockDone declared(std::string_view language)
    {
        bool const found = with([&](Host& host) {
            return std::ranges::find(host.declared.blocks, language) != host.declared.blocks.end();
        });
        if (!found)
            return fail(fmt::format("its manifest doesn't say it draws ```{} blocks ([contributes] blocks)", language));
        return {};
    }

} // namespace

Built blocks_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "blocks" });
    WENDLE_REGISTER(module.function("on", Arg::Text, Arg::Function,
        [](rune::NativeCall&, std::string_view language, rune::Value handler) -> BlockDone {
            // Checked before anything is stored, so a refused language leaves no handler behind
            // and sends no message.
            if (auto checked = declared(language); !checked)
                return checked;
            // The handler goes in before the message goes out. The language is only a view, so the
            // key and the message each take a string of their own.
            put(&Host::drawers, std::string(language), std::move(handler));
            send(from_script::DrawBlocks { std::string(language) });
            return {};
        }));
    WENDLE_REGISTER(
        module.function("refresh", Arg::Text, [](rune::NativeCall&, std::string_view language) -> BlockDone {
            if (auto checked = declared(language); !checked)
                return checked;
            send(from_script::RefreshBlocks { std::string(language) });
            return {};
        }));
    return module;
}

} // namespace wendle_script::host
