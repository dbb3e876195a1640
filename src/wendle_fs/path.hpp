#pragma once

#include <compare>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace wendle_fs::path {

/// True when `part` can be one component of a vault path: not empty, not "."
/// or "..", and without ':' or '\'. Anything else passes, spaces, leading dots
/// and control characters included.
bool part_ok(std::string_view part);

/// One file or folder inside a vault, named relative to the vault's root in a
/// form that does not depend on where the vault lives. Always holds at least
/// one part; parts are joined by single '/' and the text is kept exactly as
/// written (no case folding, no normalisation). The root itself has no VPath.
class VPath {
public:
    /// Cleans a relative text: trims white space at both ends, drops leading
    /// "./" pairs, then leading and trailing '/'. None when nothing is left or
    /// any part fails part_ok (so 'a//b' and 'a/../b' give none).
    static std::optional<VPath> parse(std::string_view text);
    /// True exactly when parse(text) would give a path.
    static bool can_hold(std::string_view text);
    /// The path whose text is exactly `text`, with nothing trimmed or
    /// dropped: none unless every part between single '/' passes part_ok
    /// (so an empty part, a leading, trailing or doubled '/', "." and ".."
    /// give none).
    static std::optional<VPath> exact(std::string_view text);
    /// The path of `abs` below `root`, compared component by component. None
    /// when root is empty, abs is not below root, is root itself, or has a
    /// component that is ".." or fails part_ok (bad UTF-8 is replaced before
    /// the check).
    static std::optional<VPath> from_abs(std::filesystem::path const& root, std::filesystem::path const& abs);

    /// This path followed by the cleaned `relative`; none when `relative`
    /// cleans to nothing or holds a bad part.
    std::optional<VPath> join(std::string_view relative) const;
    /// The last part.
    std::string_view name() const;
    /// The last part up to its last '.' ('.hidden' has an empty stem).
    std::string_view stem() const;
    /// What follows the last '.' of the last part; none when there is no dot
    /// or nothing follows it.
    std::optional<std::string_view> extension() const;
    /// The containing folder; none for a top-level item.
    std::optional<VPath> parent() const;
    /// The item's place on disk under `root`, without doubling a separator.
    std::filesystem::path to_abs(std::filesystem::path const& root) const;

    std::string const& text() const { return m_text; }

    friend bool operator==(VPath const&, VPath const&) = default;
    friend std::strong_ordering operator<=>(VPath const&, VPath const&) = default;
    friend std::ostream& operator<<(std::ostream& out, VPath const& path) { return out << path.m_text; }

private:
    explicit VPath(std::string text)
        : m_text(std::move(text))
    {
    }

    std::string m_text;
};

} // namespace wendle_fs::path

template<> struct std::hash<wendle_fs::path::VPath> {
    size_t operator()(wendle_fs::path::VPath const& path) const noexcept
    {
        return std::hash<std::string> {}(path.text());
    }
};
