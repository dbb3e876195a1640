/*
 * Turns source text into an arena-held tree by recursive descent. parse() builds a Parser, whose
 * constructor lexes the text, and calls file(); from there module_body() alternates between
 * attributes() and item(), and item() picks a method by the current token. The methods share one
 * cursor, m_pos, and each leaves it just past what it read, so they must run in source order. An
 * error is recorded and then thrown as Stop, which parse() turns into a failed result, so the
 * methods return no error codes. Lists grow in vectors and are copied into the arena once
 * complete.
 */
#include "rune/syntax/parser.hpp"

#include "rune/syntax/parser_impl.hpp"

#include <new>

namespace rune::syntax {

namespace detail {

    // The text is lexed here, before any grammar rule runs. m_tokens is a reference into m_lexed,
    // so m_lexed must be declared, and thereby initialised, before it. A lexer error stays in
    // m_lexed until the parse reaches its Error token and unexpected() reports it.
    Parser::Parser(std::string_view text, SourceId source, Diagnostics& diagnostics, Arena& arena)
        : m_text(text)
        , m_source(source)
        , m_diagnostics(diagnostics)
        , m_arena(arena)
        , m_lexed(lex(text, arena))
        , m_tokens(m_lexed.tokens)
    {
    }

    // --- Errors ----------------------------------------------------------

    void Parser::fail(Span span, std::string message)
    {
        // The error must be recorded before the throw: Stop carries nothing, and parse() catches
        // it without adding a message.
        m_diagnostics.error(m_source, span, std::move(message));
        throw Stop {};
    }

    // Names the current token for the "found" half of a message. Literals, template parts and the
    // end are named by class, so `42` gives "an integer" and no string contents enter the message.
    // Other tokens are quoted from the source.
    std::string Parser::found() const
    {
        Token const& t = peek();
        switch (t.kind) {
        case TokenKind::End:
        case TokenKind::Integer:
        case TokenKind::Float:
        case TokenKind::String:
        case TokenKind::ByteString:
        case TokenKind::TemplateOpen:
        case TokenKind::TemplateText:
        case TokenKind::TemplateClose:
            return std::string(describe(t.kind));
        case TokenKind::Ident:
            return "`" + std::string(t.text()) + "`";
        default:
            return "`" + std::string(text_of(t.span)) + "`";
        }
    }

    void Parser::unexpected(std::string_view what)
    {
        Token const& t = peek();
        // The lexer's own message goes first, since "expected ..., found ..." would hide the real
        // cause. An Error token must come with m_lexed.error set, because it is dereferenced here
        // unchecked.
        if (t.kind == TokenKind::Error) {
            m_diagnostics.error(m_source, m_lexed.error->span, m_lexed.error->message);
            throw Stop {};
        }
        if (t.kind == TokenKind::Reserved)
            reserved_word(t);
        fail(t.span, "expected " + std::string(what) + ", found " + found());
    }

    void Parser::not_supported(Span span, std::string_view feature)
    {
        fail(span, "`" + std::string(feature) + "` is not supported by this interpreter");
    }

    void Parser::reserved_word(Token const& token)
    {
        // The recorded diagnostic is held by reference so that the note for `mut` can be added to
        // it; this has to happen before the throw.
        Diagnostic& d = m_diagnostics.error(
            m_source, token.span, "`" + std::string(token.text()) + "` is a reserved word and cannot be used");
        if (token.text() == "mut")
            d.notes.push_back("every variable can be assigned to: write `let x` without `mut`");
        throw Stop {};
    }

    // Takes the token if it is a `k` and returns it, so callers can use its span; otherwise stops.
    // With `}` where `;` is due, the message is "expected `;`, found `}`".
    Token const& Parser::expect(TokenKind k)
    {
        if (!at(k))
            unexpected(describe(k));
        return bump();
    }

    Parser::Nest::Nest(Parser& parser, Span at)
        : m_parser(parser)
    {
        // Exactly NESTING_LIMIT levels may be open at once. When this throws, the destructor does
        // not run and the count stays raised, which has no effect because parse() discards the
        // parser on Stop.
        if (++parser.m_depth > NESTING_LIMIT)
            parser.fail(at, "nesting limit of " + std::to_string(NESTING_LIMIT) + " reached");
    }

    // Sets a node's height, counted up from its children: a leaf passes 0 and gets 1. Nest bounds
    // only the recursion that is open at a given moment, while this bounds the finished tree,
    // which can also grow by wrapping a node again and again in a loop.
    void Parser::set_depth(Expr* node, uint32_t deepest_child)
    {
        // Compared in 32 bits before the value is narrowed to 16, so an excessive depth cannot
        // wrap round to a small one.
        if (deepest_child + 1 > NESTING_LIMIT)
            fail(node->span, "nesting limit of " + std::to_string(NESTING_LIMIT) + " reached");
        node->depth = static_cast<uint16_t>(deepest_child + 1);
    }

    // `at_least` brings in the depth of a child outside the list. With at_least 3 and items of
    // depth 1 and 5 the node gets 6; with an empty list it gets 4. Unlike in deepen(), the items
    // must not be null.
    void Parser::deepen_list(Expr* node, List<Expr const*> items, uint16_t at_least)
    {
        uint16_t deepest = at_least;
        for (Expr const* item : items)
            deepest = std::max(deepest, item->depth);
        set_depth(node, deepest);
    }

    // --- Files and modules -------------------------------------------------

    File const* Parser::file()
    {
        File* f = make<File>();
        f->module = module_body(TokenKind::End);
        // Covers the whole text, including anything before the first token and after the last,
        // which since() would leave out.
        f->span = { 0, static_cast<uint32_t>(m_text.size()) };
        if (!at(TokenKind::End))
            unexpected("an item");
        return f;
    }

    // Reads items up to `end` but does not take that token; the caller does. If the source ends
    // inside `mod a {`, the End token is not the awaited `}`, so it goes to item(), which reports
    // that an item was expected.
    Module Parser::module_body(TokenKind end)
    {
        std::vector<Item const*> items;
        std::vector<DocLine> inner;
        for (;;) {
            // Attributes come before the check for `end`, so inner docs are collected even in a
            // module with no items. Outer docs that stand just before `end` have no item to join
            // and are dropped.
            Attributes attrs = attributes(&inner);
            if (at(end)) {
                if (attrs.test)
                    fail(attrs.test_span, "`#[test]` applies only to functions");
                break;
            }
            items.push_back(item(attrs, end));
        }
        return Module { m_arena.copy(items), m_arena.copy(inner) };
    }

    // Tells by lookahead alone, without moving the cursor, whether an item begins here. Some first
    // tokens are ambiguous, so `const {` and an `async` without `fn` after it do not count as
    // items.
    bool Parser::starts_item() const
    {
        switch (kind()) {
        case TokenKind::Fn:
        case TokenKind::Struct:
        case TokenKind::Enum:
        case TokenKind::Impl:
        case TokenKind::Mod:
        case TokenKind::Use:
        case TokenKind::Pub:
        case TokenKind::Pound:
            // The extra test concerns `#` only, which needs `[` or `!` after it; the other kinds
            // in this group pass at once.
            return kind() != TokenKind::Pound || kind(1) == TokenKind::OpenBracket || kind(1) == TokenKind::Bang;
        case TokenKind::Const:
            return kind(1) != TokenKind::OpenBrace;
        case TokenKind::Async:
            return kind(1) == TokenKind::Fn;
        default:
            return false;
        }
    }

    // Expects the attributes to have been read already, so the item's span starts at its
    // visibility or keyword and leaves them out. `end` only affects the wording of the error for a
    // token that starts no item.
    Item const* Parser::item(Attributes attrs, TokenKind end)
    {
        Span const start = peek().span;
        Nest nest(*this, start);
        Visibility const vis = visibility();
        // `async` and `const fn` are sent to function() too, which rejects them with a message of
        // their own. A `const` without `fn` goes on to constant() below.
        if (at(TokenKind::Fn) || at(TokenKind::Async) || (at(TokenKind::Const) && kind(1) == TokenKind::Fn))
            return function(attrs, vis, start);
        // Functions have returned by now, so a `#[test]` still pending belongs to another kind of
        // item.
        if (attrs.test)
            fail(attrs.test_span, "`#[test]` applies only to functions");
        Item* other = nullptr;
        switch (kind()) {
        case TokenKind::Struct:
            other = structure(start);
            break;
        case TokenKind::Enum:
            other = enumeration(start);
            break;
        case TokenKind::Impl:
            other = implementation(start);
            break;
        case TokenKind::Mod:
            other = module_item(start);
            break;
        case TokenKind::Use:
            other = use_item(start);
            break;
        case TokenKind::Const:
            other = constant(start);
            break;
        case TokenKind::Ident:
            // `trait` arrives as a plain identifier, so it is recognised by its text. This and the
            // macro check give a clearer message than the general one they would otherwise fall
            // through to.
            if (peek().text() == "trait")
                fail(peek().span, "traits are not supported by this interpreter");
            if (kind(1) == TokenKind::Bang)
                fail(peek().span.to(peek(1).span), "macro `" + std::string(peek().text()) + "!` is not supported");
            [[fallthrough]];
        default:
            unexpected(end == TokenKind::End ? "an item (statements belong in a function)" : "an item");
        }
        // `other` is set here, because each case that leaves it null ends in a call that does not
        // return.
        other->visibility = vis;
        other->attributes = attrs;
        other->span = since(start);
        return other;
    }

    // --- Attributes and visibility -----------------------------------------

    Attributes Parser::attributes(std::vector<DocLine>* inner_docs)
    {
        std::vector<DocLine> docs;
        std::vector<DocLine> dropped_inner;
        Attributes out;
        // Each round takes the doc comments in front of the current token, then at most one
        // attribute. Taking the attribute moves m_pos, so docs between two attributes are found in
        // the next round and source order is kept.
        for (;;) {
            // Doc comments stand before a token; those left behind inside
            // an expression or a statement belong to nothing.
            auto const& all = m_lexed.docs;
            while (m_doc < all.size() && all[m_doc].before < m_pos)
                ++m_doc;
            // m_doc only moves forward, so a comment is handed out once. Inner docs go to the
            // enclosing module's list, or are dropped where the caller passed none.
            while (m_doc < all.size() && all[m_doc].before == m_pos) {
                DocComment const& doc = all[m_doc++];
                (doc.inner ? (inner_docs ? *inner_docs : dropped_inner) : docs)
                    .push_back(DocLine { doc.text, doc.span });
            }
            if (!at(TokenKind::Pound))
                break;
            bool const inner = kind(1) == TokenKind::Bang;
            // A `#` that opens neither `#[` nor `#![` is left in place for the caller to deal
            // with.
            if (kind(1) != TokenKind::OpenBracket && !(inner && kind(2) == TokenKind::OpenBracket))
                break;
            attribute(inner && inner_docs ? *inner_docs : docs, out, inner);
        }
        out.docs = m_arena.copy(docs);
        return out;
    }

    // Reads one attribute from its `#` on; the caller has checked the tokens up to `[`. Two forms
    // are accepted: `doc = "..."`, which adds a line just as a doc comment does, and an outer
    // `test`. Anything else, `#![test]` included, stops the parse.
    void Parser::attribute(std::vector<DocLine>& docs, Attributes& out, bool inner)
    {
        Span const start = bump().span;
        if (inner)
            bump();
        expect(TokenKind::OpenBracket);
        Token const& name = peek();
        if (name.kind != TokenKind::Ident)
            unexpected("an attribute name");
        bump();
        if (name.text() == "doc" && eat(TokenKind::Eq)) {
            Token const& text = peek();
            if (text.kind != TokenKind::String)
                unexpected("a string");
            bump();
            expect(TokenKind::CloseBracket);
            docs.push_back(DocLine { text.text(), since(start) });
            return;
        }
        if (name.text() == "test" && !inner) {
            if (!at(TokenKind::CloseBracket))
                fail(name.span, "attribute `test` takes no arguments");
            bump();
            out.test = true;
            out.test_span = since(start);
            return;
        }
        fail(name.span, "attribute `" + std::string(name.text()) + "` is not supported");
    }

    // Without `pub` nothing is taken and the result is Private. After `pub (` only `crate`,
    // `super` or `self` may follow; the switch merely looks at that word, and the bump after it
    // takes it.
    Visibility Parser::visibility()
    {
        if (!eat(TokenKind::Pub))
            return Visibility::Private;
        if (!at(TokenKind::OpenParen))
            return Visibility::Public;
        Span const open = bump().span;
        Visibility vis = Visibility::Public;
        switch (kind()) {
        case TokenKind::Crate:
            vis = Visibility::Crate;
            break;
        case TokenKind::Super:
            vis = Visibility::Super;
            break;
        case TokenKind::SelfValue:
            vis = Visibility::SelfModule;
            break;
        case TokenKind::In:
            not_supported(open.to(peek().span), "pub(in ...)");
        default:
            unexpected("`crate`, `super` or `self`");
        }
        bump();
        expect(TokenKind::CloseParen);
        return vis;
    }

    // --- Items -------------------------------------------------------------

    Ident Parser::ident(std::string_view what)
    {
        if (!at(TokenKind::Ident))
            unexpected(what);
        Token const& t = bump();
        return Ident { t.text(), t.span };
    }

    // Reads the function from `fn` to the end of its body. Unlike the other item methods it fills
    // in visibility and attributes itself, as implementation() calls it without going through
    // item().
    FnItem* Parser::function(Attributes attrs, Visibility vis, Span start)
    {
        if (at(TokenKind::Async))
            not_supported(peek().span, "async");
        if (at(TokenKind::Const))
            not_supported(peek().span.to(peek(1).span), "const fn");
        expect(TokenKind::Fn);
        FnItem* fn = make<FnItem>();
        fn->visibility = vis;
        fn->attributes = attrs;
        fn->name = ident("a function name");
        if (at(TokenKind::Lt))
            fail(peek().span, "generic parameters are not supported by this interpreter");
        expect(TokenKind::OpenParen);
        std::vector<Pattern const*> params;
        while (!at(TokenKind::CloseParen)) {
            // A leading `self` becomes a path pattern with one segment and marks the function as a
            // method. `fn f(self, a)` thus has two entries in params, the receiver being the
            // first.
            if (params.empty() && at(TokenKind::SelfValue)) {
                fn->is_method = true;
                PathPattern* self = make<PathPattern>();
                Token const& t = bump();
                PathSegment const seg { SegmentKind::SelfValue, t.text(), t.span };
                // `seg` is a local, so the one-element list over it must be copied into the arena
                // before the block ends.
                self->path.segments = m_arena.copy(List<PathSegment>(&seg, 1));
                self->path.span = t.span;
                self->span = t.span;
                params.push_back(self);
            } else {
                // `self::` is let through, since there it begins a path inside a pattern and is
                // not a receiver.
                if (at(TokenKind::SelfValue) && kind(1) != TokenKind::ColonColon)
                    fail(peek().span, "`self` may only be the first parameter");
                params.push_back(pattern());
            }
            if (at(TokenKind::Colon))
                fail(peek().span, "parameters take no types: write the name alone");
            // Without a comma the list has to end. The loop leaves the check to the expect after
            // it, which also makes a trailing comma valid; the other lists here work the same way.
            if (!eat(TokenKind::Comma))
                break;
        }
        expect(TokenKind::CloseParen);
        fn->params = m_arena.copy(params);
        // A return type is checked for syntax and dropped, whereas a type on a parameter is an
        // error.
        if (eat(TokenKind::Arrow))
            type();
        if (!at(TokenKind::OpenBrace))
            unexpected("`{`");
        fn->body = block();
        fn->span = since(start);
        return fn;
    }

    // Reads the fields of a struct or a variant. Tuple fields are only counted, as their types are
    // dropped: `(i64, String)` gives count 2 and no names. Named fields keep their names, which
    // must differ. If neither bracket follows, no token is taken and the default Fields is
    // returned.
    Fields Parser::fields()
    {
        Fields out;
        if (at(TokenKind::OpenParen)) {
            bump();
            out.shape = Shape::Tuple;
            while (!at(TokenKind::CloseParen)) {
                type();
                ++out.count;
                if (!eat(TokenKind::Comma))
                    break;
            }
            expect(TokenKind::CloseParen);
            return out;
        }
        if (at(TokenKind::OpenBrace)) {
            bump();
            out.shape = Shape::Named;
            std::vector<Ident> names;
            NameSet seen;
            while (!at(TokenKind::CloseBrace)) {
                // Docs and visibility on a field are accepted but not kept.
                Attributes const ignored = attributes(nullptr);
                if (ignored.test)
                    fail(ignored.test_span, "`#[test]` applies only to functions");
                (void)visibility();
                Ident const name = ident("a field name");
                if (!seen.insert(name.name))
                    fail(name.span, "field `" + std::string(name.name) + "` is declared twice");
                names.push_back(name);
                if (eat(TokenKind::Colon))
                    type();
                if (!eat(TokenKind::Comma))
                    break;
            }
            expect(TokenKind::CloseBrace);
            out.names = m_arena.copy(names);
            out.count = static_cast<uint32_t>(names.size());
            return out;
        }
        return out;
    }

    Item* Parser::structure(Span start)
    {
        expect(TokenKind::Struct);
        StructItem* s = make<StructItem>();
        s->name = ident("a struct name");
        if (at(TokenKind::Lt))
            fail(peek().span, "generic parameters are not supported by this interpreter");
        if (at(TokenKind::OpenParen) || at(TokenKind::OpenBrace))
            s->fields = fields();
        // Only the braced form ends by itself: `struct P { x, y }` takes no `;`, while `struct
        // P(i64);` and `struct P;` need one.
        if (s->fields.shape != Shape::Named)
            expect(TokenKind::Semi);
        s->span = since(start);
        return s;
    }

    Item* Parser::enumeration(Span start)
    {
        expect(TokenKind::Enum);
        EnumItem* e = make<EnumItem>();
        e->name = ident("an enum name");
        expect(TokenKind::OpenBrace);
        std::vector<Variant> variants;
        NameSet seen;
        while (!at(TokenKind::CloseBrace)) {
            Variant v;
            v.attributes = attributes(nullptr);
            if (v.attributes.test)
                fail(v.attributes.test_span, "`#[test]` applies only to functions");
            Span const vstart = peek().span;
            v.name = ident("a variant name");
            if (!seen.insert(v.name.name))
                fail(v.name.span, "variant `" + std::string(v.name.name) + "` is declared twice");
            v.fields = fields();
            if (at(TokenKind::Eq))
                fail(peek().span, "variants take no values in this language");
            v.span = since(vstart);
            variants.push_back(v);
            if (!eat(TokenKind::Comma))
                break;
        }
        expect(TokenKind::CloseBrace);
        e->variants = m_arena.copy(variants);
        e->span = since(start);
        return e;
    }

    Item* Parser::implementation(Span start)
    {
        expect(TokenKind::Impl);
        ImplItem* im = make<ImplItem>();
        if (at(TokenKind::Lt))
            fail(peek().span, "generic parameters are not supported by this interpreter");
        im->target = path();
        // The block is named after the last segment of its target, so `impl a::B` is named `B`.
        // back() is valid because path() returns at least one segment or stops.
        im->name = Ident { im->target.segments.back().name, im->target.span };
        if (at(TokenKind::For))
            fail(peek().span, "traits are not supported by this interpreter");
        expect(TokenKind::OpenBrace);
        std::vector<FnItem const*> fns;
        NameSet seen;
        for (;;) {
            Attributes attrs = attributes(nullptr);
            if (at(TokenKind::CloseBrace)) {
                if (attrs.test)
                    fail(attrs.test_span, "`#[test]` applies only to functions");
                break;
            }
            Span const fstart = peek().span;
            // Functions here bypass item(), so they count their nesting level themselves; it is
            // released at the end of each round.
            Nest nest(*this, fstart);
            Visibility const vis = visibility();
            if (!at(TokenKind::Fn) && !at(TokenKind::Async) && !at(TokenKind::Const))
                unexpected("`fn` in an `impl` block");
            FnItem* fn = function(attrs, vis, fstart);
            if (!seen.insert(fn->name.name))
                fail(fn->name.span, "function `" + std::string(fn->name.name) + "` is declared twice here");
            fns.push_back(fn);
        }
        expect(TokenKind::CloseBrace);
        im->functions = m_arena.copy(fns);
        im->span = since(start);
        return im;
    }

    Item* Parser::module_item(Span start)
    {
        expect(TokenKind::Mod);
        ModItem* m = make<ModItem>();
        m->name = ident("a module name");
        // `mod a;` has only a name, and is_inline is what tells it from `mod a { }` with an empty
        // body.
        if (eat(TokenKind::Semi)) {
            m->span = since(start);
            return m;
        }
        if (!at(TokenKind::OpenBrace))
            unexpected("`;` or `{`");
        bump();
        m->is_inline = true;
        m->body = module_body(TokenKind::CloseBrace);
        expect(TokenKind::CloseBrace);
        m->span = since(start);
        return m;
    }

    Item* Parser::use_item(Span start)
    {
        expect(TokenKind::Use);
        UseItem* u = make<UseItem>();
        u->tree = use_tree(true);
        expect(TokenKind::Semi);
        u->span = since(start);
        // A use item names nothing itself; its tree holds the names.
        u->name = Ident { {}, u->tree->span };
        return u;
    }

    // Reads one branch of a use tree and calls itself for each entry of a group. `use a::{b, c as
    // d}` gives a Group with prefix `a` and two children, `b` and `c` with alias `d`. Only the top
    // branch may start with `::`.
    UseTree const* Parser::use_tree(bool top)
    {
        Span const start = peek().span;
        Nest nest(*this, start);
        UseTree* tree = make<UseTree>();
        std::vector<PathSegment> prefix;
        if (top && eat(TokenKind::ColonColon))
            tree->global = true;
        for (;;) {
            if (at(TokenKind::Star)) {
                if (prefix.empty() && !tree->global)
                    fail(peek().span, "a glob import needs a path before `*`");
                bump();
                tree->kind = UseKind::Glob;
                break;
            }
            if (at(TokenKind::OpenBrace)) {
                bump();
                tree->kind = UseKind::Group;
                std::vector<UseTree const*> children;
                while (!at(TokenKind::CloseBrace)) {
                    children.push_back(use_tree(false));
                    if (!eat(TokenKind::Comma))
                        break;
                }
                expect(TokenKind::CloseBrace);
                tree->children = m_arena.copy(children);
                break;
            }
            // Each child starts with an empty prefix of its own, so `self` in `use a::{self, b}`
            // counts as a first segment and is accepted.
            prefix.push_back(segment(prefix.empty() && !tree->global));
            if (at(TokenKind::ColonColon)) {
                bump();
                continue;
            }
            if (eat(TokenKind::As)) {
                if (at(TokenKind::Underscore))
                    fail(peek().span, "`use ... as _` is not supported by this interpreter");
                tree->alias = ident("a name after `as`");
            }
            break;
        }
        tree->prefix = m_arena.copy(prefix);
        tree->span = since(start);
        return tree;
    }

    Item* Parser::constant(Span start)
    {
        Span const at_const = expect(TokenKind::Const).span;
        if (at(TokenKind::OpenBrace))
            not_supported(at_const.to(peek().span), "const { }");
        ConstItem* c = make<ConstItem>();
        c->name = ident("a constant name");
        if (eat(TokenKind::Colon))
            type();
        expect(TokenKind::Eq);
        c->value = expr();
        expect(TokenKind::Semi);
        c->span = since(start);
        return c;
    }

    /// A type after `->` or `:`, read and dropped: types carry no meaning.
    void Parser::type()
    {
        // Types recurse through tuples, brackets and `<...>` lists, so every level is counted
        // against the nesting limit.
        Nest nest(*this, peek().span);
        if (eat(TokenKind::Bang) || eat(TokenKind::Underscore))
            return;
        if (eat(TokenKind::OpenParen)) {
            while (!at(TokenKind::CloseParen)) {
                type();
                if (!eat(TokenKind::Comma))
                    break;
            }
            expect(TokenKind::CloseParen);
            return;
        }
        if (eat(TokenKind::OpenBracket)) {
            type();
            expect(TokenKind::CloseBracket);
            return;
        }
        if (at(TokenKind::Amp) || at(TokenKind::AmpAmp) || at(TokenKind::Star))
            fail(peek().span, "references are not supported");
        if (!at(TokenKind::Ident) && !at(TokenKind::ColonColon) && !at(TokenKind::SelfType) && !at(TokenKind::SelfValue)
            && !at(TokenKind::Super) && !at(TokenKind::Crate))
            unexpected("a type");
        bool global = eat(TokenKind::ColonColon);
        for (bool first = true;; first = false) {
            (void)segment(first && !global);
            global = false;
            if (at(TokenKind::Lt)) {
                bump();
                while (!at(TokenKind::Gt) && !at(TokenKind::Shr)) {
                    type();
                    if (!eat(TokenKind::Comma))
                        break;
                }
                // `Vec<Vec<i64>>` ends two lists with one token: take half.
                if (at(TokenKind::Shr)) {
                    // The token is changed but not taken. In `Vec<Vec<i64>>` the `>>` at 11..13
                    // becomes a `>` at 12..13; the inner list ends without moving the cursor, and
                    // the outer list then takes the `>` as its own end.
                    Token& t = m_tokens[m_pos];
                    t.kind = TokenKind::Gt;
                    t.span.start += 1;
                } else {
                    expect(TokenKind::Gt);
                }
            }
            if (!eat(TokenKind::ColonColon))
                break;
        }
    }

    Path Parser::path()
    {
        Span const start = peek().span;
        Path p;
        std::vector<PathSegment> segments;
        p.global = eat(TokenKind::ColonColon);
        for (;;) {
            segments.push_back(segment(segments.empty() && !p.global));
            if (!at(TokenKind::ColonColon))
                break;
            // Checked before the `::` is taken, so that the error can span both tokens and
            // segment() does not fail on `<` with a vaguer message.
            if (kind(1) == TokenKind::Lt)
                fail(peek().span.to(peek(1).span), "`::<>` (turbofish) is not supported by this interpreter");
            bump();
        }
        p.segments = m_arena.copy(segments);
        p.span = since(start);
        return p;
    }

    // Takes one name of a path. `first` is false after a `::`, including a leading one, and then
    // `self`, `Self` and `crate` are refused.
    PathSegment Parser::segment(bool first)
    {
        Token const& t = peek();
        SegmentKind k = SegmentKind::Name;
        switch (t.kind) {
        case TokenKind::Ident:
            break;
        case TokenKind::SelfValue:
            k = SegmentKind::SelfValue;
            break;
        case TokenKind::SelfType:
            k = SegmentKind::SelfType;
            break;
        case TokenKind::Super:
            k = SegmentKind::Super;
            break;
        case TokenKind::Crate:
            k = SegmentKind::Crate;
            break;
        default:
            unexpected("a name");
        }
        if (!first && (k == SegmentKind::SelfValue || k == SegmentKind::Crate || k == SegmentKind::SelfType))
            fail(t.span, std::string(describe(t.kind)) + " may only start a path");
        // The cursor is on `super`, so two tokens back is whatever precedes the `::`.
        // `super::super::x` passes because that token is another `super`; `a::super` fails because
        // it is `a`.
        if (!first && k == SegmentKind::Super && m_pos >= 2 && m_tokens[m_pos - 2].kind != TokenKind::Super)
            fail(t.span, "`super` may only start a path");
        bump();
        return PathSegment { k, t.text(), t.span };
    }

} // namespace detail

Result<Tree, ParseFailed> parse(std::string_view text, SourceId source, Diagnostics& diagnostics)
{
    Tree tree;
    try {
        // The parser is built inside the try block because its constructor already lexes into the
        // arena and can run out of memory. The nodes live in tree.arena, so they outlast the
        // parser.
        detail::Parser parser(text, source, diagnostics, tree.arena);
        tree.root = parser.file();
    } catch (detail::Stop const&) {
        // Nothing to report here: whoever threw Stop recorded the error first.
        return fail(ParseFailed {});
    } catch (std::bad_alloc const&) {
        // No token is to blame, so the error gets an empty span at the start of the source.
        diagnostics.error(source, { 0, 0 }, "out of memory while parsing this source");
        return fail(ParseFailed {});
    }
    return tree;
}

} // namespace rune::syntax
