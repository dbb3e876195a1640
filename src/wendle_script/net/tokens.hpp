#pragma once

// The tokens of a plugin's accounts at outside services: kept only in the
// keychain, as the plugin secret "account.{id}", and given out as a ready
// Authorization value, refreshed first when they run out within a minute.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <tl/expected.hpp>

#include "wendle_script/net.hpp"

namespace wendle_plugin::manifest {
struct AccountSpec;
}
namespace wendle_plugin::secrets {
class Keychain;
class Secrets;
}

namespace wendle_script::net {

/// Tokens this close to running out, in seconds, are refreshed first.
inline constexpr std::uint64_t EXPIRY_MARGIN = 60;

/// One account's tokens.
struct Tokens {
    /// Seconds since the Unix epoch; none: the service gave no lifetime.
    std::optional<std::uint64_t> expires_at;
    std::string access_token;
    std::string token_type;
    std::string scope;
    std::optional<std::string> refresh_token;

    /// None unless the text is a JSON object with a string "access_token".
    static std::optional<Tokens> parse(std::string_view text);
    /// Compact JSON of exactly the five keys, absent ones as null.
    std::string to_text() const;
    /// "Bearer {token}", or the service's own type word when it isn't bearer.
    std::string header() const;
    /// A token answer's fields, read as a JSON object, else as a form.
    static std::map<std::string, std::string> from_answer(std::string_view body);

    friend bool operator==(Tokens const&, Tokens const&) = default;
};

/// Seconds since the Unix epoch, 0 before it; tests put in their own.
using Clock = std::function<std::uint64_t()>;
std::uint64_t system_seconds();

/// The secret that holds an account's tokens: "account.{id}".
std::string account_secret(std::string_view id);

/// The token request of either grant: a form POST of `pairs` to the
/// account's token address. An answer without a refresh token keeps `keep`.
tl::expected<Tokens, std::string> exchange(wendle_plugin::grants::Gate const& gate,
    wendle_plugin::manifest::AccountSpec const& account, std::span<std::pair<std::string, std::string> const> pairs,
    std::optional<std::string> keep, Reach const& reach = {}, Clock const& clock = system_seconds);

/// Whether the keychain holds tokens for the account; every problem is no.
bool signed_in(
    std::string_view plugin, std::shared_ptr<wendle_plugin::secrets::Keychain> keychain, std::string_view account);

/// The account's Authorization value, its tokens refreshed first when they
/// run out within `EXPIRY_MARGIN` seconds. One refresh a plugin's account
/// at a time: whoever waited for it reads the refreshed tokens.
tl::expected<std::string, std::string> authorization(wendle_plugin::grants::Gate const& gate,
    wendle_plugin::secrets::Secrets const& secrets, wendle_plugin::manifest::AccountSpec const& account,
    Reach const& reach = {}, Clock const& clock = system_seconds);

} // namespace wendle_script::net
