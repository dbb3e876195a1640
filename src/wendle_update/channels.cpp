/*
 * Turns the signed channel document into a `Published`. `Published::verified` checks the signature
 * over the raw bytes first, then `read_published` parses those same bytes and picks out the three
 * fields, with `string_list` reading the two lists. The first error ends the read, so a caller
 * gets a complete value or none.
 */
#include "wendle_update/channels.hpp"

#include <fmt/format.h>

#include "wendle_update/feed_json.hpp"

namespace wendle_update::channels {

using wendle_shared::Result;

namespace {

    // A null `node` stands for an absent field and reads as an empty list. A JSON null is a node
    // of its own and fails as a wrong type: `"order": null` is refused, a missing `order` isn't.
    Result<std::vector<std::string>> string_list(feed_json::Node const* node, std::string_view document)
    {
        std::vector<std::string> out;
        if (!node)
            return out;
        if (node->kind != feed_json::Node::Kind::Array)
            return tl::unexpected(feed_json::wrong_type(*node, document, "a list of strings"));
        for (feed_json::Node const& item : node->items)
            out.push_back(WENDLE_TRY(feed_json::as_string(item, document)));
        return out;
    }

    Result<Published> read_published(std::string_view document)
    {
        feed_json::Node const root = WENDLE_TRY(feed_json::parse(document));
        auto const fields = WENDLE_TRY(feed_json::Fields::of(root, document, "struct Published"));
        Published out;
        out.channels = WENDLE_TRY(string_list(WENDLE_TRY(fields.required("channels")), document));
        out.order = WENDLE_TRY(string_list(WENDLE_TRY(fields.optional("order")), document));
        if (feed_json::Node const* versions = WENDLE_TRY(fields.optional("versions"))) {
            if (versions->kind != feed_json::Node::Kind::Object)
                return tl::unexpected(feed_json::wrong_type(*versions, document, "a map of channels to versions"));
            for (auto const& [name, value] : versions->members)
                out.versions.insert_or_assign(name, WENDLE_TRY(feed_json::as_string(value, document)));
        }
        return out;
    }

} // namespace

Result<Published> Published::verified(
    std::string_view document, std::string_view signature, std::span<manifest::Key const> keys)
{
    WENDLE_TRY(manifest::signed_by(document, signature, keys));
    auto read = read_published(document);
    // The prefix also covers errors in `order` and `versions`; the inner message says where
    // reading stopped.
    if (!read)
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData,
            fmt::format("its channels aren't a list: {}", read.error().message()));
    return std::move(*read);
}

} // namespace wendle_update::channels
