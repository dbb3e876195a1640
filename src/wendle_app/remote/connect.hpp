#pragma once

// The "Connect to a server" dialog: where the server is, who signs in (or
// joins by invitation), and which of its vaults to open. Its state lives in
// the application's pending dialog; requests run on workers that answer
// with a `Done`.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "wendle_remote/client.hpp"
#include "wendle_remote/proto.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme
namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts

namespace wendle_app::remote {

/// Ways of signing in the dialog offers, in this order.
enum class Way : std::uint8_t { Password, Token, SetupCode };
std::string_view label_of(Way way);

/// Whether the server of `info` lists `way` among its ways of signing in.
bool offers(std::optional<wendle_remote::proto::Info> const& info, wendle_remote::proto::Auth way);

/// Overwrites a secret's bytes before letting it go.
void wipe(std::string& secret);

struct Connect {
    enum class Step : std::uint8_t { Where = 0, Who = 1, Pick = 2 };

    /// Where the server answered, tidied; empty until it has.
    std::string server;
    std::string typed;
    std::string name;
    std::string password;
    /// A pasted token, or the setup code.
    std::string token;
    std::optional<wendle_remote::proto::Info> info;
    std::optional<std::string> invite;
    std::vector<wendle_remote::proto::VaultInfo> vaults;
    std::size_t chosen = 0;
    std::optional<std::string> problem;
    bool busy = false;
    Step step = Step::Where;
    Way way = Way::SetupCode;

    Connect() = default;
    Connect(Connect const&) = default;
    Connect(Connect&&) = default;
    Connect& operator=(Connect const&) = default;
    Connect& operator=(Connect&&) = default;
    ~Connect();
    friend bool operator==(Connect const&, Connect const&) = default;

    /// The ways the server offers, in order; Setup code always.
    std::vector<Way> ways() const;
    /// The first problem of the name (as "Name") and, when `check_password`
    /// and it isn't empty, the password (as "Password") under the server's
    /// rules.
    std::optional<std::string> problem_with(
        std::string_view name, std::string_view password, bool check_password) const;
    /// Empties the password and token, bytes overwritten.
    void forget_secrets();
};

/// The result of one request.
namespace done {
    struct Found {
        /// The client's own address and the server's description, or a problem.
        std::variant<std::pair<std::string, wendle_remote::proto::Info>, std::string> outcome;
        /// Whether a sign-in is kept for the server, asked on the worker:
        /// the keychain may be locked or slow to answer.
        bool signed_in = false;
    };
    struct Listed {
        std::variant<std::vector<wendle_remote::proto::VaultInfo>, std::string> outcome;
    };
    struct Joined {
        std::variant<wendle_remote::proto::VaultInfo, std::string> outcome;
    };
} // namespace done
using Done = std::variant<done::Found, done::Listed, done::Joined>;

/// The requests, run on a worker with the server's client.
Done find(wendle_remote::client::Client& client);
Done list(wendle_remote::client::Client& client);
Done sign_in(wendle_remote::client::Client& client, Way way, std::string const& name, std::string const& password,
    std::string const& token, wendle_remote::proto::Device const& device);
Done join(wendle_remote::client::Client& client, std::string const& code, std::string const& name,
    std::string const& password, wendle_remote::proto::Device const& device);

/// How a vault's row describes it: its role's words, its pages, its about.
std::string vault_detail(wendle_remote::proto::VaultInfo const& vault);

/// Draws the dialog for its step; the answer when given: 0 the first
/// button, 1 the second, 2 Cancel or Close.
std::optional<int> show(gui::context::Context& ctx, Connect& connect, wendle_ui::theme::Theme const& theme,
    wendle_ui::fonts::FontSet const& fonts);

/// The busy bar's fill at input time `t`.
float busy_fill(double t);

/// The dialog as the preview shows it: a sample server's answers, at
/// signing in, or with `vaults` at picking one of three of its vaults.
Connect sample(bool vaults);

} // namespace wendle_app::remote
