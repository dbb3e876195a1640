#pragma once

// The web servers of fetch_server.py, started once for a test binary's run:
// two plain ones and an https one with a certificate made for the run.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/source_root.hpp"
#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_script/net.hpp"

namespace fetch_fixture {

/// A python3 server script of this folder, alive until the object goes or
/// the test program ends; gives the line it prints first.
class Process {
public:
    explicit Process(std::string_view name)
    {
        int in[2];
        int out[2];
        // Closed on exec, or a program the application starts meanwhile
        // would hold the server's input open and it would never end.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        std::string const script = (wendle_test::source_root() / "tests/wendle_script" / name).string();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[1]);
            ::close(out[0]);
            ::execlp("python3", "python3", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            first_line += c;
        ::close(out[0]);
    }
    ~Process()
    {
        if (m_stdin >= 0)
            ::close(m_stdin);
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    Process(Process const&) = delete;
    Process& operator=(Process const&) = delete;

    std::string first_line;

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
};

class Servers {
public:
    Servers()
        : m_process("fetch_server.py")
    {
        std::istringstream(m_process.first_line) >> plain >> other >> secure >> certificate;
    }

    bool up() const { return plain > 0 && other > 0 && secure > 0; }

    /// "http://{host}:{plain}{path}".
    std::string at(std::string_view path, std::string_view host = "127.0.0.1") const
    {
        return "http://" + std::string(host) + ":" + std::to_string(plain) + std::string(path);
    }
    std::string at_other(std::string_view path) const
    {
        return "http://127.0.0.1:" + std::to_string(other) + std::string(path);
    }
    /// "https://{host}:{secure}{path}".
    std::string secured(std::string_view path, std::string_view host) const
    {
        return "https://" + std::string(host) + ":" + std::to_string(secure) + std::string(path);
    }

    /// What the servers counted: "connections", "tokens".
    long count(std::string const& what) const
    {
        auto const gate = gate_for({ "127.0.0.1:" + std::to_string(plain) });
        auto const got = wendle_script::net::fetch(gate, { "GET", at("/counts"), {}, {}, {} }, std::nullopt);
        if (!got)
            return -1;
        return nlohmann::json::parse(got->text).value(what, -1L);
    }

    /// A plugin allowed the network and the sites of `hosts`.
    static wendle_plugin::grants::Gate gate_for(std::vector<std::string> const& hosts, std::string id = "dev.tester")
    {
        auto policy = wendle_plugin::net::NetPolicy::parse(hosts);
        return wendle_plugin::grants::Gate(std::move(id), "Tester",
            policy ? std::move(*policy) : wendle_plugin::net::NetPolicy {}, {},
            { wendle_plugin::permission::Permission::Net }, {});
    }

    /// Test names all lead to the servers; the certificate is trusted.
    wendle_script::net::Reach reach() const
    {
        wendle_script::net::Reach reach;
        reach.loopback = true;
        reach.resolve = [](std::string const&) {
            return wendle_shared::Result<std::vector<wendle_script::net::Ip>>(
                std::vector { wendle_script::net::Ip::v4(127, 0, 0, 1) });
        };
        reach.trusted = certificate;
        return reach;
    }

    int plain = 0;
    int other = 0;
    int secure = 0;
    std::string certificate;

private:
    Process m_process;
};

/// The run's one set of servers, started on first use.
inline Servers& servers()
{
    static Servers* const made = new Servers;
    return *made;
}

} // namespace fetch_fixture
