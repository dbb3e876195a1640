/*
 * Checks the looks, languages, macros and spelling words that a plugin declares, and words each
 * problem as a sentence for its author. Each public check that returns a list first compares
 * counts with their limits, then goes through every entry and appends to one list, so a single
 * pass tells the author everything. Nothing is thrown or changed, and an empty list means the
 * entries passed. Colors get a second pass that walks their links, because a ring can only be seen
 * across several entries.
 */
#include "wendle_plugin/looks.hpp"

#include "wendle_plugin/paths.hpp"
#include "wendle_shared/color.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_plugin::looks {

namespace {

    std::string curly(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

    // Gives a pointer into the span, or null when no entry has the name. With two entries of one
    // name the first is found; check_ring relies on getting the entry's own address back.
    ColorSpec const* named(std::span<ColorSpec const> colors, std::string_view name)
    {
        auto found = std::find_if(colors.begin(), colors.end(), [&](ColorSpec const& c) { return c.name == name; });
        return found == colors.end() ? nullptr : &*found;
    }

    // Appends everything wrong with one color; the tests don't stop at the first problem, except
    // that a malformed name isn't also looked up among the earlier ones.
    void check_one(std::span<ColorSpec const> colors, std::size_t index, std::vector<std::string>& problems)
    {
        ColorSpec const& color = colors[index];
        if (!is_plain_name(color.name)) {
            problems.push_back("color " + curly(color.name) + ": a name is lowercase letters, digits, - and _");
        } else if (std::any_of(colors.begin(), colors.begin() + static_cast<std::ptrdiff_t>(index),
                       [&](ColorSpec const& earlier) { return earlier.name == color.name; })) {
            // Only entries before this one are compared, so of two with the same name just the
            // second is reported.
            problems.push_back("there are two colors called " + curly(color.name));
        }
        if (wendle_shared::utf8::trim(color.label).empty())
            problems.push_back("color " + curly(color.name) + " has no label");
        // An absent value passes here; whether both are needed is decided below. Values given
        // beside `follows` are still checked.
        for (auto const* value : { &color.dark, &color.light }) {
            if (*value && !is_hex_color(**value))
                problems.push_back("color " + curly(color.name) + ": " + curly(**value) + " isn't #rrggbb");
        }
        if (color.follows) {
            // Following itself is refused here, which is why check_ring stays silent on a chain of
            // one. A well-formed name that none of the plugin's colors has is let through, as it
            // may be a theme key.
            if (!is_plain_name(*color.follows) || *color.follows == color.name)
                problems.push_back("color " + curly(color.name) + " can't follow " + curly(*color.follows));
        } else if (!color.dark || !color.light) {
            problems.push_back("color " + curly(color.name) + " needs both dark and light, or follows");
        }
    }

    // Walks the colours that `start` follows; reports the ring it comes back
    // round on only from the ring's least name, so each ring is told once.
    void check_ring(std::span<ColorSpec const> colors, ColorSpec const& start, std::vector<std::string>& problems)
    {
        // The names passed so far, starting color first. They are views into the specs, which
        // outlive the walk.
        std::vector<std::string_view> chain { start.name };
        ColorSpec const* current = &start;
        while (current->follows) {
            ColorSpec const* next = named(colors, *current->follows);
            // The link leaves the plugin's own colors, so no ring can come of it.
            if (!next)
                return;
            if (next == &start) {
                // With a, b and c following each other in turn, the walk from a has the chain a,
                // b, c and reports it, since a is the least. The walk from b has b, c, a and
                // returns silently.
                if (chain.size() == 1 || *std::min_element(chain.begin(), chain.end()) != start.name)
                    return;
                std::string names;
                for (std::string_view name : chain)
                    names += (names.empty() ? "" : ", ") + curly(name);
                problems.push_back("colors " + names + " follow each other round, and none of them has a color");
                return;
            }
            // The walk ran into a ring that `start` isn't part of: d follows a, a follows b, b
            // follows a. Without this test it would go round for ever; the ring is reported by the
            // walk from a.
            if (std::find(chain.begin(), chain.end(), next->name) != chain.end())
                return;
            chain.push_back(next->name);
            current = next;
        }
    }

} // namespace

bool is_plain_name(std::string_view text)
{
    return !text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

bool is_hex_color(std::string_view text)
{
    // The lengths include the "#": 4, 7 and 9 for 3, 6 and 8 digits. Testing them first also keeps
    // front() off an empty text.
    if (text.size() != 4 && text.size() != 7 && text.size() != 9)
        return false;
    return text.front() == '#' && wendle_shared::color::parse_hex(text.substr(1)).has_value();
}

namespace {

    bool holds_white_space(std::string_view text)
    {
        // Goes by code point and not by byte, so white space outside ASCII is found too.
        for (std::size_t at = 0; at < text.size();) {
            wendle_shared::utf8::Decoded const decoded = wendle_shared::utf8::decode(text, at);
            if (wendle_shared::utf8::is_white_space(decoded.code_point))
                return true;
            at += decoded.length;
        }
        return false;
    }

    // 1 to 8 characters without white space, not all of them letters and
    // digits, so that a delimiter can't be part of a word.
    bool is_delimiter(std::string_view text)
    {
        // Counts code points, not bytes. "==" and "a=" pass; "abc" fails because nothing in it
        // stands out, and an empty text fails with a count of 0.
        std::size_t count = 0;
        bool stands_out = false;
        for (std::size_t at = 0; at < text.size(); ++count) {
            wendle_shared::utf8::Decoded const decoded = wendle_shared::utf8::decode(text, at);
            if (wendle_shared::utf8::is_white_space(decoded.code_point))
                return false;
            stands_out = stands_out || !wendle_shared::unicode::is_alphanumeric(decoded.code_point);
            at += decoded.length;
        }
        return count >= 1 && count <= 8 && stands_out;
    }

    // Follows the pattern of check_one: a malformed name or a repeated one, then the delimiters
    // and colors whatever the name was.
    void check_syntax(std::span<SyntaxSpec const> syntaxes, std::size_t index, std::vector<std::string>& problems)
    {
        SyntaxSpec const& syntax = syntaxes[index];
        if (!is_plain_name(syntax.name)) {
            problems.push_back("syntax " + curly(syntax.name) + ": a name is lowercase letters, digits, - and _");
        } else if (std::any_of(syntaxes.begin(), syntaxes.begin() + static_cast<std::ptrdiff_t>(index),
                       [&](SyntaxSpec const& earlier) { return earlier.name == syntax.name; })) {
            problems.push_back("there are two kinds of syntax called " + curly(syntax.name));
        }
        // Pairs each delimiter with its manifest key, so that the message can say which of the two
        // is wrong.
        for (auto const& [key, delimiter] : { std::pair<std::string_view, std::string const*> { "open", &syntax.open },
                 std::pair<std::string_view, std::string const*> { "close", &syntax.close } }) {
            if (!is_delimiter(*delimiter)) {
                problems.push_back("syntax " + curly(syntax.name) + ": " + std::string(key) + " " + curly(*delimiter)
                    + " must be 1 to 8 characters, no spaces, not only letters and digits");
            }
        }
        for (auto const* value : { &syntax.color, &syntax.background }) {
            // A plain name is accepted without being looked up, because it may belong to a color
            // known only where the text is drawn.
            if (*value && !is_hex_color(**value) && !is_plain_name(**value))
                problems.push_back("syntax " + curly(syntax.name) + ": " + curly(**value) + " isn't a color");
        }
    }

} // namespace

std::vector<std::string> check(std::span<SyntaxSpec const> syntaxes, std::span<ColorSpec const> colors)
{
    std::vector<std::string> problems;
    // Going over a limit is one more problem and doesn't end the check; the entries beyond it are
    // checked as well.
    if (syntaxes.size() > MAX_SYNTAXES) {
        problems.push_back("it adds " + std::to_string(syntaxes.size()) + " kinds of syntax; "
            + std::to_string(MAX_SYNTAXES) + " at most");
    }
    if (colors.size() > MAX_COLORS) {
        problems.push_back(
            "it adds " + std::to_string(colors.size()) + " colors; " + std::to_string(MAX_COLORS) + " at most");
    }
    for (std::size_t i = 0; i < colors.size(); ++i)
        check_one(colors, i, problems);
    // Each color is taken as a start in turn, since check_ring reports a ring only from one of its
    // members.
    for (ColorSpec const& color : colors)
        check_ring(colors, color, problems);
    for (std::size_t i = 0; i < syntaxes.size(); ++i)
        check_syntax(syntaxes, i, problems);
    return problems;
}

namespace {

    // Wider than is_plain_name by "#", "+" and ".", so that "c#" and "c++" can be names.
    bool is_language_name(std::string_view name)
    {
        return !name.empty() && name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#' || c == '+' || c == '-' || c == '.'
                || c == '_';
        });
    }

    // The messages in check_language spell out 8 names, 4 characters and 4 kinds as text, so a
    // changed limit needs its message changed too.
    constexpr std::size_t MAX_LANGUAGE_NAMES = 8;
    constexpr std::size_t MAX_WORD_BYTES = 64;
    constexpr std::size_t MAX_MARK_CHARS = 4;
    constexpr std::size_t MAX_MARK_KINDS = 4;

    // `seen` holds the names of the languages checked before this one and is added to here, so one
    // list has to be passed through all the calls.
    void check_language(
        LanguageSpec const& language, std::vector<std::string>& seen, std::vector<std::string>& problems)
    {
        // A language without names is shown as empty quotes; front() must not be called on an
        // empty list.
        std::string const shown = curly(language.names.empty() ? std::string() : language.names.front());
        if (language.names.empty() || language.names.size() > MAX_LANGUAGE_NAMES)
            problems.push_back("language " + shown + ": 1 to 8 names");
        for (std::string const& name : language.names) {
            if (!is_language_name(name))
                problems.push_back(curly(name) + " can't name a language (lowercase letters, digits, - _ + . #)");
            else if (std::find(seen.begin(), seen.end(), name) != seen.end())
                problems.push_back(curly(name) + " names two languages");
            // Added even when the name was refused, so a third use is reported like the second. A
            // name given twice within one language counts as a repeat too.
            seen.push_back(name);
        }
        // Words and marks are gathered as pointers into the spec, so each group can be tested in
        // one loop without copying its strings.
        std::vector<std::string const*> words;
        for (auto const* list : { &language.keywords, &language.types, &language.constants }) {
            for (std::string const& word : *list)
                words.push_back(&word);
        }
        std::vector<std::string const*> marks;
        for (auto const* list : { &language.line_comments, &language.strings }) {
            for (std::string const& mark : *list)
                marks.push_back(&mark);
        }
        if (language.block_comment) {
            marks.push_back(&language.block_comment->first);
            marks.push_back(&language.block_comment->second);
        }
        // Exactly one of `like` and a lexicon of its own must be given: a language with `like` and
        // a keyword is refused, and so is one with neither.
        bool const lists = !words.empty() || !marks.empty();
        if (language.like && lists)
            problems.push_back("language " + shown + " is like another, so it lists no words or marks");
        else if (!language.like && !lists)
            problems.push_back("language " + shown + " needs to be like another, or list words or marks");
        for (std::string const* word : words) {
            // Words are limited in bytes, while the marks below are limited in characters.
            if (word->empty() || word->size() > MAX_WORD_BYTES || holds_white_space(*word))
                problems.push_back("language " + shown + ": " + curly(*word) + " isn't a word");
        }
        for (std::string const* mark : marks) {
            std::size_t const length = wendle_shared::utf8::count_chars(*mark);
            if (length == 0 || length > MAX_MARK_CHARS || holds_white_space(*mark)) {
                problems.push_back(
                    "language " + shown + ": a mark is 1 to 4 characters without spaces, not " + curly(*mark));
            }
        }
        if (language.line_comments.size() > MAX_MARK_KINDS || language.strings.size() > MAX_MARK_KINDS)
            problems.push_back("language " + shown + ": 4 kinds of comment and of string at most");
    }

} // namespace

std::vector<std::string> check_languages(std::span<LanguageSpec const> languages)
{
    std::vector<std::string> problems;
    if (languages.size() > MAX_LANGUAGES) {
        problems.push_back("it adds " + std::to_string(languages.size()) + " languages; "
            + std::to_string(MAX_LANGUAGES) + " at most");
    }
    // The limit is on the sum over all languages: three with 700 words each make 2100 and are
    // refused at a limit of 2000, though none is over it alone.
    std::size_t words = 0;
    for (LanguageSpec const& language : languages)
        words += language.keywords.size() + language.types.size() + language.constants.size();
    if (words > MAX_LANGUAGE_WORDS) {
        problems.push_back("its languages list " + std::to_string(words) + " words; "
            + std::to_string(MAX_LANGUAGE_WORDS) + " at most");
    }
    std::vector<std::string> seen;
    for (LanguageSpec const& language : languages)
        check_language(language, seen, problems);
    return problems;
}

namespace {

    bool is_ascii_letter(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    // The 512 and 64 stand as text in the messages of check_macro and check_spelling as well, and
    // have to be kept in step.
    constexpr std::size_t MAX_MACRO_BODY = 512;
    constexpr std::size_t MAX_WORDS = 5000;
    constexpr std::size_t MAX_WORD_CHARS = 64;
    constexpr std::size_t MAX_DICTIONARIES = 4;

} // namespace

std::vector<std::string> check_math(std::map<std::string, std::string> const& macros)
{
    std::vector<std::string> problems;
    if (macros.size() > MAX_MACROS) {
        problems.push_back(
            "it adds " + std::to_string(macros.size()) + " math macros; " + std::to_string(MAX_MACROS) + " at most");
    }
    // The keys are judged as written, with or without their backslash.
    for (auto const& [name, body] : macros) {
        if (std::optional<std::string> problem = check_macro(name, body))
            problems.push_back(std::move(*problem));
    }
    return problems;
}

std::optional<std::string> check_macro(std::string_view name, std::string_view body)
{
    // Takes off one backslash at most. Of a name with two, the second is left over, isn't a letter
    // and gets the name refused; a lone backslash leaves an empty name.
    std::string_view const bare = name.starts_with('\\') ? name.substr(1) : name;
    if (bare.empty() || !std::all_of(bare.begin(), bare.end(), is_ascii_letter))
        return "math macro " + curly(name) + ": a name is letters only, like \\R";
    // Blankness is judged on the trimmed body but length on the whole, so surrounding spaces count
    // towards the 512.
    if (wendle_shared::utf8::trim(body).empty() || body.size() > MAX_MACRO_BODY)
        return "math macro " + curly(name) + " must stand for 1 to 512 characters";
    return std::nullopt;
}

std::vector<std::string> check_spelling(SpellingSpec const& spelling)
{
    std::vector<std::string> problems;
    if (spelling.words.size() > MAX_WORDS) {
        problems.push_back("[spelling] has " + std::to_string(spelling.words.size()) + " words; "
            + std::to_string(MAX_WORDS) + " at most");
    }
    for (std::string const& word : spelling.words) {
        // Characters and not bytes are counted, so a word in a script with several bytes to a
        // letter has the same 64 to use.
        std::size_t const length = wendle_shared::utf8::count_chars(word);
        if (length == 0 || length > MAX_WORD_CHARS || holds_white_space(word))
            problems.push_back("[spelling] word " + curly(word) + ": one word, with no spaces, of at most 64 letters");
    }
    if (spelling.dictionaries.size() > MAX_DICTIONARIES) {
        problems.push_back("[spelling] adds " + std::to_string(spelling.dictionaries.size()) + " dictionaries; "
            + std::to_string(MAX_DICTIONARIES) + " at most");
    }
    for (std::string const& path : spelling.dictionaries) {
        // The ending is looked at only for a path that stays inside the folder, so each path has
        // one problem at most.
        if (!inside(path))
            problems.push_back("[spelling] dictionary " + curly(path) + " isn't a path inside the plugin's folder");
        else if (extension_of(path) != "aff")
            problems.push_back(
                "[spelling] dictionary " + curly(path) + ": a Hunspell dictionary's .aff, its .dic beside it");
    }
    return problems;
}

} // namespace wendle_plugin::looks
