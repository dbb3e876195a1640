#pragma once

// The application's one keychain: plugin secrets, server sign-ins and the
// keys of encrypted vaults kept so they open without asking. On a desktop
// whose session offers a Secret Service the secrets live there; where none
// answers (a bare X session, a build machine) they live in a file only this
// user can read (keychain_file.hpp).

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "wendle_plugin/secrets.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_app::keychain {

using Keychain = wendle_plugin::secrets::Keychain;

/// The service every entry of this application is kept under.
inline constexpr std::string_view SERVICE = "wendle";

/// Where one secret is kept: the service and the account.
struct Entry {
    std::string service;
    std::string account;
};

/// The entry for `account` under SERVICE. An empty account, one holding a
/// NUL character or one that isn't UTF-8 text is refused.
wendle_shared::Result<Entry> entry(std::string_view account);

/// Refuses a secret that can't round-trip as text: one holding a NUL
/// character or one that isn't UTF-8.
wendle_shared::Result<void> check_secret(std::string_view secret);

/// The desktop's Secret Service, reached through its session bus.
class System final : public Keychain {
public:
    /// Whether a Secret Service answers on the session bus. Never starts a
    /// bus: with no bus address and no per-user bus socket it answers false
    /// at once, as the bus library would otherwise fork a launcher from this
    /// threaded process.
    static bool available();

    wendle_shared::Result<std::optional<std::string>> get(std::string_view account) override;
    wendle_shared::Result<void> set(std::string_view account, std::string_view secret) override;
    wendle_shared::Result<void> remove(std::string_view account) override;
};

/// A keychain once opened, and what went wrong on the way (to show once).
struct Opened {
    std::shared_ptr<Keychain> keychain;
    std::optional<std::string> problem;
};

/// The Secret Service when one answers, else the file store at its usual
/// place. Never gives an empty keychain: with no place for the file either,
/// every operation fails with the reason.
Opened open();

/// The keychain the whole application shares across threads. It opens the
/// store on first need and remembers, per account, the last answer read or
/// written, so each account is read from the store at most once in a run.
class Lazy final : public Keychain {
public:
    using Answer = wendle_shared::Result<std::optional<std::string>>;
    using Opener = std::function<Opened()>;

    /// Opens with open().
    Lazy();
    explicit Lazy(Opener opener);
    ~Lazy() override;
    Lazy(Lazy const&) = delete;
    Lazy& operator=(Lazy const&) = delete;

    /// The remembered answer, else the store's (a failure included, which is
    /// then not asked again until a set or remove of the account succeeds).
    wendle_shared::Result<std::optional<std::string>> get(std::string_view account) override;
    /// On success the new secret is remembered; a failure is not.
    wendle_shared::Result<void> set(std::string_view account, std::string_view secret) override;
    /// On success the account is remembered as having no entry.
    wendle_shared::Result<void> remove(std::string_view account) override;

    /// Records `answer` for `account`, for whoever changed the store directly.
    void remember(std::string_view account, Answer answer);
    /// Forgets the answers of every account of the plugin `plugin_id`
    /// ("{id}/..."), so they are read afresh; the store is left alone.
    void forget_plugin(std::string_view plugin_id);
    /// What went wrong opening the store, once; none after that.
    std::optional<std::string> take_problem();

    /// Opens the store on a thread of its own, so the first secret the
    /// window asks for finds it open. Does nothing when already started.
    void open_in_background();
    /// Whether the store is open; never waits.
    bool is_open() const noexcept { return m_is_open.load(std::memory_order_acquire); }

private:
    Keychain& store();
    std::optional<Answer> remembered(std::string_view account) const noexcept;
    void keep(std::string_view account, Answer answer) noexcept;

    Opener m_opener;
    std::once_flag m_open_once;
    std::shared_ptr<Keychain> m_store;
    std::atomic<bool> m_is_open { false };
    std::atomic<bool> m_warming { false };
    std::thread m_warm_up;

    mutable std::mutex m_answers_lock;
    std::map<std::string, Answer, std::less<>> m_answers;

    std::mutex m_problem_lock;
    std::optional<std::string> m_problem;
};

} // namespace wendle_app::keychain
