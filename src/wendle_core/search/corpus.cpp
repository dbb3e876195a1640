#include "wendle_core/search/corpus.hpp"

#include "wendle_core/vault/files.hpp"

#include <algorithm>
#include <memory>

namespace wendle_core::search {

namespace {

    using wendle_fs::atomic::Stamp;

    /// The path a note below `from` gets when `from` moves to `to`.
    std::filesystem::path carried(
        std::filesystem::path const& path, std::filesystem::path const& from, std::filesystem::path const& to)
    {
        size_t skip = 0;
        for (auto const& part : from)
            skip += part.empty() ? 0 : 1;
        auto out = to;
        for (auto const& part : path) {
            if (part.empty())
                continue;
            if (skip > 0) {
                --skip;
                continue;
            }
            out /= part;
        }
        return out;
    }

    /// True when the batch's snapshot holds `path` with this stamp. Only a
    /// stamp that was taken vouches for a note.
    bool unchanged(vault::Stamps const& stamps, std::filesystem::path const& path, Stamp const& stamp)
    {
        auto found = stamps.find(path);
        return found != stamps.end() && found->second == stamp;
    }

    /// The kept sieve of `path` when it was built for a file with this stamp.
    Sieve const* kept_for(Kept const& kept, std::filesystem::path const& path, Stamp const& stamp)
    {
        auto found = kept.find(path);
        return found != kept.end() && found->second.first == stamp ? &found->second.second : nullptr;
    }

    /// Reads the notes [first, last) of `paths` into `slots`.
    void read_block(wendle_fs::Fs const& fs, std::filesystem::path const& root,
        std::vector<std::filesystem::path> const& paths, Known const& known, size_t first, size_t last,
        std::vector<std::optional<Doc>>& slots)
    {
        std::vector<wendle_fs::VPath> inside;
        std::vector<size_t> inside_of;
        for (size_t at = first; at < last; ++at) {
            if (auto vpath = wendle_fs::VPath::from_abs(root, paths[at])) {
                inside.push_back(std::move(*vpath));
                inside_of.push_back(at);
            }
        }
        // One call for the block: a disk vault opens each folder once, and an
        // in-memory one takes its lock once.
        auto facts = fs.metadata_many(inside);
        for (size_t each = 0; each < inside.size(); ++each) {
            auto const at = inside_of[each];
            auto const& path = paths[at];
            std::optional<Stamp> stamp;
            if (each < facts.size() && facts[each])
                stamp = vault::stamp_of(*facts[each]);
            if (stamp && unchanged(known.stamps, path, *stamp))
                continue;
            auto text = vault::read_note_in(fs, inside[each]);
            if (!text)
                continue;
            // Reading grows its buffer in steps far beyond a typical note;
            // the corpus keeps every text for as long as the vault is open.
            text->shrink_to_fit();
            std::optional<Sieve> sieve;
            if (auto const* reused = stamp ? kept_for(known.sieves, path, *stamp) : nullptr)
                sieve = *reused;
            slots[at] = Doc::sieved(path, std::move(*text), stamp, std::move(sieve));
        }
    }

} // namespace

Known Corpus::known()
{
    Known known;
    known.stamps.reserve(m_docs.size());
    for (auto const& [path, doc] : m_docs)
        known.stamps.emplace(*path, doc.stamp);
    known.sieves = std::move(m_kept);
    m_kept = {};
    return known;
}

size_t Corpus::apply(Changes changes)
{
    size_t count = 0;
    for (auto& [path, doc] : changes.docs) {
        auto found = m_docs.find(path);
        if (found == m_docs.end()) {
            m_docs.emplace(std::make_shared<std::filesystem::path const>(std::move(path)), std::move(doc));
            ++count;
            continue;
        }
        // The batch read the note against the stamp it knew then; a note put
        // in since (a save while the batch ran) is newer and stays.
        auto recorded = changes.known.stamps.find(path);
        if (recorded == changes.known.stamps.end() || recorded->second != found->second.stamp)
            continue;
        found->second = std::move(doc);
        ++count;
    }
    std::erase_if(m_docs, [&](Docs::value_type const& entry) { return !changes.present.contains(*entry.first); });
    changed();
    return count;
}

void Corpus::refresh_in(wendle_fs::Fs const& fs, std::vector<vault::Node> const& tree, vault::Workers const& workers)
{
    std::vector<std::filesystem::path> paths;
    for (auto const* node : vault::notes(tree))
        paths.push_back(node->path);
    apply(changes_in(fs, std::move(paths), known(), workers));
}

void Corpus::update(std::filesystem::path const& path, std::string_view text, TakeStamp stamp)
{
    auto doc
        = Doc::sieved(path, std::string(text), stamp == TakeStamp::Yes ? wendle_fs::atomic::stamp(path) : std::nullopt);
    if (auto found = m_docs.find(path); found != m_docs.end())
        found->second = std::move(doc);
    else
        m_docs.emplace(std::make_shared<std::filesystem::path const>(path), std::move(doc));
    changed();
}

size_t Corpus::moved(std::filesystem::path const& from, std::filesystem::path const& to)
{
    std::vector<SharedPath> below;
    for (auto const& [path, doc] : m_docs) {
        if (vault::starts_with(*path, from))
            below.push_back(path);
    }
    // Everything is taken out before anything goes back, so a note moved
    // onto the path of another moving note cannot be moved twice.
    std::vector<std::pair<std::filesystem::path, Doc>> taken;
    taken.reserve(below.size());
    for (auto const& path : below) {
        auto node = m_docs.extract(path);
        taken.emplace_back(carried(*path, from, to), std::move(node.mapped()));
    }
    for (auto& [path, doc] : taken) {
        // The name follows the path, and the sieve holds the name.
        auto fresh = Doc::sieved(path, std::move(doc.text), doc.stamp);
        if (auto found = m_docs.find(path); found != m_docs.end())
            found->second = std::move(fresh);
        else
            m_docs.emplace(std::make_shared<std::filesystem::path const>(std::move(path)), std::move(fresh));
    }
    if (!taken.empty())
        changed();
    return taken.size();
}

void Corpus::changed()
{
    m_last.reset();
    m_sieved.stale = true;
}

Corpus::Sieved const& Corpus::sieved() const
{
    if (!m_sieved.stale)
        return m_sieved;
    m_sieved.sieves.clear();
    m_sieved.entries.clear();
    m_sieved.entries.reserve(m_docs.size());
    for (auto const& entry : m_docs) {
        m_sieved.sieves.add(entry.second.sieve);
        m_sieved.entries.push_back(&entry);
    }
    m_sieved.stale = false;
    return m_sieved;
}

void Corpus::pointed_at_by(Pointed table)
{
    m_pointed = std::move(table);
    m_last.reset();
}

Corpus::Admits Corpus::Admits::of(std::string_view needle)
{
    // The sieves hold ASCII-lowered windows: a needle with other bytes could
    // hold a capital of another script, so every note stays a candidate.
    if (std::ranges::any_of(needle, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return {};
    return { std::make_shared<std::vector<uint32_t> const>(Sieve::hashes(needle)) };
}

Changes changes_in(
    wendle_fs::Fs const& fs, std::vector<std::filesystem::path> paths, Known known, vault::Workers const& workers)
{
    auto const root = fs.root();
    std::vector<std::optional<Doc>> slots(paths.size());
    constexpr size_t BLOCK = 64;
    vault::for_blocks(paths.size(), BLOCK, workers, [&](size_t, size_t first, size_t last) {
        try {
            read_block(fs, root, paths, known, first, last, slots);
        } catch (...) {
            // Out of memory or the like: the block's notes are left out of
            // this batch, and the next batch reads them again.
            for (size_t at = first; at < last; ++at)
                slots[at].reset();
        }
    });
    Changes changes;
    changes.present.reserve(paths.size());
    for (size_t at = 0; at < paths.size(); ++at) {
        if (slots[at])
            changes.docs.emplace_back(paths[at], std::move(*slots[at]));
        changes.present.insert(std::move(paths[at]));
    }
    changes.known = std::move(known);
    return changes;
}

} // namespace wendle_core::search
