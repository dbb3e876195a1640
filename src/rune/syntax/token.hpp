#pragma once

#include "rune/source.hpp"

#include <cstdint>
#include <string_view>

namespace rune::syntax {

enum class TokenKind : uint8_t {
    End,
    /// The lexer stopped here; its diagnostic is reported when the parser
    /// reaches this token, so an earlier syntax error wins.
    Error,

    Ident,
    /// `'name`, without the colon.
    Label,
    Underscore,
    Integer,
    Float,
    Char,
    Byte,
    String,
    ByteString,
    TemplateOpen,
    TemplateText,
    TemplateExprOpen,
    TemplateExprClose,
    TemplateClose,
    /// A word kept back for later use (`mut`, `static`, ...); `text` names it.
    Reserved,

    // Keywords.
    As,
    Async,
    Await,
    Break,
    Const,
    Continue,
    Crate,
    Else,
    Enum,
    False,
    Fn,
    For,
    If,
    Impl,
    In,
    Is,
    Let,
    Loop,
    Match,
    Mod,
    Move,
    Not,
    Pub,
    Return,
    Select,
    SelfValue,
    SelfType,
    Struct,
    Super,
    True,
    Use,
    While,
    Yield,

    // Punctuation.
    OpenParen,
    CloseParen,
    OpenBracket,
    CloseBracket,
    OpenBrace,
    CloseBrace,
    Comma,
    Semi,
    Colon,
    ColonColon,
    Dot,
    DotDot,
    DotDotEq,
    Eq,
    EqEq,
    NotEq,
    Lt,
    Le,
    Gt,
    Ge,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Amp,
    Pipe,
    Caret,
    Bang,
    Shl,
    Shr,
    AmpAmp,
    PipePipe,
    PlusEq,
    MinusEq,
    StarEq,
    SlashEq,
    PercentEq,
    AmpEq,
    PipeEq,
    CaretEq,
    ShlEq,
    ShrEq,
    FatArrow,
    Arrow,
    Question,
    Pound,
    At,
    Dollar,
    Tilde,
};

/// The suffix written after a number literal.
enum class Suffix : uint8_t { None, U8, U16, U32, U64, I8, I16, I32, I64, F32, F64 };

/// One token, kept to 24 bytes: a large source makes many of them.
struct Token {
    TokenKind kind = TokenKind::End;
    Suffix suffix = Suffix::None;
    /// An integer literal whose digits do not fit in 64 bits.
    bool overflow = false;
    uint32_t length = 0;
    Span span;
    union {
        uint64_t integer = 0;
        double real;
        char32_t scalar;
        char const* data;
    };

    /// An identifier's or reserved word's name, a string's decoded text (in
    /// the tree's arena or the source).
    std::string_view text() const { return { data, length }; }
    void set_text(std::string_view text)
    {
        data = text.data();
        length = static_cast<uint32_t>(text.size());
    }
};

/// The source form of a token kind, for messages ("`;`", "`fn`", "identifier").
std::string_view describe(TokenKind kind);
/// The source form of a suffix ("u8").
std::string_view spelling(Suffix suffix);

} // namespace rune::syntax
