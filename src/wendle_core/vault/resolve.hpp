#pragma once

// Turning the target of a link, as written in a note, into one file of the
// vault; the link-text helpers that go with it; bare-name maps of files; and
// folder notes (a note inside a folder that bears the folder's own name).

#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/fs.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace wendle_core::vault {

/// Hashes texts and paths by their bytes, so maps keyed by text or path can
/// be asked with a string_view without building a key.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view> {}(text); }
    size_t operator()(std::string const& text) const noexcept { return (*this)(std::string_view(text)); }
    size_t operator()(std::filesystem::path const& path) const noexcept
    {
        return (*this)(std::string_view(path.native()));
    }
};

struct TextEqual {
    using is_transparent = void;
    static std::string_view view(std::string_view text) { return text; }
    static std::string_view view(std::string const& text) { return text; }
    static std::string_view view(std::filesystem::path const& path) { return path.native(); }
    template<typename A, typename B> bool operator()(A const& a, B const& b) const noexcept
    {
        return view(a) == view(b);
    }
};

/// File name (exactly as the file system gives it) to absolute path.
using NameMap = std::unordered_map<std::string, std::filesystem::path, TextHash, TextEqual>;

/// Resolves link targets to files of one vault tree. Built once from a tree
/// and never changed afterwards; a rescan builds a new one.
class Resolver {
public:
    Resolver() = default;
    /// Enters every file of `tree` in tree order, so that where several files
    /// share a key the one first in the tree wins.
    Resolver(std::filesystem::path root, std::vector<Node> const& tree);

    /// The file a link with target text `link` in a note of `folder` names:
    /// first by path from the note's folder, then from the root (each with
    /// and without ".md"), then by lower-case vault path without extension,
    /// by note name, and by other file name. Nothing when none matches. The
    /// path points into this resolver: copy it before the resolver goes.
    std::filesystem::path const* resolve_in(std::filesystem::path const& folder, std::string_view link) const;

    std::filesystem::path const& root() const { return m_root; }
    /// Every file of the tree.
    auto const& files() const { return m_files; }

private:
    using TextMap = std::unordered_map<std::string, std::filesystem::path, TextHash, TextEqual>;

    void enter(std::vector<Node> const& nodes);
    std::filesystem::path const* exact(std::string_view base, std::string_view target, std::string& scratch) const;

    std::filesystem::path m_root;
    std::unordered_set<std::filesystem::path, TextHash, TextEqual> m_files;
    TextMap m_notes_by_path;
    TextMap m_notes_by_name;
    TextMap m_others_by_name;
};

/// The part of a link text that names the file: before the first '|' or
/// '#', trimmed.
std::string_view link_target(std::string_view link);

/// The lower-case key a link naming this file contains: a note's stem, any
/// other file's whole name; empty when the path has no final name.
std::string link_key(std::filesystem::path const& path);

/// True when the link text, percent-decoded and lower-cased, contains `key`
/// (already lower case).
bool mentions(std::string_view link, std::string_view key);

/// Every file below a folder on the local disk by bare name, the first found
/// under a name kept. Dot entries and what cannot be listed are skipped.
NameMap files_by_name(std::filesystem::path const& folder);

/// Every file of the vault by bare name, as files_by_name does on disk.
NameMap files_by_name_in(wendle_fs::Fs const& fs);

/// True when the note's stem equals the folder's name, ASCII letters compared
/// without regard to case and everything else exactly.
bool is_folder_note_of(std::filesystem::path const& note, std::string_view folder_name);

/// The first listed note in `folder` that is its folder note under the name
/// `name`; nothing outside the vault or when the folder cannot be listed.
std::optional<std::filesystem::path> folder_note_named_in(
    wendle_fs::Fs const& fs, std::filesystem::path const& folder, std::string_view name);

/// The folder's folder note, named after the folder's last component.
std::optional<std::filesystem::path> folder_note_in(wendle_fs::Fs const& fs, std::filesystem::path const& folder);

} // namespace wendle_core::vault
