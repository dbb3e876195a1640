#pragma once
// Signing a plugin's user in to a web service through the browser: the
// authorization-code grant with a PKCE S256 challenge, and a listener on
// 127.0.0.1 that takes the browser's one redirect back. Also the text
// codecs the script side shares: percent-encoding and unpadded base64url.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_fs/io.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_plugin::oauth {

/// What the authorization address is made from.
struct Request {
    /// The service's address, possibly with a query of its own.
    std::string authorize_url;
    std::string client_id;
    std::vector<std::string> scopes;
    /// Further query pairs, in the order they are to appear.
    std::vector<std::pair<std::string, std::string>> params;
};

/// One sign-in under way. It owns its listener, which closes when the flow
/// goes, whether or not it was waited on.
class Flow {
public:
    /// Listens on 127.0.0.1 at a port the system picks and makes the
    /// verifier and the state. Fails with "couldn't listen for the sign-in:
    /// {}", the system's own text, or "no randomness for the sign-in: {}".
    static wendle_shared::Result<Flow> start();

    /// The address to open in the browser: `request`'s address with the
    /// code request, the redirect, the state and the S256 challenge, then
    /// the scopes and the request's own pairs.
    std::string authorize_url(Request const& request) const;

    /// Waits for the browser's redirect and gives its code. Requests that
    /// aren't the redirect or carry another state get a 404 and the wait goes
    /// on. Fails with "the sign-in timed out", "the service said no: {}",
    /// "the service sent back no code" or "the sign-in stopped: {}". Blocks
    /// its thread up to `timeout` (and one slow connection's 5 seconds), so
    /// it belongs on a thread of the sign-in's own, never the UI thread.
    static wendle_shared::Result<std::string> wait(Flow flow, std::chrono::milliseconds timeout);

    /// 32 random bytes as 43 base64url characters.
    std::string const& verifier() const { return m_verifier; }
    /// 16 random bytes as 22 base64url characters.
    std::string const& state() const { return m_state; }
    /// "http://127.0.0.1:{port}/callback".
    std::string const& redirect() const { return m_redirect; }
    std::uint16_t port() const { return m_port; }

private:
    Flow(wendle_fs::io::Descriptor listener, std::uint16_t port, std::string verifier, std::string state);

    wendle_fs::io::Descriptor m_listener;
    std::uint16_t m_port;
    std::string m_verifier;
    std::string m_state;
    std::string m_redirect;
};

/// The base64url of SHA-256 of the verifier's text.
std::string challenge(std::string_view verifier);

/// `count` bytes from the system's entropy source as unpadded base64url.
wendle_shared::Result<std::string> random_token(std::size_t count);

/// Unpadded base64url (A-Z a-z 0-9 - _).
std::string base64url(std::span<std::uint8_t const> bytes);
std::string base64url(std::string_view bytes);

/// Every byte but A-Z a-z 0-9 - . _ ~ as "%" and two upper-case digits; a
/// space is "%20".
std::string encode(std::string_view text);

/// "+" as a space and "%" with two hexadecimal digits as that byte; none
/// when a "%" lacks its two digits or the bytes aren't UTF-8.
std::optional<std::string> decode(std::string_view text);

/// The whole answer the browser gets: status line, headers and the one-line
/// page, lines ending in CR LF.
std::string answer(std::string_view status, std::string_view page);

} // namespace wendle_plugin::oauth
