#pragma once

// The client of one remote vault server: its address, an HTTP agent, the
// sign-in tokens and the `Keep` through which the way back in survives a
// restart. Every request goes through `raw` (no sign-in) or `authed` (the
// access token, renewed when the server says it expired), and every failure
// is one `Error` whose text the user sees.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "wendle_remote/proto.hpp"

namespace wendle_remote::client {

/// Why a request failed; `message` is what the user is shown.
struct Error {
    enum class Kind : uint8_t {
        /// No answer: the HTTP client's description in `detail`.
        Unreachable,
        /// The session is over; `detail` says so as the user reads it.
        SignedOut,
        /// An error status with the server's message and code.
        Server,
        /// An answer that isn't the service's: what failed to read, and where.
        Unrecognised,
    };
    Kind kind = Kind::Unreachable;
    std::string detail;
    uint16_t status = 0;
    std::optional<std::string> code;

    static Error unreachable(std::string detail);
    static Error signed_out(std::string text);
    static Error server(uint16_t status, std::string message, std::optional<std::string> code);
    static Error unrecognised(std::string what);

    std::string message() const;
    friend bool operator==(Error const&, Error const&) = default;
};

template<typename T> using Result = tl::expected<T, Error>;

/// Said when a renewal is needed and nothing usable is kept.
inline constexpr std::string_view SIGN_IN_AGAIN = "Sign in to this server again.";
/// Said when the server refuses to renew the session.
inline constexpr std::string_view SIGNED_OUT = "This computer has been signed out.";

/// Keeps a client's sign-in text between runs; the application implements it
/// over the system keychain.
class Keep {
public:
    virtual ~Keep() = default;
    /// The kept text, or none.
    virtual std::optional<std::string> load() = 0;
    /// Keeps `text`, or deletes what is kept when none. Failures are the
    /// implementation's to log.
    virtual void store(std::optional<std::string> text) = 0;
};

/// The kept text: the refresh token of a session that has one, else its
/// access token.
struct Kept {
    std::optional<std::string> refresh;
    std::optional<std::string> access;
    friend bool operator==(Kept const&, Kept const&) = default;

    /// Compact JSON with the keys that are present.
    std::string write() const;
    /// None unless `text` is a JSON object whose "refresh" and "access" are
    /// texts, null or absent, each at most once.
    static std::optional<Kept> read(std::string_view text);
};

/// What a request carries.
struct Body {
    enum class Type : uint8_t { None, Json, Bytes };
    Type type = Type::None;
    std::string bytes;

    static Body none() { return {}; }
    static Body json(std::string bytes) { return { Type::Json, std::move(bytes) }; }
    static Body raw(std::string bytes) { return { Type::Bytes, std::move(bytes) }; }
};

/// An answer of any status.
struct Answer {
    uint16_t status = 0;
    std::string body;
};

using Clock = std::chrono::steady_clock;

/// How a client is made; the defaults are the application's.
struct Options {
    /// The monotonic clock that times token renewal.
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    /// The largest answer body read; a longer one is a failure.
    size_t body_cap = size_t { 1 } << 30;
    /// PEM root certificates HTTPS servers are checked against; empty means
    /// the public roots built into the program. The system's trust store is
    /// never consulted.
    std::string roots;
    /// Told each request's overall time-out as it is sent (tests look).
    std::function<void(std::chrono::milliseconds)> on_timeout;
};

/// A typed address trimmed, a pasted invite link's "/invite/..." tail cut
/// off, "https://" put in front when it has no scheme, trailing "/" gone.
std::string tidy_address(std::string_view typed);
/// The code of a pasted invite link: the text after "/invite/" up to "/",
/// "?" or "#", or none.
std::optional<std::string> invite_code(std::string_view text);
/// The host of an address: after "://" (or from the start) up to the first
/// "/", "?" or "#"; a user part and a port stay.
std::string host(std::string_view address);

/// Whether `text` may go into a request path as an id or a hash: letters,
/// digits, "-", "_", "." and "~" only, and not "." or ".." alone.
bool path_safe(std::string_view text);

/// The client of one server; every operation may run on any thread, several
/// at once.
class Client {
public:
    /// Tidies the address and reads the kept sign-in; never fails and never
    /// touches the network.
    Client(std::string_view address, std::shared_ptr<Keep> keep, Options options = {});
    ~Client();
    Client(Client const&) = delete;
    Client& operator=(Client const&) = delete;

    std::string const& address() const { return m_base; }
    /// A session is held in memory, or some text is kept.
    bool signed_in() const;
    /// The access token to send now, renewed first when it is due or absent.
    Result<std::string> access();
    /// Takes a new session: keeps its refresh token (else its access token)
    /// and schedules its renewal at four fifths of its lifetime.
    void adopt(proto::Session const& session);
    /// Drops the session, kept text included.
    void forget();
    /// Takes a pasted token as an access-only session and asks who it is.
    Result<proto::Me> use_token(std::string_view token);

    /// One request under "/wendle/v1"; an error status is an answer.
    Result<Answer> raw(std::string_view method, std::string_view path, Body const& body,
        std::optional<std::string_view> token, std::optional<std::chrono::duration<double>> wait = std::nullopt);
    /// A request with the access token; the body of a 2xx answer.
    Result<std::string> authed(std::string_view method, std::string_view path, Body const& body,
        std::optional<std::chrono::duration<double>> wait = std::nullopt);
    /// The `Server` error a failed answer stands for.
    static Error problem(uint16_t status, std::string_view body);
    /// `body` read as T, or `Unrecognised`.
    template<typename T> static Result<T> json(std::string_view body)
    {
        auto read = proto::read<T>(body);
        if (!read)
            return tl::unexpected(Error::unrecognised(read.error().message()));
        return std::move(*read);
    }
    /// A session from a POST without a token; the caller adopts it.
    Result<proto::Session> open(std::string_view path, std::string body);

    // The service's operations.
    Result<proto::Info> info();
    Result<void> sign_in(std::string_view user, std::string_view password, proto::Device const& device);
    Result<void> set_up(
        std::string_view code, std::string_view name, std::string_view password, proto::Device const& device);
    Result<proto::VaultInfo> redeem(std::string_view code, std::string_view name,
        std::optional<std::string_view> password, proto::Device const& device);
    /// Ends the session on the server when it can; forgotten here either way.
    void sign_out();
    Result<proto::Me> me();
    Result<std::vector<proto::VaultInfo>> vaults();
    Result<proto::Changes> changes(std::string_view vault, uint64_t since, std::chrono::duration<double> wait);
    Result<proto::Written> write_node(std::string_view vault, std::string_view node, proto::NodeWrite const& write);
    Result<void> delete_node(std::string_view vault, std::string_view node, proto::Deleting const& deleting);
    Result<std::string> file(std::string_view vault, std::string_view hash);
    Result<void> put_file(std::string_view vault, std::string_view hash, std::string bytes);
    /// The page's edits since `since` (version bytes), or the whole page.
    Result<std::string> page(std::string_view vault, std::string_view page, std::optional<std::string_view> since);
    Result<proto::Written> page_edits(std::string_view vault, std::string_view page, std::string edits);
    Result<std::vector<proto::Version>> versions(std::string_view vault, std::string_view page);
    Result<std::string> version_text(std::string_view vault, std::string_view page, uint64_t n);
    /// The live socket's address for `path`: "wss://" for an https server,
    /// else "ws://".
    std::string socket_url(std::string_view path) const;
    /// The PEM roots this client's servers are checked against.
    std::string_view roots() const;

private:
    struct Tokens {
        std::optional<std::string> access;
        std::optional<Clock::time_point> renew_at;
    };
    struct Agent;

    Result<void> refresh_after(std::string const& used);

    std::string m_base;
    std::unique_ptr<Agent> m_agent;
    std::shared_ptr<Keep> m_keep;
    Options m_options;
    mutable std::mutex m_tokens_lock;
    Tokens m_tokens;
    // Held for the whole of a renewal so that at most one runs; taken
    // before `m_tokens_lock`, never after it.
    std::mutex m_refreshing;
};

} // namespace wendle_remote::client
