/*
 * Lets a script define a kind of board card under a key and hands back a handle for it.
 * `boards::card` tests the permission, the key and the options, keeps the builder in the Host's
 * `board_carders` under the bare key, and then sends the description to the application. The
 * handle's methods work from the key alone. Its handlers and its refresh message go by the longer
 * name `board_view_key` makes, and removing erases the builder before the application is told.
 */
#include "wendle_script/handles/board_card.hpp"

#include "wendle_script/handles.hpp"
#include "wendle_script/handles/calls.hpp"
#include "wendle_script/handles/options.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace wendle_script::handles {

namespace {

    using rune::Arg;
    using wendle_plugin::store::Value;

    // Both ends are allowed, and the default 260 by 160 lies between them. The refusal in
    // `board_card_info` spells the two numbers out, so a change here has to reach that text too.
    constexpr float CARD_SMALLEST = 40;
    constexpr float CARD_LARGEST = 4000;

    /// A size option as the float it is kept as; none when it isn't a
    /// number. A double beyond a float's range becomes an infinity rather
    /// than a conversion the language leaves undefined.
    std::optional<float> card_size(Value const& value)
    {
        // A script's 300 is an integer and its 300.5 a double, so both are taken. Even the largest
        // 64-bit integer lies within a float's range, so this branch needs no test for size.
        if (auto const* whole = std::get_if<std::int64_t>(&value.value))
            return static_cast<float>(*whole);
        auto const* number = std::get_if<double>(&value.value);
        if (!number)
            return std::nullopt;
        constexpr double MOST = std::numeric_limits<float>::max();
        // Passed on rather than refused: the caller's range test turns it down, so the script
        // hears about the range.
        if (std::isnan(*number))
            return std::numeric_limits<float>::quiet_NaN();
        // 1e39 is above the largest float, about 3.4e38, so it comes out as infinity and -1e39 as
        // minus infinity; both then fail the range test.
        if (std::abs(*number) > MOST)
            return *number > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        return static_cast<float>(*number);
    }

    // The key `task` gives `board/task`. The Host's click and change lists are shared with dialogs
    // and wizards, whose entries start with `dialog/` and `wizard/`, so the prefix keeps equal
    // keys of different things apart.
    std::string board_view_key(BoardCard const& kind)
    {
        return "board/" + kind.key;
    }

    // A refusal at any of the tests leaves an earlier kind under the same key, with its builder,
    // untouched; once they pass, the new builder replaces the old one.
    rune::Result<rune::Value, std::string> add_card_kind(
        rune::NativeCall& cx, std::string_view key, rune::Value const& options, rune::Value builder)
    {
        if (std::optional<std::string> refused = reading_notes_refused(
                "boards::card takes the notes.read permission too: a card is on a board in the vault", key))
            return rune::fail(std::move(*refused));
        auto info = board_card_info(options);
        if (!info)
            return rune::fail(std::move(info).error());
        // Kept before the message goes, so the content request after it
        // finds the builder.
        host::put(&host::Host::board_carders, std::string(key), std::move(builder));
        host::send(from_script::AddBoardCard { std::string(key), std::move(*info) });
        return handle(cx, BoardCard { std::string(key) });
    }

} // namespace

rune::Result<BoardCardInfo, std::string> board_card_info(rune::Value const& options)
{
    constexpr std::string_view NOUN = "a board card";
    auto read = Options::read(NOUN, options, { "title", "icon", "width", "height", "data" });
    if (!read)
        return rune::fail(std::move(read).error());
    BoardCardInfo info;
    // Set before the loop, which skips a size that wasn't given: a script with just a `width` of
    // 300 gets 300 by 160.
    info.width = 260;
    info.height = 160;
    for (auto [key, field] : { std::pair { "width", &info.width }, std::pair { "height", &info.height } }) {
        Value const* given = read->get(key);
        if (!given)
            continue;
        std::optional<float> const size = card_size(*given);
        if (!size)
            return rune::fail(fmt::format("its {} is a number", key));
        *field = *size;
    }
    // Written so that NaN fails both ways.
    auto const within = [](float v) { return CARD_SMALLEST <= v && v <= CARD_LARGEST; };
    // Tested after both sizes are read, so a width of 5000 with a text for the height is told "its
    // height is a number" first. 40 and 4000 themselves pass.
    if (!within(info.width) || !within(info.height))
        return rune::fail(std::string("its width and height are from 40 to 4000"));
    if (Value const* data = read->get("data"))
        info.data = *data;
    auto title = read->title(NOUN);
    if (!title)
        return rune::fail(std::move(title).error());
    info.title = std::move(*title);
    auto icon = read->text("icon");
    if (!icon)
        return rune::fail(std::move(icon).error());
    info.icon = std::move(*icon);
    return info;
}

rune::TypeDesc const& BoardCard::type()
{
    static rune::TypeDesc const desc = make_desc(
        "boards", "BoardCard", [](rune::TextSink& sink) { return sink.write("::wendle::boards::BoardCard"); });
    return desc;
}

rune::Result<void, rune::ContextError> board_cards_into(rune::Module& boards)
{
    WENDLE_REGISTER(boards.declare_type(BoardCard::type()));
    WENDLE_REGISTER(function(boards, "card", std::array { Arg::Text, Arg::Any, Arg::Function },
        [](rune::NativeCall& cx, std::string_view key, rune::Value options, rune::Value builder) {
            return add_card_kind(cx, key, options, std::move(builder));
        }));
    WENDLE_REGISTER(keeping<BoardCard>(boards, "on_click", &host::Host::clickers, &board_view_key,
        { " `handler(target, card)` when something in one of these cards with a",
            " `target` is clicked: `card` is `#{ id, path }`, the card and its board." }));
    WENDLE_REGISTER(keeping<BoardCard>(boards, "on_change", &host::Host::changers, &board_view_key,
        { " `handler(target, value, card)` when a switch, box, field or choice in",
            " one of these cards with a `target` changes." }));
    // Touches nothing in the Host: the message names the cards by the same text their handlers are
    // kept under.
    WENDLE_REGISTER(acting<BoardCard>(boards, "refresh",
        [](BoardCard kind) { host::send(from_script::Refresh { board_view_key(kind) }); },
        { " Builds every card of this kind again: after the script's own data changed." }));
    WENDLE_REGISTER(acting<BoardCard>(boards, "remove",
        [](BoardCard kind) {
            // The builder goes; the click and change handlers stay for a
            // kind added again under the key.
            host::with([&](host::Host& h) {
                std::erase_if(h.board_carders, [&](auto const& kept) { return kept.first == kind.key; });
            });
            // Moved only now, as the erase above still compares the key. `kind` is a copy of the
            // script's handle, which stays usable: a second `remove` erases nothing and sends the
            // message again.
            host::send(from_script::RemoveBoardCard { std::move(kind.key) });
        },
        { " Takes the kind away: its cards show their text again." }));
    return {};
}

} // namespace wendle_script::handles
