#pragma once

// The application's side of self-updating: what the updater knows (a build
// staged and ready, a release this copy can't install itself, or anything
// else), the source it looks at, and where looks, swaps and starts go.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "wendle_shared/result.hpp"
#include "wendle_update/install.hpp"
#include "wendle_update/source.hpp"

namespace wendle_app::updates {

namespace state {
    /// Downloaded, checked and staged: `install` puts the program folder
    /// `staged` (of version `version`) in place.
    struct Ready {
        wendle_update::install::Install install;
        std::filesystem::path staged;
        std::string version;
        friend bool operator==(Ready const&, Ready const&) = default;
    };
    /// A newer release is out that this copy can't install itself: the
    /// addresses of its assets by platform, and why not.
    struct OutNotInstallable {
        std::map<std::string, std::string, std::less<>> assets;
        std::string reason;
        friend bool operator==(OutNotInstallable const&, OutNotInstallable const&) = default;
    };
    /// Idle, looking, up to date, downloading or failed.
    struct Other {
        friend bool operator==(Other const&, Other const&) = default;
    };
} // namespace state
using State = std::variant<state::Other, state::Ready, state::OutNotInstallable>;

/// Where the updater's work goes; tests put fakes here.
struct Seams {
    /// A look on `channel` (the user asked, or not); none: the worker that
    /// asks the source.
    std::function<void(std::string const& channel, bool asked)> look;
    std::function<wendle_shared::Result<std::filesystem::path>(wendle_update::install::Install const&,
        std::filesystem::path const& staged, std::string_view from, std::string_view to,
        std::filesystem::path const& config_dir)>
        swap = [](wendle_update::install::Install const& install, std::filesystem::path const& staged,
                   std::string_view from, std::string_view to,
                   std::filesystem::path const& config_dir) { return install.swap(staged, from, to, config_dir); };
    std::function<wendle_shared::Result<void>(std::filesystem::path const&, std::uint32_t)> start
        = [](std::filesystem::path const& program, std::uint32_t pid) {
              return wendle_update::install::start_after(program, pid);
          };
    std::function<bool()> packaged = [] { return wendle_update::install::packaged(); };
};

class Updates {
public:
    explicit Updates(std::optional<wendle_update::Source> source = wendle_update::Source::built_in())
        : m_source(std::move(source))
    {
    }

    State const& state() const { return m_state; }
    void set_state(State state) { m_state = std::move(state); }
    std::optional<wendle_update::Source> const& source() const { return m_source; }
    void set_source(std::optional<wendle_update::Source> source) { m_source = std::move(source); }

    /// Looks for a newer build on `channel`. Without a source (a build made
    /// without release keys) nothing is looked for.
    void look(std::string const& channel, bool asked);

    Seams seams;

private:
    std::optional<wendle_update::Source> m_source;
    State m_state = state::Other {};
};

/// The channel looked at: the setting when it is 1 to 32 of a-z, 0-9 and
/// "-", else the source's own, else "stable".
std::string channel(std::string_view setting, std::optional<wendle_update::Source> const& source);

} // namespace wendle_app::updates
