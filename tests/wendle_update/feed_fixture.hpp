#pragma once

// What the update tests stand on: Ed25519 key pairs made at run time, and a
// release feed of the test's own over HTTPS on 127.0.0.1 (tools/feed_server.py
// under a certificate made with openssl for the run), trusted through the
// test builds' seam. Nothing leaves the machine; no private key is kept.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "support/temp_dir.hpp"
#include "wendle_update/manifest.hpp"

namespace wendle_update_test {

/// The interpreter with the test references' modules (nacl, semver).
inline constexpr char const* PYTHON = "/usr/bin/python3";

struct KeyPair {
    wendle_update::manifest::Key key {};
    std::array<std::uint8_t, 64> secret {};

    static KeyPair make();
    /// The detached signature of `document`, 128 lower-case hex digits.
    std::string sign(std::string_view document) const;
    /// The public key in hex.
    std::string hex() const;
};

/// Runs `command` through the shell; its standard output, and whether it
/// exited with 0.
std::pair<std::string, bool> run(std::string const& command);

/// `text` quoted for the shell.
std::string shell_quoted(std::string_view text);

class FeedServer {
public:
    /// Started and trusted; check `address()` is not empty.
    FeedServer();
    /// The same with another server program taking tools/feed_server.py's
    /// command line (--root, --cert, --key, --log; the port on its first line).
    explicit FeedServer(std::vector<std::string> program);
    ~FeedServer();
    FeedServer(FeedServer const&) = delete;
    FeedServer& operator=(FeedServer const&) = delete;

    /// "https://127.0.0.1:PORT", or empty when the server didn't start.
    std::string const& address() const { return m_address; }
    /// Why it didn't start.
    std::string const& problem() const { return m_problem; }
    /// Serves `bytes` at "/{relative}"; gives the file's path.
    std::filesystem::path put(std::string_view relative, std::string_view bytes) const;
    /// Puts `document` at `relative` and its signature by `keys` beside it.
    void put_signed(std::string_view relative, std::string_view document, KeyPair const& keys) const;
    /// The paths asked for so far, in order.
    std::vector<std::string> requests() const;

private:
    wendle_test::TempDir m_dir;
    pid_t m_pid = -1;
    std::string m_address;
    std::string m_problem;
};

} // namespace wendle_update_test
