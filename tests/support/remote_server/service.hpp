#pragma once

// The remote vault service as the tests meet it: people, sign-in sessions,
// vaults with their nodes, change feed, files and pages, over the loopback
// listener of remote_server.hpp. What it answers, and the statuses and codes
// it refuses with, are in README.md beside this file.
//
// Its JSON is written from the key names directly, never through the
// client's own messages, so a key the client gets wrong shows.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/remote_server/remote_server.hpp"

namespace wendle_test {

struct ServiceOptions {
    /// Vaults, people and sessions are kept in this folder, written after
    /// every change, and read back by the next service started on it.
    std::optional<std::filesystem::path> state;
    Listen listen;
    /// The service's clock in milliseconds: token lifetimes, "modified",
    /// "created" and page versions. Defaults to the system clock; `advance`
    /// moves either forward.
    std::function<uint64_t()> now;
};

/// A refusal or a hitch for the next `count` requests whose method (any when
/// empty) and path under "/wendle/v1" (from the start, query left out)
/// match.
struct Fault {
    std::string method {};
    std::string path {};
    size_t count = 1;
    /// Answered instead of the service's own answer; without it the
    /// service's answer, delayed or cut as below.
    std::optional<uint16_t> status = std::nullopt;
    std::string body {};
    std::chrono::milliseconds delay { 0 };
    std::optional<size_t> cut_after = std::nullopt;
    bool hang_up = false;
    /// Kept unanswered until `release`, then answered as the service
    /// answers it then (a test that must see the client waiting); one made
    /// through `call` is answered at once.
    bool hold = false;
    /// Runs while the request is held, before the service answers it (a
    /// test's change landing during a request); it must not call the service.
    std::function<void()> during {};
};

/// A new sign-in of a person.
struct Tokens {
    std::string access;
    std::string refresh;
};

class RemoteService {
public:
    explicit RemoteService(ServiceOptions options = {});
    /// Stops the listener first, so no answer is left half made.
    ~RemoteService();
    RemoteService(RemoteService const&) = delete;
    RemoteService& operator=(RemoteService const&) = delete;

    std::string address() const;
    uint16_t port() const;
    /// The listener, for the requests it recorded.
    RemoteServer& server();
    /// The code "/setup" takes while nobody is on the server.
    std::string setup_code() const;
    /// Time since the last request (or the start), on the steady clock.
    std::chrono::steady_clock::duration idle() const;

    // What "/info" says.
    void set_name(std::string name);
    void set_auth(std::vector<std::string> ways);
    /// The "fields" object as JSON text.
    void set_fields(std::string json);

    /// Access tokens live this long ("expires_in"); none gives no lifetime.
    void set_token_lifetime(std::optional<std::chrono::seconds> lifetime);
    /// The largest file put; a larger one is refused with 413.
    void set_file_cap(size_t bytes);
    /// Page posts of one author less than this apart make one version.
    void set_quiet_gap(std::chrono::milliseconds gap);
    /// Files whose name ends in this extension (".pdf", any case) are
    /// refused with 415 "kind".
    void refuse_extension(std::string extension);
    /// Moves the service's clock forward.
    void advance(std::chrono::milliseconds by);

    /// A person who may sign in with that name and password; their id.
    std::string add_person(std::string name, std::string password);
    /// A new session of a person on a device of that name.
    Tokens sign_in_as(std::string const& person, std::string const& device = "test device");
    /// A vault, shared with whoever the test shares it with, and with every
    /// person at `everyone` when given; its id.
    std::string add_vault(std::string name, std::string about = {}, std::optional<std::string> everyone = {});
    /// Sets a person's role ("reader" .. "admin") in a vault.
    void share(std::string const& vault, std::string const& person, std::string const& role);
    /// Takes the vault from a person, and from everyone when it was open to
    /// everyone.
    void unshare(std::string const& vault, std::string const& person);
    void delete_vault(std::string const& vault);
    /// The id of a vault of that name, or none.
    std::optional<std::string> vault_named(std::string const& name) const;
    /// An invite code that joins its redeemer to the vault at `role`.
    std::string invite(std::string const& vault, std::string const& role);
    void fault(Fault fault);
    /// Answers every request a `hold` fault keeps; how many there were.
    size_t release();
    /// How many requests a `hold` fault keeps now.
    size_t held() const;
    /// Cuts every live socket of the vault (of every vault when none) from
    /// the server's side, without a closing message.
    void drop_live(std::optional<std::string> const& vault = std::nullopt);
    /// How many live sockets are open.
    size_t live_count() const;

    /// One request answered in the process, as if sent with that access
    /// token (none for the sign-in requests); a change feed answers at once.
    /// For writing as a second person or device.
    RemoteReply call(std::optional<std::string> const& token, std::string const& method, std::string const& target,
        std::string const& body = {});

    struct Inner;

private:
    std::unique_ptr<Inner> m_inner;
};

} // namespace wendle_test
