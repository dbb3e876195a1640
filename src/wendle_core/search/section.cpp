// The sieves section of the derived index file: the sieve of every stamped
// note, so that a restart builds sieves only for notes that changed.

#include "wendle_core/search/corpus.hpp"

#include "wendle_fs/text.hpp"
#include "wendle_idx/bytes.hpp"

#include <algorithm>

namespace wendle_core::search {

namespace {

    /// The path below `root`; none for the root itself and paths outside it.
    std::optional<std::filesystem::path> below(std::filesystem::path const& path, std::filesystem::path const& root)
    {
        if (!vault::starts_with(path, root))
            return std::nullopt;
        auto relative = path.lexically_relative(root);
        if (relative.empty() || relative == ".")
            return std::nullopt;
        return relative;
    }

    /// The next record; none when the bytes end or are damaged there.
    std::optional<std::pair<std::string_view, std::pair<wendle_fs::atomic::Stamp, Sieve>>> read_record(
        wendle_idx::bytes::Reader& reader)
    {
        auto path = reader.str();
        if (!path)
            return std::nullopt;
        auto modified = reader.uint();
        auto size = reader.uint();
        auto count = reader.uint();
        if (!modified || !size || !count || *count == 0 || *count > Sieve::MAX_WORDS)
            return std::nullopt;
        std::vector<uint64_t> words;
        // Each word takes at least a byte: the bytes left bound the count.
        words.reserve(std::min<size_t>(*count, reader.remaining()));
        for (uint64_t each = 0; each < *count; ++each) {
            auto word = reader.uint();
            if (!word)
                return std::nullopt;
            words.push_back(*word);
        }
        return std::pair { *path,
            std::pair { wendle_fs::atomic::Stamp { *modified, *size }, Sieve(std::move(words)) } };
    }

} // namespace

wendle_idx::Section Corpus::sieves(std::filesystem::path const& root) const
{
    wendle_idx::Section section;
    section.id = SIEVES_SECTION;
    section.version = SIEVES_VERSION;
    section.may_spill = true;
    std::vector<std::pair<std::string, Doc const*>> records;
    for (auto const& [path, doc] : m_docs) {
        if (!doc.stamp)
            continue;
        if (auto relative = below(*path, root))
            records.emplace_back(wendle_fs::text::lossy(*relative), &doc);
    }
    auto& out = section.bytes;
    wendle_idx::bytes::put_uint(out, records.size());
    for (auto const& [path, doc] : records) {
        wendle_idx::bytes::put_str(out, path);
        wendle_idx::bytes::put_uint(out, doc->stamp->modified);
        wendle_idx::bytes::put_uint(out, doc->stamp->size);
        auto const words = doc->sieve.words();
        wendle_idx::bytes::put_uint(out, words.size());
        for (auto word : words)
            wendle_idx::bytes::put_uint(out, word);
    }
    return section;
}

Kept sieves_from(wendle_idx::Reading const& reading, std::filesystem::path const& root)
{
    auto const& table = reading.table();
    auto entry = std::ranges::find_if(table, [](wendle_idx::Where const& where) { return where.id == SIEVES_SECTION; });
    if (entry == table.end() || entry->version != SIEVES_VERSION)
        return {};
    auto section = reading.section(SIEVES_SECTION);
    if (!section)
        return {};
    auto& reader = section->reader;
    auto count = reader.uint();
    if (!count)
        return {};
    Kept kept;
    for (uint64_t each = 0; each < *count; ++each) {
        auto record = read_record(reader);
        if (!record)
            break;
        kept.insert_or_assign(root / std::filesystem::path(record->first), std::move(record->second));
    }
    return kept;
}

} // namespace wendle_core::search
