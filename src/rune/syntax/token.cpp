/*
 * Maps token kinds and number suffixes to fixed text. describe() supplies the wording for the
 * parser's error messages, and spelling() gives a suffix as it is written after a number. Both are
 * plain switches without state, and the views they return point at string literals, so they stay
 * valid for the whole run.
 */
#include "rune/syntax/token.hpp"

namespace rune::syntax {

// The result is a phrase that fits after "expected" or "found", with an article or backticks
// already in it, so callers must not add quotes. Parser::expect() passes it on as it is, giving
// for example "expected `;`, found an integer". Without a default label, compilers that check
// switches over enums can warn when a new kind has no case.
std::string_view describe(TokenKind kind)
{
    switch (kind) {
    // Reads as part of a sentence, as in "expected `)`, found the end of the source"; there is no
    // source text to quote at this token.
    case TokenKind::End:
        return "the end of the source";
    // Parser::unexpected() handles this kind before it composes a message, and reports the lexer's
    // own error in its place.
    case TokenKind::Error:
        return "an error";
    case TokenKind::Ident:
        return "an identifier";
    case TokenKind::Label:
        return "a label";
    case TokenKind::Underscore:
        return "`_`";
    case TokenKind::Integer:
        return "an integer";
    case TokenKind::Float:
        return "a float";
    case TokenKind::Char:
        return "a character";
    case TokenKind::Byte:
        return "a byte";
    case TokenKind::String:
        return "a string";
    case TokenKind::ByteString:
        return "a byte string";
    // The three pieces of a template share one phrase, so a message does not show which of them
    // was met.
    case TokenKind::TemplateOpen:
    case TokenKind::TemplateText:
    case TokenKind::TemplateClose:
        return "a template string";
    case TokenKind::TemplateExprOpen:
        return "`${`";
    // The same text as for CloseBrace, although the kinds differ: this one closes a `${`. The
    // phrase therefore cannot be used to get back to the kind.
    case TokenKind::TemplateExprClose:
        return "`}`";
    // Parser::unexpected() sends this kind to reserved_word(), which quotes the word itself.
    case TokenKind::Reserved:
        return "a reserved word";
    case TokenKind::As:
        return "`as`";
    case TokenKind::Async:
        return "`async`";
    case TokenKind::Await:
        return "`await`";
    case TokenKind::Break:
        return "`break`";
    case TokenKind::Const:
        return "`const`";
    case TokenKind::Continue:
        return "`continue`";
    case TokenKind::Crate:
        return "`crate`";
    case TokenKind::Else:
        return "`else`";
    case TokenKind::Enum:
        return "`enum`";
    case TokenKind::False:
        return "`false`";
    case TokenKind::Fn:
        return "`fn`";
    case TokenKind::For:
        return "`for`";
    case TokenKind::If:
        return "`if`";
    case TokenKind::Impl:
        return "`impl`";
    case TokenKind::In:
        return "`in`";
    case TokenKind::Is:
        return "`is`";
    case TokenKind::Let:
        return "`let`";
    case TokenKind::Loop:
        return "`loop`";
    case TokenKind::Match:
        return "`match`";
    case TokenKind::Mod:
        return "`mod`";
    case TokenKind::Move:
        return "`move`";
    case TokenKind::Not:
        return "`not`";
    case TokenKind::Pub:
        return "`pub`";
    case TokenKind::Return:
        return "`return`";
    case TokenKind::Select:
        return "`select`";
    // Differs from SelfType only in the capital letter. Parser::segment() puts this phrase at the
    // start of a message: "`self` may only start a path".
    case TokenKind::SelfValue:
        return "`self`";
    case TokenKind::SelfType:
        return "`Self`";
    case TokenKind::Struct:
        return "`struct`";
    case TokenKind::Super:
        return "`super`";
    case TokenKind::True:
        return "`true`";
    case TokenKind::Use:
        return "`use`";
    case TokenKind::While:
        return "`while`";
    case TokenKind::Yield:
        return "`yield`";
    case TokenKind::OpenParen:
        return "`(`";
    case TokenKind::CloseParen:
        return "`)`";
    case TokenKind::OpenBracket:
        return "`[`";
    case TokenKind::CloseBracket:
        return "`]`";
    case TokenKind::OpenBrace:
        return "`{`";
    case TokenKind::CloseBrace:
        return "`}`";
    case TokenKind::Comma:
        return "`,`";
    case TokenKind::Semi:
        return "`;`";
    case TokenKind::Colon:
        return "`:`";
    case TokenKind::ColonColon:
        return "`::`";
    case TokenKind::Dot:
        return "`.`";
    case TokenKind::DotDot:
        return "`..`";
    case TokenKind::DotDotEq:
        return "`..=`";
    case TokenKind::Eq:
        return "`=`";
    case TokenKind::EqEq:
        return "`==`";
    case TokenKind::NotEq:
        return "`!=`";
    case TokenKind::Lt:
        return "`<`";
    case TokenKind::Le:
        return "`<=`";
    case TokenKind::Gt:
        return "`>`";
    case TokenKind::Ge:
        return "`>=`";
    case TokenKind::Plus:
        return "`+`";
    case TokenKind::Minus:
        return "`-`";
    case TokenKind::Star:
        return "`*`";
    case TokenKind::Slash:
        return "`/`";
    case TokenKind::Percent:
        return "`%`";
    case TokenKind::Amp:
        return "`&`";
    case TokenKind::Pipe:
        return "`|`";
    case TokenKind::Caret:
        return "`^`";
    case TokenKind::Bang:
        return "`!`";
    case TokenKind::Shl:
        return "`<<`";
    // When Parser::type() uses up half of such a token, it changes the kind to Gt and moves the
    // span by one, so later messages show `>`.
    case TokenKind::Shr:
        return "`>>`";
    case TokenKind::AmpAmp:
        return "`&&`";
    case TokenKind::PipePipe:
        return "`||`";
    case TokenKind::PlusEq:
        return "`+=`";
    case TokenKind::MinusEq:
        return "`-=`";
    case TokenKind::StarEq:
        return "`*=`";
    case TokenKind::SlashEq:
        return "`/=`";
    case TokenKind::PercentEq:
        return "`%=`";
    case TokenKind::AmpEq:
        return "`&=`";
    case TokenKind::PipeEq:
        return "`|=`";
    case TokenKind::CaretEq:
        return "`^=`";
    case TokenKind::ShlEq:
        return "`<<=`";
    case TokenKind::ShrEq:
        return "`>>=`";
    case TokenKind::FatArrow:
        return "`=>`";
    case TokenKind::Arrow:
        return "`->`";
    case TokenKind::Question:
        return "`?`";
    case TokenKind::Pound:
        return "`#`";
    case TokenKind::At:
        return "`@`";
    case TokenKind::Dollar:
        return "`$`";
    case TokenKind::Tilde:
        return "`~`";
    }
    // Reached only by a value that matches none of the cases; without it the function would end
    // with no return value, which is undefined behaviour.
    return "a token";
}

// Gives the bare suffix without backticks, unlike describe(), so it can be joined directly to
// digits: 7 with U8 reads `7u8`.
std::string_view spelling(Suffix suffix)
{
    switch (suffix) {
    case Suffix::None:
        return "";
    case Suffix::U8:
        return "u8";
    case Suffix::U16:
        return "u16";
    case Suffix::U32:
        return "u32";
    case Suffix::U64:
        return "u64";
    case Suffix::I8:
        return "i8";
    case Suffix::I16:
        return "i16";
    case Suffix::I32:
        return "i32";
    case Suffix::I64:
        return "i64";
    case Suffix::F32:
        return "f32";
    case Suffix::F64:
        return "f64";
    }
    // As in describe(), this serves only values outside the cases above.
    return "";
}

} // namespace rune::syntax
