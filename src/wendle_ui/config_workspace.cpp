// A vault's workspace file: its tab groups, their layout and focus, kept in
// the vault's metadata folder and written through the vault's own storage.

#include "wendle_core/later.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/config.hpp"

#include <algorithm>

namespace wendle_ui::config {

namespace {

    constexpr std::string_view WORKSPACE_PATH = ".wendle/workspace";
    constexpr std::string_view GITIGNORE_PATH = ".wendle/.gitignore";

    /// A stored place that stays inside the vault when joined to its root:
    /// not absolute, not starting with "." or "..", no ".." anywhere.
    bool is_plain_place(std::string_view place)
    {
        if (place.starts_with('/'))
            return false;
        bool first = true;
        while (true) {
            auto slash = place.find('/');
            auto part = place.substr(0, slash);
            if (part == ".." || (first && part == "."))
                return false;
            if (slash == std::string_view::npos)
                return true;
            place.remove_prefix(slash + 1);
            first = false;
        }
    }

    /// Drops the file tabs whose places would leave the vault, moves the
    /// active index along with its tab and makes the remaining places
    /// absolute.
    SavedGroup cleaned(SavedGroup group, std::filesystem::path const& root)
    {
        // The active tab is followed by its place in the list, not by what
        // it shows: one file open in two tabs is two tabs.
        std::optional<uint64_t> active;
        uint64_t kept = 0;
        for (size_t at = 0; at < group.tabs.size(); ++at) {
            auto const* file = std::get_if<SavedTab::File>(&group.tabs[at].tab);
            if (file && !is_plain_place(file->path))
                continue;
            if (group.active == at)
                active = kept;
            ++kept;
        }
        std::erase_if(group.tabs, [](SavedTab const& tab) {
            auto const* file = std::get_if<SavedTab::File>(&tab.tab);
            return file && !is_plain_place(file->path);
        });
        group.active = active;
        for (auto& tab : group.tabs) {
            if (auto* file = std::get_if<SavedTab::File>(&tab.tab))
                file->path = (root / file->path).string();
        }
        return group;
    }

    /// The path relative to the root, parts joined by "/", when the path
    /// lies under the root part by part ("/v2/a.md" is not under "/v").
    std::optional<std::string> inside(std::string_view path, std::filesystem::path const& root)
    {
        auto const parts = wendle_fs::text::components(path);
        auto const root_parts = wendle_fs::text::components(root.native());
        if (parts.size() < root_parts.size() || !std::equal(root_parts.begin(), root_parts.end(), parts.begin()))
            return std::nullopt;
        std::string relative;
        for (size_t i = root_parts.size(); i < parts.size(); ++i) {
            if (i > root_parts.size())
                relative += '/';
            relative += parts[i];
        }
        return relative;
    }

    SavedGroup relative_to(SavedGroup group, std::filesystem::path const& root)
    {
        for (auto& tab : group.tabs) {
            auto* file = std::get_if<SavedTab::File>(&tab.tab);
            if (!file)
                continue;
            if (auto relative = inside(file->path, root))
                file->path = std::move(*relative);
        }
        return group;
    }

    /// An id as the synced vaults hand them out: letters, digits, "-" and "_".
    bool is_plain_id(std::string_view id)
    {
        return !id.empty() && id.size() <= 128 && std::ranges::all_of(id, [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        });
    }

    /// "page", the tab's place inside the vault, the item's id.
    void read_page(Workspace& workspace, std::string_view value, std::filesystem::path const& root)
    {
        auto const tab = value.rfind('\t');
        if (tab == std::string_view::npos)
            return;
        std::string_view const place = value.substr(0, tab);
        std::string_view const id = value.substr(tab + 1);
        if (place.empty() || !is_plain_place(place) || !is_plain_id(id))
            return;
        workspace.pages[(root / place).string()] = std::string(id);
    }

    void read_line(Workspace& workspace, std::string_view line, std::filesystem::path const& root)
    {
        auto tab = line.find('\t');
        if (tab == std::string_view::npos)
            return;
        auto key = line.substr(0, tab);
        auto value = line.substr(tab + 1);
        if (key == "layout")
            workspace.layout = std::string(value);
        else if (key == "focus")
            workspace.focus = parse_index(value);
        else if (key == "group")
            workspace.groups.push_back(cleaned(parse_group(value), root));
        else if (key == "page")
            read_page(workspace, value, root);
    }

} // namespace

Workspace Workspace::parse(std::string_view text, std::filesystem::path const& root)
{
    Workspace workspace;
    for_each_line(text, TrailingCr::One, [&](std::string_view line) { read_line(workspace, line, root); });
    return workspace;
}

std::string Workspace::to_text(std::filesystem::path const& root) const
{
    std::string text(WORKSPACE_HEADER);
    for (auto const& group : groups)
        text += group_line(relative_to(group, root));
    if (layout)
        text += "layout\t" + *layout + "\n";
    if (focus)
        text += "focus\t" + std::to_string(*focus) + "\n";
    // Each place once, in its plain form ("a//b" as "a/b"): two paths of
    // one file would read back as one. In the order of those forms, which
    // is the order they read back in, so a file read and written again is
    // the same.
    std::map<std::string, std::string_view> written;
    for (auto const& [path, id] : pages) {
        auto place = inside(path, root);
        if (!place || place->empty() || place->find_first_of("\t\n") != std::string::npos || place->ends_with('\r')
            || !is_plain_id(id))
            continue;
        written.emplace(std::move(*place), id);
    }
    for (auto const& [place, id] : written)
        text += "page\t" + place + "\t" + std::string(id) + "\n";
    return text;
}

std::optional<Workspace> load_workspace_in(std::shared_ptr<wendle_fs::Fs> const& fs)
{
    wendle_core::later::wait();
    auto root = fs->root();
    auto path = wendle_fs::VPath::parse(WORKSPACE_PATH);
    if (!path)
        return std::nullopt;
    auto bytes = fs->read(*path);
    if (!bytes)
        return std::nullopt;
    return Workspace::parse(*bytes, root);
}

void save_workspace_in(std::shared_ptr<wendle_fs::Fs> fs, Workspace const& workspace)
{
    auto root = fs->root();
    auto text = workspace.to_text(root);
    auto workspace_path = wendle_fs::VPath::parse(WORKSPACE_PATH);
    auto gitignore_path = wendle_fs::VPath::parse(GITIGNORE_PATH);
    if (!workspace_path || !gitignore_path)
        return;
    auto key = workspace_path->to_abs(root);
    wendle_core::later::put(std::move(key), wendle_core::later::Mark::Ordinary,
        [fs = std::move(fs), workspace_path = *workspace_path, gitignore_path = *gitignore_path,
            text = std::move(text)] {
            // Written behind the user's back: failures keep the previous
            // file, and nothing may reach the writer thread.
            try {
                // An unchanged workspace is not written, so the vault's times
                // and any syncing of it stay quiet.
                auto current = fs->read(workspace_path);
                if (current && wendle_shared::utf8::is_valid(*current) && *current == text)
                    return;
                (void)wendle_core::vault::write_own_bytes_in(*fs, workspace_path, text);
                if (!fs->taken(gitignore_path))
                    (void)wendle_core::vault::write_own_bytes_in(*fs, gitignore_path, WORKSPACE_GITIGNORE);
            } catch (...) {
            }
        });
}

} // namespace wendle_ui::config
