/*
 * Turns key text into Ed25519 public keys, checks a detached signature over a document's raw
 * bytes, and reads the signed JSON into a manifest of builds per platform. Control runs one way:
 * the signature is checked first, then the JSON is read, then its version is parsed, and the first
 * failure ends the work with an error. The resulting manifest answers whether its version is newer
 * than or different from another, and hands out the entry for this build's platform.
 */
#include "wendle_update/manifest.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>
#include <sodium.h>

#include "wendle_shared/hex.hpp"
#include "wendle_shared/semver.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_update/feed_json.hpp"

namespace wendle_update::manifest {

using wendle_shared::ErrorKind;
using wendle_shared::Result;

namespace {

    // The static local runs the initialisation on the first call only, and concurrent first
    // callers wait for it. Each function here that calls libsodium directly calls this first.
    void sodium_ready()
    {
        // sodium_init is safe to call from several threads and more than once.
        static int const once = sodium_init();
        (void)once;
    }

    bool is_key_separator(char c)
    {
        return c == ',' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
    }

    tl::unexpected<wendle_shared::Error> untrusted(std::string message)
    {
        return wendle_shared::fail(ErrorKind::InvalidData, std::move(message));
    }

    Result<Archive> read_archive(feed_json::Node const& node, std::string_view document)
    {
        auto const fields = WENDLE_TRY(feed_json::Fields::of(node, document, "struct Archive"));
        Archive out;
        out.url = WENDLE_TRY(fields.string("url"));
        out.sha256 = WENDLE_TRY(fields.string("sha256"));
        out.size = WENDLE_TRY(fields.size("size"));
        return out;
    }

    Result<Program> read_program(feed_json::Node const& node, std::string_view document)
    {
        auto const fields = WENDLE_TRY(feed_json::Fields::of(node, document, "struct Program"));
        Program out;
        out.path = WENDLE_TRY(fields.string("path"));
        out.sha256 = WENDLE_TRY(fields.string("sha256"));
        out.size = WENDLE_TRY(fields.size("size"));
        return out;
    }

    Result<Asset> read_asset(feed_json::Node const& node, std::string_view document)
    {
        auto const fields = WENDLE_TRY(feed_json::Fields::of(node, document, "struct Asset"));
        Asset out;
        out.url = WENDLE_TRY(fields.string("url"));
        out.sha256 = WENDLE_TRY(fields.string("sha256"));
        out.size = WENDLE_TRY(fields.size("size"));
        // A null pointer means the field is absent, which leaves `out.program` unset and is no
        // error; a program that is there but doesn't read fails the whole asset.
        if (auto const* program = WENDLE_TRY(fields.optional("program", true)))
            out.program = WENDLE_TRY(read_program(*program, document));
        if (auto const* tar = WENDLE_TRY(fields.optional("tar", true)))
            out.tar = WENDLE_TRY(read_archive(*tar, document));
        return out;
    }

    Result<Manifest> read_manifest(std::string_view document)
    {
        feed_json::Node const root = WENDLE_TRY(feed_json::parse(document));
        auto const fields = WENDLE_TRY(feed_json::Fields::of(root, document, "struct Manifest"));
        Manifest out;
        out.version = WENDLE_TRY(fields.string("version"));
        out.channel = WENDLE_TRY(fields.string("channel"));
        out.published = WENDLE_TRY(fields.string_or_empty("published"));
        out.notes = WENDLE_TRY(fields.string_or_empty("notes"));
        feed_json::Node const& assets = *WENDLE_TRY(fields.required("assets"));
        // The kind is checked before `members` is walked, so a list or string here is reported as
        // a wrong type instead of passing for a manifest without builds.
        if (assets.kind != feed_json::Node::Kind::Object)
            return tl::unexpected(feed_json::wrong_type(assets, document, "a map of platforms to assets"));
        // A platform given twice keeps its later entry, as a map does.
        for (auto const& [platform, value] : assets.members)
            out.assets.insert_or_assign(platform, WENDLE_TRY(read_asset(value, document)));
        return out;
    }

    // Drops the parse error, since the comparisons below only need to know whether there is a
    // version to compare.
    std::optional<wendle_shared::semver::Version> version_of(std::string_view text)
    {
        auto read = wendle_shared::semver::Version::parse(text);
        if (!read)
            return std::nullopt;
        return std::move(*read);
    }

} // namespace

// Pieces that don't give a usable key are skipped without an error, so one bad entry doesn't cost
// the others. Empty text, or text with no usable piece, gives an empty list, with which
// `signed_by` refuses every document.
std::vector<Key> keys(std::string_view text)
{
    sodium_ready();
    std::vector<Key> out;
    std::size_t at = 0;
    while (at < text.size()) {
        if (is_key_separator(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !is_key_separator(text[end]))
            ++end;
        std::string_view const piece = text.substr(at, end - at);
        // Moves on before the checks below, because their `continue` would otherwise meet the same
        // piece again and never end.
        at = end;
        auto const bytes = wendle_shared::hex::decode(piece);
        // The length has to be settled before the point check, which takes a bare pointer and
        // reads a fixed number of bytes.
        if (!bytes || bytes->size() != Key().size())
            continue;
        // Stricter than "it decompresses": a non-canonical encoding or a
        // point of small order is refused too, and no real public key (a
        // multiple of the base point) is either.
        if (crypto_core_ed25519_is_valid_point(bytes->data()) != 1)
            continue;
        Key key;
        std::copy(bytes->begin(), bytes->end(), key.begin());
        out.push_back(key);
    }
    return out;
}

// One matching key is enough, so a document signed with any key in the list passes. White space
// around the hex is trimmed first, so a signature text ending in a newline still decodes.
Result<void> signed_by(std::span<std::uint8_t const> document, std::string_view signature, std::span<Key const> keys)
{
    sodium_ready();
    auto const bytes = wendle_shared::hex::decode(wendle_shared::utf8::trim(signature));
    if (!bytes)
        return untrusted("that isn't hex");
    // The verify call isn't told the signature's length and reads 64 bytes regardless, so a
    // shorter one must stop here.
    if (bytes->size() != crypto_sign_ed25519_BYTES)
        return untrusted("its signature isn't 64 bytes");
    // libsodium's check is the strict one: canonical S, neither R nor the
    // key of small order, R compared in its exact encoding.
    for (Key const& key : keys) {
        // libsodium returns 0 for a good signature and -1 for a bad one.
        if (crypto_sign_ed25519_verify_detached(bytes->data(), document.data(), document.size(), key.data()) == 0)
            return wendle_shared::ok();
    }
    return untrusted("its signature isn't by a key this build trusts");
}

// Views the same characters as bytes without copying or changing them, as the signature covers the
// exact text.
Result<void> signed_by(std::string_view document, std::string_view signature, std::span<Key const> keys)
{
    return signed_by(
        std::span(reinterpret_cast<std::uint8_t const*>(document.data()), document.size()), signature, keys);
}

Result<Manifest> Manifest::verified(std::string_view document, std::string_view signature, std::span<Key const> keys)
{
    // Must stay ahead of `read_manifest`, so that the JSON reader only sees bytes signed by one of
    // `keys`.
    WENDLE_TRY(signed_by(document, signature, keys));
    auto read = read_manifest(document);
    if (!read)
        return untrusted(fmt::format("it doesn't read as a list of builds: {}", read.error().message()));
    // Checked here because the comparisons below answer false for a version that doesn't parse,
    // which would hide the mistake.
    if (auto version = wendle_shared::semver::Version::parse(read->version); !version)
        return untrusted(
            fmt::format("its version \u201c{}\u201d isn't one: {}", read->version, version.error().message()));
    return std::move(*read);
}

// False as well when either version doesn't parse, so an unreadable `other` never counts as older.
bool Manifest::is_newer_than(std::string_view other) const
{
    auto const mine = version_of(version);
    auto const theirs = version_of(other);
    return mine && theirs && newness(*mine, *theirs) > 0;
}

// True for an older version as well as a newer one. False doesn't prove the two equal, since a
// version that doesn't parse gives it too.
bool Manifest::differs_from(std::string_view other) const
{
    auto const mine = version_of(version);
    auto const theirs = version_of(other);
    return mine && theirs && *mine != *theirs;
}

// None means the manifest lists no build under exactly `PLATFORM`; otherwise the caller gets its
// own copy, which may outlive the manifest.
std::optional<Asset> Manifest::asset() const
{
    auto const found = assets.find(PLATFORM);
    if (found == assets.end())
        return std::nullopt;
    return found->second;
}

} // namespace wendle_update::manifest
