/*
 * Turns raw path or text bytes into valid UTF-8, and splits paths into views without copying.
 */
#include "wendle_fs/text.hpp"

#include "wendle_shared/utf8.hpp"

namespace wendle_fs::text {

std::string lossy(std::string_view bytes)
{
    namespace utf8 = wendle_shared::utf8;
    if (utf8::is_valid(bytes))
        return std::string(bytes);
    std::string out;
    // U+FFFD takes three bytes, so the text can outgrow its input; the extra 8 cover a few
    // replacements.
    out.reserve(bytes.size() + 8);
    for (size_t at = 0; at < bytes.size();) {
        auto decoded = utf8::decode(bytes, at);
        // A real U+FFFD in the input also lands here and comes out unchanged.
        if (decoded.code_point == utf8::REPLACEMENT)
            utf8::append(out, utf8::REPLACEMENT);
        else
            out.append(bytes.substr(at, decoded.length));
        at += decoded.length;
    }
    return out;
}

} // namespace wendle_fs::text

namespace wendle_fs::text {

std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> parts;
    if (path.starts_with('/'))
        parts.emplace_back("/");
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        size_t end = slash == std::string_view::npos ? path.size() : slash;
        std::string_view part = path.substr(start, end - start);
        // "/a//b/./c/" gives "/", "a", "b" and "c", while ".." is kept as a component.
        if (!part.empty() && part != ".")
            parts.push_back(part);
        if (slash == std::string_view::npos)
            return parts;
        start = slash + 1;
    }
}

} // namespace wendle_fs::text
