/*
 * Fetches the feed's signed documents and decides what they mean for the running build. Both
 * network calls take the same path: build the address, get the document, get the same address with
 * ".sig" appended, verify the pair against the source's keys, then apply a policy to the parsed
 * result. The first step that fails returns its error, and the later ones don't run. One name
 * check serves both directions: it filters the names a channel list holds and the name a caller
 * asks about.
 */
#include "wendle_update/source.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "update_build.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_update/fetch.hpp"

namespace wendle_update {

using wendle_shared::Result;

namespace {

    /// The offered channels are at most this many.
    constexpr std::size_t MOST_CHANNELS = 16;

} // namespace

bool is_channel_name(std::string_view name)
{
    return !name.empty() && name.size() <= 32 && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

std::vector<Offered> offered(channels::Published const& published)
{
    // Views into `published`, which outlives them here; the names are copied only once the final
    // list is settled.
    std::vector<std::string_view> kept;
    for (std::string const& name : published.channels) {
        if (is_channel_name(name) && std::ranges::find(kept, name) == kept.end())
            kept.push_back(name);
    }
    if (!published.order.empty()) {
        // A name's rank is its index in `order`, and a name missing there gets `order.size()`,
        // past every listed one. With order {stable, beta}, the names nightly, beta, stable rank
        // 2, 1, 0 and come out reversed. Missing names tie, so the sort has to be stable to keep
        // them as listed.
        auto const rank = [&](std::string_view name) {
            auto const at = std::ranges::find(published.order, name);
            return static_cast<std::size_t>(at - published.order.begin());
        };
        std::ranges::stable_sort(kept, {}, rank);
    }
    // Cut after sorting, so a channel listed seventeenth but ranked first stays.
    if (kept.size() > MOST_CHANNELS)
        kept.resize(MOST_CHANNELS);
    std::vector<Offered> out;
    for (std::string_view name : kept) {
        Offered channel { std::string(name), std::nullopt };
        if (auto const version = published.versions.find(name); version != published.versions.end())
            channel.version = version->second;
        out.push_back(std::move(channel));
    }
    return out;
}

std::optional<Source> Source::built_in()
{
    return made(build::UPDATE_BASE, build::RELEASE_KEYS, build::CHANNEL);
}

std::string_view Source::built_in_base()
{
    return build::UPDATE_BASE;
}

std::optional<Source> Source::made(std::string_view base, std::string_view release_keys, std::string_view channel)
{
    std::vector<manifest::Key> keys = manifest::keys(release_keys);
    // Without a key nothing fetched could be believed, so nothing is fetched.
    if (keys.empty())
        return std::nullopt;
    base = wendle_shared::utf8::trim(base);
    // White space goes first, since a trailing space would hide the slashes from this loop.
    while (base.ends_with('/'))
        base.remove_suffix(1);
    return Source { std::string(base), std::move(keys), std::string(channel) };
}

std::string Source::channels_address() const
{
    return fmt::format("{}/channels.json", base);
}

std::string Source::manifest_address(std::string_view name) const
{
    return fmt::format("{}/{}/latest.json", base, name);
}

Result<std::vector<Offered>> Source::channels() const
{
    std::string const address = channels_address();
    std::string const document = WENDLE_TRY(get(address, CHANNELS_CAP));
    std::string const signature = WENDLE_TRY(get(address + ".sig", SIGNATURE_CAP));
    return offered(WENDLE_TRY(channels::Published::verified(document, signature, keys)));
}

Result<std::optional<manifest::Manifest>> Source::check(std::string_view name, std::string_view running) const
{
    // The name becomes a path segment of the address, so it is checked before one is built.
    if (!is_channel_name(name))
        return wendle_shared::fail(
            wendle_shared::ErrorKind::InvalidInput, fmt::format("\u201c{}\u201d isn't a channel", name));
    std::string const address = manifest_address(name);
    std::string const document = WENDLE_TRY(get(address, MANIFEST_CAP));
    std::string const signature = WENDLE_TRY(get(address + ".sig", SIGNATURE_CAP));
    manifest::Manifest release = WENDLE_TRY(manifest::Manifest::verified(document, signature, keys));
    // The signature proves who signed the document, not which channel it was fetched for: another
    // channel's list verifies just as well.
    if (release.channel != name)
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData,
            fmt::format("the {} channel's list is the {} channel's", name, release.channel));
    // On its own channel a build only moves forward; after a change of
    // channel whatever that channel has is offered, older included.
    bool const wanted = name == channel ? release.is_newer_than(running) : release.differs_from(running);
    // Having nothing to offer is a success holding an empty optional, not an error. A `running`
    // that doesn't read as a version ends here too, as both comparisons then say no.
    if (!wanted || !release.asset())
        return std::optional<manifest::Manifest>();
    return std::optional<manifest::Manifest>(std::move(release));
}

} // namespace wendle_update
