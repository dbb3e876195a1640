/*
 * Turns plugin folders on disk into records of what they hold. The listing passes each entry of
 * "plugins" through the check, which parses plugin.toml and compares the names in it with the
 * files present; readme, signer and link are looked up afterwards, whether or not the check
 * succeeded. Missing files are gathered into one list of sentences, while a manifest that can't be
 * read or parsed ends the check at once. Nothing is kept between calls.
 */
#include "wendle_plugin/installed.hpp"

#include "wendle_plugin/package.hpp"
#include "wendle_shared/ascii.hpp"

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
        // The error_code overload doesn't throw: a path that is missing or can't be examined
        // counts as no file.
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    }

    bool is_listed(std::filesystem::path const& path)
    {
        // grants.toml and vaults.toml share the "plugins" folder with the plugins and drop out
        // here, not being folders.
        return !last_part(path).starts_with('.') && wendle_shared::files::is_folder(path);
    }

} // namespace

// Two kinds of trouble travel apart: the returned error means there is no manifest to work with,
// while `missing` grows beside one that parsed. `missing` is only appended to, so what the caller
// put there stays.
Checked read_folder(std::filesystem::path const& folder, std::vector<std::string>& missing)
{
    auto text = wendle_fs::io::read_file(folder / "plugin.toml");
    // Text that isn't UTF-8 gets the same answer as a file that can't be read, so the parser is
    // given valid UTF-8 only.
    if (!text || !wendle_shared::utf8::is_valid(*text))
        return tl::unexpected(std::vector<std::string> { "there's no plugin.toml in its folder" });
    Checked manifest = manifest::Manifest::parse(*text);
    if (!manifest)
        return manifest;
    std::vector<std::string> scripts;
    if (manifest->main)
        scripts.push_back(*manifest->main);
    scripts.insert(scripts.end(), manifest->contributes.themes.begin(), manifest->contributes.themes.end());
    for (std::string const& file : scripts) {
        if (!is_file(folder / file))
            missing.push_back(curly(file) + " isn't in its folder");
    }
    for (manifest::IconSpec const& icon : manifest->icons) {
        if (icon.file && !is_file(folder / *icon.file))
            missing.push_back("icon " + curly(icon.name) + ": " + curly(*icon.file) + " isn't in its folder");
    }
    if (auto const& icons = manifest->contributes.icons; icons && !wendle_shared::files::is_folder(folder / *icons))
        missing.push_back("its icons folder " + curly(*icons) + " isn't there");
    for (std::string const& aff : manifest->spelling.dictionaries) {
        // The manifest's checks already hold every dictionary to an .aff name.
        std::string const stem = aff.substr(0, aff.size() >= 4 ? aff.size() - 4 : 0);
        // Each dictionary needs a pair of files: "en.aff" asks for "en.dic" and "EN.AFF" for
        // "EN.DIC".
        std::string const dic = stem + (aff.ends_with(".AFF") ? ".DIC" : ".dic");
        for (std::string const& file : { aff, dic }) {
            if (!is_file(folder / file))
                missing.push_back("[spelling]: " + curly(file) + " isn't in its folder");
        }
    }
    for (manifest::SoundSpec const& sound : manifest->sounds) {
        if (!is_file(folder / sound.file))
            missing.push_back("sound " + curly(sound.name) + ": " + curly(sound.file) + " isn't in its folder");
    }
    for (manifest::StampSpec const& stamp : manifest->stamps) {
        if (!is_file(folder / stamp.file))
            missing.push_back("stamps: " + curly(stamp.file) + " isn't in its folder");
    }
    return manifest;
}

std::filesystem::path store_path(std::filesystem::path const& config, manifest::PluginId const& id)
{
    // The store lies beside "plugins", not in it, so replacing a plugin's own folder leaves its
    // data alone.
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

// A single problem is enough to give up the manifest: the caller gets either a manifest or the
// whole list, not both.
Checked check(std::filesystem::path const& folder)
{
    std::vector<std::string> problems;
    Checked manifest = read_folder(folder, problems);
    if (!manifest)
        return manifest;
    std::string name = last_part(folder);
    // Compared byte for byte with the entry's own name, not a link's target. The mismatch goes in
    // front of the missing files.
    if (name != manifest->id.text()) {
        problems.insert(problems.begin(),
            "its folder is called " + curly(name) + ", but has to be called after its id, "
                + curly(manifest->id.text()));
    }
    if (!problems.empty())
        return tl::unexpected(std::move(problems));
    return manifest;
}

std::optional<std::filesystem::path> readme_of(std::filesystem::path const& folder, manifest::Manifest const* manifest)
{
    namespace fs = std::filesystem;
    std::optional<fs::path> candidate;
    // `manifest` may be null, and then the folder is searched. A readme the manifest names but
    // that can't be resolved gives none; the search isn't tried as a second chance.
    if (manifest && manifest->readme) {
        candidate = folder / *manifest->readme;
    } else {
        std::error_code error;
        fs::directory_iterator entries(folder, error);
        for (fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
            if (wendle_shared::ascii::equals_ignoring_case(entries->path().filename().native(), "readme.md")) {
                candidate = entries->path();
                break;
            }
        }
    }
    if (!candidate)
        return std::nullopt;
    std::error_code error;
    // Both sides are resolved because the plugin folder may itself be a link, whose unresolved
    // path wouldn't lead the readme's resolved one.
    fs::path const root = fs::canonical(folder, error);
    if (error)
        return std::nullopt;
    fs::path const resolved = fs::canonical(*candidate, error);
    if (error)
        return std::nullopt;
    // The leading components must be the folder's: a link or a "../" that
    // climbs out of it gives no readme.
    auto inner = resolved.begin();
    // Comparing whole components keeps "/c/plugins/ab/readme.md" out of "/c/plugins/a", which a
    // plain text prefix would let in.
    for (auto part = root.begin(); part != root.end(); ++part, ++inner) {
        if (inner == resolved.end() || *inner != *part)
            return std::nullopt;
    }
    if (!fs::is_regular_file(resolved, error))
        return std::nullopt;
    return resolved;
}

Installed record_of(std::filesystem::path const& folder)
{
    Installed record { folder, check(folder), std::nullopt };
    // Runs after the check because it needs the manifest; a failed check passes null, so a plugin
    // with problems can still show a readme.
    record.readme = readme_of(folder, record.manifest ? &*record.manifest : nullptr);
    record.signer = package::signer_of(folder);
    record.linked = package::linked_from(folder);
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
