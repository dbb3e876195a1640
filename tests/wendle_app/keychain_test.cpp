/*
 * Checks the keychain stores and the cache in front of them. check_store holds the rules shared by
 * both stores and runs once over FileStore and once over whatever open() returns inside a private
 * session bus. The other FileStore tests look at the file on disk: its modes, entries of other
 * services, damaged content and two processes writing at once. The Lazy tests put a counting fake
 * behind the cache, so the counts of reads and opens show which answers came from memory. The
 * Secret Service test has two halves: a parent that forks and runs this same binary again, and an
 * inner test that an environment variable lets through.
 */
#include "wendle_app/keychain.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/child_env.hpp"
#include "support/skips.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/keychain_file.hpp"

namespace keychain_tests {

namespace fs = std::filesystem;
using wendle_app::keychain::FileStore;
using wendle_app::keychain::Keychain;
using wendle_app::keychain::Lazy;
using wendle_app::keychain::Opened;
using wendle_app::keychain::System;
using wendle_shared::ErrorKind;

// Sets environment variables for one test and puts them back after.
class Env {
public:
    Env& set(char const* name, std::optional<std::string> value)
    {
        // getenv points into the environment, which setenv may change, so the old value is copied
        // before anything is set. A saved nullopt means the variable didn't exist, which differs
        // from its being empty.
        char const* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
        return *this;
    }
    ~Env()
    {
        // Goes backwards so that a name set twice ends at its first value: with X=1, setting 2 and
        // then 3 saves 1 and 2, and undoing puts back 2 and then 1.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Gives the permission bits with setuid, setgid and sticky, without the file type. If stat fails,
// the test is marked failed and the zeroed struct gives 0.
unsigned mode_of(fs::path const& path)
{
    struct stat info { };
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// With exceptions turned off in parse, text that isn't JSON gives a discarded value instead of a
// throw.
nlohmann::json json_of(fs::path const& path)
{
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

// What every store must do with the names the application uses, whichever
// store the desktop offers.
void check_store(Keychain& store)
{
    SCOPED_TRACE("store behaviour");
    // The store must come without this account. The function leaves the four other accounts below
    // behind, so a caller can look at what was stored.
    EXPECT_EQ(store.get("dev.timer/token").value(), std::nullopt);
    EXPECT_TRUE(store.remove("dev.timer/token")) << "no entry is no failure";
    // Each account gets a secret that names it, so a store that confuses two names, or cuts one at
    // a slash, dot or colon, answers with the wrong text further down.
    for (auto const* account : { "dev.timer/token", "dev.timer/setting.key", "server/example.org:8443",
             "multi/work/server/example.org", "vault/0123456789abcdef0123456789abcdef" }) {
        ASSERT_TRUE(store.set(account, std::string("secret of ") + account)) << account;
    }
    // Replaces the secret the loop stored. Quotes, a line break and characters beyond ASCII must
    // survive whatever escaping the store uses.
    ASSERT_TRUE(store.set("dev.timer/token", "pässwörd 🔑 with \"quotes\"\nand a line"));
    EXPECT_EQ(store.get("dev.timer/token").value(), "pässwörd 🔑 with \"quotes\"\nand a line");
    EXPECT_EQ(store.get("vault/0123456789abcdef0123456789abcdef").value(),
        "secret of vault/0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(store.remove("dev.timer/token"));
    EXPECT_EQ(store.get("dev.timer/token").value(), std::nullopt);
    // Removing one account must not touch its neighbour under the same "dev.timer/" prefix.
    EXPECT_EQ(store.get("dev.timer/setting.key").value(), "secret of dev.timer/setting.key");

    struct Bad {
        std::string account;
        std::string secret;
        char const* message;
    };
    // The strings with a NUL give their length (3 + 1 + 5 = 9 for the first), since a plain
    // literal would end at the NUL. 0xff never occurs in UTF-8, and 0xc3 begins a two-byte
    // character whose second byte is absent.
    for (auto const& bad : std::initializer_list<Bad> {
             { "", "s", "A keychain account needs a name" },
             { std::string("dev\0timer", 9), "s", "A keychain account name can't hold a NUL character" },
             { "\xff\xfe", "s", "A keychain account name must be UTF-8 text" },
             { "dev.timer/token", std::string("a\0b", 3), "A secret can't hold a NUL character" },
             { "dev.timer/token", "\xc3", "A secret must be UTF-8 text" },
         }) {
        auto set = store.set(bad.account, bad.secret);
        ASSERT_FALSE(set) << bad.message;
        EXPECT_EQ(set.error().kind(), ErrorKind::InvalidInput);
        EXPECT_EQ(set.error().message(), bad.message);
        // A secret of "s" marks the rows where the account is at fault, so get and remove must
        // refuse it with the same words. In the other rows the account is valid and get has no
        // error to ask for.
        if (bad.secret == "s") {
            EXPECT_EQ(store.get(bad.account).error().message(), bad.message);
            EXPECT_EQ(store.remove(bad.account).error().message(), bad.message);
        }
    }
    EXPECT_EQ(store.get("dev.timer/token").value(), std::nullopt) << "a refused secret leaves nothing behind";
}

TEST(FileStore, BehavesAsAKeychainInAPrivateFile)
{
    wendle_test::TempDir dir;
    // The test makes neither "data" nor "wendle", so the store has to create the folders itself.
    fs::path const file = dir / "data/wendle/keychain";
    // With a umask of 0 nothing is masked off, so the 0700 and 0600 below come from the modes the
    // store asks for. The umask belongs to the whole process and is put back afterwards; a failed
    // ASSERT in check_store leaves only that function, so the restore still runs.
    mode_t const umask_before = ::umask(0);
    FileStore store(file);
    check_store(store);
    ::umask(umask_before);

    EXPECT_EQ(mode_of(file.parent_path()), 0700u);
    EXPECT_EQ(mode_of(file), 0600u);
    auto const root = json_of(file);
    EXPECT_EQ(root["wendle"]["dev.timer/setting.key"], "secret of dev.timer/setting.key");
    EXPECT_FALSE(root["wendle"].contains("dev.timer/token"));
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST(FileStore, ClosesAnOpenFolderAndKeepsOtherServices)
{
    wendle_test::TempDir dir;
    // The top level of the file is keyed by service and the level below by account. A change under
    // "wendle" must carry the entries of "other" along.
    fs::path const file = dir.write("wendle/keychain", R"({"other": {"me": "theirs"}, "wendle": {"a/b": "old"}})");
    fs::permissions(file.parent_path(), fs::perms(0755));
    FileStore store(file);
    EXPECT_EQ(store.get("a/b").value(), "old");
    ASSERT_TRUE(store.set("a/c", "new"));
    EXPECT_EQ(mode_of(file.parent_path()), 0700u);
    EXPECT_EQ(mode_of(file), 0600u);
    auto const root = json_of(file);
    EXPECT_EQ(root["other"]["me"], "theirs");
    EXPECT_EQ(root["wendle"]["a/b"], "old");
    EXPECT_EQ(root["wendle"]["a/c"], "new");
}

TEST(FileStore, SetsADamagedFileAsideOnceAndStartsEmpty)
{
    wendle_test::TempDir dir;
    fs::path const file = dir / "wendle/keychain";
    // The first text is cut off before its closing braces and isn't JSON. The second is valid
    // JSON, but has a number where a secret should be a string; both count as damaged.
    for (auto const* damaged : { R"({"wendle": {"a/b": "secret-one")", R"({"wendle": {"a/b": 7}})" }) {
        (void)dir.write("wendle/keychain", damaged);
        FileStore store(file);
        auto problem = store.check();
        ASSERT_TRUE(problem) << damaged;
        // Holds in the second round too, where the file becomes keychain.bad.2, because that name
        // begins with the text looked for.
        EXPECT_NE(problem->find("couldn't be read, so it was set aside as keychain.bad"), std::string::npos)
            << *problem;
        EXPECT_EQ(problem->find("secret-one"), std::string::npos) << "no secret in the message";
        EXPECT_EQ(store.check(), std::nullopt) << "told once";
        EXPECT_EQ(store.get("a/b").value(), std::nullopt);
        ASSERT_TRUE(store.set("a/b", "fresh"));
    }
    // The second damaged file didn't replace the first one set aside.
    EXPECT_EQ(dir.read("wendle/keychain.bad"), R"({"wendle": {"a/b": "secret-one")");
    EXPECT_EQ(dir.read("wendle/keychain.bad.2"), R"({"wendle": {"a/b": 7}})");

    // Found by a change rather than at opening, the change fails and
    // writes nothing over it.
    (void)dir.write("wendle/keychain", "not json");
    FileStore store(file);
    // No check() comes first here, so it is set that meets the damaged file.
    auto set = store.set("a/c", "x");
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(dir.read("wendle/keychain.bad.3"), "not json");
    // The same change works the second time, as the damaged file is no longer in the way.
    EXPECT_TRUE(store.set("a/c", "x"));
}

TEST(FileStore, TwoProcessesNeverLoseEachOthersEntries)
{
    wendle_test::TempDir dir;
    fs::path const file = dir / "wendle/keychain";
    constexpr int EACH = 40;
    std::vector<pid_t> children;
    for (int process = 0; process < 2; ++process) {
        // Output still buffered at the fork would exist in both processes and could be printed
        // twice.
        std::fflush(nullptr);
        pid_t const pid = ::fork();
        if (pid == 0) {
            // Each child opens its own store after the fork, so the two share nothing but the
            // file. The child leaves through _exit, which keeps it from returning into the test
            // runner and cleaning up the folder its sibling and parent still use.
            FileStore store(file);
            bool all = true;
            for (int i = 0; i < EACH; ++i)
                all = all && store.set("p" + std::to_string(process) + "/" + std::to_string(i), "s").has_value();
            ::_exit(all ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The exit status means something only after a normal exit, so a child killed by a signal
        // fails here as well.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The accounts p0/0 to p0/39 and p1/0 to p1/39 are all different, so 80 must be there. If one
    // process wrote back a copy it read before the other's change, the count would be lower.
    EXPECT_EQ(json_of(file)["wendle"].size(), size_t(2 * EACH));
}

TEST(FileStore, LivesInTheUsersDataFolder)
{
    struct Case {
        std::optional<std::string> data_home;
        std::optional<std::string> home;
        std::optional<std::string> expected;
    };
    // XDG_DATA_HOME counts only as an absolute path; relative or empty, it gives way to
    // .local/share under HOME. With neither variable there is no path at all.
    for (auto const& [data_home, home, expected] : std::initializer_list<Case> {
             { "/d", "/h", "/d/wendle/keychain" },
             { "relative", "/h", "/h/.local/share/wendle/keychain" },
             { "", "/h", "/h/.local/share/wendle/keychain" },
             { std::nullopt, std::nullopt, std::nullopt },
         }) {
        // Made inside the loop, so each case puts the variables back before the next one saves
        // them.
        Env env;
        env.set("XDG_DATA_HOME", data_home).set("HOME", home);
        auto path = FileStore::default_path();
        EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, expected);
    }
}

TEST(Keychain, WithNoSessionBusOpensTheFileStoreWithoutLaunchingOne)
{
    wendle_test::TempDir dir;
    // With no address set, D-Bus clients may look for a socket called "bus" in XDG_RUNTIME_DIR. An
    // empty folder keeps them from finding the desktop's real one.
    fs::create_directories(dir / "run");
    for (auto const& address : { std::optional<std::string>(), std::optional<std::string>("disabled:") }) {
        Env env;
        env.set("DBUS_SESSION_BUS_ADDRESS", address)
            .set("XDG_RUNTIME_DIR", (dir / "run").string())
            .set("XDG_DATA_HOME", (dir / "data").string());
        EXPECT_FALSE(System::available());
        Opened opened = wendle_app::keychain::open();
        auto* store = dynamic_cast<FileStore*>(opened.keychain.get());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->file(), dir / "data/wendle/keychain");
        EXPECT_EQ(opened.problem, std::nullopt);
    }
}

// A store that counts what it is asked and can be told to fail or to call
// back into the shared keychain from inside a call.
class Counting final : public Keychain {
public:
    // The counters are atomic because the last Lazy test reads from several threads. The entries
    // have no lock; those threads only look things up.
    std::atomic<int> gets { 0 };
    std::atomic<int> changes { 0 };
    std::map<std::string, std::string, std::less<>> entries;
    bool failing = false;
    // Runs in get and set after the call is counted and before failing is looked at; remove
    // doesn't run it.
    std::function<void()> inside;

    wendle_shared::Result<std::optional<std::string>> get(std::string_view account) override
    {
        ++gets;
        if (inside)
            inside();
        if (failing)
            return wendle_shared::fail(ErrorKind::Other, "The keyring is locked");
        auto it = entries.find(account);
        return it == entries.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    wendle_shared::Result<void> set(std::string_view account, std::string_view secret) override
    {
        ++changes;
        if (inside)
            inside();
        if (failing)
            return wendle_shared::fail(ErrorKind::Other, "The keyring is locked");
        entries.insert_or_assign(std::string(account), std::string(secret));
        return wendle_shared::ok();
    }
    wendle_shared::Result<void> remove(std::string_view account) override
    {
        ++changes;
        if (failing)
            return wendle_shared::fail(ErrorKind::Other, "The keyring is locked");
        entries.erase(std::string(account));
        return wendle_shared::ok();
    }
};

// The opener captures this, so a Counted has to stay where it was made. Lazy is declared last and
// thus destroyed first, while the store and counters its opener uses still exist. The problem is
// read when the store opens, so a test can set it after construction.
struct Counted {
    std::shared_ptr<Counting> store = std::make_shared<Counting>();
    std::atomic<int> opens { 0 };
    std::optional<std::string> problem;
    Lazy lazy { [this] {
        ++opens;
        return Opened { store, problem };
    } };
};

TEST(Lazy, AsksTheStoreAtMostOncePerAccount)
{
    Counted c;
    c.store->entries["a/x"] = "kept";
    EXPECT_EQ(c.opens, 0) << "nothing opens before a secret is needed";
    EXPECT_EQ(c.lazy.get("a/x").value(), "kept");
    EXPECT_EQ(c.lazy.get("a/x").value(), "kept");
    EXPECT_EQ(c.store->gets, 1);
    EXPECT_EQ(c.opens, 1);

    ASSERT_TRUE(c.lazy.set("a/y", "new"));
    EXPECT_EQ(c.lazy.get("a/y").value(), "new");
    // Removing an account that was never there still teaches the cache that it is absent, which
    // the next get answers from.
    ASSERT_TRUE(c.lazy.remove("a/missing"));
    EXPECT_EQ(c.lazy.get("a/missing").value(), std::nullopt);
    EXPECT_EQ(c.store->gets, 1) << "a get after a set or remove asks nothing";

    // Whoever deletes through the store directly keeps the answers true.
    c.store->entries.erase("a/x");
    // Until this call the cache would still answer "kept"; remember replaces that without asking
    // the store.
    c.lazy.remember("a/x", std::optional<std::string>());
    EXPECT_EQ(c.lazy.get("a/x").value(), std::nullopt);
    EXPECT_EQ(c.store->gets, 1);
}

TEST(Lazy, AFailedReadIsNotRepeatedUntilAChangeSucceeds)
{
    Counted c;
    c.store->failing = true;
    EXPECT_EQ(c.lazy.get("a/x").error().message(), "The keyring is locked");
    EXPECT_EQ(c.lazy.get("a/x").error().message(), "The keyring is locked");
    // An error is kept like an answer, so the second get returned it without a second read.
    EXPECT_EQ(c.store->gets, 1);

    // A failed change is returned and not remembered over the failed read.
    EXPECT_FALSE(c.lazy.set("a/x", "v"));
    EXPECT_FALSE(c.lazy.get("a/x"));
    EXPECT_EQ(c.store->gets, 1);

    c.store->failing = false;
    // A change that succeeds replaces the remembered error with the new secret, so the get below
    // needs no read either.
    ASSERT_TRUE(c.lazy.set("a/x", "v"));
    EXPECT_EQ(c.lazy.get("a/x").value(), "v");
    EXPECT_EQ(c.store->gets, 1);
}

TEST(Lazy, ForgettingAPluginDropsOnlyItsOwnAccounts)
{
    Counted c;
    // The last three are near misses: a longer plugin name, the name after the slash instead of
    // before it, and a shorter name.
    std::vector<std::string> const accounts { "dev.timer/token", "dev.timer/setting.key", "dev.timers/token",
        "server/dev.timer", "dev.time/token" };
    for (auto const& account : accounts)
        (void)c.lazy.get(account);
    // None of the five has an entry, and each absence is remembered, so the second round reads
    // only what was forgotten: 5 + 2 = 7.
    ASSERT_EQ(c.store->gets, 5);
    c.lazy.forget_plugin("dev.timer");
    for (auto const& account : accounts)
        (void)c.lazy.get(account);
    EXPECT_EQ(c.store->gets, 7) << "only dev.timer/token and dev.timer/setting.key are read again";
}

TEST(Lazy, TellsTheOpeningProblemOnce)
{
    Counted c;
    c.problem = "The keychain file was set aside";
    EXPECT_EQ(c.lazy.take_problem(), std::nullopt) << "not open yet";
    (void)c.lazy.get("a/x");
    EXPECT_EQ(c.lazy.take_problem(), "The keychain file was set aside");
    EXPECT_EQ(c.lazy.take_problem(), std::nullopt);
}

TEST(Lazy, CallsFromInsideTheStoreAndConcurrentFirstUsersDontDeadlock)
{
    Counted c;
    c.store->entries["b/y"] = "other";
    // A store that, while answering, reaches back into the shared keychain
    // holds none of its locks: this returns rather than hanging.
    std::atomic<int> depth { 0 };
    // The get of "b/y" below enters the store again and so runs this function again. The first run
    // sees a depth of 0 and goes on; the nested one sees 1 and returns, which ends the recursion.
    c.store->inside = [&] {
        if (depth++ > 0)
            return;
        (void)c.lazy.take_problem();
        // Comes before the get of "b/y", so that no remembered answer can spare that get its
        // nested call to the store.
        c.lazy.forget_plugin("b");
        c.lazy.remember("c/z", std::optional<std::string>("z"));
        EXPECT_EQ(c.lazy.get("b/y").value(), "other");
    };
    EXPECT_EQ(c.lazy.get("a/x").value(), std::nullopt);
    // The store has no "c/z", so this answer can only be the one remembered from inside the call.
    EXPECT_EQ(c.lazy.get("c/z").value(), "z");
    c.store->inside = nullptr;

    Counted d;
    std::vector<std::thread> threads;
    // Four threads and the background opening may each be the first to need the store, yet the
    // opener must run once. Every thread asks for another account, so they share the opening and
    // not an answer.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&d, t] { (void)d.lazy.get("p/" + std::to_string(t)); });
    d.lazy.open_in_background();
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(d.opens, 1);
    EXPECT_TRUE(d.lazy.is_open());
}

// The Secret Service path, run in a copy of this binary inside a private
// session bus with its own unlocked keyring; skipped where either can't start.
bool installed(char const* program)
{
    // The shell's own lookup answers by exit status. The name goes into the command unquoted, so
    // it has to be a plain program name.
    std::string const command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(SystemKeychain, RoundTripsThroughAPrivateSecretService)
{
    if (!installed("dbus-run-session") || !installed("gnome-keyring-daemon"))
        WENDLE_MISSING("dbus-run-session or gnome-keyring-daemon", "packages dbus and gnome-keyring (scripts/setup)");
    wendle_test::TempDir dir;
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    // Resolved here because /proc/self means whichever process looks at it; the shell further down
    // would find itself.
    fs::path const self = fs::read_symlink("/proc/self/exe");
    fs::path const log = dir / "child.log";
    std::fflush(nullptr);
    pid_t const pid = ::fork();
    if (pid == 0) {
        // From here on only the child's environment changes, so the parent needs no Env to restore
        // it.
        wendle_test::forget_test_runner_settings();
        setenv("WENDLE_TEST_SECRET_SERVICE", "1", 1);
        setenv("HOME", dir.path().c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // After -c and the script, sh takes the next arguments as $0 and $1: this binary and the
        // log. The printf feeds the keyring password through stdin, and 77 marks a daemon that
        // didn't start. With exec the test binary replaces the shell, so its exit status is the
        // one passed on.
        std::string const script = "printf wendle-test | gnome-keyring-daemon --unlock --components=secrets "
                                   ">/dev/null 2>&1 || exit 77; exec \"$0\" --gtest_filter='SecretServiceInside.*' "
                                   ">\"$1\" 2>&1";
        ::execlp("dbus-run-session", "dbus-run-session", "--", "sh", "-c", script.c_str(), self.c_str(), log.c_str(),
            static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string const output = dir.read("child.log");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        WENDLE_CANNOT(SecretService) << ": gnome-keyring-daemon didn't start in a private session";
    // A skipped test still ends with status 0, so only the log tells it from one that ran.
    if (output.find("[  SKIPPED ]") != std::string::npos)
        WENDLE_CANNOT(SecretService) << ", not even in the private session:\n" << output;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // A filter that matches nothing also exits with 0; asking for one passed test rules that out.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(SecretServiceInside, BehavesAsAKeychainAndKeepsNothingInAFile)
{
    // The parent test sets this variable. It keeps an ordinary run of the binary from writing
    // these accounts into the user's own keyring.
    if (!std::getenv("WENDLE_TEST_SECRET_SERVICE"))
        WENDLE_CANNOT(OnlyInsideAnother) << ", SystemKeychain.RoundTripsThroughAPrivateSecretService";
    if (!System::available())
        WENDLE_CANNOT(SecretService);
    Opened opened = wendle_app::keychain::open();
    ASSERT_NE(dynamic_cast<System*>(opened.keychain.get()), nullptr);
    check_store(*opened.keychain);
    // Under the parent XDG_DATA_HOME is set, so getenv doesn't return null here.
    auto const data = fs::path(std::getenv("XDG_DATA_HOME")) / "wendle";
    EXPECT_FALSE(fs::exists(data / "keychain")) << "with a Secret Service no file holds secrets";
}

} // namespace keychain_tests
