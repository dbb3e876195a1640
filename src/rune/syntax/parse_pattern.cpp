/*
 * Recursive-descent parsing of patterns into arena nodes. pattern() picks a form from the current
 * token, using one token of lookahead for `#{`, and hands literals, bracketed lists and braced
 * fields to the helpers, which call back into it for nested patterns. Children gather in local
 * vectors and are copied into the arena once their group closes. Errors go through fail(),
 * unexpected() and expect(), and the code after a fail() or unexpected() is written on the basis
 * that they do not return.
 */
#include "rune/syntax/parser_impl.hpp"

namespace rune::syntax::detail {

Pattern const* Parser::pattern()
{
    Span const start = peek().span;
    // Held until this call returns, so each level of nested pattern has its own live guard.
    Nest nest(*this, start);
    switch (kind()) {
    case TokenKind::Underscore: {
        IgnorePattern* p = make<IgnorePattern>();
        p->span = bump().span;
        return p;
    }
    case TokenKind::Minus:
    case TokenKind::Integer:
    case TokenKind::Float:
    case TokenKind::Char:
    case TokenKind::Byte:
    case TokenKind::String:
    case TokenKind::ByteString:
    case TokenKind::True:
    case TokenKind::False:
        return literal_pattern();
    case TokenKind::OpenParen: {
        bump();
        // `()` becomes a literal pattern holding the unit value, not a tuple with no items.
        if (eat(TokenKind::CloseParen)) {
            LiteralExpr* unit = make<LiteralExpr>();
            unit->literal = LiteralKind::Unit;
            unit->span = since(start);
            LiteralPattern* p = make<LiteralPattern>();
            p->literal = unit;
            p->span = unit->span;
            return p;
        }
        std::vector<Pattern const*> items;
        bool rest = false;
        bool comma = false;
        while (!at(TokenKind::CloseParen)) {
            if (at(TokenKind::DotDot)) {
                bump();
                rest = true;
                // One comma may follow `..`, so `(a, ..,)` parses while `(.., a)` is rejected.
                eat(TokenKind::Comma);
                if (!at(TokenKind::CloseParen))
                    fail(peek().span, "`..` must come last in a pattern");
                break;
            }
            items.push_back(pattern());
            if (!eat(TokenKind::Comma))
                break;
            comma = true;
        }
        expect(TokenKind::CloseParen);
        // Parentheses alone only group: `(a)` yields the inner pattern itself, with a span that
        // leaves out the parentheses. `(a,)` sets comma and `(..)` sets rest, so both stay tuples.
        if (items.size() == 1 && !comma && !rest)
            return items[0];
        SequencePattern* p = make<SequencePattern>(PatternKind::Tuple);
        p->items = m_arena.copy(items);
        p->rest = rest;
        p->span = since(start);
        return p;
    }
    case TokenKind::OpenBracket: {
        bump();
        SequencePattern* p = make<SequencePattern>(PatternKind::Vec);
        pattern_list(TokenKind::CloseBracket, p->items, p->rest);
        p->span = since(start);
        return p;
    }
    case TokenKind::Pound: {
        // Checked before anything is consumed; the two bumps below then take `#` and `{`, since
        // field_patterns() starts after the brace.
        if (kind(1) != TokenKind::OpenBrace)
            unexpected("a pattern");
        bump();
        bump();
        FieldsPattern* p = make<FieldsPattern>(PatternKind::Object);
        field_patterns(p->fields, p->rest, true);
        p->span = since(start);
        return p;
    }
    case TokenKind::Ident:
    case TokenKind::ColonColon:
    case TokenKind::SelfValue:
    case TokenKind::SelfType:
    case TokenKind::Super:
    case TokenKind::Crate: {
        Path const path = this->path();
        if (eat(TokenKind::OpenParen)) {
            SequencePattern* p = make<SequencePattern>(PatternKind::TupleStruct);
            p->path = path;
            pattern_list(TokenKind::CloseParen, p->items, p->rest);
            p->span = since(start);
            return p;
        }
        if (eat(TokenKind::OpenBrace)) {
            FieldsPattern* p = make<FieldsPattern>(PatternKind::Struct);
            p->path = path;
            field_patterns(p->fields, p->rest, false);
            p->span = since(start);
            return p;
        }
        if (at(TokenKind::Bang))
            fail(path.span.to(peek().span), "a macro cannot be a pattern");
        // A lone name such as `x` ends up here too, as a path; nothing at this point separates a
        // new binding from a reference to an existing item.
        PathPattern* p = make<PathPattern>();
        p->path = path;
        p->span = path.span;
        return p;
    }
    case TokenKind::DotDot:
        // These cases have no return or break and would run into the next one if fail() came back.
        fail(peek().span, "`..` may only stand inside `[ ]`, `( )` or `{ }` of a pattern");
    case TokenKind::DotDotEq:
        fail(peek().span, "range patterns are not supported");
    case TokenKind::TemplateOpen:
        fail(peek().span, "a template string cannot be a pattern");
    default:
        unexpected("a pattern");
    }
}

Pattern const* Parser::literal_pattern()
{
    Span const start = peek().span;
    Expr const* lit = nullptr;
    if (eat(TokenKind::Minus)) {
        if (at(TokenKind::Integer)) {
            Token const& t = bump();
            // The sign goes to integer() as a flag together with the token, whereas a float is
            // simply negated below. Both spans start at the `-`.
            lit = integer(t, true, since(start));
        } else if (at(TokenKind::Float)) {
            Token const& t = bump();
            LiteralExpr* f = make<LiteralExpr>();
            f->literal = LiteralKind::Float;
            f->real = -t.real;
            f->span = since(start);
            lit = f;
        } else {
            unexpected("a number after `-`");
        }
    } else {
        lit = literal();
    }
    // Catches `1..5` right after its first bound, so the message names ranges instead of a missing
    // comma or bracket.
    if (at(TokenKind::DotDot) || at(TokenKind::DotDotEq))
        fail(peek().span, "range patterns are not supported");
    LiteralPattern* p = make<LiteralPattern>();
    // The cast is unchecked, so integer() and literal() must both hand back a LiteralExpr here.
    p->literal = static_cast<LiteralExpr const*>(lit);
    p->span = since(start);
    return p;
}

/// The items of `[..]` or `Name(..)` after the opening, up to and with `end`.
void Parser::pattern_list(TokenKind end, List<Pattern const*>& items, bool& rest)
{
    std::vector<Pattern const*> out;
    while (!at(end)) {
        if (at(TokenKind::DotDot)) {
            bump();
            // rest is only ever set to true, never cleared, so the caller's node must start with
            // it false.
            rest = true;
            eat(TokenKind::Comma);
            if (!at(end))
                fail(peek().span, "`..` must come last in a pattern");
            break;
        }
        out.push_back(pattern());
        // Without a comma the list has to end, so `[a b]` stops here and is caught by expect(). A
        // trailing comma is fine, as the loop condition then sees `end`.
        if (!eat(TokenKind::Comma))
            break;
    }
    expect(end);
    items = m_arena.copy(out);
}

/// The fields of `#{..}` (`object`, keys may be quoted) or `Name {..}` after
/// the brace, up to and with the closing one.
void Parser::field_patterns(List<FieldPattern>& fields, bool& rest, bool object)
{
    std::vector<FieldPattern> out;
    // Lives for one brace group, so a nested struct or object pattern starts with its own empty
    // set.
    NameSet seen;
    while (!at(TokenKind::CloseBrace)) {
        if (at(TokenKind::DotDot)) {
            bump();
            rest = true;
            eat(TokenKind::Comma);
            if (!at(TokenKind::CloseBrace))
                fail(peek().span, "`..` must come last in a pattern");
            break;
        }
        Token const& key = field_key(object, seen);
        // The pattern stays null for the shorthand `Name { x }`, and later code must allow for
        // that. A quoted key has no shorthand: `#{"a": p}` parses, `#{"a"}` does not.
        FieldPattern f { key.text(), key.span, key.kind == TokenKind::String, nullptr };
        if (eat(TokenKind::Colon))
            f.pattern = pattern();
        else if (f.quoted)
            unexpected("`:` after a quoted key");
        out.push_back(f);
        if (!eat(TokenKind::Comma))
            break;
    }
    expect(TokenKind::CloseBrace);
    fields = m_arena.copy(out);
}

} // namespace rune::syntax::detail
