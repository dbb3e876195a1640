#include "wendle_script/zip/zip.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <unordered_set>

namespace wendle_script::zip {

namespace {

    using Table = std::array<std::array<std::uint32_t, 256>, 8>;

    /// The reflected CRC-32 table (polynomial 0xEDB88320) and the seven
    /// tables that let eight bytes go at a time, made by the compiler: one
    /// copy for the process, never initialised at run time.
    constexpr Table make_tables()
    {
        Table tables {};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            tables[0][i] = c;
        }
        for (std::size_t i = 0; i < 256; ++i) {
            for (std::size_t t = 1; t < 8; ++t)
                tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];
        }
        return tables;
    }

    constexpr Table TABLES = make_tables();

    /// Little-endian numbers into the archive.
    class Out {
    public:
        explicit Out(std::vector<std::uint8_t>& bytes)
            : m_bytes(bytes)
        {
        }
        void u16(std::uint32_t value)
        {
            m_bytes.push_back(static_cast<std::uint8_t>(value));
            m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        }
        void u32(std::uint32_t value)
        {
            u16(value & 0xFFFF);
            u16(value >> 16);
        }
        void bytes(std::span<std::uint8_t const> data) { m_bytes.insert(m_bytes.end(), data.begin(), data.end()); }
        void text(std::string_view text) { m_bytes.insert(m_bytes.end(), text.begin(), text.end()); }

    private:
        std::vector<std::uint8_t>& m_bytes;
    };

    constexpr std::uint32_t LOCAL = 0x04034B50;
    constexpr std::uint32_t CENTRAL = 0x02014B50;
    constexpr std::uint32_t END = 0x06054B50;
    constexpr std::uint32_t VERSION = 20;
    constexpr std::uint32_t UTF8_NAMES = 0x0800;
    /// 1 January 1980, the first day a zip date can name.
    constexpr std::uint32_t DATE = 0x0021;
    constexpr std::size_t LOCAL_SIZE = 30;
    constexpr std::size_t CENTRAL_SIZE = 46;
    constexpr std::size_t END_SIZE = 22;

    /// Whether a reader would put `name` where it belongs: inside the
    /// folder it extracts to, under the whole name. A NUL would end the
    /// name early for readers written in C. An empty part or a "." is
    /// refused too: readers fold "a//b" and "a/./b" into "a/b", so one of
    /// two such entries would be lost. A final "/" names a folder.
    bool fits(std::string_view name)
    {
        if (name.empty() || name.front() == '/' || name.find_first_of(std::string_view(":\\\0", 3)) != name.npos)
            return false;
        std::size_t start = 0;
        for (;;) {
            std::size_t const slash = name.find('/', start);
            std::string_view const part = name.substr(start, slash - start);
            // A name's one empty part may be its last, a folder's own entry.
            if (part.empty() && start == name.size())
                return true;
            if (part.empty() || part == "." || part == "..")
                return false;
            if (slash == name.npos)
                return true;
            start = slash + 1;
        }
    }

    /// What the local header and the central header share after their
    /// versions: flags, method, time, date, CRC, sizes, name length, extra.
    void common(Out& out, std::uint32_t crc, std::uint32_t size, std::size_t name)
    {
        out.u16(UTF8_NAMES);
        out.u16(0);
        out.u16(0);
        out.u16(DATE);
        out.u32(crc);
        out.u32(size);
        out.u32(size);
        out.u16(static_cast<std::uint32_t>(name));
        out.u16(0);
    }

} // namespace

std::uint32_t crc32(std::span<std::uint8_t const> bytes, std::uint32_t crc)
{
    std::uint32_t c = ~crc;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint32_t const low = c
            ^ (std::uint32_t { bytes[i] } | std::uint32_t { bytes[i + 1] } << 8 | std::uint32_t { bytes[i + 2] } << 16
                | std::uint32_t { bytes[i + 3] } << 24);
        c = TABLES[7][low & 0xFF] ^ TABLES[6][(low >> 8) & 0xFF] ^ TABLES[5][(low >> 16) & 0xFF] ^ TABLES[4][low >> 24]
            ^ TABLES[3][bytes[i + 4]] ^ TABLES[2][bytes[i + 5]] ^ TABLES[1][bytes[i + 6]] ^ TABLES[0][bytes[i + 7]];
    }
    for (; i < bytes.size(); ++i)
        c = TABLES[0][(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

rune::Result<std::vector<std::uint8_t>, std::string> zip(std::span<Entry const> entries)
{
    if (entries.size() > ENTRY_LIMIT)
        return rune::fail(fmt::format("a zip holds at most {} entries", ENTRY_LIMIT));
    std::uint64_t data = 0;
    std::uint64_t names = 0;
    for (Entry const& entry : entries) {
        data += entry.data.size();
        names += entry.name.size();
    }
    if (data > DATA_LIMIT)
        return rune::fail(std::string("a zip holds at most 200 MB"));

    std::vector<std::uint8_t> archive;
    std::vector<std::uint8_t> directory;
    // Both reserved once; names are bounded by the checks below only, so
    // their share is reserved as given.
    archive.reserve(data + 2 * names + entries.size() * (LOCAL_SIZE + CENTRAL_SIZE) + END_SIZE);
    directory.reserve(names + entries.size() * CENTRAL_SIZE);
    Out local(archive);
    Out central(directory);
    std::unordered_set<std::string_view> seen;
    seen.reserve(entries.size());
    // The folders the names put files in: a file can't be one too, as no
    // reader can extract both "x" and "x/y".
    std::unordered_set<std::string_view> folders;
    for (Entry const& entry : entries) {
        if (!fits(entry.name))
            return rune::fail(fmt::format("“{}” isn't a name in a zip", entry.name));
        if (entry.name.size() > NAME_LIMIT)
            return rune::fail(fmt::format("a name in a zip is at most {} bytes long", NAME_LIMIT));
        if (!seen.insert(entry.name).second)
            return rune::fail(fmt::format("“{}” is in the zip twice", entry.name));
        std::string_view const name = entry.name;
        for (std::size_t slash = name.find('/'); slash != name.npos; slash = name.find('/', slash + 1))
            folders.insert(name.substr(0, slash));
        for (std::size_t slash = name.find('/'); slash != name.npos; slash = name.find('/', slash + 1)) {
            if (seen.contains(name.substr(0, slash)))
                return rune::fail(fmt::format("“{}” is a file and a folder in the zip", name.substr(0, slash)));
        }
        if (folders.contains(name))
            return rune::fail(fmt::format("“{}” is a file and a folder in the zip", name));
        std::uint32_t const crc = crc32(entry.data);
        auto const size = static_cast<std::uint32_t>(entry.data.size());
        auto const offset = static_cast<std::uint32_t>(archive.size());

        local.u32(LOCAL);
        local.u16(VERSION);
        common(local, crc, size, entry.name.size());
        local.text(entry.name);
        local.bytes(entry.data);

        central.u32(CENTRAL);
        central.u16(VERSION);
        central.u16(VERSION);
        common(central, crc, size, entry.name.size());
        central.u16(0); // comment
        central.u16(0); // disk
        central.u16(0); // internal attributes
        central.u32(0); // external attributes
        central.u32(offset);
        central.text(entry.name);
    }
    auto const directory_at = static_cast<std::uint32_t>(archive.size());
    archive.insert(archive.end(), directory.begin(), directory.end());
    local.u32(END);
    local.u16(0);
    local.u16(0);
    local.u16(static_cast<std::uint32_t>(entries.size()));
    local.u16(static_cast<std::uint32_t>(entries.size()));
    local.u32(static_cast<std::uint32_t>(directory.size()));
    local.u32(directory_at);
    local.u16(0);
    return archive;
}

} // namespace wendle_script::zip
