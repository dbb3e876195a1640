/*
 * Turns persisted widget state into text and back. `save` writes a header line, then one line per
 * value with id, type name and escaped text, separated by tabs. `restore` parses such text into
 * `m_saved`, where each value waits as text until `take_saved` hands it out for its id and type.
 * The `Persist` specializations convert the single values, and their `load` gives nothing for text
 * that doesn't parse in full.
 */
#include "gui/memory.hpp"

#include "wendle_shared/escape.hpp"

#include <array>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <vector>

namespace gui::memory {

namespace {

    constexpr std::string_view HEADER = "wendle-gui-memory 1";

    // `std::to_chars` ignores the locale and writes floats in the shortest form that reads back to
    // the same value, so saving and loading loses nothing.
    template<typename T> std::string to_text(T v)
    {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, r.ptr);
    }

    template<typename T> std::optional<T> from_text(std::string_view text)
    {
        T v {};
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole text must be used up: "12x" parses as 12 but stops before the x, and so is
        // refused.
        if (r.ec != std::errc() || r.ptr != text.data() + text.size())
            return std::nullopt;
        return v;
    }

    // Gives one part more than there are separators, empty ones included: "a,,b" split at a comma
    // gives "a", "" and "b", and empty text gives one empty part. The parts are views into `text`
    // and hold only as long as it does.
    std::vector<std::string_view> split(std::string_view text, char sep)
    {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        for (;;) {
            std::size_t at = text.find(sep, start);
            parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
            if (at == std::string_view::npos)
                return parts;
            start = at + 1;
        }
    }

    // Wants exactly N numbers with single spaces between them; a doubled space makes an empty
    // part, which fails as a wrong count or as a number.
    template<std::size_t N> std::optional<std::array<float, N>> floats(std::string_view text)
    {
        auto parts = split(text, ' ');
        if (parts.size() != N)
            return std::nullopt;
        std::array<float, N> out {};
        for (std::size_t i = 0; i < N; ++i) {
            auto v = from_text<float>(parts[i]);
            if (!v)
                return std::nullopt;
            out[i] = *v;
        }
        return out;
    }

} // namespace

std::optional<bool> Persist<bool>::load(std::string_view text)
{
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return std::nullopt;
}
std::string Persist<float>::save(float v)
{
    return to_text(v);
}
std::optional<float> Persist<float>::load(std::string_view text)
{
    return from_text<float>(text);
}
std::string Persist<double>::save(double v)
{
    return to_text(v);
}
std::optional<double> Persist<double>::load(std::string_view text)
{
    return from_text<double>(text);
}
std::string Persist<std::int64_t>::save(std::int64_t v)
{
    return to_text(v);
}
std::optional<std::int64_t> Persist<std::int64_t>::load(std::string_view text)
{
    return from_text<std::int64_t>(text);
}
std::string Persist<std::uint64_t>::save(std::uint64_t v)
{
    return to_text(v);
}
std::optional<std::uint64_t> Persist<std::uint64_t>::load(std::string_view text)
{
    return from_text<std::uint64_t>(text);
}
// {1.5, 2} becomes "1.5 2", the form that `floats<2>` reads back.
std::string Persist<math::Vec2>::save(math::Vec2 v)
{
    return to_text(v.x) + " " + to_text(v.y);
}
std::optional<math::Vec2> Persist<math::Vec2>::load(std::string_view text)
{
    auto f = floats<2>(text);
    if (!f)
        return std::nullopt;
    return math::Vec2 { (*f)[0], (*f)[1] };
}
std::string Persist<math::Rect>::save(math::Rect const& r)
{
    return to_text(r.min.x) + " " + to_text(r.min.y) + " " + to_text(r.max.x) + " " + to_text(r.max.y);
}
std::optional<math::Rect> Persist<math::Rect>::load(std::string_view text)
{
    auto f = floats<4>(text);
    if (!f)
        return std::nullopt;
    return math::Rect { { (*f)[0], (*f)[1] }, { (*f)[2], (*f)[3] } };
}

// The type is part of the key, so one id can hold values of several types side by side.
Memory::Entry* Memory::find(Id id, std::type_info const& type)
{
    auto it = m_entries.find(Key { id.value, type });
    return it == m_entries.end() ? nullptr : &it->second;
}

std::optional<std::string> Memory::take_saved(Id id, std::string_view type_name)
{
    if (m_saved.empty())
        return std::nullopt;
    auto it = m_saved.find(std::pair<std::uint64_t, std::string>(id.value, std::string(type_name)));
    if (it == m_saved.end())
        return std::nullopt;
    std::string text = std::move(it->second);
    // Erased once handed out, so a second call for the same id and type finds nothing.
    m_saved.erase(it);
    return text;
}

void Memory::clear()
{
    m_entries.clear();
    m_saved.clear();
}

std::string Memory::save() const
{
    // Sorted, so the same state always gives the same text.
    std::map<std::pair<std::uint64_t, std::string>, std::string> lines = { m_saved.begin(), m_saved.end() };
    for (auto const& [key, entry] : m_entries) {
        // Entries with no save function live only in memory and are left out of the text.
        if (!entry.save)
            continue;
        // A live value overwrites a saved text under the same id and type; saved texts that nobody
        // has taken yet are written out again, so they outlast a run that never reads them.
        lines[{ key.id, std::string(entry.type_name) }] = entry.save(entry.value);
    }
    std::string out(HEADER);
    out += '\n';
    for (auto const& [key, text] : lines) {
        // Sixteen hex digits and the terminating zero; `restore` relies on this fixed width.
        char id[17];
        std::snprintf(id, sizeof id, "%016" PRIx64, key.first);
        out += id;
        out += '\t';
        out += key.second;
        out += '\t';
        // Values are escaped because `restore` splits at newlines and tabs before it unescapes, so
        // neither may appear raw in a value.
        wendle_shared::escape::append_backslashed(out, text);
        out += '\n';
    }
    return out;
}

wendle_shared::Result<void> Memory::restore(std::string_view text)
{
    auto damaged = [](std::size_t line) {
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData,
            "The saved window state is damaged (line " + std::to_string(line) + ")");
    };
    auto lines = split(text, '\n');
    if (lines.empty() || lines[0] != HEADER)
        return damaged(1);
    // Everything is parsed into `read` first, so a damaged line returns an error with the live and
    // saved values untouched.
    std::map<std::pair<std::uint64_t, std::string>, std::string, std::less<>> read;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // The newline that ends the last entry leaves an empty part after it.
        if (line.empty())
            continue;
        auto fields = split(line, '\t');
        if (fields.size() != 3 || fields[0].size() != 16 || fields[1].empty())
            return damaged(i + 1);
        std::uint64_t id = 0;
        auto r = std::from_chars(fields[0].data(), fields[0].data() + 16, id, 16);
        auto value = wendle_shared::escape::unbackslashed(fields[2]);
        if (r.ec != std::errc() || r.ptr != fields[0].data() + 16 || !value)
            return damaged(i + 1);
        // If a key appears twice, the later line wins.
        read[{ id, std::string(fields[1]) }] = std::move(*value);
    }
    // Values restored over live persisted ones replace them when next read.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Only entries that can be saved and that the text names are dropped; other live values
        // stay as they are.
        if (it->second.save && read.count({ it->first.id, std::string(it->second.type_name) }))
            it = m_entries.erase(it);
        else
            ++it;
    }
    // Saved texts under keys the new text doesn't name are kept.
    for (auto& [key, value] : read)
        m_saved[key] = std::move(value);
    return wendle_shared::ok();
}

} // namespace gui::memory
