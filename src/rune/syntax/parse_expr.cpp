/*
 * Builds expression, block and statement nodes from the token stream by recursive descent. An
 * expression runs down a ladder, from assignment through ranges, binary operators and prefix
 * operators to a primary, and postfix operators then wrap that primary from the inside out. Two
 * things are carried along the way: `m_no_struct`, which says whether a `{` may open a struct
 * literal or must be left for a body, and the depth of each node, which is taken from its children
 * and so can be set only once they are parsed. Child lists are gathered in local vectors and
 * copied into the arena when complete. The code relies on `fail`, `unexpected` and `not_supported`
 * not returning, as many paths have nothing sensible after them.
 */
#include "rune/syntax/parser_impl.hpp"

#include <limits>

namespace rune::syntax::detail {

namespace {

    // A negative `level` marks a token that is no binary operator, which is how `binary` knows
    // where an operand chain ends. `op` has no meaning in that case.
    struct BinaryInfo {
        int level = -1;
        BinaryOp op = BinaryOp::Add;
    };

    // A higher level binds tighter. Casts and comparisons have names because `binary` refuses to
    // chain them; the lowest level is that of `||`, so passing it as the minimum admits every
    // binary operator.
    constexpr int LEVEL_CAST = 13;
    constexpr int LEVEL_COMPARE = 5;
    constexpr int LEVEL_LOWEST = 3;

    /// The binary operators by level, tightest first: `is` and `as` (13),
    /// `* / %`, `+ -`, shifts, `&`, `^`, `|`, comparisons (5), `&&`, `||` (3).
    BinaryInfo binary_info(TokenKind kind)
    {
        switch (kind) {
        case TokenKind::Is:
        case TokenKind::As:
            // The `Add` is only a filler: `binary` builds its own nodes for `is` and `as` and does
            // not read `op` for them.
            return { LEVEL_CAST, BinaryOp::Add };
        case TokenKind::Star:
            return { 11, BinaryOp::Mul };
        case TokenKind::Slash:
            return { 11, BinaryOp::Div };
        case TokenKind::Percent:
            return { 11, BinaryOp::Rem };
        case TokenKind::Plus:
            return { 10, BinaryOp::Add };
        case TokenKind::Minus:
            return { 10, BinaryOp::Sub };
        case TokenKind::Shl:
            return { 9, BinaryOp::Shl };
        case TokenKind::Shr:
            return { 9, BinaryOp::Shr };
        case TokenKind::Amp:
            return { 8, BinaryOp::BitAnd };
        case TokenKind::Caret:
            return { 7, BinaryOp::BitXor };
        case TokenKind::Pipe:
            return { 6, BinaryOp::BitOr };
        case TokenKind::EqEq:
            return { LEVEL_COMPARE, BinaryOp::Eq };
        case TokenKind::NotEq:
            return { LEVEL_COMPARE, BinaryOp::Ne };
        case TokenKind::Lt:
            return { LEVEL_COMPARE, BinaryOp::Lt };
        case TokenKind::Le:
            return { LEVEL_COMPARE, BinaryOp::Le };
        case TokenKind::Gt:
            return { LEVEL_COMPARE, BinaryOp::Gt };
        case TokenKind::Ge:
            return { LEVEL_COMPARE, BinaryOp::Ge };
        case TokenKind::AmpAmp:
            return { 4, BinaryOp::And };
        case TokenKind::PipePipe:
            return { 3, BinaryOp::Or };
        default:
            return {};
        }
    }

    // Tells whether `kind` assigns. `op` is written only for the compound forms, so for a plain
    // `=` it keeps what the caller put there, and `compound` is changed even when the answer is
    // false.
    bool assign_info(TokenKind kind, bool& compound, BinaryOp& op)
    {
        compound = true;
        switch (kind) {
        case TokenKind::Eq:
            compound = false;
            return true;
        case TokenKind::PlusEq:
            op = BinaryOp::Add;
            return true;
        case TokenKind::MinusEq:
            op = BinaryOp::Sub;
            return true;
        case TokenKind::StarEq:
            op = BinaryOp::Mul;
            return true;
        case TokenKind::SlashEq:
            op = BinaryOp::Div;
            return true;
        case TokenKind::PercentEq:
            op = BinaryOp::Rem;
            return true;
        case TokenKind::AmpEq:
            op = BinaryOp::BitAnd;
            return true;
        case TokenKind::PipeEq:
            op = BinaryOp::BitOr;
            return true;
        case TokenKind::CaretEq:
            op = BinaryOp::BitXor;
            return true;
        case TokenKind::ShlEq:
            op = BinaryOp::Shl;
            return true;
        case TokenKind::ShrEq:
            op = BinaryOp::Shr;
            return true;
        default:
            return false;
        }
    }

    bool is_range(TokenKind kind)
    {
        return kind == TokenKind::DotDot || kind == TokenKind::DotDotEq;
    }

    // Must name the same tokens that the switch in `postfix` handles. `unary` uses it to look past
    // a number, so an operator added only there would let the minus fold into a number the
    // operator should bind first.
    bool starts_postfix(TokenKind kind)
    {
        return kind == TokenKind::Dot || kind == TokenKind::OpenParen || kind == TokenKind::OpenBracket
            || kind == TokenKind::Question;
    }

} // namespace

// --- Operators ---------------------------------------------------------------

Expr const* Parser::expr()
{
    // Each full expression opens a `Nest` at its first token, as this is the main entry through
    // which brackets, arguments and bodies recurse.
    Nest nest(*this, peek().span);
    return assignment(nullptr);
}

// `left` is an operand the caller has already parsed, or null to start at the current token.
// `statement` and `match_expr` pass one to resume the ladder after a block-like expression that
// went on with `.` or `?`.
Expr const* Parser::assignment(Expr const* left)
{
    uint32_t const start = left ? left->span.start : peek().span.start;
    Expr const* target = range(left);
    bool compound = false;
    BinaryOp op = BinaryOp::Add;
    if (!assign_info(kind(), compound, op))
        return target;
    AssignExpr* a = make<AssignExpr>();
    a->compound = compound;
    a->op = op;
    a->op_span = bump().span;
    a->target = target;
    // The value is read one rung below assignment, so in `a = b = c` it ends at `b` and the second
    // `=` is still there to be reported below.
    a->value = range(nullptr);
    // This call overwrites `compound` and `op`, which no longer matters because the node copied
    // both before the value was parsed.
    if (assign_info(kind(), compound, op))
        fail(peek().span, "add parentheses: " + std::string(describe(kind())) + " cannot be chained");
    a->span = { start, last_end() };
    deepen(a, a->target, a->value);
    return a;
}

// Either side may be missing: `..5` leaves `start` null, `5..` leaves `end` null, and `..` alone
// leaves both null. Without a range operator the operand itself is returned and no node is made.
Expr const* Parser::range(Expr const* left)
{
    uint32_t const start = left ? left->span.start : peek().span.start;
    Expr const* from = nullptr;
    if (left || !is_range(kind()))
        from = binary(LEVEL_LOWEST, left);
    if (!is_range(kind()))
        return from;
    RangeExpr* r = make<RangeExpr>();
    // The reference is used again after further tokens are consumed, so `bump` must hand out
    // tokens that stay in place.
    Token const& op = bump();
    r->inclusive = op.kind == TokenKind::DotDotEq;
    r->start = from;
    // Whether an end follows is decided by the next token alone. In `for i in 0.. {` the brace
    // does not count as a start, because struct literals are banned in the header, so it is left
    // for the loop body.
    if (starts_expr())
        r->end = binary(LEVEL_LOWEST, nullptr);
    if (r->inclusive && !r->end)
        fail(op.span, "`..=` needs an end");
    if (is_range(kind()))
        fail(peek().span, "add parentheses: " + std::string(describe(kind())) + " cannot be chained");
    r->span = { start, last_end() };
    deepen(r, r->start, r->end);
    return r;
}

// Precedence climbing: operators of at least `min_level` are folded into `lhs`, and a looser one
// is left for the caller. In `1 + 2 * 3` the right side of `+` (10) is read with minimum 11, so it
// takes `2 * 3` whole; in `1 * 2 + 3` the right side of `*` is read with minimum 12 and stops at
// `2`.
Expr const* Parser::binary(int min_level, Expr const* left)
{
    uint32_t const start = left ? left->span.start : peek().span.start;
    Expr const* lhs = left ? left : unary();
    int previous = -1;
    for (;;) {
        BinaryInfo const info = binary_info(kind());
        if (info.level < 0 || info.level < min_level)
            return lhs;
        // `a < b < c` fails here: the right side of the first `<` is read from level 6 up, so the
        // second `<` comes back to this loop with the same level as `previous`. `a < b == c` fails
        // likewise, since all comparisons share a level, while `a < b && c < d` passes because
        // each comparison has its own neighbours.
        if (info.level == previous && (info.level == LEVEL_CAST || info.level == LEVEL_COMPARE))
            fail(peek().span, "add parentheses: " + std::string(describe(kind())) + " cannot be chained");
        previous = info.level;
        Token const& op = bump();
        if (op.kind == TokenKind::Is) {
            IsExpr* is = make<IsExpr>();
            is->negated = eat(TokenKind::Not);
            is->value = lhs;
            // The right side of `is` and `as` is a path, not an operand, so there is no recursion
            // and the loop simply goes on with the new node as its left side.
            is->type = path();
            is->span = { start, last_end() };
            deepen(is, lhs);
            lhs = is;
            continue;
        }
        if (op.kind == TokenKind::As) {
            AsExpr* as = make<AsExpr>();
            as->value = lhs;
            as->type = path();
            as->span = { start, last_end() };
            deepen(as, lhs);
            lhs = as;
            continue;
        }
        BinaryExpr* b = make<BinaryExpr>();
        b->op = info.op;
        b->op_span = op.span;
        b->lhs = lhs;
        // One level above the operator makes it left-associative: for `a - b - c` this reads only
        // `b`, and the next round wraps `a - b` as the left side of the second minus.
        b->rhs = binary(info.level + 1, nullptr);
        b->span = { start, last_end() };
        deepen(b, b->lhs, b->rhs);
        lhs = b;
    }
}

// The operand of a prefix operator is another `unary`, never a binary expression, so `-a * b` is
// `(-a) * b` and `-a.b` is `-(a.b)`.
Expr const* Parser::unary()
{
    Span const start = peek().span;
    if (at(TokenKind::Minus)) {
        // A run such as `!!!x` or `- - x` recurses here without passing through `expr`, so each
        // prefix operator opens its own `Nest`.
        Nest nest(*this, start);
        bump();
        // `-9223372036854775808` is one literal: the minus folds into a
        // number that follows it directly, blanks or not, unless a postfix
        // operator binds the number first (`-1.min(2)` is `-(1.min(2))`).
        if ((at(TokenKind::Integer) || at(TokenKind::Float)) && !starts_postfix(kind(1))) {
            Token const& t = bump();
            if (t.kind == TokenKind::Integer)
                return integer(t, true, since(start));
            LiteralExpr* lit = make<LiteralExpr>();
            lit->literal = LiteralKind::Float;
            lit->real = -t.real;
            lit->span = since(start);
            return lit;
        }
        UnaryExpr* u = make<UnaryExpr>();
        u->op = UnaryOp::Neg;
        u->operand = unary();
        u->span = since(start);
        deepen(u, u->operand);
        return u;
    }
    if (at(TokenKind::Bang)) {
        Nest nest(*this, start);
        bump();
        UnaryExpr* u = make<UnaryExpr>();
        u->op = UnaryOp::Not;
        u->operand = unary();
        u->span = since(start);
        deepen(u, u->operand);
        return u;
    }
    // Tested before `primary`, which would only say that an expression was expected.
    if (at(TokenKind::Amp) || at(TokenKind::AmpAmp) || at(TokenKind::Star))
        fail(start, "references are not supported");
    Expr const* base = primary();
    return postfix(base, start.start);
}

// `start` is passed separately from `base` because `parens` returns the inner expression with its
// own span: for `(a).b` the base begins at `a`, while the field expression must begin at the
// parenthesis.
Expr const* Parser::postfix(Expr const* base, uint32_t start)
{
    Expr const* e = base;
    for (;;) {
        switch (kind()) {
        case TokenKind::OpenParen: {
            bump();
            CallExpr* call = make<CallExpr>();
            call->callee = e;
            call->args = arguments(TokenKind::CloseParen);
            call->span = { start, last_end() };
            // The callee's depth goes in beside the arguments, so a long chain like `f()()()`
            // grows deeper with each call although this loop does not recurse.
            deepen_list(call, call->args, e->depth);
            e = call;
            break;
        }
        case TokenKind::OpenBracket: {
            bump();
            IndexExpr* index = make<IndexExpr>();
            index->object = e;
            {
                // Brackets end any doubt about whose brace it is, so struct literals are allowed
                // again for the index, even inside the header of an `if` or a loop. The scope
                // closes before the loop goes on, so the ban holds again after `]`.
                AllowStruct allow(*this);
                index->index = expr();
            }
            expect(TokenKind::CloseBracket);
            index->span = { start, last_end() };
            deepen(index, index->object, index->index);
            e = index;
            break;
        }
        case TokenKind::Question: {
            bump();
            TryExpr* t = make<TryExpr>();
            t->operand = e;
            t->span = { start, last_end() };
            deepen(t, e);
            e = t;
            break;
        }
        case TokenKind::Dot: {
            bump();
            if (at(TokenKind::Await))
                not_supported(peek().span, "await");
            if (at(TokenKind::Ident)) {
                Token const& name = bump();
                if (at(TokenKind::ColonColon) && kind(1) == TokenKind::Lt)
                    fail(peek().span.to(peek(1).span), "`::<>` (turbofish) is not supported by this interpreter");
                // A name directly followed by `(` is a method call. To call the value of a field
                // one writes `(a.b)(c)`: `parens` yields the field expression and the `(` after it
                // makes a plain call.
                if (at(TokenKind::OpenParen)) {
                    bump();
                    MethodCallExpr* call = make<MethodCallExpr>();
                    call->receiver = e;
                    call->method = Ident { name.text(), name.span };
                    call->args = arguments(TokenKind::CloseParen);
                    call->span = { start, last_end() };
                    deepen_list(call, call->args, e->depth);
                    e = call;
                    break;
                }
                FieldExpr* field = make<FieldExpr>();
                field->object = e;
                field->name = Ident { name.text(), name.span };
                field->span = { start, last_end() };
                deepen(field, e);
                e = field;
                break;
            }
            // A positional field such as `x.0` must be a bare number that fits 32 bits, which
            // keeps the cast below exact. A suffix as in `x.0u8`, or a larger number, falls
            // through to the error at the end.
            if (at(TokenKind::Integer) && peek().suffix == Suffix::None && !peek().overflow
                && peek().integer <= std::numeric_limits<uint32_t>::max()) {
                Token const& index = bump();
                FieldExpr* field = make<FieldExpr>();
                field->object = e;
                // The empty name goes with a positional field; the position itself is in `index`.
                field->name = Ident { {}, index.span };
                field->index = static_cast<uint32_t>(index.integer);
                field->span = { start, last_end() };
                deepen(field, e);
                e = field;
                break;
            }
            // In `x.0.0` the lexer has already joined `0.0` into one float token, so there is no
            // second dot left to parse.
            if (at(TokenKind::Float))
                fail(peek().span,
                    "`" + std::string(text_of(peek().span))
                        + "` reads as one number here: write `(x.0).0` to reach a field of a field");
            unexpected("a field name or a method call");
        }
        default:
            return e;
        }
    }
}

// --- Primary expressions -----------------------------------------------------

bool Parser::starts_expr() const
{
    // Decides for `range` and `jump` whether an optional operand follows. It also lists tokens
    // that can only fail, such as `&`, `*` and `await`, so that `return &x` reaches the precise
    // message in `unary` instead of an error about a leftover token.
    switch (kind()) {
    case TokenKind::Ident:
    case TokenKind::Label:
    case TokenKind::Integer:
    case TokenKind::Float:
    case TokenKind::Char:
    case TokenKind::Byte:
    case TokenKind::String:
    case TokenKind::ByteString:
    case TokenKind::TemplateOpen:
    case TokenKind::True:
    case TokenKind::False:
    case TokenKind::ColonColon:
    case TokenKind::SelfValue:
    case TokenKind::SelfType:
    case TokenKind::Super:
    case TokenKind::Crate:
    case TokenKind::OpenParen:
    case TokenKind::OpenBracket:
    case TokenKind::Pound:
    case TokenKind::Pipe:
    case TokenKind::PipePipe:
    case TokenKind::Minus:
    case TokenKind::Bang:
    case TokenKind::DotDot:
    case TokenKind::DotDotEq:
    case TokenKind::If:
    case TokenKind::Match:
    case TokenKind::Loop:
    case TokenKind::While:
    case TokenKind::For:
    case TokenKind::Break:
    case TokenKind::Continue:
    case TokenKind::Return:
    case TokenKind::Move:
    case TokenKind::Amp:
    case TokenKind::AmpAmp:
    case TokenKind::Star:
    case TokenKind::Async:
    case TokenKind::Await:
    case TokenKind::Yield:
    case TokenKind::Select:
        return true;
    case TokenKind::OpenBrace:
        // Where struct literals are banned a `{` belongs to the body that follows, so it must not
        // be taken as an operand.
        return !m_no_struct;
    default:
        return false;
    }
}

// Chooses by the current token without consuming it; each helper takes its own first token. The
// cases that end in `unexpected` or `not_supported` have no `break`, as control does not come back
// from them.
Expr const* Parser::primary()
{
    switch (kind()) {
    case TokenKind::Integer:
    case TokenKind::Float:
    case TokenKind::Char:
    case TokenKind::Byte:
    case TokenKind::String:
    case TokenKind::ByteString:
    case TokenKind::True:
    case TokenKind::False:
        return literal();
    case TokenKind::TemplateOpen:
        return template_expr();
    case TokenKind::Ident:
    case TokenKind::ColonColon:
    case TokenKind::SelfValue:
    case TokenKind::SelfType:
    case TokenKind::Super:
    case TokenKind::Crate:
        return path_expr();
    case TokenKind::OpenParen:
        return parens();
    case TokenKind::OpenBracket:
        return vector();
    case TokenKind::Pound:
        if (kind(1) == TokenKind::OpenBrace)
            return object();
        if (kind(1) == TokenKind::OpenBracket) {
            std::vector<DocLine> docs;
            Attributes attrs;
            // The attribute is parsed in full only to say what is wrong with it. When it was not
            // `#[test]`, the message takes its span from the last doc line, so `attribute` must
            // have added one.
            attribute(docs, attrs, false);
            fail(attrs.test ? attrs.test_span : docs.back().span,
                attrs.test ? "`#[test]` applies only to functions" : "a doc attribute must stand before an item");
        }
        unexpected("an expression");
    case TokenKind::OpenBrace:
        return block_expr({});
    case TokenKind::Label:
        return labelled();
    case TokenKind::If:
        return if_expr();
    case TokenKind::Match:
        return match_expr();
    case TokenKind::Loop:
        return loop_expr({});
    case TokenKind::While:
        return while_expr({});
    case TokenKind::For:
        return for_expr({});
    case TokenKind::Break:
        return jump(ExprKind::Break);
    case TokenKind::Continue:
        return jump(ExprKind::Continue);
    case TokenKind::Return:
        return jump(ExprKind::Return);
    case TokenKind::Pipe:
    // The lexer gives `||` as one token, which in operand position is a closure without
    // parameters.
    case TokenKind::PipePipe:
    case TokenKind::Move:
        return closure();
    case TokenKind::Async:
        not_supported(peek().span, "async");
    case TokenKind::Await:
        not_supported(peek().span, "await");
    case TokenKind::Yield:
        not_supported(peek().span, "yield");
    case TokenKind::Select:
        not_supported(peek().span, "select");
    case TokenKind::Const:
        if (kind(1) == TokenKind::OpenBrace)
            not_supported(peek().span.to(peek(1).span), "const { }");
        unexpected("an expression");
    default:
        unexpected("an expression");
    }
}

Expr const* Parser::literal()
{
    Token const& t = bump();
    // Integers take a separate way because their range depends on the suffix and on a minus sign
    // that only `unary` knows about.
    if (t.kind == TokenKind::Integer)
        return integer(t, false, t.span);
    LiteralExpr* lit = make<LiteralExpr>();
    lit->span = t.span;
    switch (t.kind) {
    case TokenKind::Float:
        lit->literal = LiteralKind::Float;
        lit->real = t.real;
        break;
    case TokenKind::Char:
        lit->literal = LiteralKind::Char;
        lit->scalar = t.scalar;
        break;
    case TokenKind::Byte:
        lit->literal = LiteralKind::Byte;
        lit->is_unsigned = true;
        lit->bits = t.integer;
        break;
    case TokenKind::String:
        lit->literal = LiteralKind::String;
        lit->text = t.text();
        break;
    case TokenKind::ByteString:
        lit->literal = LiteralKind::ByteString;
        lit->text = t.text();
        break;
    case TokenKind::True:
    case TokenKind::False:
        lit->literal = LiteralKind::Bool;
        lit->boolean = t.kind == TokenKind::True;
        break;
    default:
        break;
    }
    return lit;
}

// Checks the magnitude against the type named by the suffix, with `i64` when there is none. `span`
// covers the minus too when `unary` folded one in, so messages quote the whole literal.
Expr const* Parser::integer(Token const& token, bool negative, Span span)
{
    unsigned bits = 64;
    bool is_unsigned = false;
    switch (token.suffix) {
    case Suffix::U8:
    case Suffix::I8:
        bits = 8;
        break;
    case Suffix::U16:
    case Suffix::I16:
        bits = 16;
        break;
    case Suffix::U32:
    case Suffix::I32:
        bits = 32;
        break;
    default:
        break;
    }
    is_unsigned = token.suffix == Suffix::U8 || token.suffix == Suffix::U16 || token.suffix == Suffix::U32
        || token.suffix == Suffix::U64;
    uint64_t const magnitude = token.integer;
    uint64_t limit = 0;
    // The limit is the largest magnitude allowed for the sign: 255 for `u8`, 127 for `i8` and 128
    // for a negative `i8`. Thus `-128i8` passes and `128i8` fails. For a negative unsigned literal
    // it is 0, so `-1u8` fails but `-0u8` passes. The 64-bit unsigned case is apart because
    // shifting a 64-bit value by 64 is undefined.
    if (is_unsigned)
        limit = negative ? 0 : (bits == 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t { 1 } << bits) - 1);
    else
        limit = (uint64_t { 1 } << (bits - 1)) - (negative ? 0 : 1);
    // `overflow` is tested first, so a number flagged by the lexer is refused whatever `integer`
    // holds.
    if (token.overflow || magnitude > limit) {
        std::string_view const type = token.suffix == Suffix::None ? "i64" : spelling(token.suffix);
        fail(span, "out of range for `" + std::string(type) + "`: `" + std::string(text_of(span)) + "`");
    }
    LiteralExpr* lit = make<LiteralExpr>();
    lit->literal = LiteralKind::Integer;
    lit->is_unsigned = is_unsigned;
    lit->suffix = token.suffix;
    // Unsigned subtraction wraps, which gives the two's complement without signed overflow. The
    // result is 64 bits wide whatever the suffix: `-1i8` is stored with all 64 bits set.
    lit->bits = negative ? uint64_t { 0 } - magnitude : magnitude;
    lit->span = span;
    return lit;
}

// After a path a `!` makes a macro call and a `{` a struct literal. In `if x { .. }` the ban keeps
// the brace for the body, and the path stands alone.
Expr const* Parser::path_expr()
{
    Path const p = path();
    if (at(TokenKind::Bang))
        return macro(p);
    if (at(TokenKind::OpenBrace) && !m_no_struct) {
        bump();
        StructExpr* s = make<StructExpr>();
        s->path = p;
        s->fields = field_inits(false);
        s->span = since(p.span);
        uint16_t deepest = 0;
        // A field given by name only has a null value and counts as depth 0.
        for (FieldInit const& f : s->fields)
            deepest = std::max<uint16_t>(deepest, f.value ? f.value->depth : 0);
        set_depth(s, deepest);
        return s;
    }
    PathExpr* e = make<PathExpr>();
    e->path = p;
    e->span = p.span;
    return e;
}

// Called with the path consumed and the `!` current. An unknown name is refused before its
// arguments are looked at.
Expr const* Parser::macro(Path const& path)
{
    Span const bang = bump().span;
    std::string_view const name = path.single_name();
    Span const head = path.span.to(bang);
    MacroKind macro = MacroKind::Panic;
    if (name == "panic")
        macro = MacroKind::Panic;
    else if (name == "assert")
        macro = MacroKind::Assert;
    else if (name == "assert_eq")
        macro = MacroKind::AssertEq;
    else if (name == "assert_ne")
        macro = MacroKind::AssertNe;
    else
        fail(head, "macro `" + std::string(text_of(path.span)) + "!` is not supported");
    // Any of the three bracket pairs may hold the arguments, and the closing one must match the
    // opening one.
    TokenKind close = TokenKind::CloseParen;
    if (at(TokenKind::OpenBracket))
        close = TokenKind::CloseBracket;
    else if (at(TokenKind::OpenBrace))
        close = TokenKind::CloseBrace;
    else if (!at(TokenKind::OpenParen))
        unexpected("`(`");
    bump();
    MacroExpr* m = make<MacroExpr>();
    m->macro = macro;
    AllowStruct allow(*this);
    std::vector<Expr const*> args;
    while (!at(close)) {
        Span const arg_start = peek().span;
        args.push_back(expr());
        // Taken before the comma is consumed, so that for `assert!(a == b, "m")` the text is
        // exactly `a == b`. It is kept for every macro with an argument, not only for `assert`.
        if (args.size() == 1)
            m->condition_text = text_of(since(arg_start));
        if (!eat(TokenKind::Comma))
            break;
    }
    expect(close);
    // Only a minimum is enforced. Arguments beyond it are kept in `args` and not judged here.
    std::size_t const least = macro == MacroKind::Panic ? 0 : macro == MacroKind::Assert ? 1 : 2;
    if (args.size() < least)
        fail(since(path.span), "`" + std::string(name) + "!` needs " + (least == 1 ? "a condition" : "two values"));
    m->args = m_arena.copy(args);
    m->span = since(path.span);
    deepen_list(m, m->args);
    return m;
}

// Handles three forms: `()` is the unit literal, `(a)` is just `a`, and a comma makes a tuple, so
// `(a,)` has one item.
Expr const* Parser::parens()
{
    Span const start = bump().span;
    AllowStruct allow(*this);
    if (eat(TokenKind::CloseParen)) {
        LiteralExpr* unit = make<LiteralExpr>();
        unit->literal = LiteralKind::Unit;
        unit->span = since(start);
        return unit;
    }
    Expr const* first = expr();
    // No node records the parentheses. They still do their work: `(a < b) < c` is accepted because
    // the inner comparison was parsed by another call of `binary`, with its own `previous`.
    if (eat(TokenKind::CloseParen))
        return first;
    if (!at(TokenKind::Comma))
        unexpected("`,` or `)`");
    std::vector<Expr const*> items { first };
    // The second test stops after a trailing comma, before `expr` would trip over the closing
    // parenthesis.
    while (eat(TokenKind::Comma) && !at(TokenKind::CloseParen))
        items.push_back(expr());
    expect(TokenKind::CloseParen);
    SequenceExpr* t = make<SequenceExpr>(ExprKind::Tuple);
    t->items = m_arena.copy(items);
    t->span = since(start);
    deepen_list(t, t->items);
    return t;
}

Expr const* Parser::vector()
{
    Span const start = bump().span;
    SequenceExpr* v = make<SequenceExpr>(ExprKind::Vec);
    v->items = arguments(TokenKind::CloseBracket);
    v->span = since(start);
    deepen_list(v, v->items);
    return v;
}

Expr const* Parser::object()
{
    Span const start = bump().span;
    // `primary` has already seen that a `{` follows the `#`, so it is dropped without a check.
    bump();
    ObjectExpr* o = make<ObjectExpr>();
    o->fields = field_inits(true);
    o->span = since(start);
    uint16_t deepest = 0;
    for (FieldInit const& f : o->fields)
        deepest = std::max<uint16_t>(deepest, f.value ? f.value->depth : 0);
    set_depth(o, deepest);
    return o;
}

/// The key of a field in a literal or a pattern, checked against the keys
/// before it.
Token const& Parser::field_key(bool allow_quoted, NameSet& seen)
{
    if (!at(TokenKind::Ident) && !(allow_quoted && at(TokenKind::String)))
        unexpected("a field name");
    Token const& key = bump();
    // Keys are compared by their text, so in an object `a` and `"a"` count as the same key.
    if (!seen.insert(key.text()))
        fail(key.span, "field `" + std::string(key.text()) + "` is given twice");
    return key;
}

/// The fields of an object (keys may be quoted) or struct literal after the
/// brace, up to and with the closing one.
List<FieldInit> Parser::field_inits(bool object)
{
    AllowStruct allow(*this);
    std::vector<FieldInit> fields;
    NameSet seen;
    while (!at(TokenKind::CloseBrace)) {
        Token const& key = field_key(object, seen);
        FieldInit f { key.text(), key.span, key.kind == TokenKind::String, nullptr };
        // Without a colon the value stays null and the name stands for itself, as in `{ x }`.
        // Later code must expect that null. A quoted key cannot be shortened this way.
        if (eat(TokenKind::Colon))
            f.value = expr();
        else if (f.quoted)
            unexpected("`:` after a quoted key");
        fields.push_back(f);
        if (!eat(TokenKind::Comma))
            break;
    }
    expect(TokenKind::CloseBrace);
    return m_arena.copy(fields);
}

// Puts text and `${..}` pieces in a list in source order: `a${x}b` gives the text `a`, the
// expression `x` and the text `b`. A text part has a null expression, and an expression part has
// empty text.
Expr const* Parser::template_expr()
{
    Span const start = bump().span;
    TemplateExpr* t = make<TemplateExpr>();
    std::vector<TemplatePart> parts;
    uint16_t deepest = 0;
    for (;;) {
        if (at(TokenKind::TemplateText)) {
            Token const& text = bump();
            parts.push_back(TemplatePart { text.text(), nullptr, text.span });
            continue;
        }
        if (at(TokenKind::TemplateExprOpen)) {
            Span const open = bump().span;
            AllowStruct allow(*this);
            // Exactly one expression is read, so an empty `${}` fails inside `expr`.
            Expr const* e = expr();
            // A backtick here was most likely meant to end the template.
            if (at(TokenKind::TemplateOpen))
                fail(open, "unclosed `${` in a template string: expected `}` before the closing backtick");
            if (!at(TokenKind::TemplateExprClose))
                unexpected("`}`");
            bump();
            parts.push_back(TemplatePart { {}, e, since(open) });
            deepest = std::max(deepest, e->depth);
            continue;
        }
        if (eat(TokenKind::TemplateClose))
            break;
        unexpected("the end of the template string");
    }
    t->parts = m_arena.copy(parts);
    t->span = since(start);
    set_depth(t, deepest);
    return t;
}

// Reads expressions up to and with `end`; the caller has consumed the opening bracket. An empty
// list and a trailing comma are both accepted, and a missing comma shows up as a failed `expect`.
List<Expr const*> Parser::arguments(TokenKind end)
{
    AllowStruct allow(*this);
    std::vector<Expr const*> items;
    while (!at(end)) {
        items.push_back(expr());
        if (!eat(TokenKind::Comma))
            break;
    }
    expect(end);
    return m_arena.copy(items);
}

Expr const* Parser::closure()
{
    Span const start = peek().span;
    ClosureExpr* c = make<ClosureExpr>();
    c->is_move = eat(TokenKind::Move);
    std::vector<Pattern const*> params;
    // `||` is a whole empty parameter list, so no closing `|` may be looked for after it. Written
    // with a blank, `| |` takes the other way and the loop runs zero times.
    if (!eat(TokenKind::PipePipe)) {
        expect(TokenKind::Pipe);
        while (!at(TokenKind::Pipe)) {
            params.push_back(pattern());
            if (!eat(TokenKind::Comma))
                break;
        }
        expect(TokenKind::Pipe);
    }
    c->params = m_arena.copy(params);
    // The body is a full expression and reaches as far as it can: `|x| x + 1` returns the sum.
    c->body = expr();
    c->span = since(start);
    deepen(c, c->body);
    return c;
}

Expr const* Parser::jump(ExprKind k)
{
    Span const start = bump().span;
    JumpExpr* j = make<JumpExpr>(k);
    // `return` takes no label and `continue` no value. A label right after `break` is always its
    // target, never the start of a labelled loop given as the value.
    if (k != ExprKind::Return && at(TokenKind::Label)) {
        Token const& label = bump();
        j->label = Label { label.text(), label.span };
    }
    if (k != ExprKind::Continue && starts_expr())
        j->value = expr();
    j->span = since(start);
    deepen(j, j->value);
    return j;
}

// --- Blocks and control flow -------------------------------------------------

Block const* Parser::block()
{
    // Gathers statements until `}` or until `statement` reports a tail. Struct literals are
    // allowed again inside the braces, even when the block stands in a header that bans them.
    Span const start = expect(TokenKind::OpenBrace).span;
    AllowStruct allow(*this);
    Block* b = make<Block>();
    std::vector<Stmt const*> stmts;
    uint16_t deepest = 0;
    bool done = false;
    while (!done && !at(TokenKind::CloseBrace)) {
        Expr const* tail = nullptr;
        Stmt const* s = statement(tail, done);
        if (tail) {
            b->tail = tail;
            deepest = std::max(deepest, tail->depth);
        }
        // Null means either a lone `;`, after which the loop goes on, or a tail, for which `done`
        // ends it.
        if (!s)
            continue;
        stmts.push_back(s);
        // Neither a `let` value nor a statement expression can be null here, as `statement` parses
        // both before it returns. Item statements add nothing to the depth.
        if (s->kind == StmtKind::Let) {
            deepest = std::max(deepest, static_cast<LetStmt const*>(s)->value->depth);
        } else if (s->kind == StmtKind::Expr) {
            deepest = std::max(deepest, static_cast<ExprStmt const*>(s)->expr->depth);
        }
    }
    expect(TokenKind::CloseBrace);
    b->stmts = m_arena.copy(stmts);
    b->span = since(start);
    // The sum is made in `unsigned` and checked before it is narrowed, so a depth of 65535 becomes
    // 65536 here instead of wrapping to 0.
    if (deepest + 1u > NESTING_LIMIT)
        fail(b->span, "nesting limit of " + std::to_string(NESTING_LIMIT) + " reached");
    b->depth = static_cast<uint16_t>(deepest + 1);
    return b;
}

Expr const* Parser::block_expr(Label label)
{
    // The label belongs to the expression, so the span begins there when there is one. The loops
    // do the same.
    Span const start = label.present() ? label.span : peek().span;
    BlockExpr* e = make<BlockExpr>();
    e->label = label;
    e->block = block();
    e->span = since(start);
    set_depth(e, e->block->depth);
    return e;
}

Expr const* Parser::labelled()
{
    Token const& label = bump();
    if (!at(TokenKind::Colon))
        fail(label.span, "label `" + std::string(text_of(label.span)) + "` is not followed by `:`");
    bump();
    Label const l { label.text(), label.span };
    switch (kind()) {
    case TokenKind::Loop:
        return loop_expr(l);
    case TokenKind::While:
        return while_expr(l);
    case TokenKind::For:
        return for_expr(l);
    case TokenKind::OpenBrace:
        return block_expr(l);
    default:
        unexpected("`loop`, `while`, `for` or a block after the label");
    }
}

// The ban on struct literals lasts for the whole header, so in `if a == b { .. }` the brace after
// `b` opens the body. Parentheses, brackets and blocks inside the header lift it for their own
// contents. `pattern` stays unset without `let`.
Condition Parser::condition()
{
    AllowStruct ban(*this, false);
    Condition c;
    if (eat(TokenKind::Let)) {
        c.pattern = pattern();
        expect(TokenKind::Eq);
    }
    c.expr = expr();
    return c;
}

Expr const* Parser::if_expr()
{
    Span const start = peek().span;
    IfExpr* e = make<IfExpr>();
    std::vector<IfBranch> branches;
    uint16_t deepest = 0;
    // An `else if` goes round this loop instead of recursing, so a long chain is one node with
    // many branches and its length adds no depth.
    for (;;) {
        Span const branch_start = expect(TokenKind::If).span;
        IfBranch branch;
        branch.condition = condition();
        if (!at(TokenKind::OpenBrace))
            unexpected("`{`");
        branch.body = block();
        branch.span = since(branch_start);
        deepest = std::max({ deepest, branch.condition.expr->depth, branch.body->depth });
        branches.push_back(branch);
        if (!eat(TokenKind::Else))
            break;
        // The `if` is left in place for the `expect` at the top of the loop.
        if (at(TokenKind::If))
            continue;
        if (!at(TokenKind::OpenBrace))
            unexpected("`{` or `if` after `else`");
        e->otherwise = block();
        deepest = std::max(deepest, e->otherwise->depth);
        break;
    }
    e->branches = m_arena.copy(branches);
    e->span = since(start);
    set_depth(e, deepest);
    return e;
}

Expr const* Parser::match_expr()
{
    Span const start = bump().span;
    MatchExpr* m = make<MatchExpr>();
    {
        // The ban covers the subject only and must end before the arms, whose bodies may hold
        // struct literals. The `allow` further down is needed as well, since the whole `match` may
        // itself stand in a banned header.
        AllowStruct ban(*this, false);
        m->subject = expr();
    }
    expect(TokenKind::OpenBrace);
    AllowStruct allow(*this);
    std::vector<MatchArm> arms;
    uint16_t deepest = m->subject->depth;
    while (!at(TokenKind::CloseBrace)) {
        MatchArm arm;
        Span const arm_start = peek().span;
        arm.pattern = pattern();
        if (eat(TokenKind::If))
            arm.guard = expr();
        expect(TokenKind::FatArrow);
        // After a block-like body the comma is optional. If `.` or `?` follows, the block was only
        // the first operand, so the rest is parsed from it and the comma is needed again unless
        // the arm is the last.
        if (starts_block_like()) {
            arm.body = block_like();
            if (at(TokenKind::Dot) || at(TokenKind::Question)) {
                arm.body = assignment(postfix(arm.body, arm.body->span.start));
                if (!eat(TokenKind::Comma) && !at(TokenKind::CloseBrace))
                    unexpected("`,` or `}`");
            } else {
                eat(TokenKind::Comma);
            }
        } else {
            arm.body = expr();
            if (!eat(TokenKind::Comma) && !at(TokenKind::CloseBrace))
                unexpected("`,` or `}`");
        }
        arm.span = since(arm_start);
        // The typed zero keeps all three values `uint16_t`, as `std::max` over a list needs a
        // single type.
        deepest = std::max({ deepest, arm.body->depth, arm.guard ? arm.guard->depth : uint16_t { 0 } });
        arms.push_back(arm);
    }
    expect(TokenKind::CloseBrace);
    m->arms = m_arena.copy(arms);
    m->span = since(start);
    set_depth(m, deepest);
    return m;
}

Expr const* Parser::loop_expr(Label label)
{
    Span const start = label.present() ? label.span : peek().span;
    expect(TokenKind::Loop);
    LoopExpr* l = make<LoopExpr>();
    l->label = label;
    // Checked before `block` so that the message names the missing brace.
    if (!at(TokenKind::OpenBrace))
        unexpected("`{`");
    l->body = block();
    l->span = since(start);
    set_depth(l, l->body->depth);
    return l;
}

Expr const* Parser::while_expr(Label label)
{
    Span const start = label.present() ? label.span : peek().span;
    expect(TokenKind::While);
    WhileExpr* w = make<WhileExpr>();
    w->label = label;
    w->condition = condition();
    if (!at(TokenKind::OpenBrace))
        unexpected("`{`");
    w->body = block();
    w->span = since(start);
    // Condition and body lie side by side, so the deeper one counts, not their sum.
    set_depth(w, std::max(w->body->depth, w->condition.expr->depth));
    return w;
}

Expr const* Parser::for_expr(Label label)
{
    Span const start = label.present() ? label.span : peek().span;
    expect(TokenKind::For);
    ForExpr* f = make<ForExpr>();
    f->label = label;
    f->pattern = pattern();
    expect(TokenKind::In);
    {
        // Without the ban, `for x in xs { .. }` would read `xs { .. }` as a struct literal and
        // find no body.
        AllowStruct ban(*this, false);
        f->iterable = expr();
    }
    if (!at(TokenKind::OpenBrace))
        unexpected("`{`");
    f->body = block();
    f->span = since(start);
    set_depth(f, std::max(f->body->depth, f->iterable->depth));
    return f;
}

// A label counts only with a colon after it. Otherwise the ordinary expression path takes it, and
// `labelled` reports the missing colon.
bool Parser::starts_block_like() const
{
    switch (kind()) {
    case TokenKind::If:
    case TokenKind::Match:
    case TokenKind::Loop:
    case TokenKind::While:
    case TokenKind::For:
    case TokenKind::OpenBrace:
        return true;
    case TokenKind::Label:
        return kind(1) == TokenKind::Colon;
    default:
        return false;
    }
}

// Expects `starts_block_like` to have answered yes; any other token ends in `block_expr` and fails
// at the missing brace. It opens its own `Nest` because its callers come here without going
// through `expr`.
Expr const* Parser::block_like()
{
    Nest nest(*this, peek().span);
    switch (kind()) {
    case TokenKind::If:
        return if_expr();
    case TokenKind::Match:
        return match_expr();
    case TokenKind::Loop:
        return loop_expr({});
    case TokenKind::While:
        return while_expr({});
    case TokenKind::For:
        return for_expr({});
    case TokenKind::Label:
        return labelled();
    default:
        return block_expr({});
    }
}

/// One statement of a block. A block's last expression without `;` comes
/// back in `tail` with `done` set. An `if`, `match`, loop or block at the
/// start of a statement ends it there, so `if c {} (a)` is two statements.
Stmt const* Parser::statement(Expr const*& tail, bool& done)
{
    // Attributes come first because they may belong to an item. `start` is taken after them, so a
    // statement's span leaves them out.
    Attributes attrs = attributes(nullptr);
    Span const start = peek().span;
    if (starts_item()) {
        ItemStmt* s = make<ItemStmt>();
        s->item = item(attrs, TokenKind::CloseBrace);
        s->span = since(start);
        return s;
    }
    // No item followed, so there is nothing the test mark could apply to.
    if (attrs.test)
        fail(attrs.test_span, "`#[test]` applies only to functions");
    if (eat(TokenKind::Semi))
        return nullptr;
    if (at(TokenKind::Let)) {
        bump();
        LetStmt* s = make<LetStmt>();
        s->pattern = pattern();
        if (at(TokenKind::Colon))
            fail(peek().span, "a `let` takes no type: write `let name = value;`");
        expect(TokenKind::Eq);
        s->value = expr();
        expect(TokenKind::Semi);
        s->span = since(start);
        return s;
    }
    Expr const* e = nullptr;
    if (starts_block_like()) {
        e = block_like();
        // Only `.` and `?` carry a block-like expression on. With any other token it is complete,
        // so `if c {} -1` is a statement and then a separate `-1`, not a subtraction.
        if (!at(TokenKind::Dot) && !at(TokenKind::Question)) {
            if (at(TokenKind::CloseBrace)) {
                tail = e;
                done = true;
                return nullptr;
            }
            ExprStmt* s = make<ExprStmt>();
            s->expr = e;
            // The `;` is optional here, and whether it was written is recorded.
            s->semicolon = eat(TokenKind::Semi);
            s->span = since(start);
            return s;
        }
        // This continuation enters the ladder at `assignment`, past the `Nest` in `expr`, so it
        // opens one itself.
        Nest nest(*this, peek().span);
        e = assignment(postfix(e, e->span.start));
    } else {
        e = expr();
    }
    // Without a `;` an ordinary expression may only be the last in its block, where it becomes the
    // tail. The brace is left for `block` to consume.
    if (at(TokenKind::CloseBrace)) {
        tail = e;
        done = true;
        return nullptr;
    }
    if (!at(TokenKind::Semi))
        unexpected("`;` or `}`");
    bump();
    ExprStmt* s = make<ExprStmt>();
    s->expr = e;
    s->semicolon = true;
    s->span = since(start);
    return s;
}

} // namespace rune::syntax::detail
