#pragma once

// Page titles for bare web addresses in notes: the requests waiting for a
// plugin that names pages, the answers the fetchers send back, and where an
// answer's address stands in the note by the time it comes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "wendle_shared/channel.hpp"

namespace wendle_plugin::net {
struct Target;
} // namespace wendle_plugin::net

namespace rope {
class Rope;
} // namespace rope

namespace wendle_script::net {
struct Reach;
} // namespace wendle_script::net

namespace gui {
class RepaintSignal;
} // namespace gui

namespace wendle_app::app {

/// A page's title asked for: of a plugin, until it answers or its deadline
/// passes, or of the built-in fetch.
struct TitleAsk {
    /// The plugin asked; empty for the built-in fetch.
    std::string plugin;
    std::string address;
    std::uint64_t tab = 0;
    /// Where the address began in the note, in characters.
    std::uint64_t position = 0;
    /// The user asked (from the menu): failures are told.
    bool tell = false;
    /// The frame time from which the built-in fetch takes it over.
    double deadline = 0.0;
};

namespace title_outcome {
    struct Titled {
        std::string title;
        friend bool operator==(Titled const&, Titled const&) = default;
    };
    /// The page has no title to name it by.
    struct Untitled {
        friend bool operator==(Untitled const&, Untitled const&) = default;
    };
    struct Failed {
        std::string text;
        friend bool operator==(Failed const&, Failed const&) = default;
    };
} // namespace title_outcome
using TitleOutcome = std::variant<title_outcome::Titled, title_outcome::Untitled, title_outcome::Failed>;

/// The answer of one fetch.
struct PageTitle {
    TitleOutcome outcome;
    std::string address;
    std::uint64_t tab = 0;
    std::uint64_t position = 0;
    bool tell = false;
};

using TitleSender = std::shared_ptr<wendle_shared::channel::Sender<PageTitle>>;
/// Fetches the page's title for the request on a worker and sends one answer.
using TitleFetch = std::function<void(TitleAsk ask, TitleSender answer)>;

/// How long a plugin that names pages is given to answer, in seconds.
inline constexpr double PROVIDER_WAIT = 10.0;

/// A plugin that offered to name the pages of addresses, as the request
/// sees it; asked first when its rules let it reach the address.
struct TitleProvider {
    std::string plugin;
    bool installed = false;
    /// Its grants hold the "net" permission.
    bool net = false;
    /// Whether one of its approved host rules covers the target.
    std::function<bool(wendle_plugin::net::Target const&)> covers;
    /// Its script runs and can be asked.
    bool running = false;
    /// Sends its script the request's id and address; false when it can't.
    std::function<bool(std::uint64_t request, std::string const& address)> ask;
};

/// The titles asked for: the channel their answers come on and the requests
/// a plugin was asked.
struct Titles {
    Titles()
    {
        auto [sender, receiver] = wendle_shared::channel::make<PageTitle>();
        this->sender = std::make_shared<wendle_shared::channel::Sender<PageTitle>>(std::move(sender));
        this->receiver.emplace(std::move(receiver));
    }

    TitleSender sender;
    std::optional<wendle_shared::channel::Receiver<PageTitle>> receiver;
    std::map<std::uint64_t, TitleAsk> waiting;
    std::uint64_t next_request = 0;
    /// In place of the built-in fetch over the network (tests).
    TitleFetch fetch;
    /// In the order they offered.
    std::vector<TitleProvider> providers;

    /// The requests in `waiting` whose plugin stayed silent past their
    /// deadline, taken out in request order; `soonest` is set to the
    /// nearest deadline of those still waiting, none when none waits.
    std::vector<TitleAsk> overdue(double now, std::optional<double>& soonest);
};

/// How far from where it was asked for an address is still looked for, in
/// characters each way.
inline constexpr std::size_t TITLE_REACH = 4000;

/// Where `address` stands now in `text` (character index of its start): the
/// copy nearest `position` (the earlier on a tie) within `TITLE_REACH`
/// characters that is no link's markup already, not right after "(", "<" or
/// "[", and ends the text's window or is followed by white space or one of
/// ! ) * , . : ; > ? _ . None when no copy counts.
std::optional<std::size_t> address_near(rope::Rope const& text, std::string_view address, std::size_t position);

/// The built-in fetch of page titles: the page read on the network threads
/// through `reach` (none: the network as a run reaches it), its answer sent
/// and the window woken.
TitleFetch network_titles(
    std::shared_ptr<wendle_script::net::Reach const> reach, std::shared_ptr<gui::RepaintSignal> repaint);

/// The picture cache's way to download a linked video's still picture: a
/// job on the network threads, so pictures count among the four requests
/// at once, from the video service's two picture hosts only, through
/// `reach` (none: the network as a run reaches it).
std::function<tl::expected<std::string, std::string>(std::string_view url)> picture_fetcher(
    std::shared_ptr<wendle_script::net::Reach const> reach = nullptr);

} // namespace wendle_app::app
