#pragma once
// What the remote vault benchmarks share: a client that keeps no sign-in,
// and a vault opened at a scratch place whose server is nowhere (port 9),
// so that nothing the threads do reaches a network.

#include <filesystem>
#include <memory>

#include "wendle_remote/client.hpp"
#include "wendle_remote/opened.hpp"
#include "wendle_remote/remote.hpp"

namespace bench_vault {

struct Quiet : wendle_remote::client::Keep {
    std::optional<std::string> load() override { return std::nullopt; }
    void store(std::optional<std::string>) override { }
};

inline constexpr char const* NOWHERE = "http://127.0.0.1:9";

/// The vault of the record "Team.wremote" in `place` (written when it isn't
/// there), opened with `tuning`; none when it can't be.
inline std::unique_ptr<wendle_remote::remote::RemoteFs> open_at(
    std::filesystem::path const& place, wendle_remote::remote::Tuning tuning)
{
    std::filesystem::path const record = place / "Team.wremote";
    if (!std::filesystem::exists(record))
        (void)wendle_remote::remote::Remote { NOWHERE, "bench", "Team", "" }.write(record);
    auto client = std::make_shared<wendle_remote::client::Client>(NOWHERE, std::make_shared<Quiet>());
    auto opened = wendle_remote::remote::RemoteFs::open(record, client, std::move(tuning));
    return opened ? std::move(*opened) : nullptr;
}

/// Tuning whose threads don't loop: the benchmark runs the steps itself.
inline wendle_remote::remote::Tuning still()
{
    wendle_remote::remote::Tuning tuning;
    tuning.pull = false;
    tuning.push = false;
    tuning.live = false;
    return tuning;
}

} // namespace bench_vault
