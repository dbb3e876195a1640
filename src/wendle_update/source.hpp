#pragma once

// Where new builds come from: the address releases are published under, the
// keys their documents must be signed with, and the channel a build was made
// for; and the two questions asked of it: which channels it offers, and
// whether a channel offers this build a release.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "wendle_shared/result.hpp"
#include "wendle_update/channels.hpp"
#include "wendle_update/manifest.hpp"

namespace wendle_update {

/// 1 to 32 of a-z, 0-9 and "-".
bool is_channel_name(std::string_view name);

/// A channel the feed offers, with the version of its newest release when
/// the channel list gives one.
struct Offered {
    std::string name;
    std::optional<std::string> version;
    friend bool operator==(Offered const&, Offered const&) = default;
};

/// The channels of `published` as they are offered: valid names only, each
/// once, in the order `order` gives (names it doesn't hold last, as listed),
/// at most 16.
std::vector<Offered> offered(channels::Published const& published);

/// The read caps of the feed's documents: a body must stay under them.
inline constexpr std::size_t CHANNELS_CAP = 8'192;
inline constexpr std::size_t MANIFEST_CAP = 262'144;
inline constexpr std::size_t SIGNATURE_CAP = 1'024;

struct Source {
    /// An HTTPS address without a trailing slash.
    std::string base;
    /// Release verifying keys: a feed document signed by none of them is
    /// never read.
    std::vector<manifest::Key> keys;
    /// The channel this build is published on.
    std::string channel;

    /// The source this build was made with (its release keys, feed address
    /// and channel): none for a build made without a usable release key,
    /// which then never looks for updates.
    static std::optional<Source> built_in();
    /// The feed address this build was made with, source or not.
    static std::string_view built_in_base();
    /// A source from build settings of that form: none when `release_keys`
    /// holds no valid key; `base` loses the white space around it and every
    /// trailing slash.
    static std::optional<Source> made(std::string_view base, std::string_view release_keys, std::string_view channel);

    /// "{base}/channels.json".
    std::string channels_address() const;
    /// "{base}/{channel}/latest.json".
    std::string manifest_address(std::string_view channel) const;

    /// The channels the feed offers, read from its signed channel list.
    /// Blocks for up to two requests.
    wendle_shared::Result<std::vector<Offered>> channels() const;

    /// Whether `channel` offers a build running `running` a release: the
    /// channel's verified manifest when it does and has this platform's
    /// download, none when not. On the build's own channel only a newer
    /// release is offered, on another any that differs. Blocks for up to
    /// two requests; an invalid name makes none.
    wendle_shared::Result<std::optional<manifest::Manifest>> check(
        std::string_view channel, std::string_view running) const;

    friend bool operator==(Source const&, Source const&) = default;
};

} // namespace wendle_update
