/*
 * Turns source text into a flat list of tokens plus the doc comments found between them, stopping
 * at the first error. The loop in `run` checks the text as UTF-8, then alternates between skipping
 * trivia and reading one token, or reads raw template text when the innermost open template calls
 * for it. All readers share the byte offset `m_at` and append to `m_out`; decoded literals are
 * built in `m_scratch` and reset by the next one. An error is recorded in `m_out` and unwinds by
 * exception to `run`, which still ends the list with an Error and an End token.
 */
#include "rune/syntax/lexer.hpp"

#include "rune/utf8.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <limits>

namespace rune::syntax {

namespace {

    // Both ends are inclusive. The search in `in_ranges` needs its table sorted by `low` and free
    // of overlaps.
    struct CodeRange {
        char32_t low;
        char32_t high;
    };

#include "rune/syntax/xid_tables.inc"

    // Finds the first range that starts after `c`; only the one before it can hold `c`. With
    // ranges 10-20 and 30-40, 25 lands on 30-40, steps back to 10-20 and fails because 20 < 25.
    // When `c` lies below the first range there is nothing to step back to, so the `begin` test
    // must come first.
    template<std::size_t N> bool in_ranges(CodeRange const (&ranges)[N], char32_t c)
    {
        auto const* it = std::upper_bound(
            std::begin(ranges), std::end(ranges), c, [](char32_t v, CodeRange const& r) { return v < r.low; });
        return it != std::begin(ranges) && c <= (it - 1)->high;
    }

    // ASCII is settled without the table. `_` is accepted here by hand because Unicode's XID_Start
    // does not include it.
    bool ident_start(char32_t c)
    {
        if (c < 0x80)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        return in_ranges(XID_START, c);
    }

    // The same split as `ident_start`, with digits added. `identifier` uses it for non-ASCII
    // characters, and `quote` to tell a label from a broken character literal.
    bool ident_continue(char32_t c)
    {
        if (c < 0x80)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        return in_ranges(XID_CONTINUE, c);
    }

    /// Unicode's White_Space property.
    bool white_space(char32_t c)
    {
        return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
            || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
    }

    struct Word {
        std::string_view text;
        TokenKind kind;
    };

    // Sorted, for a binary search.
    constexpr std::array WORDS = {
        Word { "Self", TokenKind::SelfType },
        Word { "abstract", TokenKind::Reserved },
        Word { "alignof", TokenKind::Reserved },
        Word { "as", TokenKind::As },
        Word { "async", TokenKind::Async },
        Word { "await", TokenKind::Await },
        Word { "become", TokenKind::Reserved },
        Word { "break", TokenKind::Break },
        Word { "const", TokenKind::Const },
        Word { "continue", TokenKind::Continue },
        Word { "crate", TokenKind::Crate },
        Word { "default", TokenKind::Reserved },
        Word { "do", TokenKind::Reserved },
        Word { "else", TokenKind::Else },
        Word { "enum", TokenKind::Enum },
        Word { "extern", TokenKind::Reserved },
        Word { "false", TokenKind::False },
        Word { "final", TokenKind::Reserved },
        Word { "fn", TokenKind::Fn },
        Word { "for", TokenKind::For },
        Word { "if", TokenKind::If },
        Word { "impl", TokenKind::Impl },
        Word { "in", TokenKind::In },
        Word { "is", TokenKind::Is },
        Word { "let", TokenKind::Let },
        Word { "loop", TokenKind::Loop },
        Word { "macro", TokenKind::Reserved },
        Word { "match", TokenKind::Match },
        Word { "mod", TokenKind::Mod },
        Word { "move", TokenKind::Move },
        Word { "mut", TokenKind::Reserved },
        Word { "not", TokenKind::Not },
        Word { "offsetof", TokenKind::Reserved },
        Word { "override", TokenKind::Reserved },
        Word { "priv", TokenKind::Reserved },
        Word { "proc", TokenKind::Reserved },
        Word { "pub", TokenKind::Pub },
        Word { "pure", TokenKind::Reserved },
        Word { "ref", TokenKind::Reserved },
        Word { "return", TokenKind::Return },
        Word { "select", TokenKind::Select },
        Word { "self", TokenKind::SelfValue },
        Word { "sizeof", TokenKind::Reserved },
        Word { "static", TokenKind::Reserved },
        Word { "struct", TokenKind::Struct },
        Word { "super", TokenKind::Super },
        Word { "true", TokenKind::True },
        Word { "typeof", TokenKind::Reserved },
        Word { "unsafe", TokenKind::Reserved },
        Word { "use", TokenKind::Use },
        Word { "virtual", TokenKind::Reserved },
        Word { "while", TokenKind::While },
        Word { "yield", TokenKind::Yield },
    };

    // The binary search compares bytes, so uppercase sorts before lowercase and `Self` has to stay
    // first in the table. A word placed out of order could be missed and would then lex as a plain
    // identifier. Matching is exact: `selfish` finds no entry and gives Ident.
    TokenKind word_kind(std::string_view text)
    {
        auto const* it = std::lower_bound(
            WORDS.begin(), WORDS.end(), text, [](Word const& w, std::string_view t) { return w.text < t; });
        return it != WORDS.end() && it->text == text ? it->kind : TokenKind::Ident;
    }

    // Pairs the spelling written after a number with its enum value. `number` scans these
    // linearly, so their order does not matter.
    struct SuffixName {
        std::string_view text;
        Suffix suffix;
    };
    constexpr std::array SUFFIXES = {
        SuffixName { "u8", Suffix::U8 },
        SuffixName { "u16", Suffix::U16 },
        SuffixName { "u32", Suffix::U32 },
        SuffixName { "u64", Suffix::U64 },
        SuffixName { "i8", Suffix::I8 },
        SuffixName { "i16", Suffix::I16 },
        SuffixName { "i32", Suffix::I32 },
        SuffixName { "i64", Suffix::I64 },
        SuffixName { "f32", Suffix::F32 },
        SuffixName { "f64", Suffix::F64 },
    };

    // Gives -1 both for a character that is no digit at all and for one too large for the base:
    // `a` is 10 in base 16 but -1 in base 10, and `8` is -1 in base 8. Callers use the negative
    // result as their stop condition.
    int digit_value(char c, unsigned base)
    {
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        return v >= 0 && static_cast<unsigned>(v) < base ? v : -1;
    }

    // Accepts `_` as well as letters and digits, so it is the ASCII half of `ident_continue`.
    // Suffixes, identifiers and labels are all scanned with it.
    bool ascii_alnum(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

    /// What a quoted literal holds, which decides the escapes it takes.
    enum class Quoted : uint8_t { String, ByteString, Char, Byte, Template };

    bool is_byte_form(Quoted q)
    {
        return q == Quoted::ByteString || q == Quoted::Byte;
    }

    // Carries no data: `fault` stores the error in `m_out` before throwing, and `run` is the one
    // place that catches this.
    struct Stop { };

    // Works for a single `run`, which moves `m_out` out and leaves `m_at` at the end of the text.
    class Lexer {
    public:
        Lexer(std::string_view text, Arena& arena)
            : m_text(text)
            , m_arena(arena)
        {
        }

        // Whatever happens, the result ends with an End token, and after an error with Error and
        // then End. Tokens read before the error are kept.
        Lexed run()
        {
            // Offsets are stored as `uint32_t`, so a longer text could not be addressed. This is
            // tested before any span is built, which is why these two tokens carry empty spans.
            if (m_text.size() >= std::numeric_limits<uint32_t>::max()) {
                m_out.error = LexError { {}, "this source is too large (4 GiB or more)" };
                push(TokenKind::Error, {});
                push(TokenKind::End, {});
                return std::move(m_out);
            }
            // Token counts follow the text: a token needs at least one byte.
            m_out.tokens.reserve(m_text.size() / 4 + 2);
            // The first line is skipped up to its newline, which is left for `skip_trivia`. A text
            // made up of that line alone jumps to its end and gives just an End token.
            if (m_text.starts_with("#!")) {
                std::size_t const end = m_text.find('\n');
                m_at = end == std::string_view::npos ? m_text.size() : end;
            } else if (m_text.starts_with("\xEF\xBB\xBF")) {
                // The byte order mark takes three bytes in UTF-8. It is skipped only at the very
                // start, so a `#!` that follows one is not treated as above.
                m_at = 3;
            }
            try {
                check_utf8();
                for (;;) {
                    // Template text must be tried before `skip_trivia`, since blanks and `//`
                    // inside a template are content. Each call to `template_part` either closes
                    // the template or switches it to expression mode, so the mode is looked up
                    // afresh on every turn.
                    if (!m_modes.empty() && m_modes.back().in_template) {
                        template_part();
                        continue;
                    }
                    skip_trivia();
                    if (m_at >= m_text.size()) {
                        // Only an open `${` can get this far: running out of input inside template
                        // text is reported by `template_part`. The span covers the two bytes of
                        // the innermost `${`.
                        if (!m_modes.empty()) {
                            Mode const& mode = m_modes.back();
                            fault({ mode.expression, mode.expression + 2 }, "unclosed `${` in a template string");
                        }
                        break;
                    }
                    token();
                }
            } catch (Stop const&) {
                // The Error token repeats the span of the recorded error, while the End token
                // below sits wherever `m_at` stopped.
                push(TokenKind::Error, m_out.error->span);
            }
            push(TokenKind::End, { here(), here() });
            return std::move(m_out);
        }

    private:
        /// One open template: whether its text or a `${ }` inside it is
        /// being read, the braces open in that expression, and where the
        /// template and the expression started.
        struct Mode {
            // Chooses the reader in `run`: true for `template_part`, false for ordinary tokens.
            bool in_template;
            // Counts plain `{` still open since the last `${`. At zero, the next `}` ends the
            // expression instead of a block.
            uint32_t depth;
            // Offset of the opening backtick, kept for the "unclosed template string" error.
            uint32_t backtick;
            // Offset of the `$` in the latest `${`. It means something only while `in_template` is
            // false.
            uint32_t expression;
        };

        uint32_t here() const { return static_cast<uint32_t>(std::min(m_at, m_text.size())); }
        // Reads past the end give `\0`, so lookahead needs no bounds check. A source may also
        // contain a real NUL byte, so loops that must stop at the end test `at_end` instead of
        // comparing with `\0`.
        char peek(std::size_t ahead = 0) const { return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : '\0'; }
        bool at_end(std::size_t ahead = 0) const { return m_at + ahead >= m_text.size(); }

        // Never returns, and callers rely on that: `escape`, for example, ends in a call to it
        // with no return value after. The first error ends the lexing, so `m_out.error` is set
        // once at most.
        [[noreturn]] void fault(Span span, std::string message)
        {
            m_out.error = LexError { span, std::move(message) };
            throw Stop {};
        }

        // The reference points into the token vector and is good only until the next push, so
        // callers fill in the text or value at once.
        Token& push(TokenKind kind, Span span)
        {
            Token& t = m_out.tokens.emplace_back();
            t.kind = kind;
            t.span = span;
            return t;
        }

        // Ends the span at the current position, so `m_at` has to be moved past the token before
        // this is called.
        Span from(std::size_t start) const { return { static_cast<uint32_t>(start), here() }; }

        // Decodes the character at `m_at` without moving. It needs at least one byte left, and
        // `m_at` on the first byte of a character. The cast to `unsigned char` keeps a byte such
        // as 0xFF from being sign-extended in the hex text.
        utf8::Decoded decode_here()
        {
            utf8::Decoded const d = utf8::decode(m_text, m_at);
            if (!d.valid) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(m_text[m_at]));
                fault({ here(), here() + 1 }, std::string("this source is not valid UTF-8 (byte ") + hex + ")");
            }
            return d;
        }

        /// The whole source is checked first, so comments and strings hold
        /// only valid text.
        void check_utf8()
        {
            // The scan moves `m_at` itself because `decode_here` reads and reports errors there.
            // It starts from 0, so a skipped `#!` line is checked too, and the saved position is
            // put back at the end.
            std::size_t const resume = m_at;
            for (m_at = 0; m_at < m_text.size();) {
                if (static_cast<unsigned char>(m_text[m_at]) < 0x80) {
                    ++m_at;
                    continue;
                }
                m_at += decode_here().length;
            }
            m_at = resume;
        }

        // --- Whitespace and comments -------------------------------------

        void skip_trivia()
        {
            while (!at_end()) {
                char const c = peek();
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                    ++m_at;
                } else if (c == '/' && peek(1) == '/') {
                    line_comment();
                } else if (c == '/' && peek(1) == '*') {
                    block_comment();
                } else if (static_cast<unsigned char>(c) >= 0x80) {
                    utf8::Decoded const d = decode_here();
                    if (!white_space(d.scalar))
                        return;
                    m_at += d.length;
                } else {
                    return;
                }
            }
        }

        void line_comment()
        {
            std::size_t const start = m_at;
            // The newline itself is not consumed; `skip_trivia` takes it as a blank on its next
            // turn.
            std::size_t end = m_text.find('\n', m_at);
            if (end == std::string_view::npos)
                end = m_text.size();
            std::string_view body = m_text.substr(start, end - start);
            m_at = end;
            // Exactly three slashes make an outer doc comment; four or more, as in a ruled line,
            // make a plain one.
            bool const outer = body.starts_with("///") && !body.starts_with("////");
            bool const inner = body.starts_with("//!");
            if (!outer && !inner)
                return;
            std::string_view text = body.substr(3);
            // With CRLF line ends the `\r` sits before the newline that was searched for, so it is
            // cut from the doc text. The comment's span still covers it.
            if (text.ends_with('\r'))
                text.remove_suffix(1);
            doc(start, text, inner);
        }

        void block_comment()
        {
            std::size_t const start = m_at;
            std::size_t const close = m_text.find("*/", start + 2);
            if (close == std::string_view::npos)
                fault({ static_cast<uint32_t>(start), static_cast<uint32_t>(start + 2) }, "unterminated block comment");
            m_at = close + 2;
            std::string_view const body = m_text.substr(start, close - start);
            // `/**/` and `/***` are plain comments.
            bool const outer = body.starts_with("/**") && body.size() > 3 && body[3] != '*';
            bool const inner = body.starts_with("/*!");
            if (outer || inner)
                doc(start, body.substr(3), inner);
        }

        // Stores the number of tokens so far, which is the index the next token will get; a doc
        // comment ahead of two existing tokens' successor therefore records 2. `m_at` must already
        // be past the comment, because the span ends there.
        void doc(std::size_t start, std::string_view text, bool inner)
        {
            m_out.docs.push_back(DocComment { static_cast<uint32_t>(m_out.tokens.size()), from(start), text, inner });
        }

        // --- Tokens ------------------------------------------------------

        void token()
        {
            std::size_t const start = m_at;
            char const c = peek();
            if (c >= '0' && c <= '9')
                return number();
            if (c == '"')
                return string(Quoted::String, start);
            if (c == '\'')
                return quote();
            if (c == '`')
                return template_open();
            // The two `b` forms have to be tested before identifiers, since `b` can also start a
            // name. A `b` with no quote right after it falls through to `identifier`.
            if (c == 'b' && peek(1) == '\'')
                return character(Quoted::Byte, start, 2);
            if (c == 'b' && peek(1) == '"')
                return string(Quoted::ByteString, start);
            // Non-ASCII bytes are let in here so that they can be decoded first and judged as
            // whole characters. One that cannot start a name is reported with a span covering all
            // its bytes.
            if (static_cast<unsigned char>(c) >= 0x80 || ident_start(static_cast<unsigned char>(c))) {
                utf8::Decoded const d = decode_here();
                if (ident_start(d.scalar))
                    return identifier();
                fault({ here(), static_cast<uint32_t>(m_at + d.length) },
                    "unexpected character `" + printable(d.scalar) + "`");
            }
            punctuation();
        }

        void identifier()
        {
            std::size_t const start = m_at;
            while (!at_end()) {
                char const c = peek();
                if (static_cast<unsigned char>(c) < 0x80) {
                    if (!ascii_alnum(c))
                        break;
                    ++m_at;
                    continue;
                }
                utf8::Decoded const d = decode_here();
                if (!ident_continue(d.scalar))
                    break;
                m_at += d.length;
            }
            std::string_view const text = m_text.substr(start, m_at - start);
            // A lone `_` gets its own token kind and no text; `_a` or `__` goes on as an ordinary
            // identifier.
            if (text == "_") {
                push(TokenKind::Underscore, from(start));
                return;
            }
            // Keywords and reserved words get their text as well, so the spelling stays available
            // whatever the kind. The text is a slice of the source, as names have no escapes to
            // decode.
            Token& t = push(word_kind(text), from(start));
            t.set_text(text);
        }

        // Takes the longest operator that fits, so three-character forms are tried before two and
        // two before one: `..=` is one token, while `===` gives EqEq and then Eq. Near the end of
        // the text `n` and `n2` are `\0`, which matches no operator and leaves the shorter form.
        void punctuation()
        {
            std::size_t const start = m_at;
            char const c = peek();
            char const n = peek(1);
            char const n2 = peek(2);
            // These helpers move `m_at` before calling `from`, which gives the token its full
            // width.
            auto one = [&](TokenKind k) {
                m_at += 1;
                push(k, from(start));
            };
            auto two = [&](TokenKind k) {
                m_at += 2;
                push(k, from(start));
            };
            auto three = [&](TokenKind k) {
                m_at += 3;
                push(k, from(start));
            };
            switch (c) {
            case '(':
                return one(TokenKind::OpenParen);
            case ')':
                return one(TokenKind::CloseParen);
            case '[':
                return one(TokenKind::OpenBracket);
            case ']':
                return one(TokenKind::CloseBracket);
            case '{':
                // Braces are counted only inside a template expression. In a template holding `${
                // {x} }`, the inner `{` raises the depth to 1, the first `}` brings it back to 0,
                // and the second one ends the expression.
                if (!m_modes.empty())
                    ++m_modes.back().depth;
                return one(TokenKind::OpenBrace);
            case '}':
                if (!m_modes.empty()) {
                    if (m_modes.back().depth == 0) {
                        // Hands control back to `template_part` for the text after the `}`. The
                        // mode stays on the stack until the closing backtick.
                        m_modes.back().in_template = true;
                        return one(TokenKind::TemplateExprClose);
                    }
                    --m_modes.back().depth;
                }
                return one(TokenKind::CloseBrace);
            case ',':
                return one(TokenKind::Comma);
            case ';':
                return one(TokenKind::Semi);
            case ':':
                return n == ':' ? two(TokenKind::ColonColon) : one(TokenKind::Colon);
            case '.':
                if (n == '.')
                    return n2 == '=' ? three(TokenKind::DotDotEq) : two(TokenKind::DotDot);
                return one(TokenKind::Dot);
            case '=':
                if (n == '=')
                    return two(TokenKind::EqEq);
                if (n == '>')
                    return two(TokenKind::FatArrow);
                return one(TokenKind::Eq);
            case '!':
                return n == '=' ? two(TokenKind::NotEq) : one(TokenKind::Bang);
            case '<':
                if (n == '<')
                    return n2 == '=' ? three(TokenKind::ShlEq) : two(TokenKind::Shl);
                return n == '=' ? two(TokenKind::Le) : one(TokenKind::Lt);
            case '>':
                if (n == '>')
                    return n2 == '=' ? three(TokenKind::ShrEq) : two(TokenKind::Shr);
                return n == '=' ? two(TokenKind::Ge) : one(TokenKind::Gt);
            case '+':
                return n == '=' ? two(TokenKind::PlusEq) : one(TokenKind::Plus);
            case '-':
                if (n == '>')
                    return two(TokenKind::Arrow);
                return n == '=' ? two(TokenKind::MinusEq) : one(TokenKind::Minus);
            case '*':
                if (n == '/')
                    fault({ here(), here() + 2 }, "`*/` closes no comment: block comments do not nest");
                return n == '=' ? two(TokenKind::StarEq) : one(TokenKind::Star);
            case '/':
                return n == '=' ? two(TokenKind::SlashEq) : one(TokenKind::Slash);
            case '%':
                return n == '=' ? two(TokenKind::PercentEq) : one(TokenKind::Percent);
            case '&':
                if (n == '&')
                    return two(TokenKind::AmpAmp);
                return n == '=' ? two(TokenKind::AmpEq) : one(TokenKind::Amp);
            case '|':
                if (n == '|')
                    return two(TokenKind::PipePipe);
                return n == '=' ? two(TokenKind::PipeEq) : one(TokenKind::Pipe);
            case '^':
                return n == '=' ? two(TokenKind::CaretEq) : one(TokenKind::Caret);
            case '?':
                return one(TokenKind::Question);
            case '#':
                return one(TokenKind::Pound);
            case '@':
                return one(TokenKind::At);
            case '$':
                return one(TokenKind::Dollar);
            case '~':
                return one(TokenKind::Tilde);
            default:
                break;
            }
            fault({ here(), here() + 1 }, "unexpected character `" + printable(static_cast<unsigned char>(c)) + "`");
        }

        // --- Numbers -----------------------------------------------------

        void number()
        {
            std::size_t const start = m_at;
            unsigned base = 10;
            if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'o' || peek(1) == 'b')) {
                base = peek(1) == 'x' ? 16 : peek(1) == 'o' ? 8 : 2;
                m_at += 2;
            }
            uint64_t value = 0;
            bool overflow = false;
            bool any_digit = false;
            while (!at_end()) {
                char const c = peek();
                // A separator may directly follow a base prefix, as in `0x_ff`. `0x_` alone still
                // fails below, because `_` does not set `any_digit`.
                if (c == '_' && (any_digit || base != 10)) {
                    ++m_at;
                    continue;
                }
                int const d = digit_value(c, base);
                if (d < 0)
                    break;
                any_digit = true;
                // Tests for overflow before multiplying. For 18446744073709551615 the last step
                // compares 1844674407370955161 with (max - 5) / 10, which is equal and fits; with
                // a final 6 the limit drops to 1844674407370955160 and the flag is set. Scanning
                // goes on so that the token covers all digits, but `value` then no longer means
                // the number written.
                if (value > (std::numeric_limits<uint64_t>::max() - static_cast<unsigned>(d)) / base)
                    overflow = true;
                else
                    value = value * base + static_cast<unsigned>(d);
                ++m_at;
            }
            if (!any_digit)
                fault(
                    from(start), "this number has no digits after its `" + std::string(m_text.substr(start, 2)) + "`");

            bool is_float = false;
            // A fraction or exponent exists only in base 10. In base 16 an `e` has already been
            // taken as a digit.
            if (base == 10) {
                if (peek() == '.' && !fraction_blocked())
                    is_float = fraction();
                if (peek() == 'e' && exponent_follows())
                    is_float = exponent();
            }

            std::size_t const suffix_start = m_at;
            // Takes every letter, digit and `_` that touches the number, so a wrong suffix is
            // reported whole instead of becoming a separate identifier.
            while (!at_end() && ascii_alnum(peek()))
                ++m_at;
            std::string_view const suffix_text = m_text.substr(suffix_start, m_at - suffix_start);
            Span const suffix_span { static_cast<uint32_t>(suffix_start), here() };
            Suffix suffix = Suffix::None;
            if (!suffix_text.empty()) {
                // Reached only in base 2 or 8, as the other bases consume all decimal digits
                // earlier: `0b102` stops after `10` and reports `2`.
                if (suffix_text[0] >= '0' && suffix_text[0] <= '9')
                    fault(suffix_span,
                        "invalid digit `" + std::string(1, suffix_text[0]) + "` in a base " + std::to_string(base)
                            + " number");
                auto const* found = std::find_if(
                    SUFFIXES.begin(), SUFFIXES.end(), [&](SuffixName const& s) { return s.text == suffix_text; });
                if (found == SUFFIXES.end())
                    fault(suffix_span, "unknown number suffix `" + std::string(suffix_text) + "`");
                suffix = found->suffix;
            }
            bool const float_suffix = suffix == Suffix::F32 || suffix == Suffix::F64;
            // Applies to forms such as `0b1f32`. In base 16 the letters and digits of `f32` are
            // hex digits, so `0x1f32` is simply an integer.
            if (float_suffix && base != 10)
                fault(from(start), "a base " + std::to_string(base) + " number cannot be a float");
            if (is_float && suffix != Suffix::None && !float_suffix)
                fault(suffix_span, "a float cannot take the suffix `" + std::string(suffix_text) + "`");

            // A float suffix alone is enough: `1f32` is a Float. Its value is read again from the
            // text up to the suffix, so an overflow flagged in the digit loop has no effect on it.
            if (is_float || float_suffix) {
                Token& t = push(TokenKind::Float, from(start));
                t.suffix = suffix;
                t.real = read_float(start, suffix_start);
                return;
            }
            Token& t = push(TokenKind::Integer, from(start));
            t.suffix = suffix;
            t.integer = value;
            t.overflow = overflow;
        }

        /// A `.` after digits starts a fraction unless a letter, `_` or
        /// another `.` follows it (a method, a field or a range).
        bool fraction_blocked() const
        {
            // A `.` that ends the text counts as a fraction, so `1.` there is a Float.
            if (at_end(1))
                return false;
            char const n = peek(1);
            if (n == '.' || n == '_' || (n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z'))
                return true;
            // Applies the rule for letters to non-ASCII names too. It calls `utf8::decode`
            // directly because the character lies one byte past `m_at`.
            if (static_cast<unsigned char>(n) >= 0x80) {
                utf8::Decoded const d = utf8::decode(m_text, m_at + 1);
                return d.valid && ident_start(d.scalar);
            }
            return false;
        }

        bool fraction()
        {
            // Steps over the `.`; no digit has to follow, and `read_float` deals with that form.
            ++m_at;
            bool any = false;
            while (!at_end() && ((peek() >= '0' && peek() <= '9') || (peek() == '_' && any))) {
                any = any || peek() != '_';
                ++m_at;
            }
            return true;
        }

        // Requires a digit after the `e`, with an optional sign between them. Without one, as in
        // `1e` or `1e+x`, the `e` is left to be read as a suffix and is reported as unknown.
        bool exponent_follows() const
        {
            char const n = peek(1);
            if (n >= '0' && n <= '9')
                return true;
            return (n == '+' || n == '-') && peek(2) >= '0' && peek(2) <= '9';
        }

        bool exponent()
        {
            ++m_at;
            if (peek() == '+' || peek() == '-')
                ++m_at;
            while (!at_end() && ((peek() >= '0' && peek() <= '9') || peek() == '_'))
                ++m_at;
            return true;
        }

        // Parses the text from `start` to `end`, suffix excluded, as a double even when the suffix
        // is `f32`. Separators are dropped first because `from_chars` does not accept them:
        // `1_000.` becomes `1000.` and then `1000.0`.
        double read_float(std::size_t start, std::size_t end)
        {
            std::string digits;
            for (std::size_t i = start; i < end; ++i) {
                if (m_text[i] != '_')
                    digits.push_back(m_text[i]);
            }
            if (digits.ends_with('.'))
                digits.push_back('0');
            double value = 0;
            auto const [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (ec == std::errc::result_out_of_range) {
                // Too small a number reads as zero; too large is a fault.
                std::size_t const e = digits.find('e');
                if (e != std::string::npos && digits[e + 1] == '-')
                    return 0.0;
                fault({ static_cast<uint32_t>(start), static_cast<uint32_t>(end) },
                    "out of range for `f64`: `" + std::string(m_text.substr(start, end - start)) + "`");
            }
            if (ec != std::errc() || ptr != digits.data() + digits.size())
                fault({ static_cast<uint32_t>(start), static_cast<uint32_t>(end) }, "malformed float");
            return value;
        }

        // --- Quoted forms ------------------------------------------------

        /// Reads one escape after a backslash into `out` (UTF-8 for text,
        /// a raw byte for byte forms). False for a line continuation,
        /// which adds nothing.
        bool escape(Quoted quoted, std::string& out)
        {
            std::size_t const start = m_at;
            ++m_at;
            // A backslash as the last byte is not reported here; the calling reader then finds the
            // end of the text and reports an unterminated literal.
            if (at_end())
                return false;
            char const c = peek();
            auto simple = [&](char v) {
                ++m_at;
                out.push_back(v);
                return true;
            };
            switch (c) {
            case 'n':
                return simple('\n');
            case 'r':
                return simple('\r');
            case 't':
                return simple('\t');
            case '\\':
                return simple('\\');
            case '0':
                return simple('\0');
            case '\'':
                return simple('\'');
            case '"':
                return simple('"');
            case '`':
            case '$':
                // The backtick and `$` have a meaning only in templates, so elsewhere escaping
                // them is an unknown escape.
                if (quoted == Quoted::Template)
                    return simple(c);
                break;
            case 'x':
                return hex_escape(quoted, start, out);
            case 'u':
                return unicode_escape(quoted, start, out);
            case '\n':
            case '\r':
                // A character or byte literal cannot be continued on another line, so there a
                // backslash before a newline is an unknown escape.
                if (quoted == Quoted::Char || quoted == Quoted::Byte)
                    break;
                if (c == '\r' && peek(1) != '\n')
                    break;
                // Steps over LF or the CRLF pair. A `\r` without `\n` was turned away just above.
                m_at += c == '\r' ? 2 : 1;
                skip_continuation_blanks();
                return false;
            default:
                break;
            }
            utf8::Decoded const d = decode_here();
            fault({ static_cast<uint32_t>(start), static_cast<uint32_t>(m_at + d.length) },
                "unknown escape `\\" + printable(d.scalar) + "`");
        }

        // Skips all white space, further line breaks included, so a backslash at a line's end
        // joins it to the next visible character: `a\`, a newline and an indented `b` read as
        // `ab`. It also stops at the closing quote.
        void skip_continuation_blanks()
        {
            while (!at_end()) {
                utf8::Decoded const d = decode_here();
                if (!white_space(d.scalar))
                    return;
                m_at += d.length;
            }
        }

        bool hex_escape(Quoted quoted, std::size_t start, std::string& out)
        {
            ++m_at;
            int const high = digit_value(peek(), 16);
            // The second digit is looked at only if the first was good. `\x41` gives 4 * 16 + 1 =
            // 65, the letter `A`.
            int const low = high < 0 ? -1 : digit_value(peek(1), 16);
            if (high < 0 || low < 0)
                fault({ static_cast<uint32_t>(start), here() }, "`\\x` takes exactly two hex digits");
            m_at += 2;
            unsigned const value = static_cast<unsigned>(high * 16 + low);
            // In text a byte above 0x7F on its own would break the UTF-8 being built in `out`.
            // Byte forms hold raw bytes and may use the full range up to 0xFF.
            if (!is_byte_form(quoted) && value > 0x7F)
                fault(from(start),
                    "`" + std::string(m_text.substr(start, 4)) + "` is out of range: at most `\\x7f` in text");
            out.push_back(static_cast<char>(value));
            return true;
        }

        bool unicode_escape(Quoted quoted, std::size_t start, std::string& out)
        {
            ++m_at;
            if (is_byte_form(quoted))
                fault({ static_cast<uint32_t>(start), here() }, "`\\u{...}` escapes are not allowed in byte literals");
            if (peek() != '{')
                fault({ static_cast<uint32_t>(start), here() }, "`\\u` must be followed by `{`");
            ++m_at;
            uint32_t value = 0;
            int digits = 0;
            while (!at_end() && peek() != '}') {
                int const d = digit_value(peek(), 16);
                // Separators are allowed after the first digit and do not count towards the six.
                if (d < 0 && !(peek() == '_' && digits > 0))
                    fault({ static_cast<uint32_t>(start), here() + 1 }, "`\\u{...}` takes only hex digits");
                if (d >= 0) {
                    // Six hex digits reach at most 0xFFFFFF, so `value` cannot overflow. The finer
                    // limit, such as refusing surrogates and values above 0x10FFFF, is left to
                    // `is_scalar`.
                    if (++digits > 6)
                        fault({ static_cast<uint32_t>(start), here() + 1 }, "`\\u{...}` takes at most six digits");
                    value = value * 16 + static_cast<uint32_t>(d);
                }
                ++m_at;
            }
            if (at_end())
                fault({ static_cast<uint32_t>(start), here() }, "`\\u{` is not closed with `}`");
            ++m_at;
            if (digits == 0)
                fault(from(start), "`\\u{}` needs at least one hex digit");
            if (!utf8::is_scalar(value))
                fault(from(start),
                    "`" + std::string(m_text.substr(start, m_at - start)) + "` is not a Unicode scalar value");
            utf8::append(out, value);
            return true;
        }

        /// Copies one source character of a quoted form into `out`, with
        /// CRLF read as LF.
        void literal_char(Quoted quoted, std::string& out)
        {
            // A string therefore has the same value whichever line ends its file uses. A `\r`
            // without `\n` after it is kept as written.
            if (peek() == '\r' && peek(1) == '\n') {
                out.push_back('\n');
                m_at += 2;
                return;
            }
            utf8::Decoded const d = decode_here();
            if (is_byte_form(quoted) && d.scalar >= 0x80)
                fault({ here(), static_cast<uint32_t>(m_at + d.length) },
                    "a byte literal holds only ASCII characters: write `\\x..` for other bytes");
            out.append(m_text.substr(m_at, d.length));
            m_at += d.length;
        }

        // `start` is the offset of the first byte of the literal, including the `b` of a byte
        // string, so the token and its errors cover the prefix. Line breaks are allowed inside.
        void string(Quoted quoted, std::size_t start)
        {
            m_at = start + (quoted == Quoted::ByteString ? 2 : 1);
            m_scratch.clear();
            for (;;) {
                if (at_end())
                    fault({ static_cast<uint32_t>(start), static_cast<uint32_t>(start + 1) },
                        quoted == Quoted::ByteString ? "unterminated byte string" : "unterminated string");
                char const c = peek();
                if (c == '"')
                    break;
                if (c == '\\')
                    escape(quoted, m_scratch);
                else
                    literal_char(quoted, m_scratch);
            }
            ++m_at;
            Token& t = push(quoted == Quoted::ByteString ? TokenKind::ByteString : TokenKind::String, from(start));
            // `m_scratch` is cleared by the next literal, so the decoded text is copied into the
            // arena before it is given to the token.
            t.set_text(m_arena.copy(m_scratch));
        }

        /// `'` starts a character or a label.
        void quote()
        {
            std::size_t const start = m_at;
            if (peek(1) == '\\')
                return character(Quoted::Char, start, 1);
            if (at_end(1))
                fault({ here(), here() + 1 }, "unterminated character literal");
            if (peek(1) == '\'')
                fault({ here(), here() + 2 }, "empty character literal");
            m_at = start + 1;
            utf8::Decoded const first = decode_here();
            // Uses the decoded length, not one byte, so that a multi-byte character such as `é`
            // finds its closing quote.
            if (m_at + first.length < m_text.size() && m_text[m_at + first.length] == '\'')
                return character(Quoted::Char, start, 1);
            if (!ident_continue(first.scalar))
                fault({ static_cast<uint32_t>(start), static_cast<uint32_t>(m_at + first.length) },
                    "unterminated character literal");
            // The loop starts again at the first character, as `m_at` has not moved past it. It
            // reads the whole word even once a bad character is seen, so the error covers all of
            // it: `'Foo` is reported in full.
            bool label = true;
            while (!at_end()) {
                char const c = peek();
                if (static_cast<unsigned char>(c) < 0x80) {
                    if (!ascii_alnum(c))
                        break;
                    label = label && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
                    ++m_at;
                    continue;
                }
                utf8::Decoded const d = decode_here();
                if (!ident_continue(d.scalar))
                    break;
                label = false;
                m_at += d.length;
            }
            // A quote after a longer word, as in `'ab'`, means a character literal was intended,
            // so this is tested before the label rules.
            if (peek() == '\'')
                fault({ static_cast<uint32_t>(start), here() + 1 }, "a character literal holds exactly one character");
            if (!label)
                fault(from(start), "a label may hold only lowercase ASCII letters and digits");
            Token& t = push(TokenKind::Label, from(start));
            t.set_text(m_text.substr(start + 1, m_at - start - 1));
        }

        // `open` is the length of the opener, 1 for `'` and 2 for `b'`. Exactly one character or
        // escape is read, and a closing quote must follow it, so `b'ab'` fails at the second
        // letter.
        void character(Quoted quoted, std::size_t start, std::size_t open)
        {
            m_at = start + open;
            m_scratch.clear();
            if (at_end() || peek() == '\'')
                fault({ static_cast<uint32_t>(start), here() + (at_end() ? 0 : 1) },
                    at_end() ? "unterminated character literal" : "empty character literal");
            if (peek() == '\\')
                escape(quoted, m_scratch);
            else
                literal_char(quoted, m_scratch);
            if (peek() != '\'')
                fault(from(start),
                    quoted == Quoted::Byte ? "unterminated byte literal" : "unterminated character literal");
            ++m_at;
            Token& t = push(quoted == Quoted::Byte ? TokenKind::Byte : TokenKind::Char, from(start));
            if (quoted == Quoted::Byte) {
                t.integer = m_scratch.empty() ? 0 : static_cast<unsigned char>(m_scratch[0]);
            } else {
                // `m_scratch` holds the one character as UTF-8, whether typed or escaped, and is
                // decoded back to its scalar value. It is not empty here: the forms that add
                // nothing have already failed above.
                utf8::Decoded const d = utf8::decode(m_scratch, 0);
                t.scalar = d.scalar;
            }
        }

        // --- Templates ---------------------------------------------------

        void template_open()
        {
            push(TokenKind::TemplateOpen, { here(), here() + 1 });
            // Pushed before `m_at` moves, so `here()` is still the backtick. Templates nest: one
            // opened inside a `${ }` goes on top, and the outer expression resumes when it is
            // popped.
            m_modes.push_back(Mode { true, 0, here(), 0 });
            ++m_at;
        }

        /// Text up to the next `${` or closing backtick.
        void template_part()
        {
            std::size_t const start = m_at;
            m_scratch.clear();
            for (;;) {
                if (at_end()) {
                    uint32_t const open = m_modes.back().backtick;
                    fault({ open, open + 1 }, "unclosed template string");
                }
                char const c = peek();
                // These delimiters are looked at before escapes and are not consumed in the loop,
                // so the code after it can tell which one ended the text.
                if (c == '`' || (c == '$' && peek(1) == '{'))
                    break;
                if (c == '$')
                    fault({ here(), here() + 1 },
                        "a `$` without `{` in a template string: write `\\$` for a dollar sign");
                if (c == '\\')
                    escape(Quoted::Template, m_scratch);
                else
                    literal_char(Quoted::Template, m_scratch);
            }
            // Tests the source length, not the decoded length: an empty stretch, as between `}`
            // and `${`, gives no token, but one holding only a line continuation gives a
            // TemplateText with empty text.
            if (m_at > start) {
                Token& t = push(TokenKind::TemplateText, from(start));
                t.set_text(m_arena.copy(m_scratch));
            }
            if (peek() == '`') {
                push(TokenKind::TemplateClose, { here(), here() + 1 });
                ++m_at;
                m_modes.pop_back();
                return;
            }
            push(TokenKind::TemplateExprOpen, { here(), here() + 2 });
            // Sets up the mode for the expression and clears what the previous `${ }` of the same
            // template left. `expression` is taken before `m_at` moves, so it points at the `$`.
            m_modes.back().in_template = false;
            m_modes.back().depth = 0;
            m_modes.back().expression = here();
            m_at += 2;
        }

        std::string_view m_text;
        Arena& m_arena;
        std::size_t m_at = 0;
        Lexed m_out;
        std::vector<Mode> m_modes;
        // Buffer reused by strings, characters and template text. Each of them clears it on entry
        // and is finished with it before another token is read.
        std::string m_scratch;
    };

} // namespace

Lexed lex(std::string_view text, Arena& arena)
{
    return Lexer(text, arena).run();
}

// True for reserved words as well as those with a kind of their own. `_` and the empty string are
// not in the table and give false.
bool is_keyword(std::string_view word)
{
    return word_kind(word) != TokenKind::Ident;
}

std::string printable(char32_t scalar)
{
    if (scalar < 0x20 || scalar == 0x7F || (scalar >= 0x80 && scalar < 0xA0)) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(scalar));
        return buffer;
    }
    std::string out;
    utf8::append(out, scalar);
    return out;
}

} // namespace rune::syntax
