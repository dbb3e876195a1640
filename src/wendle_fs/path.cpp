#include "wendle_fs/path.hpp"

#include "wendle_fs/text.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_fs::path {

namespace {

    /// The text left after trimming and stripping leading "./" and outer slashes,
    /// or nullopt when it is empty or a part is bad. A view into `text`.
    std::optional<std::string_view> clean(std::string_view text)
    {
        text = wendle_shared::utf8::trim(text);
        // "./" goes before the slashes, so './/a' is 'a' but '/./a' keeps its ".".
        while (text.starts_with("./"))
            text.remove_prefix(2);
        while (text.starts_with('/'))
            text.remove_prefix(1);
        while (text.ends_with('/'))
            text.remove_suffix(1);
        if (text.empty())
            return std::nullopt;
        size_t start = 0;
        while (true) {
            size_t slash = text.find('/', start);
            std::string_view part
                = text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
            if (!part_ok(part))
                return std::nullopt;
            if (slash == std::string_view::npos)
                return text;
            start = slash + 1;
        }
    }

    /// True when every part of `text` between single '/' passes part_ok.
    bool parts_ok(std::string_view text)
    {
        for (;;) {
            size_t slash = text.find('/');
            if (!part_ok(text.substr(0, slash)))
                return false;
            if (slash == std::string_view::npos)
                return true;
            text.remove_prefix(slash + 1);
        }
    }

    /// The components of a path one at a time, as text::components lists
    /// them: a leading "/" first, then the parts, empty and "." ones skipped.
    class Parts {
    public:
        explicit Parts(std::string_view path)
            : m_rest(path)
            , m_absolute(path.starts_with('/'))
        {
        }

        std::optional<std::string_view> next()
        {
            if (m_absolute) {
                m_absolute = false;
                return std::string_view("/");
            }
            while (!m_rest.empty()) {
                size_t slash = m_rest.find('/');
                std::string_view part = m_rest.substr(0, slash);
                m_rest = slash == std::string_view::npos ? std::string_view {} : m_rest.substr(slash + 1);
                if (!part.empty() && part != ".")
                    return part;
            }
            return std::nullopt;
        }

        /// An upper bound on the bytes of the parts still to come.
        size_t left() const { return m_rest.size(); }

    private:
        std::string_view m_rest;
        bool m_absolute;
    };

} // namespace

bool part_ok(std::string_view part)
{
    if (part.empty() || part == "." || part == "..")
        return false;
    // ':' and '\' are single bytes that never occur inside a multi-byte UTF-8
    // sequence, so a byte scan finds exactly the characters a decode would.
    // (A plain loop: find_first_of searches the set once for every byte.)
    return std::ranges::none_of(part, [](char c) { return c == ':' || c == '\\'; });
}

std::optional<VPath> VPath::parse(std::string_view text)
{
    auto cleaned = clean(text);
    if (!cleaned)
        return std::nullopt;
    return VPath(std::string(*cleaned));
}

bool VPath::can_hold(std::string_view text)
{
    return clean(text).has_value();
}

std::optional<VPath> VPath::exact(std::string_view text)
{
    if (!parts_ok(text))
        return std::nullopt;
    return VPath(std::string(text));
}

std::optional<VPath> VPath::join(std::string_view relative) const
{
    auto cleaned = clean(relative);
    if (!cleaned)
        return std::nullopt;
    std::string joined;
    joined.reserve(m_text.size() + 1 + cleaned->size());
    joined.append(m_text).push_back('/');
    joined.append(*cleaned);
    return VPath(std::move(joined));
}

std::string_view VPath::name() const
{
    std::string_view text = m_text;
    size_t slash = text.rfind('/');
    return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

std::string_view VPath::stem() const
{
    std::string_view whole = name();
    size_t dot = whole.rfind('.');
    return dot == std::string_view::npos ? whole : whole.substr(0, dot);
}

std::optional<std::string_view> VPath::extension() const
{
    std::string_view whole = name();
    size_t dot = whole.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == whole.size())
        return std::nullopt;
    return whole.substr(dot + 1);
}

std::optional<VPath> VPath::parent() const
{
    size_t slash = m_text.rfind('/');
    if (slash == std::string::npos)
        return std::nullopt;
    return VPath(m_text.substr(0, slash));
}

std::filesystem::path VPath::to_abs(std::filesystem::path const& root) const
{
    std::string out = root.native();
    out.reserve(out.size() + 1 + m_text.size());
    if (!out.empty() && !out.ends_with('/'))
        out.push_back('/');
    out.append(m_text);
    return std::filesystem::path(std::move(out));
}

namespace {

    /// The vault path of `abs` when it is `root`, a '/' (unless root ends with
    /// one) and a tail that is already a clean vault path: the form of every
    /// path joined from a walk of the vault. None sends the caller the long
    /// way round, which gives the same answer for these and also handles the
    /// rest.
    std::optional<std::string_view> plain_tail(std::string_view root, std::string_view abs)
    {
        if (root.empty() || !abs.starts_with(root))
            return std::nullopt;
        size_t start = root.size();
        if (!root.ends_with('/')) {
            if (abs.size() <= start || abs[start] != '/')
                return std::nullopt;
            ++start;
        }
        if (abs.size() <= start)
            return std::nullopt;
        std::string_view tail = abs.substr(start);
        if (!parts_ok(tail) || !wendle_shared::utf8::is_valid(tail))
            return std::nullopt;
        return tail;
    }

} // namespace

std::optional<VPath> VPath::from_abs(std::filesystem::path const& root, std::filesystem::path const& abs)
{
    // With no root every absolute path would seem to lie below it, its
    // leading "/" taken for a part.
    if (root.empty())
        return std::nullopt;
    // The refresh of a large vault asks this once for every note.
    if (auto tail = plain_tail(root.native(), abs.native()))
        return VPath(std::string(*tail));
    // Both paths are walked part by part in place, lists of parts cost more
    // than the stamp they lead to.
    Parts root_parts(root.native());
    Parts abs_parts(abs.native());
    while (auto wanted = root_parts.next()) {
        auto found = abs_parts.next();
        if (!found || *found != *wanted)
            return std::nullopt;
    }
    std::string joined;
    joined.reserve(abs_parts.left());
    while (auto part = abs_parts.next()) {
        std::string replaced;
        if (!wendle_shared::utf8::is_valid(*part)) {
            replaced = text::lossy(*part);
            part = replaced;
        }
        // The leading "/" of an absolute path left over means a root with
        // no parts of its own ("." under "/a"): that is no place inside it.
        if (!part_ok(*part) || *part == "/")
            return std::nullopt;
        if (!joined.empty())
            joined.push_back('/');
        joined.append(*part);
    }
    if (joined.empty())
        return std::nullopt;
    return VPath(std::move(joined));
}

} // namespace wendle_fs::path
