#include "wendle_update/install.hpp"

#include <spawn.h>

#include <cstring>
#include <system_error>
#include <vector>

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
