/*
 * Exercises how a plugin's access to local sockets is decided and then tracked. Manifest entries
 * such as run:agent are parsed into a policy, which turns a requested name into a place and a
 * socket name; a list of forbidden words and a judgement on the connected socket's path and peer
 * can still refuse it. One test uses real Unix sockets, and gives up its rights in a child process
 * when run as root. The last two drive the registry of open connections, which hands out ids, stop
 * flags and byte counts, first alone and then from eight threads.
 */
#include "wendle_plugin/ipc.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"

namespace ipc_tests {

namespace ipc = wendle_plugin::ipc;
using ipc::Facts;
using ipc::IpcPolicy;
using ipc::Opens;
using ipc::Place;
using ipc::Refused;
using ipc::SocketRule;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;
using Entries = std::vector<std::string>;

std::string curly(std::string_view text)
{
    return "\u201c" + std::string(text) + "\u201d";
}

// Parses entries that are expected to be good. A failure is recorded with its first problem, and
// an empty policy is returned so that the calling test goes on instead of reading a value that
// isn't there.
IpcPolicy policy_of(Entries const& entries)
{
    auto policy = IpcPolicy::parse(entries);
    EXPECT_TRUE(policy) << (policy ? "" : policy.error().front());
    return policy ? *policy : IpcPolicy {};
}

TEST(SocketRules, ReadFromTheManifest)
{
    // A rule keeps the entry in lower case, the name without its star, the place, and whether a
    // star stood there. So "RUN:Discord-IPC-*" is held with the name "discord-ipc-" and true.
    EXPECT_EQ(policy_of({ "RUN:Discord-IPC-*" }).rules(),
        (std::vector<SocketRule> { { "run:discord-ipc-*", "discord-ipc-", Place::Run, true } }));
    // Space round an entry is dropped, and the no-break space at the end shows that this goes
    // beyond ASCII space.
    EXPECT_EQ(policy_of({ " own:agent\u00a0" }).rules(),
        (std::vector<SocketRule> { { "own:agent", "agent", Place::Own, false } }));
    // Repeats are found after lowering, so RUN:A falls away as a second run:a. The place is part
    // of the comparison, which is why own:a stays.
    EXPECT_EQ(policy_of({ "run:a", "RUN:A", "own:a" }).sockets(), (Entries { "run:a", "own:a" }));
    // The never list holds ssh-agent but not ssh- by itself, so this prefix parses. A connected
    // path with ssh-agent in it is refused later, as ConnectedSocketsJudged shows.
    EXPECT_EQ(policy_of({ "run:ssh-*" }).sockets(), (Entries { "run:ssh-*" }));
    EXPECT_TRUE(policy_of({}).empty());

    // The limit of 64 is on the name without its star: 64 letters plus a star make 65 characters
    // and still pass.
    std::string const longest(64, 'a');
    std::string const too_long(65, 'a');
    EXPECT_EQ(policy_of({ "run:" + longest, "run:" + longest + "*" }).rules().size(), 2u);

    std::string const p1
        = "it doesn't say where: \u201crun:name\u201d for a running program's socket, \u201cown:name\u201d "
          "for one of its own";
    std::string const p2
        = "there's no such place: \u201crun:\u201d is where running programs keep theirs, \u201cown:\u201d is its own "
          "folder";
    std::string const p5 = "a name is letters, digits, dashes, underscores and dots";
    std::string const p6 = "its name is longer than 64 characters";
    // Each entry gives one problem, so the cases also fix which check speaks. A missing colon
    // gives p1, an unknown or empty place p2. The first colon splits the entry, so run:a:b has the
    // name a:b and fails on its letters. A star alone has its own text, but run:** is a name "*"
    // followed by a star and falls under p5. The never list is searched inside the name: my-gnupg-
    // holds gnupg.
    std::pair<std::string, std::string> const failing[] = {
        { "runx", p1 },
        { "", p1 },
        { "tcp:x", p2 },
        { "runs:x", p2 },
        { ":x", p2 },
        { "run:", "it has no name" },
        { "run:*", "a * stands for the rest of a name, like discord-ipc-*" },
        { "run:a*b", p5 },
        { "run:**", p5 },
        { "run:a b", p5 },
        { "own:caf\u00e9", p5 },
        { "run:a:b", p5 },
        { "run:" + too_long, p6 },
        { "run:" + too_long + "*", p6 },
        { "run:...", "a name of dots alone points at a folder, not a socket" },
        { "run:.", "a name of dots alone points at a folder, not a socket" },
        { "run:docker.sock", "wendle never opens that one (docker.sock)" },
        { "own:bus.sock", "wendle never opens that one (bus)" },
        { "run:my-gnupg-*", "wendle never opens that one (gnupg)" },
    };
    for (auto const& [entry, why] : failing) {
        auto const parsed = IpcPolicy::parse(Entries { entry });
        ASSERT_FALSE(parsed) << entry;
        EXPECT_EQ(parsed.error(), Entries { "socket " + curly(entry) + " in [ipc]: " + why });
    }

    // One bad entry among good ones gives only the problems, each as written.
    auto const mixed = IpcPolicy::parse(Entries { "run:good", " TCP:x ", "own:fine", "run:" });
    ASSERT_FALSE(mixed);
    EXPECT_EQ(mixed.error(),
        (Entries { "socket \u201c TCP:x \u201d in [ipc]: " + p2, "socket \u201crun:\u201d in [ipc]: it has no name" }));
}

TEST(SocketRules, NamesResolveAgainstTheRules)
{
    // The order of the entries matters below: own:agent has to be rule 1, and the narrowed policy
    // is compared in this order.
    IpcPolicy const policy = policy_of({ "run:discord-ipc-*", "own:agent", "run:agent" });
    // Where a resolved pair is given, the kind and the text are not looked at; where it is absent,
    // both are required.
    struct Case {
        std::string name;
        std::optional<std::pair<Place, std::string>> resolved;
        ErrorKind kind = ErrorKind::PermissionDenied;
        std::string why = {};
    };
    std::string const path = " is a path, and a socket is named, not found";
    std::string const unnamed = " isn't one of the sockets it names";
    // Requests are trimmed and lowered as the rules are. A star has to cover at least one
    // character, so "run:discord-ipc-" matches nothing, and a rule without a star isn't a prefix,
    // so agent doesn't cover agent2. A slash, a backslash or ".." is told as a path even where the
    // wildcard would have covered it: "run:discord-ipc-0/x" gives InvalidInput, not
    // PermissionDenied.
    std::vector<Case> const cases {
        { "run:discord-ipc-0", std::pair { Place::Run, std::string("discord-ipc-0") } },
        { " RUN:Discord-IPC-12 ", std::pair { Place::Run, std::string("discord-ipc-12") } },
        // The tail a wildcard covers isn't held to the rules' letters.
        { "run:discord-ipc-\u00e9 x", std::pair { Place::Run, std::string("discord-ipc-\u00e9 x") } },
        { "own:agent", std::pair { Place::Own, std::string("agent") } },
        { "run:agent", std::pair { Place::Run, std::string("agent") } },
        { "run:discord-ipc-", std::nullopt, ErrorKind::PermissionDenied, unnamed },
        { "own:discord-ipc-0", std::nullopt, ErrorKind::PermissionDenied, unnamed },
        { "run:agent2", std::nullopt, ErrorKind::PermissionDenied, unnamed },
        { "run:discord-ipc-0/x", std::nullopt, ErrorKind::InvalidInput, path },
        { "run:discord-ipc-..x", std::nullopt, ErrorKind::InvalidInput, path },
        { "run:discord-ipc-0\\x", std::nullopt, ErrorKind::InvalidInput, path },
        { "discord", std::nullopt, ErrorKind::InvalidInput,
            " doesn't say where: \u201crun:name\u201d, or \u201cown:name\u201d" },
        { "tcp:discord-ipc-0", std::nullopt, ErrorKind::InvalidInput, " isn't somewhere wendle opens sockets" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const resolved = policy.resolve(c.name);
        if (c.resolved) {
            EXPECT_THAT(resolved, wendle_test::HoldsValue(*c.resolved));
            continue;
        }
        // Both ways of asking have to refuse alike, with the name quoted as it was asked for,
        // spaces and capitals included.
        EXPECT_THAT(resolved, FailedWith(c.kind, curly(c.name) + c.why));
        EXPECT_THAT(policy.check(c.name), FailedWith(c.kind, curly(c.name) + c.why));
    }
    auto const matched = policy.check("own:agent");
    ASSERT_THAT(matched, wendle_test::IsOk());
    // Addresses are compared: the match points at the policy's own rule and isn't a copy, so it
    // must not be used after the policy is gone.
    EXPECT_EQ(*matched, &policy.rules()[1]);

    // Narrowing keeps the policy's order, not that of the list given. The unknown run:gone is
    // passed over, and own:agent drops out because it isn't listed.
    EXPECT_EQ(policy.only(Entries { "run:agent", "run:discord-ipc-*", "run:gone" }).sockets(),
        (Entries { "run:discord-ipc-*", "run:agent" }));
}

TEST(SocketRules, TheNeverList)
{
    std::string_view const words[] = { "docker.sock", "docker_engine", "podman.sock", "containerd", "crio.sock",
        "buildkit", "lima", "ssh-agent", "ssh_auth", "agent.ssh", "gpg-agent", "gnupg", "keyring", "gcr", "dbus",
        "system_bus_socket", ".x11-unix", "wayland-", "mutter", "mir_socket", "systemd", "/run/udev", "journal",
        "/dev/log", "snapd", "pcscd", "polkit", "acpid", "lsass", "winreg", "srvsvc", "samr", "atsvc", "epmapper",
        "spoolss", "netlogon", "protected_storage", "wendle-instance" };
    // Each word is hit on its own, in the list's order: a text holding two
    // words is hit by the earlier one.
    for (std::size_t i = 0; i < std::size(words); ++i) {
        // Text on both sides of the word shows that it is found anywhere, not just as a whole
        // name.
        std::string const alone = "/srv/x-" + std::string(words[i]) + "-y";
        EXPECT_EQ(ipc::never(alone), words[i]) << alone;
        if (i + 1 < std::size(words)) {
            // The later word stands first in the text, so position can't decide. With i = 1 the
            // text is "/srv/podman.sock+docker_engine-z", and docker_engine wins because it is
            // earlier in the list.
            std::string const two = "/srv/" + std::string(words[i + 1]) + "+" + std::string(words[i]) + "-z";
            EXPECT_EQ(ipc::never(two), words[i]) << two;
        }
    }
    // These four are too common to be searched for inside a text. They count only as the whole
    // last part of a path, with either separator and with or without a .sock ending in any case;
    // "/srv/mybusx" is let through.
    for (std::string_view whole : { "bus", "pageant", "log", "socket" }) {
        EXPECT_EQ(ipc::never("/srv/" + std::string(whole)), whole);
        EXPECT_EQ(ipc::never("C:\\x\\" + std::string(whole) + ".SOCK"), whole);
        EXPECT_EQ(ipc::never("/srv/my" + std::string(whole) + "x"), std::nullopt);
    }
    // Words are matched without regard to word boundaries, so climate.sock is hit by the "lima"
    // inside it. Where two words occur the list decides: gpg-agent comes before gnupg, and
    // docker.sock before lima. "/var/run/log" is hit as a whole name, while "catalog" merely ends
    // in it.
    std::pair<std::string_view, std::optional<std::string_view>> const cases[] = {
        { "/srv/climate.sock", "lima" },
        { "/run/user/1000/gnupg/S.gpg-agent", "gpg-agent" },
        { "/home/u/.lima/DOCKER.SOCK", "docker.sock" },
        { "C:\\Users\\u\\ssh-agent.sock", "ssh-agent" },
        { "/var/run/log", "log" },
        { "/tmp/catalog", std::nullopt },
        { "/tmp/discord-ipc-0", std::nullopt },
        { "socket.sock", "socket" },
        { "ssh-", std::nullopt },
        { "", std::nullopt },
    };
    for (auto const& [text, word] : cases)
        EXPECT_EQ(ipc::never(text), word) << text;
}

TEST(SocketRules, ConnectedSocketsJudged)
{
    // The values are, in order: the path is a socket, the peer is this user, the peer is root.
    Facts const mine { true, true, false };
    struct Case {
        std::string path;
        Facts facts;
        // Empty means that the socket is let through.
        std::optional<Refused> refused;
    };
    // Abstract sockets and pipes on a named server count as not here, while the "." server is this
    // computer. A ".." part or a leading "." doubles back. The abstract name is built with its
    // length, 9, because a C string would end at its leading zero byte. In the cases with
    // hand-made facts, not being a socket is told first, and a root peer counts as the system even
    // when it is also this user.
    std::vector<Case> const cases {
        { "/tmp/discord-ipc-0", mine, std::nullopt },
        { "//./pipe/discord-ipc-0", mine, std::nullopt },
        { "\\\\.\\pipe\\discord-ipc-0", mine, std::nullopt },
        { "/", mine, std::nullopt },
        { "@abstract", mine, Refused::NotHere },
        { std::string("\0abstract", 9), mine, Refused::NotHere },
        { "//server/pipe", mine, Refused::NotHere },
        { "\\\\server\\pipe", mine, Refused::NotHere },
        { "/srv/../s.sock", mine, Refused::DoublesBack },
        { "./s.sock", mine, Refused::DoublesBack },
        { ".", mine, Refused::DoublesBack },
        { "a\\..\\s.sock", mine, Refused::DoublesBack },
        // Repeated separators and inner "." parts are no doubling back.
        { "/srv//./s.sock", mine, std::nullopt },
        { "/run/user/0/ssh-agent.sock", mine, Refused::never("ssh-agent") },
        { "/tmp/s.sock", { false, true, false }, Refused::NoSocket },
        { "/tmp/s.sock", { true, true, true }, Refused::System },
        { "/tmp/s.sock", { true, false, true }, Refused::System },
        { "/tmp/s.sock", { true, false, false }, Refused::SomeoneElse },
        // Bytes that aren't UTF-8 are read with replacements, not refused.
        { "/tmp/\xff.sock", mine, std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(ipc::judge(c.path, c.facts), c.refused) << c.path;

    std::pair<Refused, std::string_view> const says[] = {
        { Refused::never("dbus"), "wendle never opens that one: dbus" },
        { Refused::NoSocket, "there's no socket there" },
        { Refused::SomeoneElse, "it belongs to someone else on this computer" },
        { Refused::System, "it belongs to the system, not to you" },
        { Refused::NotHere, "it isn't on this computer" },
        { Refused::DoublesBack, "its path doubles back on itself" },
    };
    for (auto const& [refused, text] : says) {
        EXPECT_EQ(refused.says(), text);
        // Formatting a refusal has to give the same words as says().
        EXPECT_EQ(fmt::format("{}", refused), text);
    }
}

// A listening socket and a descriptor connected to it.
struct Connected {
    // -1 stands for no descriptor. Both are reset together, so looking at the client alone tells
    // whether the pair is usable.
    int listening = -1;
    int client = -1;

    explicit Connected(std::string const& path)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // Copies the ending zero byte as well, so the path has to be shorter than sun_path.
        // Nothing here checks that; the caller has to.
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        client = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The order is fixed by the socket calls: a name first, then listening, then connecting.
        // No accept is needed, since the connection waits in the listener's queue, and so a single
        // thread can do all of it.
        bool const made = ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(listening, 1) == 0
            && ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (!made) {
            close();
        }
    }
    ~Connected() { close(); }
    // Runs a second time from the destructor when the constructor has failed. Setting both to -1
    // makes that second run do nothing, instead of closing a number that may by then belong to
    // another file.
    void close()
    {
        if (client >= 0)
            ::close(client);
        if (listening >= 0)
            ::close(listening);
        client = listening = -1;
    }
    bool ok() const { return client >= 0; }
};

TEST(SocketRules, ARealSocketOnThisComputer)
{
    wendle_test::TempDir dir;
    std::string const path = (dir / "s.sock").string();
    ASSERT_LT(path.size(), sizeof(sockaddr_un {}.sun_path));
    Connected const connected(path);
    ASSERT_TRUE(connected.ok()) << std::strerror(errno);

    bool const root = ::geteuid() == 0;
    // The path and the descriptor answer different questions: the path tells whether a socket lies
    // there, the descriptor who is at the other end. The cases below spoil one of them at a time.
    Facts const facts = ipc::facts(path, connected.client);
    EXPECT_TRUE(facts.is_socket);
    EXPECT_TRUE(facts.peer_is_me);
    EXPECT_EQ(facts.peer_is_root, root);
    // Run as the superuser, its own socket is the system's.
    EXPECT_EQ(ipc::judge(path, facts), root ? std::optional<Refused>(Refused::System) : std::nullopt);

    // A link to the socket and a plain file are no sockets of their own.
    std::filesystem::create_symlink(path, dir / "link.sock");
    std::string const link = (dir / "link.sock").string();
    std::string const file = dir.write("file.sock", "x").string();
    // Both are asked about with a good descriptor, so the refusal comes from the path alone. The
    // link isn't followed, though it leads to a real socket.
    for (std::string const& other : { link, file }) {
        Facts const seen = ipc::facts(other, connected.client);
        EXPECT_FALSE(seen.is_socket) << other;
        EXPECT_EQ(ipc::judge(other, seen), Refused::NoSocket) << other;
    }
    // A descriptor that isn't a connected socket tells no peer.
    EXPECT_EQ(ipc::judge(path, ipc::facts(path, -1)), Refused::SomeoneElse);

    // An ordinary user has already seen its own socket pass above. Under root that judgement was
    // System, so the passing case still needs a process with fewer rights.
    if (!root)
        return;
    // As an ordinary user, a socket of one's own is let through.
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    // The rights are given up in a child because they can't be taken back, and the parent has more
    // tests to run. The group changes before the user, since without root it could no longer be
    // changed. The folder is made afterwards, so that it belongs to the new user. Leaving through
    // _exit keeps the child from running the exit handlers and flushing the buffers it shares by
    // copy with the parent.
    if (child == 0) {
        // Starts as failure, so a step that doesn't work out is reported without further code.
        int code = 1;
        // A writable array, because mkdtemp puts the real name in place of the X's.
        char folder[] = "/tmp/wendle-ipc-XXXXXX";
        if (::setgid(65534) == 0 && ::setuid(65534) == 0 && ::mkdtemp(folder)) {
            std::string const own = std::string(folder) + "/s.sock";
            {
                // The inner block closes both descriptors before the socket file is removed; the
                // file has to go before its folder, as rmdir takes only an empty one.
                Connected const mine(own);
                if (mine.ok() && !ipc::judge(own, ipc::facts(own, mine.client)))
                    code = 0;
            }
            ::unlink(own.c_str());
            ::rmdir(folder);
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so both conditions are needed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(OpenSockets, TheRegistry)
{
    Opens opens;
    std::vector<std::uint64_t> ids;
    // Ten is the most one plugin may have open. The start times run from 100, so the connection
    // with id 3 has 102.
    for (int i = 0; i < 10; ++i) {
        auto const opened = opens.opened("a.one", fmt::format("run:s-{}", i), "/tmp/s", 100 + i);
        ASSERT_THAT(opened, wendle_test::IsOk());
        ids.push_back(opened->id);
        EXPECT_FALSE(opened->stop->load());
    }
    EXPECT_EQ(ids.front(), 1u);
    EXPECT_EQ(ids.back(), 10u);
    EXPECT_THAT(opens.opened("a.one", "run:s-10", "/tmp/s", 0),
        FailedWith(ErrorKind::PermissionDenied, "it has 10 sockets open already"));
    auto const other = opens.opened("a.two", "run:x", "/tmp/x", 5);
    ASSERT_THAT(other, wendle_test::IsOk());
    // The refused eleventh attempt used up no id, and the second plugin isn't held back by the
    // first one's ten.
    EXPECT_EQ(other->id, 11u);

    // Hung up but not yet gone still counts.
    opens.hang_up(3);
    EXPECT_FALSE(opens.opened("a.one", "run:s", "/tmp/s", 0));
    std::vector<ipc::Open> const listed = opens.of("a.one");
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_TRUE(listed[2].stop->load());
    EXPECT_FALSE(listed[3].stop->load());
    EXPECT_EQ(listed[2].name, "run:s-2");
    EXPECT_EQ(listed[2].since, 102u);

    // The flag a copy holds is the one the connection's thread watches.
    auto const thread_flag = listed[4].stop;
    opens.hang_up(5);
    EXPECT_TRUE(thread_flag->load());
    // An id that isn't open is passed over without effect, here and in moved() below.
    opens.hang_up(999);

    // Counts are added up, not replaced: 10 and 5 make 15 sent, 4 and 0 make 4 received.
    opens.moved(1, 10, 4);
    opens.moved(1, 5, 0);
    opens.moved(999, 1, 1);
    EXPECT_EQ(opens.of("a.one").front().sent, 15u);
    EXPECT_EQ(opens.of("a.one").front().received, 4u);

    // Frees one of the ten slots, so the next opening succeeds. The new entry joins at the end and
    // doesn't take the place of run:s-2.
    opens.gone(3);
    auto const again = opens.opened("a.one", "run:s-again", "/tmp/s", 0);
    ASSERT_THAT(again, wendle_test::IsOk());
    EXPECT_EQ(again->id, 12u) << "ids are never used twice";
    std::vector<std::string> names;
    for (ipc::Open const& open : opens.of("a.one"))
        names.push_back(open.name);
    EXPECT_EQ(names,
        (std::vector<std::string> { "run:s-0", "run:s-1", "run:s-3", "run:s-4", "run:s-5", "run:s-6", "run:s-7",
            "run:s-8", "run:s-9", "run:s-again" }));

    opens.hang_up_all("a.one");
    for (ipc::Open const& open : opens.of("a.one"))
        EXPECT_TRUE(open.stop->load()) << open.name;
    EXPECT_FALSE(opens.of("a.two").front().stop->load());
    // The global registry has to be one object, or callers would count and hang up separate sets.
    EXPECT_EQ(&Opens::global(), &Opens::global());
}

TEST(OpenSockets, ManyThreadsAtOnce)
{
    Opens opens;
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 200;
    // The threads only raise this flag; the check itself is made once, after all of them have been
    // joined.
    std::atomic<bool> failed = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            // Eight threads share four plugins, two to each. A thread holds one connection at a
            // time, so a plugin never has more than two open and the limit of ten refuses nobody;
            // the id checked at the end depends on that.
            std::string const plugin = fmt::format("a.p{}", t % 4);
            for (int i = 0; i < ROUNDS; ++i) {
                auto opened = opens.opened(plugin, "run:s", "/tmp/s", 0);
                if (opened) {
                    opens.moved(opened->id, 3, 1);
                    if (i % 3 == 0)
                        opens.hang_up(opened->id);
                    if (opens.of(plugin).size() > Opens::MOST)
                        failed = true;
                    opens.gone(opened->id);
                }
                // Runs after this thread's own connection is gone, so it can reach the other
                // thread's connection in the middle of its round.
                if (i % 50 == 0)
                    opens.hang_up_all(plugin);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(failed.load());
    for (int p = 0; p < 4; ++p)
        EXPECT_TRUE(opens.of(fmt::format("a.p{}", p)).empty());
    // Every id handed out is new, so the next is past all of them.
    auto const last = opens.opened("a.last", "run:s", "/tmp/s", 0);
    ASSERT_THAT(last, wendle_test::IsOk());
    // 8 threads of 200 rounds use the ids 1 to 1600, so this one has to be 1601. A lower number
    // would mean an id handed out twice.
    EXPECT_EQ(last->id, std::uint64_t(THREADS * ROUNDS + 1));
}

} // namespace ipc_tests
