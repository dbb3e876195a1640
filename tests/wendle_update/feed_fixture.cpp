#include "feed_fixture.hpp"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/source_root.hpp"
#include "wendle_shared/escape.hpp"
#include "wendle_shared/hex.hpp"
#include "wendle_update/fetch.hpp"

extern char** environ;

namespace wendle_update_test {

KeyPair KeyPair::make()
{
    if (sodium_init() < 0)
        std::abort();
    KeyPair pair;
    crypto_sign_ed25519_keypair(pair.key.data(), pair.secret.data());
    return pair;
}

std::string KeyPair::sign(std::string_view document) const
{
    std::array<std::uint8_t, 64> signature {};
    // Ed25519 signatures are always 64 bytes, so the length output is left null; hex makes that
    // 128 digits.
    crypto_sign_ed25519_detached(signature.data(), nullptr, reinterpret_cast<unsigned char const*>(document.data()),
        document.size(), secret.data());
    return wendle_shared::hex::encode(std::span<std::uint8_t const>(signature));
}

std::string KeyPair::hex() const
{
    return wendle_shared::hex::encode(std::span<std::uint8_t const>(key));
}

std::string shell_quoted(std::string_view text)
{
    return wendle_shared::escape::escaped(text, wendle_shared::escape::Form::Shell);
}

// Standard error isn't caught unless `command` redirects it with `2>&1`. A signal and a non-zero
// exit both give false.
std::pair<std::string, bool> run(std::string const& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return { "", false };
    std::string out;
    char buffer[4096];
    while (std::size_t const n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    int const status = ::pclose(pipe);
    return { out, WIFEXITED(status) && WEXITSTATUS(status) == 0 };
}

FeedServer::FeedServer()
    : FeedServer(std::vector<std::string> {
        PYTHON, wendle_test::source_path("tests/wendle_update/tools/feed_server.py").string() })
{
}

// On a failure it returns early with `m_problem` set and `m_address` empty; the object still
// exists, so the destructor runs either way.
FeedServer::FeedServer(std::vector<std::string> program)
{
    auto const cert = m_dir / "cert.pem";
    auto const key = m_dir / "key.pem";
    std::filesystem::create_directories(m_dir / "root");
    // The server is reached by its IP address, so the certificate has to carry it as a
    // subjectAltName.
    auto const [made, ok] = run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout "
        + shell_quoted(key.string()) + " -out " + shell_quoted(cert.string()) + " 2>&1");
    if (!ok) {
        m_problem = "openssl couldn't make a certificate: " + made;
        return;
    }
    int out[2];
    if (::pipe(out) != 0) {
        m_problem = "no pipe";
        return;
    }
    // `argv` holds pointers into these strings, so they have to outlive `posix_spawn`.
    std::string const root = (m_dir / "root").string();
    std::string const log = (m_dir / "requests.log").string();
    std::string const cert_text = cert.string();
    std::string const key_text = key.string();
    std::vector<char const*> argv;
    for (auto const& word : program)
        argv.push_back(word.c_str());
    for (char const* word :
        { "--root", root.c_str(), "--cert", cert_text.c_str(), "--key", key_text.c_str(), "--log", log.c_str() })
        argv.push_back(word);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // `posix_spawn` doesn't search PATH, so the first word of `program` has to be a path.
    int const spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        // Keeps the destructor from signalling or waiting for a process that was never started.
        m_pid = -1;
        m_problem = program.front() + " didn't start";
        return;
    }
    // The port on the first line; end of file means the server died.
    std::string line;
    char c = 0;
    // The parent's write end is closed by now; were it still open, a server that died would leave
    // this read waiting for ever.
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    if (line.empty()) {
        m_problem = "the feed server didn't start";
        return;
    }
    m_address = "https://127.0.0.1:" + line;
    wendle_update::testing::trust(cert);
}

FeedServer::~FeedServer()
{
    wendle_update::testing::trust(std::nullopt);
    // Waiting for the child leaves no zombie, and it's gone before the members, `m_dir` among
    // them, are destroyed.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

std::filesystem::path FeedServer::put(std::string_view relative, std::string_view bytes) const
{
    auto const path = m_dir / "root" / relative;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete when its path is returned. An existing file is replaced.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

void FeedServer::put_signed(std::string_view relative, std::string_view document, KeyPair const& keys) const
{
    put(relative, document);
    put(std::string(relative) + ".sig", keys.sign(document) + "\n");
}

std::vector<std::string> FeedServer::requests() const
{
    std::vector<std::string> out;
    // With no log file yet, the stream fails to open and the list stays empty.
    std::ifstream log(m_dir / "requests.log");
    for (std::string line; std::getline(log, line);)
        out.push_back(line);
    return out;
}

} // namespace wendle_update_test
