// The user's own words and the spelling languages; the speller the frame
// keeps for the `spell_language` setting.

#include "wendle_app/app/spelling.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugin_looks.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_app/app/spelling_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_editor/spelling.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_spell/languages.hpp"
#include "wendle_spell/speller.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

// Reads one word a line, dropping a trailing carriage return, outer blanks and empty lines:
// "one\r\n two \n\nthree" gives "one", "two" and "three". The last line needs no newline, and
// duplicates are kept.
std::vector<std::string> words_of(std::string_view text)
{
    std::vector<std::string> words;
    while (!text.empty()) {
        std::size_t const end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a newline the rest is cleared, which ends the loop; substr from npos + 1 would
        // start at 0 again and never finish.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        std::string_view const word = wendle_shared::utf8::trim(line);
        if (!word.empty())
            words.emplace_back(word);
    }
    return words;
}

// Sorted by plain string comparison, so the file doesn't depend on the order in which words were
// learned. Every word ends with a newline, and words_of reads the result back as the same words.
std::string words_text(std::vector<std::string> words)
{
    std::ranges::stable_sort(words);
    std::string text;
    for (std::string const& word : words) {
        text += word;
        text += '\n';
    }
    return text;
}

std::vector<Language> named_languages(std::vector<std::string> const& tags)
{
    std::vector<Language> named;
    named.reserve(tags.size());
    for (std::string const& tag : tags)
        named.emplace_back(tag, wendle_spell::language_name(tag));
    // Sorted by the shown name, not the tag. Tags that share a name keep the order they were given
    // in.
    std::ranges::stable_sort(named, {}, &Language::second);
    return named;
}

LanguageList::LanguageList(Lister lister, Spawn spawn)
    : m_lister(std::move(lister))
    , m_spawn(std::move(spawn))
{
    // A caller can pass its own way of running the job; without one, a detached thread runs it.
    // Nobody joins that thread, so a job may hold only what it owns or shares.
    if (!m_spawn) {
        m_spawn = [](std::string_view name, std::function<void()> job) {
            std::thread([name = std::string(name), job = std::move(job)] {
                pthread_setname_np(pthread_self(), name.c_str());
                job();
            }).detach();
            return true;
        };
    }
}

std::optional<std::vector<Language>> LanguageList::get(gui::context::Context& ctx)
{
    // Only a flag is read until the list is there: cheap in every frame.
    if (m_shared->done.load(std::memory_order_acquire))
        return m_shared->found.get();
    // Starts the listing once, however many frames ask before it is done. The job captures the
    // shared state, the lister and the signal instead of `this`, so it doesn't depend on the list
    // object while it runs.
    std::call_once(m_started, [&] {
        (void)m_spawn("wendle dictionaries", [shared = m_shared, lister = m_lister, signal = ctx.repaint_signal()] {
            (void)shared->found.set(named_languages(lister ? lister() : std::vector<std::string> {}));
            // Set after the list is stored. The release here pairs with the acquire above, so a
            // frame that sees the flag also sees the finished list.
            shared->done.store(true, std::memory_order_release);
            // Without a repaint request an idle window would show the languages only at its next
            // frame for some other reason.
            if (signal)
                signal->request();
        });
    });
    return std::nullopt;
}

LanguageList& spelling_languages()
{
    // Made on the first call and shared from then on, so the languages are listed once for the
    // whole process.
    static LanguageList list([] { return wendle_spell::languages(); });
    return list;
}

namespace {

    namespace es = wendle_editor::spelling;

    // The editor sees the spell checker only through its own small interface;
    // this is where the two meet.
    class SpellerSeam final : public es::Speller {
    public:
        explicit SpellerSeam(std::unique_ptr<wendle_spell::Speller> speller)
            : m_speller(std::move(speller))
        {
        }
        es::Verdict verdict(std::string_view word) override
        {
            std::optional<bool> const right = m_speller->verdict(word);
            // No value means the checker has no answer yet. It must not be read as false, or words
            // would be marked wrong while they wait.
            if (!right)
                return es::Verdict::Pending;
            return *right ? es::Verdict::Correct : es::Verdict::Misspelt;
        }
        std::uint64_t revision() const override { return m_speller->revision(); }
        es::State state() const override
        {
            // Loading is tested first, so words queued while a dictionary loads still report
            // Loading.
            if (m_speller->loading())
                return es::State::Loading;
            return m_speller->queued() > 0 ? es::State::Queued : es::State::Other;
        }
        void own_words(std::vector<std::string> words) override { m_speller->own_words(words); }
        bool learn(std::string_view word) override { return m_speller->learn(word); }
        void ignore(std::string_view word) override { m_speller->ignore(word); }
        es::Status status() const override
        {
            wendle_spell::Status const status = m_speller->status();
            es::Status out;
            // The pointers lead into the local `status`, so the strings are copied out before it
            // goes. A state that is neither ready nor failed leaves `out` as it was built.
            if (auto const* ready = std::get_if<wendle_spell::Status::Ready>(&status.state)) {
                out.kind = es::Status::Kind::InUse;
                out.language = ready->language;
                out.source = ready->source;
            } else if (auto const* failed = std::get_if<wendle_spell::Status::Failed>(&status.state)) {
                out.kind = es::Status::Kind::Failed;
                out.error = failed->error;
            }
            return out;
        }
        std::vector<std::string> suggest(std::string_view word) override { return m_speller->suggest(word); }
        bool settle() override { return m_speller->settle(); }
        std::vector<std::pair<std::string, std::string>> take_errors() override { return m_speller->take_errors(); }
        void add_source(std::string const& name, std::vector<std::string> const& words,
            std::vector<std::string> const& dictionaries) override
        {
            m_speller->add_source(name, words, dictionaries);
        }
        void remove_source(std::string_view name) override { m_speller->remove_source(name); }
        std::vector<std::string> sources() const override { return m_speller->sources(); }

    private:
        std::unique_ptr<wendle_spell::Speller> m_speller;
    };

} // namespace

std::shared_ptr<wendle_editor::spelling::Speller> editor_speller(std::unique_ptr<wendle_spell::Speller> speller)
{
    return std::make_shared<SpellerSeam>(std::move(speller));
}

std::shared_ptr<wendle_editor::spelling::Speller> system_speller(
    std::string_view language, std::shared_ptr<gui::repaint_signal::RepaintSignal> signal)
{
    // An empty language setting is passed on as no wanted language rather than as an empty name.
    std::optional<std::string> wanted;
    if (!language.empty())
        wanted = std::string(language);
    // A loaded dictionary takes a good part of a second to read: it is made
    // on the loader's thread and handed over, never read in a frame.
    std::function<void()> notify = [signal] {
        if (signal)
            signal->request();
    };
    auto speller = wendle_spell::Speller::system(wanted, {}, {}, notify);
    speller->set_notify(notify);
    return editor_speller(std::move(speller));
}

/// The words file's words; none without a configuration folder or file.
std::vector<std::string> WendleApp::own_words() const
{
    if (!m_config_dir)
        return {};
    wendle_shared::Result<std::string> const text = wendle_core::vault::read_note(*m_config_dir / WORDS_FILE);
    // A read that fails for any reason just gives no words here; learn_word is the one that tells
    // a missing file from an unreadable one.
    if (!text)
        return {};
    return words_of(*text);
}

/// Makes the speller take the word from now on and keeps it in the
/// words file; nothing without a speller or in a preview.
void WendleApp::learn_word(std::string_view word)
{
    if (!m_spelling.speller || !m_harness.keeps_files)
        return;
    // The system's checker keeps what it takes in its own list.
    if (m_spelling.speller->learn(word))
        return;
    if (!m_config_dir)
        return;
    fs::path const file = *m_config_dir / WORDS_FILE;
    std::vector<std::string> words;
    // Read anew for each word, so the rewrite below keeps words that were added to the file from
    // outside since the last time.
    wendle_shared::Result<std::string> const text = wendle_core::vault::read_note(file);
    if (text) {
        words = words_of(*text);
    } else if (text.error().kind() != wendle_shared::ErrorKind::NotFound) {
        // Written from nothing, the file would lose every word it holds.
        std::string const line = fmt::format("Couldn't read {}, so {} is spelled right only until wendle quits: {}",
            file.string(), logging::quoted(word), text.error().message());
        WENDLE_WARN("wendle_app::app", line);
        trace(line);
        return;
    }
    // A word already in the file needs no rewrite. The comparison is exact, so another
    // capitalisation counts as a new word.
    if (std::ranges::find(words, word) != words.end())
        return;
    // The place doesn't matter, since words_text sorts before writing.
    words.emplace_back(word);
    if (wendle_shared::Result<void> const written = wendle_fs::atomic::write(file, words_text(std::move(words)));
        !written) {
        std::string const line = fmt::format("Couldn't keep {} as spelled right in {}: {}", logging::quoted(word),
            file.string(), written.error().message());
        WENDLE_WARN("wendle_app::app", line);
        trace(line);
    }
}

// Brings the speller in line with the settings and returns true only when it has just made a new
// one, which the caller must then fill. A changed language drops the old speller and makes the
// next in the same call; an unchanged one returns false at little cost.
bool Spelling::keep(bool wanted, std::string const& wanted_language)
{
    // Without a `make` function no speller can be wanted, which also drops one that is still held.
    wanted = wanted && make;
    if (speller && (!wanted || language != wanted_language)) {
        speller.reset();
        language.reset();
    }
    if (!wanted || speller)
        return false;
    speller = make(wanted_language);
    // `language` stays unset after a failed make, and with no speller held the next call tries
    // again.
    if (!speller)
        return false;
    language = wanted_language;
    return true;
}

// Meant to run again and again: it makes or drops the speller as the settings ask, then lets it
// settle and collects its errors. A preview never gets a speller.
void SpellingSteps::spelling_upkeep(WendleApp& app, gui::Context& ctx)
{
    Spelling& spelling = app.m_spelling;
    // Before its first check, so the user's words are never marked.
    if (spelling.keep(app.m_settings.spell_check && !app.m_harness.preview, app.m_settings.spell_language)) {
        spelling.speller->own_words(app.own_words());
        // A new checker holds no plugin's source yet: only what to add.
        if (!app.m_plugins.looks.spelling.empty())
            plugin_looks::give_spelling(app.m_plugins.looks, *spelling.speller);
    }
    if (!spelling.speller)
        return;
    // settle reports whether another frame is needed, so that the new state gets drawn.
    if (spelling.speller->settle())
        ctx.request_repaint();
    // Each error comes with the name of the source it belongs to, and that name picks the plugin
    // log it is written to.
    for (auto const& [source, error] : spelling.speller->take_errors())
        app.plugin_log(source, "Spelling: " + error);
}

} // namespace wendle_app::app
