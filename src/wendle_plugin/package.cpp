#include "wendle_plugin/package.hpp"

#include <algorithm>
#include <system_error>

#include "wendle_shared/error.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_plugin::package {

namespace fs = std::filesystem;

namespace {

    std::string message(std::error_code const& error)
    {
        return wendle_shared::Error::from_errno(error.value()).message();
    }

    wendle_shared::Error refusal(std::error_code const& error, std::string text)
    {
        return wendle_shared::Error(wendle_shared::kind_from_errno(error.value()), std::move(text));
    }

    std::string joined(std::vector<std::string> const& problems)
    {
        std::string text;
        for (std::string const& problem : problems)
            text += (text.empty() ? "" : "; ") + problem;
        return text;
    }

    bool same_parts(fs::path const& a, fs::path const& b)
    {
        return a.native() == b.native() || std::ranges::equal(a, b);
    }

} // namespace

installed::Checked check_folder(fs::path const& folder)
{
    std::vector<std::string> problems;
    installed::Checked manifest = installed::read_folder(folder, problems);
    if (manifest && !problems.empty())
        return tl::unexpected(std::move(problems));
    return manifest;
}

wendle_shared::Result<manifest::Manifest> link(fs::path const& folder, fs::path const& config)
{
    std::error_code error;
    fs::path const resolved = fs::canonical(folder, error);
    if (error)
        return wendle_shared::fail(refusal(error, folder.string() + ": " + message(error)));
    installed::Checked manifest = check_folder(resolved);
    if (!manifest)
        return wendle_shared::fail(
            wendle_shared::ErrorKind::InvalidData, "it has problems: " + joined(manifest.error()));
    std::string const id = manifest->id.text();
    fs::path const plugins = config / "plugins";
    fs::path const entry = plugins / id;
    fs::file_status const status = fs::symlink_status(entry, error);
    if (error || !fs::exists(status)) {
        error.clear();
        fs::create_directories(plugins, error);
        if (error)
            return wendle_shared::fail(refusal(error, message(error)));
        fs::create_directory_symlink(resolved, entry, error);
        if (error)
            return wendle_shared::fail(
                refusal(error, "couldn't link it into " + plugins.string() + ": " + message(error)));
        return std::move(*manifest);
    }
    if (std::optional<fs::path> const target = linked_from(entry); target && same_parts(*target, resolved))
        return std::move(*manifest);
    return wendle_shared::fail(wendle_shared::ErrorKind::AlreadyExists, id + " is installed already: remove it first");
}

std::optional<fs::path> linked_from(fs::path const& entry)
{
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(entry, error)) || error)
        return std::nullopt;
    fs::path target = fs::read_symlink(entry, error);
    if (error)
        return std::nullopt;
    return target;
}

} // namespace wendle_plugin::package
