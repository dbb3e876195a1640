/*
 * Finds misspellings by cutting UTF-16 text into words with ICU and asking one loaded Hunspell
 * dictionary about them in UTF-8. `prepare` must run before the checks, since it loads that
 * dictionary or records why there is none; without one, no word is flagged and no guesses are
 * given. `make_linux` gathers the folders and the environment for `make_from`, which puts the
 * checker inside a `System` and returns either that dictionary or the recorded error.
 */
#include "wendle_spell/system_linux.hpp"

#include <unicode/ubrk.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <memory>
#include <system_error>

#include "wendle_spell/languages.hpp"

namespace wendle_spell::system {

namespace fs = std::filesystem;

namespace {

    struct BreakCloser {
        void operator()(UBreakIterator* it) const { ubrk_close(it); }
    };

    std::string utf8_of(std::u16string_view text)
    {
        // A UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair takes four for its two
        // units); the extra byte leaves room for the terminator.
        std::string out(text.size() * 3 + 1, '\0');
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
            reinterpret_cast<UChar const*>(text.data()), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
        if (U_FAILURE(status))
            return {};
        out.resize(static_cast<std::size_t>(length));
        return out;
    }

} // namespace

// m_available is read from m_folders, as the parameter has been moved from by then, so m_folders
// must stay declared before it in the class.
LinuxChecker::LinuxChecker(std::vector<fs::path> folders, std::optional<std::string> environment)
    : m_folders(std::move(folders))
    , m_available(dictionaries_in(m_folders))
    , m_environment(std::move(environment))
{
}

std::string LinuxChecker::current_language()
{
    if (m_environment) {
        if (std::optional<std::string> chosen = pick(*m_environment, m_available))
            return *chosen;
    }
    return m_available.empty() ? std::string() : m_available.front();
}

void LinuxChecker::prepare(std::optional<std::string> const& language)
{
    std::string const tag = language.value_or(current_language());
    m_dictionary.reset();
    m_error.reset();
    if (tag.empty()) {
        m_error = std::string(NO_DICTIONARIES);
        return;
    }
    for (fs::path const& folder : m_folders) {
        std::error_code missing;
        fs::path const aff = folder / (tag + ".aff");
        if (!fs::is_regular_file(aff, missing) || !fs::is_regular_file(folder / (tag + ".dic"), missing))
            continue;
        // The first folder with both files decides: if its load fails, the error is kept and later
        // folders are not tried.
        wendle_shared::Result<std::unique_ptr<hunspell::Hunspell>> loaded = hunspell::load(tag, aff);
        if (loaded)
            m_dictionary = std::move(*loaded);
        else
            m_error = loaded.error().message();
        return;
    }
    m_error = std::string(NO_DICTIONARIES);
}

std::optional<Range> LinuxChecker::next_misspelt(
    std::u16string_view text, std::size_t from, std::optional<std::string> const&, long)
{
    if (!m_dictionary || from >= text.size())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, BreakCloser> const words(ubrk_open(
        UBRK_WORD, "en_US", reinterpret_cast<UChar const*>(text.data()), static_cast<int32_t>(text.size()), &status));
    if (U_FAILURE(status))
        return std::nullopt;
    auto const start_at = static_cast<int32_t>(from);
    // When `from` is not a boundary, ubrk_isBoundary has moved the iterator to the next one: from
    // 1 in "cat dgo" the search starts at 3, passing over the rest of "cat".
    int32_t start = ubrk_isBoundary(words.get(), start_at) ? start_at : ubrk_current(words.get());
    for (int32_t end = ubrk_next(words.get()); end != UBRK_DONE; start = end, end = ubrk_next(words.get())) {
        // The status belongs to the boundary ubrk_next just reached, so it describes the stretch
        // from start to end.
        int32_t const kind = ubrk_getRuleStatus(words.get());
        // Numbers and the stretches between words are never misspelt.
        if (kind < UBRK_WORD_LETTER)
            continue;
        auto const word = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        if (!m_dictionary->spell(utf8_of(word)))
            return Range { static_cast<std::size_t>(start), static_cast<std::size_t>(end - start) };
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> LinuxChecker::guesses(
    Range range, std::u16string_view text, std::optional<std::string> const&, long)
{
    // substr throws for a location past the end, but cuts down a length that is too long.
    if (!m_dictionary || range.location > text.size())
        return std::nullopt;
    return m_dictionary->suggest(utf8_of(text.substr(range.location, range.length)));
}

bool LinuxChecker::learn(std::string_view word)
{
    if (m_dictionary)
        (void)m_dictionary->learn(word);
    return false;
}

std::variant<std::unique_ptr<Dictionary>, std::string> make_linux(std::optional<std::string> const& language)
{
    return make_from(dictionary_folders(),
        environment_language(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")), language);
}

std::variant<std::unique_ptr<Dictionary>, std::string> make_from(
    std::vector<fs::path> folders, std::optional<std::string> environment, std::optional<std::string> const& language)
{
    auto checker = std::make_unique<LinuxChecker>(std::move(folders), std::move(environment));
    // Moving the unique_ptr leaves the checker where it is, so this reference stays valid while
    // `dictionary` lives; the `System` constructor runs `prepare`, so the error is known right
    // after it.
    LinuxChecker const& reader = *checker;
    auto dictionary = std::make_unique<System>(std::move(checker), language);
    if (reader.error())
        return *reader.error();
    return std::unique_ptr<Dictionary>(std::move(dictionary));
}

} // namespace wendle_spell::system
