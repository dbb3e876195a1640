#include "wendle_plugin/toml/write.hpp"

#include "wendle_shared/utf8.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace wendle_plugin::toml {

namespace {

    bool is_bare_char(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    }

    // The length of the UTF-8 sequence at the start of `text`, or 0 when it
    // isn't one.
    std::size_t sequence_length(std::string_view text)
    {
        auto const lead = static_cast<unsigned char>(text[0]);
        std::size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
        if (length == 0 || text.size() < length)
            return 0;
        auto const second = static_cast<unsigned char>(text[1]);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90)
            || (lead == 0xF4 && second > 0x8F))
            return 0;
        for (std::size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                return 0;
        }
        return length;
    }

} // namespace

bool is_bare_key(std::string_view key)
{
    if (key.empty())
        return false;
    for (char c : key) {
        if (!is_bare_char(c))
            return false;
    }
    return true;
}

void append_key(std::string& out, std::string_view key)
{
    if (is_bare_key(key))
        out += key;
    else
        append_string(out, key);
}

void append_string(std::string& out, std::string_view text)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of plain ASCII go in whole.
        std::size_t run = i;
        while (run < text.size()) {
            auto const c = static_cast<unsigned char>(text[run]);
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x7F)
                break;
            ++run;
        }
        out.append(text.data() + i, run - i);
        i = run;
        if (i == text.size())
            break;
        auto const c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            std::size_t length = sequence_length(text.substr(i));
            if (length == 0) {
                out += "\uFFFD";
                ++i;
            } else {
                out.append(text.data() + i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
        ++i;
    }
    out += '"';
}

void append_float(std::string& out, double value)
{
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    std::array<char, 32> buffer {};
    auto const [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string_view const text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    out += text;
    if (text.find_first_of(".e") == std::string_view::npos)
        out += ".0";
}

void append_integer(std::string& out, std::int64_t value)
{
    std::array<char, 24> buffer {};
    auto const [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), end);
}

} // namespace wendle_plugin::toml
