#pragma once

// What the application object knows of the open vault, and the dialog it may
// be waiting on while a vault is being opened or left.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "wendle_app/app/approvals.hpp"
#include "wendle_app/remote/connect.hpp"
#include "wendle_core/favourites.hpp"
#include "wendle_core/hidden.hpp"
#include "wendle_core/order.hpp"
#include "wendle_core/store.hpp"
#include "wendle_core/templates/template.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/wvault/crypto.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_plugin/package.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_app::app {

/// The open vault's tree, index and the small files read beside them; all
/// replaced wholesale when another vault opens.
struct VaultState {
    std::vector<wendle_core::vault::Node> tree;
    wendle_core::vault::NoteIndex index;
    wendle_core::vault::Resolver resolver;
    /// Every tag with its note count, as the index lists them.
    std::vector<std::pair<std::string, size_t>> tags;
    wendle_core::hidden::Hidden hidden;
    wendle_core::vault::PathSet hidden_paths;
    wendle_core::order::Order order;
    wendle_core::store::Store store;
    wendle_core::favourites::Favourites favourites;
    /// The names the last walk could not show, as last reported.
    std::vector<std::filesystem::path> refused;
    /// How many picture sizes the cache knew when the index was last read or
    /// saved; a different count means the saved index is out of date.
    size_t picture_count = 0;
    /// The sections that went to files of their own at the last save.
    std::vector<uint64_t> spilled;
    /// For an open encrypted vault, the name its key is kept under.
    std::optional<std::string> key_name;
    /// Plugins should be brought in line with this vault's choices.
    bool plugins_follow = false;
    /// Counts every rescan carried out or taken in.
    uint64_t rescans = 0;
    /// Raised whenever `tree` changes, so the sidebar knows when the
    /// heights it keeps of the tree's rows no longer hold.
    uint64_t tree_generation = 0;
};

/// The one question the application waits on; setting another drops it.
/// The variants are declared in the order the questions are listed
/// everywhere; each dialog's last button is the harmless one.
namespace pending {
    /// A note tab couldn't be saved while closing: the failure and the tab.
    struct CloseUnsaved {
        std::string text;
        std::uint64_t tab = 0;
        friend bool operator==(CloseUnsaved const&, CloseUnsaved const&) = default;
    };
    /// Saving everything before quitting failed: what went wrong.
    struct QuitUnsaved {
        std::vector<std::string> problems;
        friend bool operator==(QuitUnsaved const&, QuitUnsaved const&) = default;
    };
    /// Saving failed before a switch to `target`.
    struct SwitchUnsaved {
        std::filesystem::path target;
        std::vector<std::string> problems;
        friend bool operator==(SwitchUnsaved const&, SwitchUnsaved const&) = default;
    };
    /// One item to move to Recently deleted.
    struct Trash {
        std::filesystem::path path;
        /// A folder, as the vault's own storage tells: a remote or encrypted
        /// vault's folders aren't folders on disk at the path.
        bool folder = false;
        friend bool operator==(Trash const&, Trash const&) = default;
    };
    struct TrashMany {
        std::vector<std::filesystem::path> paths;
        /// Any of them is a folder, as the vault's storage tells.
        bool folders = false;
        friend bool operator==(TrashMany const&, TrashMany const&) = default;
    };
    /// Items to delete for good, not through Recently deleted.
    struct DeleteNow {
        std::vector<std::filesystem::path> paths;
        friend bool operator==(DeleteNow const&, DeleteNow const&) = default;
    };
    /// Recently deleted entries, by id, to let go of for good.
    struct Forget {
        std::vector<std::string> ids;
        friend bool operator==(Forget const&, Forget const&) = default;
    };
    /// Attachments no note links to and no board shows, with their summed size.
    struct UnlinkedAttachments {
        std::vector<std::filesystem::path> paths;
        std::uint64_t bytes = 0;
        friend bool operator==(UnlinkedAttachments const&, UnlinkedAttachments const&) = default;
    };
    /// A plugin asks for permissions to be approved.
    struct Approve {
        std::string plugin;
        Approval approval;
        friend bool operator==(Approve const&, Approve const&) = default;
    };
    /// A package offered for installing, with the question's texts.
    struct Install {
        std::string title;
        std::string body;
        std::optional<std::string> note;
        wendle_plugin::package::Package package;
        friend bool operator==(Install const&, Install const&) = default;
    };
    /// Removing a plugin, with or without the data it kept.
    struct Remove {
        std::string plugin;
        std::string title;
        std::string body;
        friend bool operator==(Remove const&, Remove const&) = default;
    };
    /// A file that would run a program, or a link only another app takes.
    struct OpenOutside {
        std::string target;
        bool file = false;
        friend bool operator==(OpenOutside const&, OpenOutside const&) = default;
    };
    /// A template's questions, answered before it is filled in: the answers
    /// typed so far, one per question, and the run that waits for them.
    struct Fill {
        std::string name;
        std::vector<wendle_core::templates::Ask> asks;
        std::vector<std::string> answers;
        std::uint64_t run = 0;
        friend bool operator==(Fill const&, Fill const&) = default;
    };
    /// An encrypted vault needs its passphrase.
    struct Unlock {
        std::filesystem::path path;
        std::string passphrase;
        bool refused = false;
        bool keep = false;
        ~Unlock() { remote::wipe(passphrase); }
        friend bool operator==(Unlock const&, Unlock const&) = default;
    };
    /// A passphrase is being turned into a key.
    struct Opening {
        std::filesystem::path path;
        friend bool operator==(Opening const&, Opening const&) = default;
    };
    /// A new encrypted vault at `path` needs its passphrase, typed twice.
    struct NewVault {
        std::filesystem::path path;
        std::string passphrase;
        std::string again;
        bool keep = false;
        std::optional<std::string> problem;
        ~NewVault()
        {
            remote::wipe(passphrase);
            remote::wipe(again);
        }
        friend bool operator==(NewVault const&, NewVault const&) = default;
    };
    /// The open encrypted vault's new passphrase, typed twice.
    struct ChangePassphrase {
        std::optional<std::string> problem;
        std::string passphrase;
        std::string again;
        ~ChangePassphrase()
        {
            remote::wipe(passphrase);
            remote::wipe(again);
        }
        friend bool operator==(ChangePassphrase const&, ChangePassphrase const&) = default;
    };
    /// Signing in to a remote vault server.
    struct Connect {
        remote::Connect state;
        friend bool operator==(Connect const&, Connect const&) = default;
    };
} // namespace pending
using Pending = std::variant<pending::CloseUnsaved, pending::QuitUnsaved, pending::SwitchUnsaved, pending::Trash,
    pending::TrashMany, pending::DeleteNow, pending::Forget, pending::UnlinkedAttachments, pending::Approve,
    pending::Install, pending::Remove, pending::OpenOutside, pending::Fill, pending::Unlock, pending::Opening,
    pending::NewVault, pending::ChangePassphrase, pending::Connect>;

inline constexpr std::string_view UNSAVED_TITLE = "Couldn't save before switching folders";
inline constexpr std::string_view SWITCH_ANYWAY = "Switch anyway";
inline constexpr std::string_view TRY_AGAIN = "Try again";
inline constexpr std::string_view QUIT_UNSAVED_TITLE = "Couldn't save before quitting";
inline constexpr std::string_view QUIT_ANYWAY = "Quit anyway";

/// Where the vault code takes the time and starts its threads; tests put
/// fakes here.
struct Clocks {
    /// The monotonic clock rescans are spaced by.
    std::function<wendle_perf::Instant()> now = [] { return wendle_perf::Clock::now(); };
    /// Whole seconds since 1970 (0 before it).
    std::function<uint64_t()> unix_now;
    /// Milliseconds since 1970 (0 before it); none: the system clock.
    std::function<uint64_t()> unix_ms;
    /// Runs the job on a new detached thread; false when none could start.
    std::function<bool(std::function<void()>)> spawn;
    /// The key-derivation settings of new encrypted vaults (none: measured
    /// on this computer).
    std::function<wendle_fs::wvault::Kdf()> kdf;
    /// Moves a file or folder to the system trash (none: the real one).
    std::function<wendle_shared::Result<void>(std::filesystem::path const&)> to_trash;
};

/// The workers the application started and that still run or wait to run;
/// the application waits for them when it goes, so none outlives what it
/// uses at process exit.
struct Running {
    std::mutex mutex;
    std::condition_variable done;
    size_t count = 0;

    /// Held by a worker's job for as long as the job exists.
    class Token {
    public:
        explicit Token(std::shared_ptr<Running> running);
        ~Token();
        Token(Token const&) = delete;
        Token& operator=(Token const&) = delete;

    private:
        std::shared_ptr<Running> m_running;
    };

    void wait();
};

/// Whole seconds since 1970 by the system clock; 0 before it.
uint64_t unix_seconds();
/// Starts a detached thread; false when the system refuses one.
bool spawn_detached(std::function<void()> job);

} // namespace wendle_app::app
