#pragma once

// The in-memory copy of every note's text in the open vault, each with its
// sieve, on which the vault-wide search runs. It belongs to the UI thread:
// change batches are computed on a worker (changes_in) against a snapshot of
// the corpus's stamps and applied here, and notes written or moved by the
// application are put in one by one as it happens.

#include "wendle_core/search/doc.hpp"
#include "wendle_core/search/query.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_core/vault/read.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_idx/container.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wendle_core::search {

using vault::SharedPath;
using Docs = std::unordered_map<SharedPath, Doc, vault::PathHash, vault::PathEqual>;
/// Sieves read back from the derived index, each with the stamp the note had
/// when it was built.
using Kept = std::unordered_map<std::filesystem::path, std::pair<std::optional<wendle_fs::atomic::Stamp>, Sieve>,
    vault::PathHash, vault::PathEqual>;
/// Lower-cased note name to the number of notes linking to a note so named:
/// the note index's mentions.
using Pointed = vault::Mentions;

/// The id and version of the sieves section of the derived index file.
inline constexpr uint64_t SIEVES_SECTION = 3;
inline constexpr uint64_t SIEVES_VERSION = 1;

/// The last answer of a search, which a more specific query narrows.
struct Asked {
    /// The query's words.
    std::vector<std::string> words;
    /// Every hit (not only those handed back): those handed back first, best
    /// first, then the rest in no set order.
    std::vector<SharedPath> paths;
};

/// What a change batch needs from the corpus.
struct Known {
    /// Every note of the corpus with its stamp.
    vault::Stamps stamps;
    /// The corpus's kept sieves, moved out of it.
    Kept sieves;
};

/// The notes a batch read, to be applied to the corpus.
struct Changes {
    /// In the order of the paths the batch was given.
    std::vector<std::pair<std::filesystem::path, Doc>> docs;
    /// Every path the batch was given, read or not.
    vault::PathSet present;
    Known known;
};

/// Whether a note put into the corpus gets the stamp of its file.
enum class TakeStamp { No, Yes };

class Corpus {
public:
    /// Every note's path and stamp, with the kept sieves moved out.
    Known known();
    /// Puts the batch's notes in, unless a note changed in the corpus since
    /// the batch's snapshot, and drops every note the batch was not given.
    /// Gives the number of notes put in.
    size_t apply(Changes changes);
    /// Brings the corpus up to date with the notes of `tree` in one call on
    /// this thread (and the readers it starts).
    void refresh_in(wendle_fs::Fs const& fs, std::vector<vault::Node> const& tree, vault::Workers const& workers = {});
    /// Puts a note's text, with its file's stamp (none when it can't be
    /// taken) or without one.
    void update(std::filesystem::path const& path, std::string_view text, TakeStamp stamp);
    /// Carries the notes at or below `from` to `to`. Gives how many moved.
    size_t moved(std::filesystem::path const& from, std::filesystem::path const& to);
    /// Replaces the table of how many notes link to each name.
    void pointed_at_by(Pointed table);
    /// Sieves read back from the derived index, for the next batch to reuse.
    void keep(Kept kept) { m_kept = std::move(kept); }

    /// The notes that may hold `needle`, as (path, text) pairs in no order: a
    /// superset the caller checks itself. A needle with a non-ASCII byte gives
    /// every note.
    auto holding(std::string_view needle) const
    {
        return m_docs | std::views::filter(Admits::of(needle))
            | std::views::transform([](Docs::value_type const& entry) {
                  return std::pair<std::filesystem::path const&, std::string const&>(*entry.first, entry.second.text);
              });
    }

    /// The sieves section of the derived index: every stamped note below
    /// `root`, by its path relative to the root.
    wendle_idx::Section sieves(std::filesystem::path const& root) const;

    /// The best `most` hits of `query`, best first. Never fails; remembers
    /// every hit of a query without filters for the next, narrower query.
    /// `root`, when given, is cut off the paths path filters look at.
    std::vector<Hit> search_with(std::optional<std::filesystem::path> const& root, std::string_view query, size_t most,
        vault::Workers const& workers = {}) const;

    /// The notes a search of `query` looks at: the last answer's hits when
    /// the query only narrows it (no filters, and every remembered word inside
    /// one of its words), else every note; of those, the ones whose sieves
    /// admit every word.
    std::vector<Docs::value_type const*> candidates(Query const& query) const;

    Docs const& docs() const { return m_docs; }
    Kept const& kept() const { return m_kept; }
    Pointed const& pointed() const { return m_pointed; }
    std::optional<Asked> const& last() const { return m_last; }

private:
    /// The sieve test of holding: a needle lowered once, or none for a needle
    /// no sieve can judge.
    struct Admits {
        std::shared_ptr<std::vector<uint32_t> const> hashes;
        static Admits of(std::string_view needle);
        bool operator()(Docs::value_type const& entry) const
        {
            return !hashes || entry.second.sieve.admits_hashes(*hashes);
        }
    };

    /// Every note's sieve in one store, with the note at the same place.
    struct Sieved {
        Sieved() = default;
        // A copy's entries would be another corpus's notes: it fills anew.
        Sieved(Sieved const&) { }
        Sieved& operator=(Sieved const&)
        {
            stale = true;
            return *this;
        }
        Sieved(Sieved&&) = default;
        Sieved& operator=(Sieved&&) = default;
        ~Sieved() = default;

        Sieves sieves;
        std::vector<Docs::value_type const*> entries;
        /// The notes changed since the store was filled.
        bool stale = true;
    };
    /// The store, filled again first when the notes changed.
    Sieved const& sieved() const;
    /// Whether `query` only narrows the last answer, so only its hits can
    /// be hits again.
    bool narrows_last(Query const& query) const;
    /// What a note put in, changed or dropped makes of the remembered answer
    /// and the sieves' store.
    void changed();

    Docs m_docs;
    Kept m_kept;
    Pointed m_pointed;
    /// Filled by searches, like m_last.
    mutable Sieved m_sieved;
    /// Written by searches, which take the corpus by const reference; the
    /// corpus stays on one thread, so no lock guards it.
    mutable std::optional<Asked> m_last;
};

/// Reads every new or changed note of `paths` (the vault tree's notes) into a
/// batch, reusing kept sieves whose stamps still hold. Runs on any thread and
/// touches no corpus; paths outside the vault and notes that can't be read as
/// UTF-8 text are left out.
Changes changes_in(
    wendle_fs::Fs const& fs, std::vector<std::filesystem::path> paths, Known known, vault::Workers const& workers = {});

/// The sieves the derived index holds, keyed by absolute path. Never fails:
/// a missing or foreign section gives none, a damaged one the complete
/// records before the damage.
Kept sieves_from(wendle_idx::Reading const& reading, std::filesystem::path const& root);

} // namespace wendle_core::search
