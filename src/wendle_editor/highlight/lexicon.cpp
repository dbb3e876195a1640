/*
 * Colours the text of a plugin language from word lists and markers instead of a grammar.
 * `Lexicon::from_spec` copies a plugin's entry, `Lexer` turns its word lists into one lookup
 * table, and `lex` runs a `Scanner` once over the text from front to back. The scanner tries its
 * matchers at each position and collects byte ranges in text order that never overlap; what gets
 * no span stays uncoloured.
 */
#include "wendle_editor/highlight/lexicon.hpp"

#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor::highlight {

namespace utf8 = wendle_shared::utf8;
namespace unicode = wendle_shared::unicode;

namespace {

    bool is_ascii_letter(char byte)
    {
        return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    }
    bool is_ascii_digit(char byte)
    {
        return byte >= '0' && byte <= '9';
    }

    // ASCII punctuation without `_`, which `word_char` counts as part of a word.
    bool is_punctuation(char byte)
    {
        return (byte >= 0x21 && byte <= 0x2F) || (byte >= 0x3A && byte <= 0x40)
            || (byte >= 0x5B && byte <= 0x60 && byte != '_') || (byte >= 0x7B && byte <= 0x7E);
    }

    // Lists come from plugins: the first non-empty marker the text starts with.
    std::string const* first_marker(std::vector<std::string> const& markers, std::string_view rest)
    {
        // The list's order decides, not the length: a longer marker has to stand before a shorter
        // one it begins with.
        for (std::string const& marker : markers) {
            if (!marker.empty() && rest.starts_with(marker))
                return &marker;
        }
        return nullptr;
    }

    // Each matcher either returns false with `m_at` unmoved or returns true with it moved forward;
    // `run` relies on this to come to an end.
    class Scanner {
    public:
        Scanner(Lexer const& lexer, std::string_view text)
            : m_lexer(lexer)
            , m_lexicon(lexer.lexicon)
            , m_text(text)
        {
        }

        std::vector<Span> run()
        {
            while (m_at < m_text.size()) {
                // Comment and string markers are often punctuation themselves, so punctuation
                // comes last. Block comments go before line comments, so that an opener such as
                // `--[[` is not taken by a line marker `--`.
                if (block_comment() || line_comment() || string() || number() || word() || punctuation())
                    continue;
                // Steps over a whole character no matcher took, such as a space, so that the next
                // match does not start inside one.
                m_at += utf8::decode(m_text, m_at).length;
            }
            return std::move(m_spans);
        }

    private:
        void emit(size_t end, Token token)
        {
            m_spans.push_back({ m_at, end, token });
            m_at = end;
        }

        std::string_view rest() const { return m_text.substr(m_at); }

        size_t line_end(size_t from) const
        {
            size_t lf = m_text.find('\n', from);
            return lf == std::string_view::npos ? m_text.size() : lf;
        }

        bool block_comment()
        {
            if (!m_lexicon.block_comment)
                return false;
            auto const& [open, close] = *m_lexicon.block_comment;
            if (open.empty() || !rest().starts_with(open))
                return false;
            size_t found = m_text.find(close, m_at + open.size());
            emit(found == std::string_view::npos ? m_text.size() : found + close.size(), Token::Comment);
            return true;
        }

        bool line_comment()
        {
            if (!first_marker(m_lexicon.line_comments, rest()))
                return false;
            // A marker that starts with a line break would give an empty
            // comment and never move on.
            size_t end = line_end(m_at);
            if (end == m_at)
                return false;
            emit(end, Token::Comment);
            return true;
        }

        bool string()
        {
            std::string const* delimiter = first_marker(m_lexicon.strings, rest());
            if (!delimiter)
                return false;
            size_t at = m_at + delimiter->size();
            while (at < m_text.size()) {
                char byte = m_text[at];
                // A backslash takes the whole next character with it, so an escaped delimiter does
                // not close the string and an escaped line break carries it onto the next line. In
                // `"a\"b"` the index goes 1, 2, 4, 5, 6, and one span covers all 6 bytes.
                if (byte == '\\') {
                    at += 1;
                    if (at < m_text.size())
                        at += utf8::decode(m_text, at).length;
                    continue;
                }
                // An unclosed string stops before the line break, so a stray quote colours no more
                // than its own line.
                if (byte == '\n')
                    break;
                if (m_text.substr(at).starts_with(*delimiter)) {
                    at += delimiter->size();
                    break;
                }
                at += utf8::decode(m_text, at).length;
            }
            emit(std::min(at, m_text.size()), Token::String);
            return true;
        }

        bool number()
        {
            if (!is_ascii_digit(m_text[m_at]))
                return false;
            // The form is not checked: `0xFF` and `1.5e3` are one span each, while `1e-3` ends its
            // first number at `1e`.
            size_t at = m_at + 1;
            while (at < m_text.size()
                && (is_ascii_digit(m_text[at]) || is_ascii_letter(m_text[at]) || m_text[at] == '_'
                    || m_text[at] == '.'))
                ++at;
            emit(at, Token::Number);
            return true;
        }

        // The length of the word character at `at`, or 0 when there is none.
        size_t word_char(size_t at, bool first) const
        {
            char byte = m_text[at];
            if (is_ascii_letter(byte) || byte == '_' || (!first && is_ascii_digit(byte)))
                return 1;
            if (static_cast<unsigned char>(byte) < 0x80)
                return 0;
            auto decoded = utf8::decode(m_text, at);
            char32_t c = decoded.code_point;
            // U+00AA is the first letter above ASCII, so anything lower needs no lookup.
            // `REPLACEMENT` keeps bytes that do not decode out of words.
            if (c < 0xAA || c == utf8::REPLACEMENT)
                return 0;
            if (unicode::is_alphabetic(c) || (!first && c >= 0xB2 && unicode::is_alphanumeric(c)))
                return decoded.length;
            return 0;
        }

        bool word()
        {
            size_t length = word_char(m_at, true);
            if (length == 0)
                return false;
            size_t end = m_at + length;
            while (end < m_text.size()) {
                size_t next = word_char(end, false);
                if (next == 0)
                    break;
                end += next;
            }
            std::string_view word = m_text.substr(m_at, end - m_at);
            auto const& words = m_lexer.words;
            // Lower-cased with the same function that `Lexer` uses for its keys, or the lookup
            // would miss.
            auto found = m_lexicon.ignore_case ? words.find(unicode::to_lower(word)) : words.find(word);
            if (found != words.end()) {
                emit(end, found->second);
                return true;
            }
            // Listed words have already returned, so a keyword `if` before a parenthesis stays a
            // keyword.
            if (m_lexicon.calls && opens_call(end)) {
                emit(end, Token::Function);
                return true;
            }
            // Other words get no span but are still taken whole, so that scanning does not go on
            // in their middle.
            m_at = end;
            return true;
        }

        bool opens_call(size_t at) const
        {
            // Line breaks are not skipped: `f (x)` is a call, but `f` with the parenthesis on the
            // next line is not.
            while (at < m_text.size() && (m_text[at] == ' ' || m_text[at] == '\t'))
                ++at;
            return at < m_text.size() && m_text[at] == '(';
        }

        bool punctuation()
        {
            if (!is_punctuation(m_text[m_at]))
                return false;
            emit(m_at + 1, Token::Punctuation);
            return true;
        }

        Lexer const& m_lexer;
        Lexicon const& m_lexicon;
        std::string_view m_text;
        size_t m_at = 0;
        std::vector<Span> m_spans;
    };

} // namespace

Lexicon Lexicon::from_spec(wendle_plugin::looks::LanguageSpec const& spec)
{
    // `spec.like` is not carried over, because `add_language` handles such entries as aliases
    // before it gets here.
    Lexicon lexicon;
    lexicon.names = spec.names;
    lexicon.keywords = spec.keywords;
    lexicon.types = spec.types;
    lexicon.constants = spec.constants;
    lexicon.line_comments = spec.line_comments;
    lexicon.strings = spec.strings;
    lexicon.block_comment = spec.block_comment;
    lexicon.ignore_case = spec.ignore_case;
    lexicon.calls = spec.calls;
    return lexicon;
}

Lexer::Lexer(Lexicon lexicon_)
    : lexicon(std::move(lexicon_))
{
    // Reads the member `lexicon`, since the parameter `lexicon_` has been moved from by now.
    auto insert = [&](std::vector<std::string> const& list, Token token) {
        for (std::string const& word : list)
            words.insert_or_assign(lexicon.ignore_case ? unicode::to_lower(word) : word, token);
    };
    // Later lists overwrite earlier ones, so the order sets the priority: a word listed both as a
    // type and as a keyword ends as `Token::Keyword`.
    insert(lexicon.constants, Token::Number);
    insert(lexicon.types, Token::Type);
    insert(lexicon.keywords, Token::Keyword);
}

std::vector<Span> lex(Lexer const& lexer, std::string_view text)
{
    return Scanner(lexer, text).run();
}

} // namespace wendle_editor::highlight
