#include "wendle_shared/escape.hpp"

namespace wendle_shared::escape {

void append_backslashed(std::string& out, std::string_view text, std::string_view also)
{
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (also.find(c) != std::string_view::npos)
                out += '\\';
            out += c;
        }
    }
}

std::string backslashed(std::string_view text, std::string_view also)
{
    std::string out;
    out.reserve(text.size());
    append_backslashed(out, text, also);
    return out;
}

std::optional<std::string> unbackslashed(std::string_view text, std::string_view also)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        char const c = text[at];
        if (c != '\\') {
            if (also.find(c) != std::string_view::npos)
                return std::nullopt;
            out += c;
            continue;
        }
        if (++at == text.size())
            return std::nullopt;
        switch (char const next = text[at]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            if (also.find(next) == std::string_view::npos)
                return std::nullopt;
            out += next;
        }
    }
    return out;
}

} // namespace wendle_shared::escape
