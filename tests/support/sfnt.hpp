#pragma once
// Small font files built in tests: an OpenType font with tables added or
// replaced, variation axes on a static font, GSUB feature lists, collections.
// Only as much of the format as the code under test reads.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace wendle_test::sfnt {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

inline void put32(Bytes& out, std::uint32_t v)
{
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

inline void put_tag(Bytes& out, std::string const& tag)
{
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(i < tag.size() ? tag[i] : ' '));
}

inline std::uint32_t get16(std::span<const std::uint8_t> b, std::size_t at)
{
    return (std::uint32_t(b[at]) << 8) | b[at + 1];
}

inline std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at)
{
    return (get16(b, at) << 16) | get16(b, at + 2);
}

inline Bytes read_file(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(std::filesystem::path const& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// The tables of a single font (not a collection) by tag.
inline std::map<std::string, Bytes> tables_of(std::span<const std::uint8_t> font)
{
    std::map<std::string, Bytes> tables;
    std::uint32_t const count = get16(font, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t const record = 12 + 16 * std::size_t(i);
        std::string tag(reinterpret_cast<char const*>(font.data() + record), 4);
        std::uint32_t const offset = get32(font, record + 8);
        std::uint32_t const length = get32(font, record + 12);
        tables[tag] = Bytes(font.begin() + offset, font.begin() + offset + length);
    }
    return tables;
}

/// A table directory for `tables` (sorted by tag) placed at `at`, with the
/// tables' data following from `data_at`; gives the directory and the data.
inline std::pair<Bytes, Bytes> directory_and_data(
    std::uint32_t version, std::map<std::string, Bytes> const& tables, std::size_t data_at)
{
    Bytes directory, data;
    auto const count = static_cast<std::uint32_t>(tables.size());
    std::uint32_t power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    put32(directory, version);
    put16(directory, count);
    put16(directory, power * 16);
    put16(directory, log);
    put16(directory, count * 16 - power * 16);
    for (auto const& [tag, table] : tables) {
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < table.size(); i += 4) {
            std::uint32_t word = 0;
            for (std::size_t j = 0; j < 4; ++j)
                word = (word << 8) | (i + j < table.size() ? table[i + j] : 0);
            sum += word;
        }
        put_tag(directory, tag);
        put32(directory, sum);
        put32(directory, static_cast<std::uint32_t>(data_at + data.size()));
        put32(directory, static_cast<std::uint32_t>(table.size()));
        data.insert(data.end(), table.begin(), table.end());
        while (data.size() % 4)
            data.push_back(0);
    }
    return { directory, data };
}

/// A single font of these tables.
inline Bytes font_of(std::map<std::string, Bytes> const& tables, std::uint32_t version = 0x00010000)
{
    std::size_t const header = 12 + 16 * tables.size();
    auto [directory, data] = directory_and_data(version, tables, header);
    directory.insert(directory.end(), data.begin(), data.end());
    return directory;
}

/// A collection ("ttcf") of fonts, each given by its tables.
inline Bytes collection_of(std::vector<std::map<std::string, Bytes>> const& fonts)
{
    Bytes out;
    put_tag(out, "ttcf");
    put32(out, 0x00010000);
    put32(out, static_cast<std::uint32_t>(fonts.size()));
    std::size_t at = 12 + 4 * fonts.size();
    std::vector<Bytes> parts;
    for (auto const& tables : fonts) {
        std::size_t const header = 12 + 16 * tables.size();
        auto [directory, data] = directory_and_data(0x00010000, tables, at + header);
        put32(out, static_cast<std::uint32_t>(at));
        directory.insert(directory.end(), data.begin(), data.end());
        at += directory.size();
        parts.push_back(std::move(directory));
    }
    for (auto const& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

/// A GSUB table listing features of these tags (no scripts, no lookups).
inline Bytes gsub_with(std::vector<std::string> const& feature_tags)
{
    Bytes gsub;
    put32(gsub, 0x00010000);
    put16(gsub, 10); // script list
    put16(gsub, 12); // feature list
    put16(gsub, static_cast<std::uint32_t>(12 + 2 + 6 * feature_tags.size())); // lookup list
    put16(gsub, 0); // no scripts
    put16(gsub, static_cast<std::uint32_t>(feature_tags.size()));
    for (std::size_t i = 0; i < feature_tags.size(); ++i) {
        put_tag(gsub, feature_tags[i]);
        put16(gsub, static_cast<std::uint32_t>(2 + 6 * feature_tags.size())); // each to the empty feature below
    }
    put16(gsub, 0); // the feature: no params
    put16(gsub, 0); // and no lookups; also the empty lookup list
    return gsub;
}

/// The feature tags of a font's GSUB table, in order; empty without one.
inline std::vector<std::string> gsub_feature_tags(std::span<const std::uint8_t> bytes, unsigned index = 0)
{
    std::size_t directory = 0;
    if (bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, "ttcf"))
        directory = get32(bytes, 12 + 4 * std::size_t(index & 0xFFFF));
    std::vector<std::string> tags;
    std::uint32_t const count = get16(bytes, directory + 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t const record = directory + 12 + 16 * std::size_t(i);
        if (std::string(reinterpret_cast<char const*>(bytes.data() + record), 4) != "GSUB")
            continue;
        std::size_t const gsub = get32(bytes, record + 8);
        std::size_t const list = gsub + get16(bytes, gsub + 6);
        std::uint32_t const features = get16(bytes, list);
        for (std::uint32_t f = 0; f < features; ++f)
            tags.emplace_back(reinterpret_cast<char const*>(bytes.data() + list + 2 + 6 * std::size_t(f)), 4);
    }
    return tags;
}

/// A static TrueType font made variable along these axes (tag, minimum,
/// default, maximum): an "fvar" table and a "gvar" table without deltas, so
/// every instance draws like the original.
struct Axis {
    std::string tag;
    float minimum, fallback, maximum;
};

inline Bytes with_axes(std::span<const std::uint8_t> font, std::vector<Axis> const& axes)
{
    auto tables = tables_of(font);
    auto fixed = [](float v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 65536.0f)); };
    Bytes fvar;
    put32(fvar, 0x00010000);
    put16(fvar, 16); // axes array
    put16(fvar, 2);
    put16(fvar, static_cast<std::uint32_t>(axes.size()));
    put16(fvar, 20); // axis size
    put16(fvar, 0); // instances
    put16(fvar, static_cast<std::uint32_t>(4 + 4 * axes.size()));
    for (auto const& axis : axes) {
        put_tag(fvar, axis.tag);
        put32(fvar, fixed(axis.minimum));
        put32(fvar, fixed(axis.fallback));
        put32(fvar, fixed(axis.maximum));
        put16(fvar, 0);
        put16(fvar, 256);
    }
    std::uint32_t const glyphs = get16(tables.at("maxp"), 4);
    Bytes gvar;
    put32(gvar, 0x00010000);
    put16(gvar, static_cast<std::uint32_t>(axes.size()));
    put16(gvar, 0); // shared tuples
    put32(gvar, 20);
    put16(gvar, glyphs);
    put16(gvar, 0); // short offsets
    put32(gvar, 20 + 2 * (glyphs + 1));
    for (std::uint32_t i = 0; i <= glyphs; ++i)
        put16(gvar, 0);
    tables["fvar"] = std::move(fvar);
    tables["gvar"] = std::move(gvar);
    return font_of(tables);
}

} // namespace wendle_test::sfnt
