/*
 * Turns a checker that finds misspelt ranges in UTF-16 text into a dictionary that judges lists of
 * UTF-8 words. The constructor opens a document, settles the language with `pick` and then has the
 * checker prepare; the destructor closes that document. In between, `check` and `suggest` convert
 * their words and send the same language value and document tag with each request.
 * `environment_language` reduces locale variables to a tag that `pick` can match.
 */
#include "wendle_spell/system.hpp"

#include <algorithm>

#include "wendle_shared/utf8.hpp"

namespace wendle_spell::system {

namespace {

    std::string ascii_lowered(std::string_view text)
    {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }

    std::string primary_of(std::string_view tag)
    {
        return ascii_lowered(tag.substr(0, tag.find('_')));
    }

    // The UTF-16 form of the text, and the start of each of its words.
    std::u16string utf16_of(std::string_view text)
    {
        std::u16string out;
        out.reserve(text.size());
        for (std::size_t at = 0; at < text.size();) {
            auto const d = wendle_shared::utf8::decode(text, at);
            // A decode of length 0 still moves on one byte, so the loop ends on any input.
            at += d.length == 0 ? 1 : d.length;
            char32_t const c = d.code_point;
            if (c < 0x10000) {
                out += static_cast<char16_t>(c);
            } else {
                // Above U+FFFF a surrogate pair is needed: U+1F600 leaves 0xF600, which gives
                // 0xD83D and 0xDE00.
                out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
        }
        return out;
    }

    bool flags(std::optional<Range> const& range)
    {
        return range && range->length != 0;
    }

} // namespace

std::optional<std::string> pick(std::string_view wanted, std::span<std::string const> available)
{
    std::string tag(wanted);
    std::ranges::replace(tag, '-', '_');
    std::string const lowered = ascii_lowered(tag);
    for (std::string const& language : available) {
        if (ascii_lowered(language) == lowered)
            return language;
    }
    // With de_DE on offer, "de-AT" fails the full match above and is taken here through "de".
    std::string const primary = primary_of(tag);
    for (std::string const& language : available) {
        if (primary_of(language) == primary)
            return language;
    }
    return std::nullopt;
}

std::optional<std::string> environment_language(char const* lc_all, char const* lc_messages, char const* lang)
{
    for (char const* value : { lc_all, lc_messages, lang }) {
        if (!value || !*value)
            continue;
        std::string_view tag(value);
        // "de_DE.UTF-8@euro" becomes "de_DE", and "C.UTF-8" becomes "C" and so en_US.
        tag = tag.substr(0, tag.find_first_of(".@"));
        if (tag == "C" || tag == "POSIX")
            return "en_US";
        return std::string(tag);
    }
    return std::nullopt;
}

System::System(std::unique_ptr<SystemChecker> checker, std::optional<std::string> const& wanted)
    : m_checker(std::move(checker))
{
    m_tag = m_checker->open_document();
    if (wanted) {
        std::vector<std::string> const available = m_checker->available_languages();
        if (std::optional<std::string> chosen = pick(*wanted, available)) {
            m_language = *chosen;
            m_value = std::move(chosen);
        }
    }
    // m_value stays none here, so requests leave the choice to the checker while m_language still
    // has a name to report.
    if (!m_value)
        m_language = m_checker->current_language();
    m_checker->prepare(m_value);
}

System::~System()
{
    m_checker->close_document(m_tag);
}

std::vector<bool> System::check(std::vector<std::string> const& words)
{
    if (words.empty())
        return {};
    std::u16string joined;
    std::vector<std::size_t> starts;
    starts.reserve(words.size());
    for (std::string const& word : words) {
        // Testing starts rather than joined gives an empty first word its separator too, so each
        // word has a start of its own.
        if (!starts.empty())
            joined += u' ';
        starts.push_back(joined.size());
        joined += utf16_of(word);
    }
    std::vector<bool> results(words.size(), true);
    std::size_t position = 0;
    while (position < joined.size()) {
        std::optional<Range> const range = m_checker->next_misspelt(joined, position, m_value, m_tag);
        if (!flags(range))
            break;
        // The last start at or before the flag owns it: for "cat dgo" the starts are 0 and 4, so a
        // flag at 4 gives index 1.
        auto const after = std::ranges::upper_bound(starts, range->location);
        auto const index = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, after - starts.begin() - 1));
        if (results[index]) {
            // Joining can make a flag of its own (two words read as one):
            // only a word flagged again alone is misspelt.
            std::u16string const alone = utf16_of(words[index]);
            results[index] = !flags(m_checker->next_misspelt(alone, 0, m_value, m_tag));
        }
        std::size_t const next = range->location + range->length;
        // A range that ends no further than where the search began would repeat forever.
        if (next <= position)
            break;
        position = next;
    }
    return results;
}

std::vector<std::string> System::suggest(std::string_view word)
{
    std::u16string const text = utf16_of(word);
    std::optional<std::vector<std::string>> guesses
        = m_checker->guesses(Range { 0, text.size() }, text, m_value, m_tag);
    return guesses ? std::move(*guesses) : std::vector<std::string> {};
}

} // namespace wendle_spell::system
