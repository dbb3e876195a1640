#include "wendle_app/saved_index.hpp"
#include "wendle_app/vault_state.hpp"
#include "wendle_app/vaults.hpp"

#include <condition_variable>
#include <cstdio>
#include <latch>
#include <mutex>
#include <system_error>

#include "wendle_core/later.hpp"
#include "wendle_core/vault/read.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_idx/container.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_ui/config.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_idx::bytes::View;

namespace {

    View as_bytes(std::string_view text)
    {
        return { reinterpret_cast<uint8_t const*>(text.data()), text.size() };
    }

} // namespace

std::string path_text(fs::path const& path)
{
    return wendle_fs::text::lossy(path.native());
}

std::string index_name(fs::path const& vault)
{
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx",
        static_cast<unsigned long long>(wendle_shared::hash::fnv1a_64(path_text(vault))));
    return digits;
}

fs::path index_file_in(fs::path const& config, fs::path const& vault)
{
    return config / "indexes" / (index_name(vault) + ".wdx");
}

std::string read_index(fs::path const& file)
{
    // A save still queued must be seen, or the vault opens a step behind.
    wendle_core::later::wait();
    std::error_code error;
    fs::path leftover = file;
    leftover.replace_extension();
    if (leftover != file && fs::is_regular_file(leftover, error))
        fs::remove(leftover, error);
    return wendle_fs::io::read_file(file).value_or(std::string());
}

Place derived_at(std::optional<fs::path> const& config, fs::path const& vault, uint64_t id, bool shared)
{
    if (!shared)
        return { std::nullopt, wendle_fs::VPath::parse(".wendle/index." + std::to_string(id) + ".wdx") };
    if (!config)
        return {};
    return { *config / "indexes" / (index_name(vault) + "." + std::to_string(id) + ".wdx"), std::nullopt };
}

Derived derived_from(std::string_view bytes, std::string_view key, fs::path const& root)
{
    Derived out;
    if (bytes.empty())
        return out;
    auto reading = wendle_idx::Reading::open(as_bytes(bytes), key);
    if (!reading)
        return out;
    out.index.take_from(*reading);
    out.pictures = wendle_core::derived::read_pictures(*reading, root);
    return out;
}

namespace {

    std::optional<std::string> read_place(Place const& place, wendle_fs::Fs const& fs)
    {
        if (place.outside) {
            auto bytes = wendle_fs::io::read_file(*place.outside);
            if (bytes)
                return std::move(*bytes);
            return std::nullopt;
        }
        if (place.inside) {
            auto bytes = fs.read(*place.inside);
            if (bytes)
                return std::move(*bytes);
        }
        return std::nullopt;
    }

} // namespace

wendle_core::search::Kept kept_sieves(
    std::optional<fs::path> const& config, wendle_fs::Fs const& fs, fs::path const& vault, bool shared)
{
    using wendle_core::search::SIEVES_SECTION;
    Place main;
    if (shared) {
        if (!config)
            return {};
        main.outside = index_file_in(*config, vault);
    } else {
        main.inside = wendle_fs::VPath::parse(INSIDE_INDEX);
    }
    auto file = read_place(main, fs);
    if (!file)
        return {};
    auto side = read_place(derived_at(config, vault, SIEVES_SECTION, shared), fs);
    if (!side)
        return {};
    std::string const key = shared ? path_text(vault) : std::string(THIS_VAULT);
    auto reading = wendle_idx::Reading::open(as_bytes(*file), key);
    if (!reading)
        return {};
    for (auto const& where : reading->table()) {
        if (where.id != SIEVES_SECTION)
            continue;
        // Only a side file the table vouches for: one left over from an
        // earlier save, or touched since, would feed stale sieves.
        if (!where.spilled || where.hash != wendle_shared::hash::fnv1a_64(*side))
            return {};
        reading->supply(SIEVES_SECTION, as_bytes(*side));
        return wendle_core::search::sieves_from(*reading, vault);
    }
    return {};
}

namespace ahead {

    namespace {

        std::mutex& slot_mutex()
        {
            static std::mutex mutex;
            return mutex;
        }

        std::optional<Read>& slot()
        {
            static std::optional<Read> SLOT;
            return SLOT;
        }

        /// The vault a started read-ahead is reading, until its result is put.
        std::optional<fs::path>& reading()
        {
            static std::optional<fs::path> READING;
            return READING;
        }

        std::condition_variable& put_done()
        {
            static std::condition_variable done;
            return done;
        }

    } // namespace

    Read read_now(
        fs::path const& vault, std::optional<fs::path> const& config, wendle_core::vault::Workers const& workers)
    {
        Read read;
        read.vault = vault;
        wendle_fs::disk::DiskFs disk(vault);
        // Two threads: one walks the folder and then enters the links, the
        // other decodes the saved index and, once the walk is there, brings
        // it up to date with it. Decoding on a fresh thread (whose memory is
        // all new) takes about as long as the walk, and without a saved
        // index bringing it up to date is the long part: neither waits for
        // the links. On one processor the same steps run in turn.
        auto const side_by_side = [&workers](auto const& own, auto const& other) {
            if (workers.processors.value_or(1) <= 1) {
                own();
                other();
                return;
            }
            // The walking side is the first chunk, which runs first on this
            // thread even when the other's thread can't start: the wait for
            // the walk never waits for itself.
            size_t const one_each[] = { 1, 1 };
            wendle_core::vault::for_sized_chunks(
                one_each, workers, [&](size_t chunk, size_t, size_t) { chunk == 0 ? own() : other(); });
        };
        std::latch walked(1);
        side_by_side(
            [&] {
                {
                    // Told even when the walk fails, so the other side never hangs.
                    struct Tell {
                        std::latch& done;
                        ~Tell() { done.count_down(); }
                    } const tell { walked };
                    read.walk = wendle_core::vault::scan_in(disk, workers);
                }
                read.resolver = wendle_core::vault::Resolver(vault, read.walk.tree);
            },
            [&] {
                std::string bytes = config ? read_index(index_file_in(*config, vault)) : std::string();
                Derived derived = derived_from(bytes, path_text(vault), vault);
                read.index = std::move(derived.index);
                read.pictures = std::move(derived.pictures);
                walked.wait();
                // The links are entered meanwhile: both only read the walk.
                (void)read.index.refresh_in(disk, read.walk.tree, workers, read.walk.note_facts);
            });
        return read;
    }

    void put(Read read)
    {
        {
            std::lock_guard lock(slot_mutex());
            if (reading() && same_parts(*reading(), read.vault))
                reading().reset();
            slot() = std::move(read);
        }
        put_done().notify_all();
    }

    void start(fs::path const& vault, std::optional<fs::path> const& config)
    {
        std::error_code error;
        if (!fs::is_directory(vault, error))
            return;
        {
            std::lock_guard lock(slot_mutex());
            reading() = vault;
        }
        if (spawn_detached([vault, config] { put(read_now(vault, config)); }))
            return;
        // No thread: opening the vault reads the index itself.
        {
            std::lock_guard lock(slot_mutex());
            reading().reset();
        }
        put_done().notify_all();
    }

    std::optional<Read> take(fs::path const& vault)
    {
        std::unique_lock lock(slot_mutex());
        // A read-ahead of this very vault still running is waited for: doing
        // its walk again here would take at least as long.
        put_done().wait(lock, [&] { return !reading() || !same_parts(*reading(), vault); });
        auto& held = slot();
        if (!held || !same_parts(held->vault, vault))
            return std::nullopt;
        std::optional<Read> out = std::move(held);
        held.reset();
        return out;
    }

} // namespace ahead

} // namespace wendle_app::app
