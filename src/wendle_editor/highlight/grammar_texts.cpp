// Capture names and query texts: which colour a capture gets, and how each
// language's published query files are put together before they compile.

#include "wendle_editor/highlight/grammar.hpp"
#include "wendle_editor/highlight/grammar_files.hpp"

#include <algorithm>
#include <cctype>

namespace wendle_editor::highlight {

using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;
using wendle_ui::theme::Token;

namespace {

    // Compares whole dotted parts, not substrings: "function.method" has the part "method" but not
    // the part "meth".
    bool has_part(std::string_view name, std::string_view part)
    {
        size_t start = 0;
        // The `<=` allows one more round after a trailing dot, where `start` equals the size and
        // the part is empty; `substr` still accepts that position.
        while (start <= name.size()) {
            size_t dot = name.find('.', start);
            size_t end = dot == std::string_view::npos ? name.size() : dot;
            if (name.substr(start, end - start) == part)
                return true;
            if (dot == std::string_view::npos)
                break;
            start = dot + 1;
        }
        return false;
    }

    // Returns a view into `text`, so the result must not outlive it. A text of nothing but white
    // space gives an empty view.
    std::string_view trim(std::string_view text)
    {
        constexpr std::string_view SPACE = " \t\r\n\f\v";
        size_t first = text.find_first_not_of(SPACE);
        if (first == std::string_view::npos)
            return {};
        size_t last = text.find_last_not_of(SPACE);
        return text.substr(first, last - first + 1);
    }

    // The line break between parts keeps a file that ends in a `;` comment without a newline from
    // swallowing the first pattern of the next file.
    std::string joined(std::initializer_list<std::string_view> parts)
    {
        std::string text;
        for (std::string_view part : parts) {
            if (!text.empty())
                text += '\n';
            text += part;
        }
        return text;
    }

    std::string replaced_all(std::string text, std::string_view from, std::string_view to)
    {
        // The search resumes behind the inserted text, so a `to` that contains `from` is not
        // replaced again. `from` must not be empty: an empty string is found at any position and
        // the loop would not end.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }

} // namespace

// Finds the recognised name whose dotted parts all occur in the capture name, in any order, and
// prefers the one with the most parts. If the list holds "function" and "function.builtin", the
// capture "function.method.builtin" matches them with one and two parts and gets the index of the
// second. That index is what `token_of` takes.
std::optional<uint16_t> recognise(std::string_view capture_name)
{
    std::optional<uint16_t> best;
    size_t best_parts = 0;
    for (size_t i = 0; i < RECOGNISED_NAMES.size(); ++i) {
        std::string_view name = RECOGNISED_NAMES[i];
        size_t parts = 0;
        bool all = true;
        size_t start = 0;
        while (true) {
            size_t dot = name.find('.', start);
            std::string_view part = name.substr(start, dot == std::string_view::npos ? name.npos : dot - start);
            ++parts;
            if (!has_part(capture_name, part)) {
                all = false;
                break;
            }
            if (dot == std::string_view::npos)
                break;
            start = dot + 1;
        }
        // The comparison is strict, so of two names with equally many parts the one earlier in the
        // list stays.
        if (all && parts > best_parts) {
            best = static_cast<uint16_t>(i);
            best_parts = parts;
        }
    }
    return best;
}

// Unlike `recognise`, this needs the whole name to be equal: a recognised name without a row of
// its own has no token, even if a shorter form of it has one. `SpanCollector` then falls back to
// an enclosing highlight.
std::optional<Token> token_of(uint16_t highlight)
{
    if (highlight >= RECOGNISED_NAMES.size())
        return std::nullopt;
    std::string_view name = RECOGNISED_NAMES[highlight];
    static constexpr std::pair<std::string_view, Token> TOKENS[] {
        { "keyword", Token::Keyword },
        { "keyword.function", Token::Keyword },
        { "variable.builtin", Token::Keyword },
        { "tag", Token::Keyword },
        { "string", Token::String },
        { "string.special", Token::String },
        { "comment", Token::Comment },
        { "function", Token::Function },
        { "function.builtin", Token::Function },
        { "function.macro", Token::Function },
        { "type", Token::Type },
        { "type.builtin", Token::Type },
        { "constructor", Token::Type },
        { "module", Token::Type },
        { "number", Token::Number },
        { "constant", Token::Number },
        { "constant.builtin", Token::Number },
        { "boolean", Token::Number },
        { "escape", Token::Number },
        { "property", Token::Property },
        { "attribute", Token::Property },
        { "label", Token::Property },
        { "operator", Token::Punctuation },
        { "punctuation", Token::Punctuation },
    };
    for (auto const& [known, token] : TOKENS) {
        if (known == name)
            return token;
    }
    return std::nullopt;
}

// Cuts a query into its top-level patterns and writes them in reverse order, so that the pattern
// standing last in the file comes first and wins in the walk. For example, `(a) @x (b) @y` becomes
// `(b) @y` followed by `(a) @x`. Captures and comments after a pattern travel with it up to the
// next pattern; text before the first pattern is dropped.
std::string reverse_patterns(std::string_view text)
{
    std::vector<std::string_view> patterns;
    std::optional<size_t> start;
    bool complete = false;
    long depth = 0;
    // Called where a top-level node, list or string opens. Once the current pattern has closed,
    // this opening ends it and starts the next one, which is how a trailing `@capture` stays with
    // its pattern.
    auto begin = [&](size_t at) {
        if (start && complete) {
            patterns.push_back(text.substr(*start, at - *start));
            start = at;
        } else if (!start) {
            start = at;
        }
        complete = false;
    };

    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // Comments are skipped whole, since a bracket or quote in one would upset `depth`.
        if (c == ';') {
            size_t lf = text.find('\n', i);
            i = lf == std::string_view::npos ? text.size() : lf;
            continue;
        }
        // Strings are skipped whole too, so that "(" or ";" as a token does not count as syntax.
        // At depth 0 a string is a pattern by itself, as in `"if" @keyword`.
        if (c == '"') {
            if (depth == 0)
                begin(i);
            size_t j = i + 1;
            // A backslash takes the next character with it, so `\"` does not end the string. This
            // can carry `j` past the end of an unclosed string, hence the `min` below.
            while (j < text.size() && text[j] != '"')
                j += text[j] == '\\' ? 2 : 1;
            i = std::min(j + 1, text.size());
            if (depth == 0)
                complete = true;
            continue;
        }
        if (c == '(' || c == '[') {
            if (depth == 0)
                begin(i);
            ++depth;
        } else if (c == ')' || c == ']') {
            --depth;
            if (depth == 0)
                complete = true;
        }
        ++i;
    }
    if (start)
        patterns.push_back(text.substr(*start));

    std::string out;
    for (auto it = patterns.rbegin(); it != patterns.rend(); ++it) {
        // The newline also ends a comment left at the end of the previous chunk, because `trim`
        // has removed its own line break.
        if (!out.empty())
            out += '\n';
        out += trim(*it);
    }
    return out;
}

// Rewrites a Lua pattern as an RE2 expression, one character or `%` pair at a time. `^[%w_]+$`
// becomes `^[[:alnum:]_]+$`: inside a set a class gives just its inner part, while outside it
// brings its own brackets, so `%d+` becomes `[0-9]+`.
std::string lua_pattern_regex(std::string_view pattern)
{
    std::string out;
    bool in_set = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        // A `%` at the very end has nothing to escape and is copied as it is.
        if (c == '%' && i + 1 < pattern.size()) {
            char k = pattern[++i];
            switch (k) {
            case 'a':
                out += in_set ? "[:alpha:]" : "[[:alpha:]]";
                break;
            case 'd':
                out += in_set ? "0-9" : "[0-9]";
                break;
            case 'l':
                out += in_set ? "a-z" : "[a-z]";
                break;
            case 'u':
                out += in_set ? "A-Z" : "[A-Z]";
                break;
            case 's':
                out += in_set ? "[:space:]" : "[[:space:]]";
                break;
            case 'w':
                out += in_set ? "[:alnum:]" : "[[:alnum:]]";
                break;
            case 'x':
                out += in_set ? "[:xdigit:]" : "[[:xdigit:]]";
                break;
            case 'p':
                out += in_set ? "[:punct:]" : "[[:punct:]]";
                break;
            case 'c':
                out += in_set ? "[:cntrl:]" : "[[:cntrl:]]";
                break;
            default:
                // "%" escapes any other character; in RE2 only punctuation
                // may be escaped.
                if (std::isalnum(static_cast<unsigned char>(k)))
                    out += k;
                else
                    out += std::string("\\") + k;
            }
            continue;
        }
        if (c == '[' && !in_set) {
            in_set = true;
        } else if (c == ']' && in_set) {
            // In Lua a `-` after an item is the lazy repeat, so `a-` becomes `a*?`. Inside a set
            // it still marks a range, and as the first character it has nothing to repeat and
            // stays literal.
            in_set = false;
        } else if (c == '-' && !in_set && !out.empty()) {
            out += "*?";
            continue;
        } else if (!in_set && (c == '\\' || c == '{' || c == '}' || c == '|')) {
            // Plain characters in Lua, operators in RE2.
            out += '\\';
        }
        out += c;
    }
    return out;
}

// Returns null for a plugin language, which `build_configuration` turns into an error.
TSLanguage const* grammar_of(Lang lang)
{
    switch (lang.variant) {
    case Lang::Rust:
        return files::rust();
    case Lang::Python:
        return files::python();
    case Lang::JavaScript:
        return files::javascript();
    case Lang::TypeScript:
        return files::typescript();
    case Lang::Tsx:
        return files::tsx();
    case Lang::Json:
        return files::json();
    case Lang::Toml:
        return files::toml();
    case Lang::Bash:
        return files::bash();
    case Lang::C:
        return files::c();
    case Lang::Cpp:
        return files::cpp();
    case Lang::Go:
        return files::go();
    case Lang::Zig:
        return files::zig();
    case Lang::Yaml:
        return files::yaml();
    case Lang::Plugin:
        return nullptr;
    }
    return nullptr;
}

std::string highlights_text(Lang lang)
{
    using namespace files;
    switch (lang.variant) {
    case Lang::Rust:
        return reverse_patterns(rust_highlights);
    case Lang::Python:
        return reverse_patterns(python_highlights);
    case Lang::JavaScript:
        // Reversal acts on the joined text, so the patterns of the last file listed come first.
        // Where both files capture the same node, `javascript_highlights` goes before
        // `javascript_jsx`; the other joined languages follow the same rule.
        return reverse_patterns(joined({ javascript_jsx, javascript_highlights }));
    case Lang::TypeScript:
        return reverse_patterns(joined({ typescript_highlights, javascript_highlights }));
    case Lang::Tsx:
        return reverse_patterns(joined({ typescript_highlights, javascript_jsx, javascript_highlights }));
    case Lang::Json:
        return reverse_patterns(json_highlights);
    case Lang::Toml:
        return reverse_patterns(toml_highlights);
    case Lang::Bash:
        return reverse_patterns(bash_highlights);
    case Lang::C:
        return reverse_patterns(c_highlights);
    case Lang::Cpp:
        return reverse_patterns(joined({ cpp_highlights, c_highlights }));
    case Lang::Go:
        return reverse_patterns(go_highlights);
    // The Zig query is written for editors that evaluate Lua patterns; its
    // patterns read the same as regular expressions, and its authors order
    // it for the first pattern to win.
    case Lang::Zig:
        return replaced_all(std::string(zig_highlights), "#lua-match?", "#match?");
    // Not reversed either: the pattern that stands first in the published text wins.
    case Lang::Yaml:
        return std::string(yaml_highlights);
    case Lang::Plugin:
        return {};
    }
    return {};
}

Result<Configuration> build_configuration(Lang lang)
{
    TSLanguage const* language = grammar_of(lang);
    if (!language)
        return fail(ErrorKind::InvalidInput, lang.display() + " has no grammar");
    // Languages without injections or locals pass empty texts for them.
    std::string_view injections = lang == Lang::Rust ? files::rust_injections : std::string_view {};
    std::string_view locals;
    if (lang == Lang::JavaScript)
        locals = files::javascript_locals;
    else if (lang == Lang::TypeScript || lang == Lang::Tsx)
        locals = files::typescript_locals;
    return Configuration::make(language, lang.display(), highlights_text(lang), injections, locals);
}

} // namespace wendle_editor::highlight
