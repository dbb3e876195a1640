// Reads arbitrary bytes as the small files a synced vault carries about its
// sidebar: the manual order, the hidden items and the favourites. Each reader
// is lenient, so most damage reads as something: what was read must write
// out and read back as the same, and writing it again must give the same
// bytes, or every save would change the file a little more. Every entry the
// readers keep must also be one the sidebar can place in the vault.
#include "wendle_core/favourites.hpp"
#include "wendle_core/hidden.hpp"
#include "wendle_core/order.hpp"
#include "wendle_shared/utf8.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "support/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace wendle_core;
    wendle_idx::bytes::View const bytes(data, size);
    std::string_view const text(reinterpret_cast<char const*>(data), size);

    auto const order = order::Order::parse(bytes);
    for (auto const& [key, ranks] : order.folders()) {
        for (auto const& [name, rank] : ranks) {
            FUZZ_CHECK(!name.empty() && std::isfinite(rank));
        }
    }
    auto const order_bytes = order.to_bytes();
    auto const order_again = order::Order::parse(order_bytes);
    FUZZ_CHECK(order_again == order && order_again.to_bytes() == order_bytes);

    // The hidden items' file is read only when it is UTF-8.
    auto const hidden = hidden::Hidden::parse(wendle_shared::utf8::is_valid(text) ? text : std::string_view());
    for (auto const& entry : hidden.entries()) {
        FUZZ_CHECK(hidden::absolute_of("/vault", entry));
    }
    auto const hidden_text = hidden.to_text();
    auto const hidden_again = hidden::Hidden::parse(hidden_text);
    FUZZ_CHECK(hidden_again == hidden && hidden_again.to_text() == hidden_text);

    auto const favourites = favourites::Favourites::parse(bytes);
    auto const favourite_bytes = favourites.to_bytes();
    auto const favourites_again = favourites::Favourites::parse(favourite_bytes);
    FUZZ_CHECK(favourites_again == favourites && favourites_again.to_bytes() == favourite_bytes);
    return 0;
}
