#include "wendle_app/instance.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace instance_tests {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace wendle_app::instance;

TEST(Instance, EscapingRoundTripsAndUnescapingForgives)
{
    for (std::string text : { "plain", "a\\b", "line\nbreak", "cr\r\n", "\\n", "", "ends\\" })
        EXPECT_EQ(unescape(escape(text)), text) << text;
    EXPECT_EQ(escape("a\\nb"), "a\\\\nb");
    struct Case {
        char const* given;
        char const* got;
    };
    for (auto [given, got] : std::initializer_list<Case> {
             { "a\\nb", "a\nb" },
             { "a\\\\nb", "a\\nb" },
             { "\\r", "\r" },
             { "\\x", "x" },
             { "trailing\\", "trailing\\" },
         })
        EXPECT_EQ(unescape(given), got) << given;
}

TEST(Instance, ReadsTheInstanceFile)
{
    struct Case {
        char const* text;
        std::optional<std::pair<std::uint16_t, std::string>> place;
    };
    for (auto const& [text, place] : std::initializer_list<Case> {
             { "4242 abc\n", std::pair<std::uint16_t, std::string> { 4242, "abc" } },
             { "  +80 tok en  \n", std::pair<std::uint16_t, std::string> { 80, "tok en" } },
             { "65535 t", std::pair<std::uint16_t, std::string> { 65535, "t" } },
             { "65536 t", std::nullopt },
             { "4242", std::nullopt },
             { "-1 t", std::nullopt },
             { "+ t", std::nullopt },
             { "++1 t", std::nullopt },
             { "x1 t", std::nullopt },
         })
        EXPECT_EQ(parse_instance_file(text), place) << text;
}

std::string slurp(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The process has ended (its files closed), reaped or not yet.
bool exited(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    std::size_t const name_end = line.rfind(')');
    return name_end == std::string::npos || line.compare(name_end, 3, ") Z") == 0;
}

std::optional<Launched> receive(wendle_shared::channel::Receiver<Launched>& receiver)
{
    std::optional<Launched> got;
    (void)wendle_test::eventually([&] { return (got = receiver.try_receive()).has_value(); });
    return got;
}

// A client of our own: what the server answers a raw message, and how long
// it took. An independent program, so the server is tested over a real socket.
struct Answer {
    std::string text;
    double seconds;
    /// When the answer came, on the system's monotonic clock, which every
    /// process of the machine shares: two clients' answers are ordered by it.
    double at = -1;
};

// Run by python3: connects, says so on a line of its own, then sends the
// message and prints the answer, how long it took and when it came.
constexpr char const* CLIENT = "import socket, sys, time\n"
                               "s = socket.create_connection((\"127.0.0.1\", int(sys.argv[1])))\n"
                               "print(\"connected\", flush=True)\n"
                               "t = time.monotonic()\n"
                               "s.sendall(open(sys.argv[2], \"rb\").read())\n"
                               "a = s.recv(100)\n"
                               "print(a.decode(), time.monotonic() - t, time.monotonic())\n";

/// A client under way: started, and past its connect once `connected` returned.
class Client {
public:
    Client(std::uint16_t port, std::string const& message, fs::path const& scratch)
    {
        static std::atomic<int> made { 0 };
        fs::path file = scratch / ("message" + std::to_string(made++));
        std::ofstream(file, std::ios::binary) << message;
        std::string const command
            = std::string("python3 -c '") + CLIENT + "' " + std::to_string(port) + " '" + file.string() + "'";
        m_pipe = popen(command.c_str(), "r");
    }
    ~Client()
    {
        if (m_pipe)
            pclose(m_pipe);
    }
    Client(Client const&) = delete;
    Client& operator=(Client const&) = delete;

    bool connected()
    {
        char line[32] = {};
        return m_pipe && std::fscanf(m_pipe, "%31s", line) == 1 && std::string_view(line) == "connected";
    }

    Answer answer()
    {
        Answer answer { "", -1 };
        char text[64] = {};
        if (m_pipe && connected() && std::fscanf(m_pipe, "%63s %lf %lf", text, &answer.seconds, &answer.at) == 3)
            answer.text = std::string(text) + "\n";
        return answer;
    }

    /// The rest, once `connected` was read.
    Answer rest()
    {
        Answer answer { "", -1 };
        char text[64] = {};
        if (m_pipe && std::fscanf(m_pipe, "%63s %lf %lf", text, &answer.seconds, &answer.at) == 3)
            answer.text = std::string(text) + "\n";
        return answer;
    }

private:
    FILE* m_pipe = nullptr;
};

Answer python_client(std::uint16_t port, std::string const& message, fs::path const& scratch)
{
    return Client(port, message, scratch).answer();
}

TEST(Instance, ThePrimaryWritesItsPlaceAndServesHandOvers)
{
    wendle_test::TempDir config;
    Launched launch { { "notes", "line\nbreak", "back\\slash", "a\\nb" }, "/some/where" };
    auto claimed = claim(config / "deep/config", launch);
    ASSERT_TRUE(std::holds_alternative<Primary>(claimed));
    auto& primary = std::get<Primary>(claimed);
    fs::path folder = config / "deep/config";
    EXPECT_EQ(slurp(folder / "instance"), std::to_string(primary.port()) + " " + primary.token() + "\n");
    EXPECT_EQ(primary.token().size(), 32u);
    EXPECT_EQ(primary.token().find_first_not_of("0123456789abcdef"), std::string::npos);
    struct stat info { };
    ASSERT_EQ(::stat((folder / "instance").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string busy = "flock -n '" + (folder / "instance.lock").string() + "' true";
    EXPECT_NE(std::system(busy.c_str()), 0) << "the lock is held";

    std::string token = primary.token();
    std::uint16_t port = primary.port();
    auto repaint = std::make_shared<gui::RepaintSignal>();
    auto receiver = Primary::serve(std::move(std::get<Primary>(claimed)), repaint);

    // A later launch in this very process: the lock is per open file, so it
    // is refused here as it would be in another process.
    EXPECT_TRUE(std::holds_alternative<HandedOver>(claim(folder, launch)));
    auto got = receive(receiver);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, launch);
    EXPECT_TRUE(repaint->take());

    auto with_args = [&](std::size_t n, std::string const& t) {
        std::string m = "wendle-launched 1\n" + t + "\n/cwd\n" + std::to_string(n) + "\n";
        for (std::size_t i = 0; i < n; ++i)
            m += "x\n";
        return m;
    };
    struct Case {
        char const* what;
        std::string message;
        char const* answer;
    };
    for (auto const& [what, message, answer] : std::initializer_list<Case> {
             { "256 arguments", with_args(256, token), "ok\n" },
             { "257 arguments", with_args(257, token), "no\n" },
             { "a token one short", with_args(1, token.substr(1)), "no\n" },
             { "another header", "wendle-launched 2\n" + token + "\n/\n0\n", "no\n" },
             { "a plus count", "wendle-launched 1\r\n" + token + "\n/\n+1\nx\n", "ok\n" },
             { "too few lines", with_args(2, token).substr(0, with_args(2, token).size() - 2), "no\n" },
         }) {
        EXPECT_EQ(python_client(port, message, config.path()).text, answer) << what;
    }
    // The two accepted ones arrived; the refused ones didn't.
    auto first = receive(receiver);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->args.size(), 256u);
    auto second = receive(receiver);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->args, std::vector<std::string> { "x" });
    EXPECT_FALSE(receiver.try_receive());

    // A client that says nothing is told no after two seconds; the next one
    // is served after it.
    Client silent(port, "", config.path());
    ASSERT_TRUE(silent.connected());
    Answer const next = python_client(port, with_args(0, token), config.path());
    Answer const refused = silent.rest();
    EXPECT_EQ(refused.text, "no\n");
    EXPECT_EQ(next.text, "ok\n");
    // The primary answers one client at a time, so the silent one is told
    // first; but two processes reading their answers may be woken in either
    // order, a scheduler's slice apart.
    EXPECT_LE(refused.at, next.at + 0.25) << "the next client is answered after the silent one";
}

TEST(Instance, AnUnansweredOrStaleClaimDoesNotBlockAStart)
{
    wendle_test::TempDir config;
    // A primary killed outright leaves its file behind; its lock goes with it.
    config.write("instance", "1 deadbeef\n");
    std::string hold = "python3 -c 'import fcntl, sys, time\n"
                       "f = open(sys.argv[1], \"w\")\n"
                       "fcntl.flock(f, fcntl.LOCK_EX)\n"
                       "print(\"held\", flush=True)\n"
                       "time.sleep(30)' '"
        + (config / "instance.lock").string() + "' & echo $!";
    FILE* pipe = popen(hold.c_str(), "r");
    ASSERT_TRUE(pipe);
    int pid = 0;
    char held[8] = {};
    ASSERT_EQ(std::fscanf(pipe, "%d %7s", &pid, held), 2);
    pclose(pipe);

    auto started = std::chrono::steady_clock::now();
    wait_until_free(config.path(), 1s);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1s) << "waits out its limit while held";

    std::system(("kill -9 " + std::to_string(pid)).c_str());
    // The holder is gone once its process is (a loaded machine may take a
    // while to end it); then the wait ends long before its limit.
    ASSERT_TRUE(wendle_test::eventually([&] { return exited(pid); }));
    started = std::chrono::steady_clock::now();
    wait_until_free(config.path(), wendle_test::HUNG);
    EXPECT_LT(std::chrono::steady_clock::now() - started, wendle_test::HUNG) << "returns at once when free";
    auto claimed = claim(config.path(), Launched {});
    ASSERT_TRUE(std::holds_alternative<Primary>(claimed));
    EXPECT_NE(slurp(config / "instance"), "1 deadbeef\n");
}

TEST(Instance, NamesTheVaultOfALaunch)
{
    wendle_test::TempDir dir;
    fs::create_directories(dir / "Vault");
    EXPECT_EQ((Launched { { "Vault" }, dir.path() }).vault(), fs::canonical(dir / "Vault"));
    EXPECT_EQ((Launched { { "Missing" }, dir.path() }).vault(), dir / "Missing");
    EXPECT_EQ((Launched { {}, dir.path() }).vault(), std::nullopt);
    Launched now = Launched::now();
    EXPECT_EQ(now.cwd, fs::current_path());
}

} // namespace instance_tests
