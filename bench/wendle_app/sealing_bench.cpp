// Opening an encrypted vault of 1,000 notes: by the key kept on this
// computer (the whole opening, index and walk included) against unlocking it
// with its passphrase at settings calibrated here, which is only the key
// derivation and decryption. The kept key should take well under a quarter.
// Key derivation runs its lanes on threads of its own, so both count the
// whole process's CPU time, not only the calling thread's.

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>

#include <fmt/format.h>

#include "../goal.hpp"
#include "gui/headless.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/later.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_shared/hex.hpp"

namespace {

namespace fs = std::filesystem;
namespace wvault = wendle_fs::wvault;
using namespace wendle_app;

constexpr int NOTES = 1'000;
constexpr std::string_view PASSPHRASE = "correct horse battery staple";

class Keychain final : public keychain::Keychain {
public:
    std::map<std::string, std::string, std::less<>> entries;
    wendle_shared::Result<std::optional<std::string>> get(std::string_view name) override
    {
        auto it = entries.find(name);
        if (it == entries.end())
            return std::nullopt;
        return it->second;
    }
    wendle_shared::Result<void> set(std::string_view name, std::string_view secret) override
    {
        entries.insert_or_assign(std::string(name), std::string(secret));
        return wendle_shared::ok();
    }
    wendle_shared::Result<void> remove(std::string_view name) override
    {
        entries.erase(std::string(name));
        return wendle_shared::ok();
    }
};

// The vault file, made once at calibrated settings, and its kept key.
struct Sealed {
    fs::path base;
    fs::path path;
    std::shared_ptr<Keychain> chain = std::make_shared<Keychain>();

    Sealed()
    {
        char pattern[] = "/tmp/wendle-bench-XXXXXX";
        base = ::mkdtemp(pattern);
        path = base / "Secrets.wvault";
        auto made = wvault::VaultFs::create(path, PASSPHRASE, wvault::Kdf::calibrated());
        if (!made)
            std::abort();
        for (int n = 0; n < NOTES; ++n) {
            auto note = wendle_fs::VPath::parse(fmt::format("f{:02}/Note {}.md", n % 20, n));
            if (n < 20)
                (void)(*made)->create_dir_all(*note->parent());
            (void)(*made)->write(*note,
                fmt::format("# Note {}\n\nSee [[Note {}]] and #topic{}.\n\n{}\n", n, (n + 1) % NOTES, n % 30,
                    std::string(400, 'x')));
        }
        auto key = (*made)->remember_key();
        if (!key || !(*made)->commit())
            std::abort();
        chain->entries["vault/" + app::WendleApp::vault_key((*made)->uuid())]
            = wendle_shared::hex::encode(std::span<uint8_t const>(key->bytes()));
    }
    ~Sealed() { fs::remove_all(base); }
};

Sealed& sealed()
{
    static Sealed the;
    return the;
}

/// The whole process's processor time, as the benchmarks measure it.
double process_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// The passphrase's fastest unlock, for the kept key's goal.
double passphrase_seconds = 0.0;

void BM_unlock_by_passphrase(benchmark::State& state)
{
    Sealed& s = sealed();
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        double const started = process_seconds();
        auto vault = wvault::VaultFs::unlock(s.path, PASSPHRASE);
        fastest.add(process_seconds() - started);
        if (!vault)
            state.SkipWithError("the passphrase didn't open it");
        benchmark::DoNotOptimize(vault);
    }
    passphrase_seconds = fastest.seconds();
}
BENCHMARK(BM_unlock_by_passphrase)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_open_by_kept_key(benchmark::State& state)
{
    Sealed& s = sealed();
    unsetenv("HOME");
    gui::headless::Headless headless { { 800, 600 } };
    auto app = app::WendleApp::new_in(headless.ctx(), {}, false, false);
    // A new user sees the tour first; the benchmarks measure the window without it.
    app->settings_mut().welcome_seen = true;
    app->set_keychain(s.chain);
    // The kept key is read on a worker: its job runs here, in the timed
    // part, and its answer is taken as the next frame would take it.
    std::vector<std::function<void()>> jobs;
    app::Clocks clocks;
    clocks.spawn = [&](std::function<void()> job) {
        jobs.push_back(std::move(job));
        return true;
    };
    app->set_clocks(std::move(clocks));
    fs::path const away = s.base / "Away";
    fs::create_directories(away);
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        state.PauseTiming();
        app->switch_vault(away);
        wendle_core::later::wait();
        jobs.clear();
        state.ResumeTiming();
        double const started = process_seconds();
        app->switch_vault(s.path);
        for (auto ran = std::move(jobs); auto& job : ran)
            job();
        app->finish_opening();
        fastest.add(process_seconds() - started);
        // Without the key the passphrase would be asked for instead.
        if (app->vault_path() != s.path || app->pending()) {
            state.SkipWithError("the kept key didn't open it");
            break;
        }
    }
    if (passphrase_seconds > 0.0) {
        state.counters["x_passphrase"] = fastest.seconds() / passphrase_seconds;
        bench_goal::at_most(
            state, "the kept key against the passphrase:", fastest.seconds() / passphrase_seconds, 0.25, "x");
    }
}
BENCHMARK(BM_open_by_kept_key)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
