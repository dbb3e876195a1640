/*
 * Answers whether words are spelt right without making the caller wait for a dictionary to load.
 * verdict() replies from the word sets and the cache or queues the word, and settle(), called
 * again and again, takes in what background jobs delivered and checks one batch of the queue.
 * Those jobs hold copies of what they need and report through channels, so they touch no member of
 * the speller. The members themselves have no lock here, so calls on one speller belong on one
 * thread. Changes to the words or the state raise m_revision.
 */
#include "wendle_spell/speller.hpp"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_spell/charset.hpp"
#include "wendle_spell/hunspell.hpp"
#include "wendle_spell/system_linux.hpp"

namespace wendle_spell {

namespace {

    // Stands in for a reason when the system's loader delivers a null dictionary or its channel
    // closes without a delivery.
    constexpr std::string_view SYSTEM_VANISHED = "The dictionary couldn't be read.";
    constexpr std::string_view SOURCE_VANISHED = "its dictionaries couldn't be read";
    constexpr std::string_view SOURCE_UNREADABLE = "its dictionary couldn't be read: ";

    bool spawn_detached(std::function<void()> job)
    {
        // The catch covers only the start of the thread, not the job, which runs later on that
        // thread. The name has 12 characters, within the 15 that Linux allows.
        try {
            std::thread([job = std::move(job)] {
                pthread_setname_np(pthread_self(), "wendle-spell");
                job();
            }).detach();
            return true;
        } catch (std::system_error const&) {
            return false;
        }
    }

    std::u32string scalars_of(std::string_view text)
    {
        std::u32string out;
        // A code point takes at least one byte, so the byte count is always room enough.
        out.reserve(text.size());
        for (std::size_t at = 0; at < text.size();) {
            auto const d = wendle_shared::utf8::decode(text, at);
            // A length of 0 still moves on one byte, or the loop would never end.
            at += d.length == 0 ? 1 : d.length;
            out += d.code_point;
        }
        return out;
    }

    // Edits between the two, a swap of neighbours counting as one, no
    // stretch edited twice.
    std::size_t alignment_distance(std::u32string const& a, std::u32string const& b)
    {
        std::size_t const n = a.size();
        std::size_t const m = b.size();
        // One flat table of n + 1 rows and m + 1 columns, where at(i, j) is the distance between
        // the first i letters of a and the first j of b. The first row and column are compared
        // with nothing, so they hold plain lengths.
        std::vector<std::size_t> d((n + 1) * (m + 1));
        auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * (m + 1) + j]; };
        for (std::size_t i = 0; i <= n; ++i)
            at(i, 0) = i;
        for (std::size_t j = 0; j <= m; ++j)
            at(0, j) = j;
        for (std::size_t i = 1; i <= n; ++i) {
            for (std::size_t j = 1; j <= m; ++j) {
                std::size_t const cost = a[i - 1] == b[j - 1] ? 0 : 1;
                std::size_t best = std::min({ at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost });
                // The swap of neighbours: for "teh" and "the", at(3, 3) becomes at(1, 1) + 1 = 1,
                // where single edits alone would give 2.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    best = std::min(best, at(i - 2, j - 2) + 1);
                at(i, j) = best;
            }
        }
        return at(n, m);
    }

    std::string spaced(std::string_view text)
    {
        // Gives "ice-cream" and "ice cream" the same form, by which suggest() spots duplicates.
        std::string out(text);
        std::ranges::replace(out, '-', ' ');
        return out;
    }

    bool has_break(std::string_view text)
    {
        return text.find_first_of(" -") != std::string_view::npos;
    }

} // namespace

Added::Loaded load_dictionaries(std::vector<std::string> const& paths)
{
    Added::Loaded loaded;
    for (std::string const& path : paths) {
        // A file that fails adds its message and the loop goes on, so one bad dictionary doesn't
        // cost the source its others.
        auto result = hunspell::load(tag_of(path), std::filesystem::path(path));
        if (result)
            loaded.first.push_back(std::move(*result));
        else
            loaded.second.push_back(std::string(SOURCE_UNREADABLE) + result.error().message());
    }
    return loaded;
}

std::string tag_of(std::string_view path)
{
    std::size_t const slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last extension is cut: "/x/de.old.aff" gives "de.old". A name whose only dot is in
    // front, like ".aff", stays whole, and so does "..".
    if (name != "..") {
        std::size_t const dot = name.rfind('.');
        if (dot != std::string_view::npos && dot != 0)
            name = name.substr(0, dot);
    }
    return charset::decode_as(name, "UTF-8");
}

bool near(std::string_view candidate, std::string_view word)
{
    std::u32string const w = scalars_of(wendle_shared::unicode::to_lower(candidate));
    std::u32string const m = scalars_of(wendle_shared::unicode::to_lower(word));
    // Words that differ in case alone are no suggestion for each other.
    if (w == m)
        return false;
    // Subtracts the smaller from the larger, as unsigned sizes would wrap around below zero.
    std::size_t const apart = w.size() > m.size() ? w.size() - m.size() : m.size() - w.size();
    // The distance is never less than the difference in length and at most 2 edits are allowed, so
    // the table needn't be built here.
    if (apart >= 3)
        return false;
    // Measured on the word asked about, in code points: 5 letters allow one edit, 6 allow two.
    std::size_t const allowed = m.size() < 6 ? 1 : 2;
    return alignment_distance(w, m) <= allowed;
}

// An empty `spawn` or `load` picks the default, a detached thread or load_dictionaries(), so
// neither member is left empty.
Speller::Speller(Source source, Spawn spawn, SourceLoader load)
    : m_system(std::move(source))
    , m_spawn(spawn ? std::move(spawn) : Spawn(spawn_detached))
    , m_load(load ? std::move(load) : SourceLoader(load_dictionaries))
{
}

std::unique_ptr<Speller> Speller::with(Source source, Spawn spawn, SourceLoader load)
{
    return std::unique_ptr<Speller>(new Speller(std::move(source), std::move(spawn), std::move(load)));
}

std::unique_ptr<Speller> Speller::system(
    std::optional<std::string> const& language, SystemMaker make, Spawn spawn, std::function<void()> notify)
{
    if (!make)
        make = [](std::optional<std::string> const& wanted) { return system::make_linux(wanted); };
    auto [sender, receiver] = wendle_shared::channel::make<Delivery>();
    auto speller = with(Source { Source::Loading { std::move(receiver) } }, std::move(spawn));
    // The loader owns all it touches, so it may outlive the speller; a
    // speller gone first only makes its delivery fall on the floor.
    auto shared = std::make_shared<wendle_shared::channel::Sender<Delivery>>(std::move(sender));
    // Copied before the lambda below moves `notify` away; add_source() hands this copy to its own
    // jobs.
    speller->m_notify = notify;
    (void)speller->m_spawn([shared, make = std::move(make), language, notify = std::move(notify)] {
        bool const sent = shared->send(make(language));
        if (sent && notify)
            notify();
    });
    return speller;
}

void Speller::own_words(std::vector<std::string> const& words)
{
    // Adds to the words already there. The cache can stay, because verdict() looks at these words
    // before it.
    for (std::string const& word : words)
        m_own.insert(word);
    ++m_revision;
}

void Speller::add_source(
    std::string const& name, std::vector<std::string> const& words, std::vector<std::string> const& dictionaries)
{
    Added added;
    if (!dictionaries.empty()) {
        auto [sender, receiver] = wendle_shared::channel::make<Added::Loaded>();
        auto shared = std::make_shared<wendle_shared::channel::Sender<Added::Loaded>>(std::move(sender));
        // The loader and the callback are captured by value, so the job needs nothing from the
        // speller once started.
        auto job = [shared, load = m_load, paths = dictionaries, notify = m_notify] {
            if (shared->send(load(paths)) && notify)
                notify();
        };
        if (m_spawn(std::move(job)))
            added.loader = std::move(receiver);
    }
    // The plain words count from now on, while the dictionaries join only when settle() receives
    // them.
    added.words.insert(words.begin(), words.end());
    // A source of the same name is replaced whole, along with the receiver of a load still under
    // way.
    m_sources.insert_or_assign(name, std::move(added));
    m_cache.clear();
    ++m_revision;
}

void Speller::remove_source(std::string_view name)
{
    auto const found = m_sources.find(name);
    if (found == m_sources.end())
        return;
    m_sources.erase(found);
    // Cached answers may rest on a dictionary of the source just removed.
    m_cache.clear();
    ++m_revision;
}

std::vector<std::string> Speller::sources() const
{
    std::vector<std::string> names;
    names.reserve(m_sources.size());
    for (auto const& [name, added] : m_sources)
        names.push_back(name);
    return names;
}

Dictionary* Speller::ready() const
{
    // Null while the system's dictionary is loading and after it failed, so callers must test the
    // result.
    auto const* r = std::get_if<Source::Ready>(&m_system.state);
    return r ? r->dictionary.get() : nullptr;
}

bool Speller::learn(std::string_view word)
{
    bool kept = false;
    if (Dictionary* system = ready())
        kept = system->learn(word);
    // Kept here whatever the dictionary answers, so the word is right at once even when no
    // dictionary is ready. The result only tells the caller whether the word is stored elsewhere.
    m_own.emplace(word);
    ++m_revision;
    return kept;
}

void Speller::ignore(std::string_view word)
{
    m_ignored.emplace(word);
    ++m_revision;
}

bool Speller::in_sources(std::string_view word) const
{
    return std::ranges::any_of(
        m_sources, [&](auto const& entry) { return !entry.second.words.empty() && entry.second.words.contains(word); });
}

std::optional<bool> Speller::verdict(std::string_view word)
{
    // Every lookup hashes the word again: sets that are empty aren't asked.
    if ((!m_own.empty() && m_own.contains(word)) || (!m_ignored.empty() && m_ignored.contains(word)))
        return true;
    if (!m_sources.empty() && in_sources(word))
        return true;
    if (auto const cached = m_cache.find(word); cached != m_cache.end())
        return cached->second;
    // Without a system dictionary nothing can be judged, so unknown words pass as right instead of
    // all being marked wrong.
    if (std::holds_alternative<Source::Failed>(m_system.state))
        return true;
    // While the dictionary loads, words aren't queued, so the caller has to ask again once
    // settle() reports a change.
    if (std::holds_alternative<Source::Ready>(m_system.state) && !m_queue.contains(word))
        m_queue.emplace(word);
    return std::nullopt;
}

bool Speller::settle()
{
    bool changed = false;
    if (auto* loading = std::get_if<Source::Loading>(&m_system.state)) {
        if (std::optional<Delivery> delivered = loading->channel.try_receive()) {
            // A null dictionary matches neither of the first two branches and ends as Failed, so
            // Ready isn't set here with a pointer that status() would dereference.
            if (auto* dictionary = std::get_if<std::unique_ptr<Dictionary>>(&*delivered); dictionary && *dictionary)
                m_system.state = Source::Ready { std::move(*dictionary) };
            else if (auto* error = std::get_if<std::string>(&*delivered))
                m_system.state = Source::Failed { std::move(*error) };
            else
                m_system.state = Source::Failed { std::string(SYSTEM_VANISHED) };
            changed = true;
        } else if (loading->channel.closed()) {
            m_system.state = Source::Failed { std::string(SYSTEM_VANISHED) };
            changed = true;
        }
    }
    for (auto& [name, added] : m_sources) {
        if (!added.loader)
            continue;
        if (std::optional<Added::Loaded> delivered = added.loader->try_receive()) {
            added.dictionaries = std::move(delivered->first);
            for (std::string& error : delivered->second)
                m_errors.emplace_back(name, std::move(error));
        } else if (added.loader->closed()) {
            m_errors.emplace_back(name, std::string(SOURCE_VANISHED));
        } else {
            continue;
        }
        // Each source's load ends once, by delivery or by a closed channel. The cache goes too, as
        // words judged wrong without these dictionaries may now be right.
        added.loader.reset();
        m_cache.clear();
        changed = true;
    }
    if (Dictionary* system = ready(); system && !m_queue.empty()) {
        // Emptied whole when over the limit; words still wanted are queued again when verdict()
        // misses them.
        if (m_cache.size() > MOST_CACHED)
            m_cache.clear();
        std::vector<std::string> batch;
        batch.reserve(std::min(BATCH, m_queue.size()));
        // The iterator steps on before its element is extracted, which would invalidate it.
        // Extracting lets the string be moved out of the set.
        for (auto it = m_queue.begin(); it != m_queue.end() && batch.size() < BATCH;)
            batch.push_back(std::move(m_queue.extract(it++).value()));
        std::vector<bool> results = system->check(batch);
        // Should the dictionary return too few answers, the words left over count as right.
        results.resize(batch.size(), true);
        for (auto& [name, added] : m_sources) {
            std::vector<std::size_t> positions;
            std::vector<std::string> rejected;
            // Gathered afresh for each source, so a word that an earlier source accepted isn't
            // asked again. `positions` maps an answer back to the batch: with words 1 and 4
            // rejected, answer 1 belongs to word 4.
            for (std::size_t i = 0; i < batch.size(); ++i) {
                if (!results[i]) {
                    positions.push_back(i);
                    rejected.push_back(batch[i]);
                }
            }
            // No later source can change anything once every word is accepted.
            if (rejected.empty())
                break;
            for (auto const& dictionary : added.dictionaries) {
                std::vector<bool> const answers = dictionary->check(rejected);
                for (std::size_t k = 0; k < positions.size() && k < answers.size(); ++k) {
                    if (answers[k])
                        results[positions[k]] = true;
                }
            }
        }
        for (std::size_t i = 0; i < batch.size(); ++i)
            m_cache.insert_or_assign(std::move(batch[i]), static_cast<bool>(results[i]));
        changed = true;
    } else if (std::holds_alternative<Source::Failed>(m_system.state)) {
        // verdict() no longer consults a dictionary in this state, so words still waiting would
        // never be taken out.
        m_queue.clear();
    }
    if (changed)
        ++m_revision;
    return changed;
}

std::vector<std::string> Speller::suggest(std::string_view word)
{
    Dictionary* system = ready();
    // The sources' own suggestions wait for the system's dictionary as well.
    if (!system)
        return {};
    // The order of gathering is the ranking: the system's suggestions first, then each source's
    // dictionaries, followed by its plain words that are near enough.
    std::vector<std::string> all = system->suggest(word);
    for (auto const& [name, added] : m_sources) {
        for (auto const& dictionary : added.dictionaries) {
            std::vector<std::string> more = dictionary->suggest(word);
            all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
        for (std::string const& own : added.words) {
            if (near(own, word))
                all.push_back(own);
        }
    }
    std::vector<std::string> kept;
    std::vector<std::string> forms;
    for (std::string& entry : all) {
        if (entry == word)
            continue;
        std::string form = spaced(entry);
        // The first spelling of a form wins, so the better-ranked one is kept.
        if (std::ranges::find(forms, form) != forms.end())
            continue;
        forms.push_back(std::move(form));
        kept.push_back(std::move(entry));
    }
    // Split suggestions such as "a lot" go behind whole words unless the word itself has a break.
    // Both groups keep their order, and doing this before the cut below drops split ones first.
    if (!has_break(word))
        std::ranges::stable_partition(kept, [](std::string const& entry) { return !has_break(entry); });
    if (kept.size() > MOST_SUGGESTIONS)
        kept.resize(MOST_SUGGESTIONS);
    return kept;
}

Status Speller::status() const
{
    if (std::holds_alternative<Source::Loading>(m_system.state))
        return Status { Status::Loading {} };
    if (auto const* failed = std::get_if<Source::Failed>(&m_system.state))
        return Status { Status::Failed { failed->error } };
    Dictionary const& system = *std::get<Source::Ready>(m_system.state).dictionary;
    return Status { Status::Ready { system.language(), system.source() } };
}

std::vector<std::pair<std::string, std::string>> Speller::take_errors()
{
    // Leaves the list empty, so an error is handed out once, paired with the name of its source.
    return std::exchange(m_errors, {});
}

} // namespace wendle_spell
