#include "wendle_fs/path.hpp"

#include "wendle_fs/text.hpp"
#include "wendle_shared/utf8.hpp"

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

} // namespace

bool part_ok(std::string_view part)
{
    if (part.empty() || part == "." || part == "..")
        return false;
    // ':' and '\' are single bytes that never occur inside a multi-byte UTF-8
    // sequence, so a byte scan finds exactly the characters a decode would.
    return part.find_first_of(":\\") == std::string_view::npos;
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

std::optional<VPath> VPath::from_abs(std::filesystem::path const& root, std::filesystem::path const& abs)
{
    auto root_parts = text::components(root.native());
    auto abs_parts = text::components(abs.native());
    if (abs_parts.size() <= root_parts.size())
        return std::nullopt;
    for (size_t i = 0; i < root_parts.size(); ++i) {
        if (root_parts[i] != abs_parts[i])
            return std::nullopt;
    }
    std::string joined;
    for (size_t i = root_parts.size(); i < abs_parts.size(); ++i) {
        std::string part = text::lossy(abs_parts[i]);
        if (!part_ok(part))
            return std::nullopt;
        if (!joined.empty())
            joined.push_back('/');
        joined.append(part);
    }
    return VPath(std::move(joined));
}

} // namespace wendle_fs::path
