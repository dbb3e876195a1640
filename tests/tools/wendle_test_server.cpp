// The stand-in remote vault service as a program of its own, for trying the
// application against by hand, the real-window checks and the smoke script.
// A test fixture: never installed, loopback only, gone after ten idle
// minutes.
//
//   wendle_test_server [--listen ADDRESS] [--port N] [--state DIR]
//       [--name NAME] [--auth WAY,WAY...] [--fields JSON]
//       [--token-lifetime SECONDS] [--vault NAME=ROLE]... [--idle-minutes N]

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/remote_server/service.hpp"

namespace {

// Set by the signal handler and polled by main's loop about every 200 ms; volatile sig_atomic_t is
// a type a handler may write to.
volatile std::sig_atomic_t g_stop = 0;

void on_signal(int)
{
    g_stop = 1;
}

// Gives main its exit status too: 2 for a bad command line, apart from the 1 of a service that
// threw.
int usage(char const* why)
{
    std::fprintf(stderr, "wendle_test_server: %s\n", why);
    return 2;
}

// Empty pieces are dropped: "a,,b" gives a and b, and an empty text gives an empty list.
std::vector<std::string> split(std::string_view text, char at)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        // With no separator left, find gives npos and min turns it into the text's end; start then
        // becomes size + 1, which ends the loop.
        size_t const end = std::min(text.find(at, start), text.size());
        if (end > start)
            out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    wendle_test::ServiceOptions options;
    // These stay empty unless their option is given, and an empty one leaves its setter uncalled
    // below, so whatever the service came up with stands.
    std::optional<std::string> name;
    std::optional<std::vector<std::string>> auth;
    std::optional<std::string> fields;
    std::optional<long> lifetime;
    std::vector<std::pair<std::string, std::string>> vaults;
    long idle_minutes = 10;
    for (int i = 1; i < argc; ++i) {
        std::string_view const flag = argv[i];
        if (i + 1 >= argc)
            return usage("every option takes a value");
        std::string const value = argv[++i];
        if (flag == "--listen") {
            options.listen.address = value;
        } else if (flag == "--port") {
            options.listen.port = static_cast<uint16_t>(std::stoul(value));
        } else if (flag == "--state") {
            options.state = value;
        } else if (flag == "--name") {
            name = value;
        } else if (flag == "--auth") {
            auth = split(value, ',');
        } else if (flag == "--fields") {
            fields = value;
        } else if (flag == "--token-lifetime") {
            lifetime = std::stol(value);
        } else if (flag == "--vault") {
            // The last equals sign divides, so a name may hold one itself: "a=b=c" is vault "a=b"
            // with role "c".
            size_t const equals = value.rfind('=');
            if (equals == std::string::npos)
                return usage("--vault takes NAME=ROLE");
            vaults.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else if (flag == "--idle-minutes") {
            idle_minutes = std::stol(value);
        } else {
            return usage("unknown option");
        }
    }
    try {
        wendle_test::RemoteService service(options);
        if (name)
            service.set_name(*name);
        if (auth)
            service.set_auth(*auth);
        if (fields)
            service.set_fields(*fields);
        // Zero or a negative number passes no lifetime at all instead of a duration of that
        // length.
        if (lifetime)
            service.set_token_lifetime(*lifetime > 0 ? std::optional(std::chrono::seconds(*lifetime)) : std::nullopt);
        // A vault the service already has under this name is left alone, and the role given for it
        // goes unused.
        for (auto const& [vault, role] : vaults)
            if (!service.vault_named(vault))
                service.add_vault(vault, {}, role);
        std::printf("listening on %s\n", service.address().substr(service.address().find("://") + 3).c_str());
        std::printf("set-up code: %s\n", service.setup_code().c_str());
        // Output to a pipe is held back in a buffer, so without this a script reading the two
        // lines would wait for them.
        std::fflush(stdout);
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
        // The state is written after every change, so stopping loses nothing.
        while (!g_stop && service.idle() < std::chrono::minutes(idle_minutes))
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } catch (std::exception const& e) {
        std::fprintf(stderr, "wendle_test_server: %s\n", e.what());
        return 1;
    }
    return 0;
}
