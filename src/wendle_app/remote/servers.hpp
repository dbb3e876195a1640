#pragma once

// One shared client per remote server, each keeping its sign-in in the
// keychain; this computer's device record; and what the application holds
// of the requests in flight.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "wendle_app/remote/connect.hpp"
#include "wendle_app/rescan_channel.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_remote/client.hpp"

namespace wendle_app::remote {

using Keychain = wendle_plugin::secrets::Keychain;

/// The keychain account of a server's sign-in: "server/{address}", or
/// "multi/{instance}/server/{address}" for a named instance.
std::string account_for(std::string_view address, std::optional<std::string> const& instance);

/// A client's sign-in kept under one keychain account.
class KeychainKeep final : public wendle_remote::client::Keep {
public:
    KeychainKeep(std::string account, std::shared_ptr<Keychain> keychain);
    /// None when the keychain fails or holds nothing.
    std::optional<std::string> load() override;
    /// A failure is only logged: the sign-in then lasts this run.
    void store(std::optional<std::string> text) override;

private:
    std::string m_account;
    std::shared_ptr<Keychain> m_keychain;
};

/// The clients by tidied address; they live as long as the application.
class Servers {
public:
    /// The client of the tidied `address`, made on first use.
    std::shared_ptr<wendle_remote::client::Client> client(std::string_view address,
        std::shared_ptr<Keychain> const& keychain, std::optional<std::string> const& instance);
    /// The client of the tidied `address` when one was made; none otherwise.
    std::shared_ptr<wendle_remote::client::Client> known(std::string_view address) const;
    /// A new client of `address`, kept nowhere yet. It reads its sign-in from
    /// the keychain, which may take long: a worker makes it.
    static std::shared_ptr<wendle_remote::client::Client> make(
        std::string_view address, std::shared_ptr<Keychain> keychain, std::optional<std::string> const& instance);
    /// Keeps a client a worker made; one kept for its address meanwhile
    /// stays and is given back instead.
    std::shared_ptr<wendle_remote::client::Client> keep(std::shared_ptr<wendle_remote::client::Client> made);
    std::size_t size() const { return m_clients.size(); }

private:
    std::map<std::string, std::shared_ptr<wendle_remote::client::Client>, std::less<>> m_clients;
};

/// Where the device name comes from; the defaults read the environment and
/// "/etc/hostname".
struct DeviceSources {
    std::function<std::optional<std::string>(char const*)> env;
    std::filesystem::path hostname = "/etc/hostname";
};

/// This computer as servers know it: the name is HOSTNAME, COMPUTERNAME or
/// the hostname file (the first that is text and not blank), else "wendle
/// on linux"; the id is `id`, or the name when `id` is empty.
wendle_remote::proto::Device device(std::string_view id, DeviceSources const& sources = {});

/// A note tab open live on the synced vault.
struct LiveTab {
    /// The note's path as its page was opened.
    wendle_fs::VPath page;
    /// The tab's path `page` was made from; the page is made again only
    /// when it changed.
    std::filesystem::path made_from;
    /// The document's edit count when its text was last handed over; the
    /// largest value sends it at the first exchange.
    std::uint64_t sent_edits = std::numeric_limits<std::uint64_t>::max();
    /// The caret (anchor, head, in characters) last sent; the first one is
    /// always sent.
    std::pair<std::size_t, std::size_t> caret { std::numeric_limits<std::size_t>::max(), 0 };
};

/// What a worker found of a remote vault being opened: its server's client
/// and whether a sign-in is kept for it, both of which read the keychain.
struct Opening {
    std::filesystem::path record;
    /// The server's address as the record gives it.
    std::string server;
    std::shared_ptr<wendle_remote::client::Client> client;
    bool signed_in = false;
};

/// What the application holds for remote servers.
struct Remotes {
    /// The one request in flight whose answer the dialog waits for.
    std::optional<app::Receiver<Done>> receiver;
    /// The client that request's worker made for a server none was known
    /// for, kept once the answer is taken.
    std::shared_ptr<std::shared_ptr<wendle_remote::client::Client>> made;
    /// The remote vault being opened; a newer opening replaces it.
    std::optional<app::Receiver<Opening>> opening;
    Servers servers;
    /// A preview's own keychain, so it never touches the system's.
    std::shared_ptr<Keychain> preview_keychain;
    /// The note tabs open live, by tab id.
    std::map<std::uint64_t, LiveTab> live;
    /// The synced vault's state as last seen; none while the open vault
    /// isn't synced, so one opened later that is signed out says so again.
    std::optional<wendle_fs::SyncState> state_seen;
    /// The count of notes kept here unsent as last logged with the state.
    std::size_t kept_seen = 0;
    bool read_only_seen = false;
    /// The count of changes taken in from the server that last started a
    /// rescan.
    std::uint64_t rescanned_at = 0;
    /// While the server can't be reached: the changes made here that wait
    /// to be sent, for the status bar.
    std::optional<std::size_t> offline_waiting;
    /// The most changes seen waiting while offline, told of again once the
    /// vault is up to date.
    std::size_t waited_offline = 0;
    /// A quit held for what waits to be sent: when it began (the frame
    /// clock) and how many changes waited then.
    struct QuitWait {
        double since = 0.0;
        std::size_t waiting = 0;
    };
    std::optional<QuitWait> quit_wait;
    /// The quit waited for the sender already: the last step doesn't again.
    bool quit_waited = false;
    /// Tabs at a hidden stop of notes trading places: where each came from.
    std::map<std::filesystem::path, std::filesystem::path> stops;
    /// The host the user signed out of here, until a vault of it is signed
    /// in again: being signed out is then theirs, not the server's doing.
    std::optional<std::string> signed_out_of;
    /// The toast telling of a state the vault can't sync from (signed out,
    /// no longer shared, deleted): taken off the screen once the state is
    /// another, and kept in the notifications panel.
    std::optional<std::uint64_t> state_told;
};

} // namespace wendle_app::remote
