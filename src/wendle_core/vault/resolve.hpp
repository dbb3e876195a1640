#pragma once

// Turning the target of a link, as written in a note, into one file of the
// vault; the link-text helpers that go with it; bare-name maps of files; and
// folder notes (a note inside a folder that bears the folder's own name).

#include "wendle_core/vault/text_slots.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/fs.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wendle_core::vault {

/// Hashes texts and paths by their bytes, so maps keyed by text or path can
/// be asked with a string_view without building a key. Deliberately not
/// noexcept: the standard library keeps each element's hash code only for
/// hashers that may throw, and without kept codes a lookup that misses hashes
/// the key of every element it walks past, which made resolving a link in a
/// 10,000-note vault markedly dearer.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    size_t operator()(std::string const& text) const { return (*this)(std::string_view(text)); }
    size_t operator()(std::filesystem::path const& path) const { return (*this)(std::string_view(path.native())); }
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
    /// Every file of the tree, in tree order.
    std::vector<std::filesystem::path> const& files() const { return m_paths; }

private:
    /// The maps by key: one list of (key, file) entries shared by all three,
    /// each map an index into it.
    struct Keyed {
        std::string key;
        uint32_t file;
    };

    /// `bare_root`: the root's text without trailing separators.
    void enter(std::vector<Node> const& nodes, std::string_view bare_root);
    void enter_key(TextSlots& map, std::string key, uint32_t file);
    std::filesystem::path const* exact(std::string_view base, std::string_view target, std::string& scratch) const;
    std::filesystem::path const* by_key(TextSlots const& map, std::string_view key) const;

    std::filesystem::path m_root;
    std::vector<std::filesystem::path> m_paths;
    std::vector<Keyed> m_keyed;
    TextSlots m_files;
    TextSlots m_notes_by_path;
    TextSlots m_notes_by_name;
    TextSlots m_others_by_name;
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

/// Every file of the vault by bare name, as files_by_name does on disk;
/// folders deeper than MAX_DEPTH are not entered, as the tree leaves them out.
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
