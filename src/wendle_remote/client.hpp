#pragma once

// The client of one remote vault server: its address, the session it holds
// and keeps between runs through a `Keep`, and the requests the application
// makes. The requests travel through a `Server`; the one that would speak to
// a real server over the network isn't built yet, so by default every
// request fails with UNAVAILABLE while the session keeping works as it will.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_remote/proto.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_remote::client {

template<typename T> using Result = wendle_shared::Result<T>;

/// What every request says while remote vaults can't be reached.
inline constexpr std::string_view UNAVAILABLE = "remote vaults aren't available yet";

/// Keeps a client's sign-in between runs; the application implements it.
class Keep {
public:
    virtual ~Keep() = default;
    /// The kept text, or none.
    virtual std::optional<std::string> load() = 0;
    /// Keeps `text`, or deletes what is kept when none.
    virtual void store(std::optional<std::string> text) = 0;
};

/// A signed-in session with a server.
struct Session {
    std::string access;
    std::string refresh;
    friend bool operator==(Session const&, Session const&) = default;

    /// The kept form: a JSON object with `refresh` and `access`.
    std::string to_json() const;
    /// None for anything but such an object with two texts.
    static std::optional<Session> from_json(std::string_view text);
};

/// Where requests go. Failures carry the text the user sees; a server that
/// refuses the session says so with kind PermissionDenied.
class Server {
public:
    virtual ~Server() = default;
    virtual Result<proto::Info> info(std::string const& address) = 0;
    virtual Result<std::vector<proto::VaultInfo>> vaults(std::string const& address, Session const& session) = 0;
    virtual Result<Session> sign_in(
        std::string const& address, std::string_view user, std::string_view password, proto::Device const& device)
        = 0;
    /// The signed-in user's name.
    virtual Result<std::string> user(std::string const& address, Session const& session) = 0;
    virtual Result<Session> set_up(std::string const& address, std::string_view code, std::string_view name,
        std::string_view password, proto::Device const& device)
        = 0;
    struct Joined {
        Session session;
        proto::VaultInfo vault;
    };
    virtual Result<Joined> redeem(std::string const& address, std::string_view code, std::string_view name,
        std::optional<std::string_view> password, proto::Device const& device)
        = 0;
    virtual Result<void> sign_out(std::string const& address, Session const& session) = 0;
};

/// The server of every client until the network one is built: each request
/// fails with UNAVAILABLE.
std::shared_ptr<Server> unavailable();

/// A typed address trimmed, "https://" put in front when it has no scheme,
/// and a pasted invite link's "/invite/..." tail cut off.
std::string tidy_address(std::string_view typed);
/// The code of a pasted invite link: the text after "/invite/", or none.
std::optional<std::string> invite_code(std::string_view text);
/// The host of an address: after "://" (or from the start) up to the first
/// "/", "?" or "#".
std::string host(std::string_view address);

/// The client of one server; safe to share between threads.
class Client {
public:
    /// Reads the kept sign-in at once (an unreadable one is no session) and
    /// tidies the address; never fails.
    Client(std::string_view address, std::unique_ptr<Keep> keep, std::shared_ptr<Server> server = unavailable());

    std::string const& address() const { return m_address; }
    bool signed_in() const;

    Result<proto::Info> info();
    /// A session the server refuses is forgotten.
    Result<std::vector<proto::VaultInfo>> vaults();
    Result<void> sign_in(std::string_view user, std::string_view password, proto::Device const& device);
    /// Takes a pasted token as the session and checks it; the user's name.
    Result<std::string> use_token(std::string_view token);
    Result<void> set_up(
        std::string_view code, std::string_view name, std::string_view password, proto::Device const& device);
    Result<proto::VaultInfo> redeem(std::string_view code, std::string_view name,
        std::optional<std::string_view> password, proto::Device const& device);
    /// Ends the session on the server and deletes the kept sign-in, whatever
    /// the server said.
    Result<void> sign_out();

private:
    std::optional<Session> session() const;
    void adopt(Session session);
    void forget();

    std::string m_address;
    std::unique_ptr<Keep> m_keep;
    std::shared_ptr<Server> m_server;
    mutable std::mutex m_lock;
    std::optional<Session> m_session;
};

} // namespace wendle_remote::client
