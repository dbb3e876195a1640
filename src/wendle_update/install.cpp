#include "wendle_update/install.hpp"

#include <sodium.h>
#include <spawn.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "wendle_shared/escape.hpp"
#include "wendle_shared/hex.hpp"

extern char** environ;

namespace wendle_update::install {

using wendle_shared::ErrorKind;
using wendle_shared::fail;

Outcome on_start(std::filesystem::path const& config_dir, std::string_view)
{
    std::error_code error;
    if (!std::filesystem::exists(config_dir / RECORD, error))
        return NothingPending {};
    // Installing and rolling back belong to the updater; until it reads its
    // record here, the record stays untouched so no update is lost.
    return NothingPending {};
}

namespace fs = std::filesystem;

bool packaged(fs::path const& executable)
{
    std::error_code error;
    return fs::exists(executable.parent_path() / NO_UPDATE, error);
}

bool packaged()
{
    std::error_code error;
    fs::path const self = fs::read_symlink("/proc/self/exe", error);
    return !error && packaged(self);
}

namespace {

    wendle_shared::Result<std::string> sha256_of(fs::path const& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return fail(ErrorKind::NotFound, "the new build isn't where it was staged");
        crypto_hash_sha256_state state;
        crypto_hash_sha256_init(&state);
        std::array<char, 1 << 16> chunk {};
        while (in) {
            in.read(chunk.data(), chunk.size());
            auto const got = in.gcount();
            if (got > 0)
                crypto_hash_sha256_update(
                    &state, reinterpret_cast<unsigned char const*>(chunk.data()), static_cast<unsigned long long>(got));
        }
        if (in.bad())
            return fail(ErrorKind::Other, "the new build couldn't be read");
        std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest {};
        crypto_hash_sha256_final(&state, digest.data());
        return wendle_shared::hex::encode(std::span<std::uint8_t const>(digest));
    }

    // Small enough to write by hand; the strings are version texts and a
    // path.
    std::string json_text(std::string_view text)
    {
        return wendle_shared::escape::escaped(text, wendle_shared::escape::Form::Json);
    }

    wendle_shared::Result<void> write_record(fs::path const& record, std::string const& text)
    {
        fs::path const partial = record.string() + ".partial";
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out << text;
            out.flush();
            if (!out)
                return fail(
                    ErrorKind::Other, "the update couldn't be written down in " + record.parent_path().string());
        }
        std::error_code error;
        fs::rename(partial, record, error);
        if (error) {
            fs::remove(partial, error);
            return fail(ErrorKind::Other, "the update couldn't be written down in " + record.parent_path().string());
        }
        return wendle_shared::ok();
    }

} // namespace

wendle_shared::Result<fs::path> Install::swap(
    std::string_view version, std::string_view running, fs::path const& config_dir) const
{
    std::string const digest = WENDLE_TRY(sha256_of(staged));
    if (sodium_init() < 0 || sha256.size() != digest.size()
        || sodium_memcmp(digest.data(), sha256.data(), digest.size()) != 0)
        return fail(ErrorKind::Other, "the downloaded build isn't the one that was released");

    fs::path const aside = target.string() + ".previous";
    fs::path const record = config_dir / RECORD;
    WENDLE_TRY(write_record(record,
        "{\"from\":" + json_text(running) + ",\"to\":" + json_text(version)
            + ",\"previous\":" + json_text(aside.string()) + "}\n"));
    std::error_code error;
    auto undo_record = [&] {
        std::error_code ignored;
        fs::remove(record, ignored);
    };
    bool const had_target = fs::exists(target, error);
    if (had_target) {
        fs::remove(aside, error);
        fs::rename(target, aside, error);
        if (error) {
            undo_record();
            return fail(ErrorKind::Other, "the installed build couldn't be moved aside: " + error.message());
        }
    }
    fs::rename(staged, target, error);
    if (error) {
        std::string const why = error.message();
        if (had_target)
            fs::rename(aside, target, error);
        undo_record();
        return fail(ErrorKind::Other, "the new build couldn't be put in place: " + why);
    }
    fs::permissions(
        target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add, error);
    return target;
}

wendle_shared::Result<void> start_after(std::filesystem::path const& executable, std::uint32_t pid)
{
    std::string program = executable.string();
    std::string flag = "--after-update";
    std::string id = std::to_string(pid);
    std::vector<char*> argv { program.data(), flag.data(), id.data(), nullptr };
    // Not waited for: this process exits right after, and the new build is
    // left to init.
    pid_t child = 0;
    int status = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (status != 0)
        return fail(wendle_shared::kind_from_errno(status), "Couldn't start " + program + ": " + std::strerror(status));
    return wendle_shared::ok();
}

} // namespace wendle_update::install
