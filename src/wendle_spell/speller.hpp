#pragma once

// The application's one spell checker. Words are judged from what is known
// at once (own, ignored and plugin words, earlier verdicts); anything else
// waits in a queue that `settle` works through a batch a frame, so no frame
// ever waits on a dictionary. The revision tells callers when verdicts they
// saw may have changed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "wendle_shared/channel.hpp"
#include "wendle_spell/dictionary.hpp"

namespace wendle_spell {

/// A set of words that answers lookups by view without a copy.
struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
};
using WordSet = std::unordered_set<std::string, WordHash, std::equal_to<>>;

/// What a system loader delivers: the dictionary, or why there is none.
using Delivery = std::variant<std::unique_ptr<Dictionary>, std::string>;

/// Where the system dictionary stands.
struct Source {
    struct Loading {
        wendle_shared::channel::Receiver<Delivery> channel;
    };
    struct Ready {
        std::unique_ptr<Dictionary> dictionary;
    };
    struct Failed {
        std::string error;
    };
    std::variant<Loading, Ready, Failed> state;
};

/// One source a plugin added: its word list and the dictionaries its
/// loader delivers.
struct Added {
    using Loaded = std::pair<std::vector<std::unique_ptr<Dictionary>>, std::vector<std::string>>;
    std::optional<wendle_shared::channel::Receiver<Loaded>> loader;
    std::vector<std::unique_ptr<Dictionary>> dictionaries;
    WordSet words;
};

/// What `status` reports.
struct Status {
    struct Loading { };
    struct Ready {
        std::string language;
        std::string source;
    };
    struct Failed {
        std::string error;
    };
    std::variant<Loading, Ready, Failed> state;
};

/// Starts `job` on a detached thread named "wendle-spell"; false when no
/// thread could be started. Tests put their own in.
using Spawn = std::function<bool(std::function<void()> job)>;
/// Reads a source's dictionary files; runs on the loading thread.
using SourceLoader = std::function<Added::Loaded(std::vector<std::string> const& paths)>;
/// Makes the system dictionary; runs on the loading thread.
using SystemMaker = std::function<Delivery(std::optional<std::string> const& language)>;

class Speller {
public:
    /// Words taken from the queue in one `settle`.
    static constexpr std::size_t BATCH = 400;
    /// Verdicts kept before the cache starts over.
    static constexpr std::size_t MOST_CACHED = 200'000;
    static constexpr std::size_t MOST_SUGGESTIONS = 7;

    /// A speller whose system dictionary stands as `source` says.
    static std::unique_ptr<Speller> with(Source source, Spawn spawn = {}, SourceLoader load = {});
    /// A speller whose system dictionary for `language` (none: this
    /// computer's own) `make` builds on a loading thread; loading until the
    /// first `settle` after it is done.
    static std::unique_ptr<Speller> system(std::optional<std::string> const& language, SystemMaker make = {},
        Spawn spawn = {}, std::function<void()> notify = {});
    /// Called by every loading thread once it has delivered, so the window
    /// can take the delivery in without waiting for input.
    void set_notify(std::function<void()> notify) { m_notify = std::move(notify); }

    void own_words(std::vector<std::string> const& words);
    /// Puts the source `name` in place of any of that name; its dictionary
    /// files (".aff" paths) are read on a thread of their own.
    void add_source(
        std::string const& name, std::vector<std::string> const& words, std::vector<std::string> const& dictionaries);
    void remove_source(std::string_view name);
    std::vector<std::string> sources() const;
    /// Teaches the system dictionary the word when it is ready; true when it
    /// keeps it itself. The word is right from now on either way.
    bool learn(std::string_view word);
    void ignore(std::string_view word);
    /// True spelt right, false misspelt, none while not known: then the word
    /// waits for `settle` (when the system dictionary is ready). Never asks
    /// a dictionary.
    std::optional<bool> verdict(std::string_view word);
    /// Takes in what the loaders delivered and checks one batch of the
    /// queue; true when anything changed.
    bool settle();
    /// At most seven better spellings, best first; none unless the system
    /// dictionary is ready.
    std::vector<std::string> suggest(std::string_view word);
    Status status() const;
    /// The load errors gathered since last asked, as (source, text).
    std::vector<std::pair<std::string, std::string>> take_errors();
    std::uint64_t revision() const { return m_revision; }
    /// Words waiting for `settle`.
    std::size_t queued() const { return m_queue.size(); }
    bool loading() const { return std::holds_alternative<Source::Loading>(m_system.state); }

private:
    Speller(Source source, Spawn spawn, SourceLoader load);

    bool in_sources(std::string_view word) const;
    Dictionary* ready() const;

    std::vector<std::pair<std::string, std::string>> m_errors;
    Source m_system;
    std::unordered_map<std::string, bool, WordHash, std::equal_to<>> m_cache;
    WordSet m_queue;
    WordSet m_own;
    WordSet m_ignored;
    std::map<std::string, Added, std::less<>> m_sources;
    std::uint64_t m_revision = 0;
    Spawn m_spawn;
    SourceLoader m_load;
    std::function<void()> m_notify;
};

/// The dictionaries of the files, each failure in the errors; what a
/// source's loading thread does.
Added::Loaded load_dictionaries(std::vector<std::string> const& paths);

/// Whether an own word `candidate` is close enough to `word` to suggest.
bool near(std::string_view candidate, std::string_view word);

/// The language tag of a dictionary file: its name without the last
/// extension.
std::string tag_of(std::string_view path);

} // namespace wendle_spell
