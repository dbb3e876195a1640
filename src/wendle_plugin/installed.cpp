#include "wendle_plugin/installed.hpp"

#include "wendle_fs/io.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/files.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_plugin::installed {

namespace {

    std::string curly(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

    std::string last_part(std::filesystem::path const& path)
    {
        std::vector<std::string_view> parts = wendle_fs::text::components(path.native());
        if (parts.empty() || parts.back() == "/" || parts.back() == "." || parts.back() == "..")
            return {};
        return wendle_fs::text::lossy(parts.back());
    }

    bool is_file(std::filesystem::path const& path)
    {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    }

    bool is_listed(std::filesystem::path const& path)
    {
        return !last_part(path).starts_with('.') && wendle_shared::files::is_folder(path);
    }

} // namespace

Checked read_folder(std::filesystem::path const& folder, std::vector<std::string>& missing)
{
    auto text = wendle_fs::io::read_file(folder / "plugin.toml");
    if (!text || !wendle_shared::utf8::is_valid(*text))
        return tl::unexpected(std::vector<std::string> { "there's no plugin.toml in its folder" });
    Checked manifest = manifest::Manifest::parse(*text);
    if (!manifest)
        return manifest;
    for (std::string const& theme : manifest->contributes.themes) {
        if (!is_file(folder / theme))
            missing.push_back(curly(theme) + " isn't in its folder");
    }
    if (auto const& icons = manifest->contributes.icons; icons && !wendle_shared::files::is_folder(folder / *icons))
        missing.push_back("its icons folder " + curly(*icons) + " isn't there");
    return manifest;
}

std::filesystem::path store_path(std::filesystem::path const& config, manifest::PluginId const& id)
{
    return config / "plugin-data" / id.text() / "store.toml";
}

std::filesystem::path grants_path(std::filesystem::path const& config)
{
    return config / "plugins" / "grants.toml";
}

std::filesystem::path vaults_path(std::filesystem::path const& config)
{
    return config / "plugins" / "vaults.toml";
}

std::string Installed::folder() const
{
    return last_part(path);
}

Checked check(std::filesystem::path const& folder)
{
    std::vector<std::string> problems;
    Checked manifest = read_folder(folder, problems);
    if (!manifest)
        return manifest;
    std::string name = last_part(folder);
    if (name != manifest->id.text()) {
        problems.insert(problems.begin(),
            "its folder is called " + curly(name) + ", but has to be called after its id, "
                + curly(manifest->id.text()));
    }
    if (!problems.empty())
        return tl::unexpected(std::move(problems));
    return manifest;
}

std::optional<std::filesystem::path> readme_of(std::filesystem::path const& folder, manifest::Manifest const*)
{
    for (char const* name : { "README.md", "readme.md", "README" }) {
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / name, error))
            return folder / name;
    }
    return std::nullopt;
}

Installed record_of(std::filesystem::path const& folder)
{
    Installed record { folder, check(folder), std::nullopt };
    record.readme = readme_of(folder, record.manifest ? &*record.manifest : nullptr);
    return record;
}

std::vector<Installed> installed(std::filesystem::path const& config)
{
    std::vector<Installed> found;
    for (std::filesystem::path const& path : wendle_shared::files::sorted(config / "plugins", is_listed))
        found.push_back(record_of(path));
    return found;
}

} // namespace wendle_plugin::installed
