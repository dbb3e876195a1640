/*
 * Turns a syntax tree into nested parenthesised text, in which grouping, semicolons and optional
 * parts become visible. Each `dump` overload starts a fresh Dumper, whose methods call each other
 * recursively and append to one shared string. Nodes are told apart by their `kind`, which decides
 * the cast to the concrete type, so a wrong kind would read the wrong fields. Spacing follows a
 * convention: `expr`, `pattern`, `item`, `stmt`, `block`, `condition`, `literal` and `quoted`
 * write no leading space and leave it to the caller, while helpers such as `word`, `path`, `label`
 * and `attributes` bring their own.
 */
#include "rune/syntax/dump.hpp"

#include "rune/syntax/lexer.hpp"
#include "rune/utf8.hpp"

#include <charconv>
#include <cstdio>

namespace rune::syntax {

namespace {

    // Output is built strictly left to right, so calls must be made in the order the text should
    // have. `1 + 2 * 3` comes out as `(+ 1 (* 2 3))`. Child pointers that the tree may leave null
    // are tested before use; the others are dereferenced directly and must be set.
    class Dumper {
    public:
        std::string out;

        // Must be matched by one `close`. The head is written verbatim: callers add a trailing
        // space, as in `"let "`, when the next thing written has no leading space of its own.
        void open(std::string_view head)
        {
            out += '(';
            out += head;
        }
        void close() { out += ')'; }
        // The space comes first, so words can follow a head or one another without leaving a stray
        // space before the closing parenthesis: `open("fn")` then `word("f")` gives `(fn f`.
        void word(std::string_view text)
        {
            out += ' ';
            out += text;
        }
        void space() { out += ' '; }

        // With `bytes` set the text is raw data: it gets a `b` prefix, and bytes from 0x80 up are
        // written as hex instead of being decoded as UTF-8.
        void quoted(std::string_view text, bool bytes)
        {
            out += bytes ? "b\"" : "\"";
            // The header has no increment because the step varies: one for a hex byte, the decoded
            // length otherwise.
            for (std::size_t i = 0; i < text.size();) {
                // Plain `char` may be signed, in which case a byte such as 0xff would be negative
                // and fail the `>= 0x80` test.
                unsigned char const c = static_cast<unsigned char>(text[i]);
                if (bytes && c >= 0x80) {
                    // The escape takes four characters and a terminator, for example `\xff`, so
                    // eight bytes are enough.
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02x", c);
                    out += hex;
                    ++i;
                    continue;
                }
                // In byte mode just ASCII gets this far, so the decoder never sees part of a
                // multi-byte sequence there.
                utf8::Decoded const d = utf8::decode(text, i);
                switch (d.scalar) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                default:
                    out += printable(d.scalar);
                }
                i += d.length;
            }
            out += '"';
        }

        // Writes a leading space, then the segments joined by `::`; a global path `::a::b` becomes
        // ` ::a::b`. Callers that need no space before the path remove it afterwards.
        void path(Path const& p)
        {
            out += ' ';
            if (p.global)
                out += "::";
            for (std::size_t i = 0; i < p.segments.size(); ++i) {
                if (i > 0)
                    out += "::";
                out += p.segments[i].name;
            }
        }

        void label(Label const& l)
        {
            // An absent label adds nothing, not even a space, so callers can call this
            // unconditionally. The quote mark is added here and is not part of the stored name.
            if (l.present()) {
                out += " '";
                out += l.name;
            }
        }

        void visibility(Visibility v)
        {
            switch (v) {
            // Private is the default and leaves no trace, so an item without a `pub` word in the
            // dump is private.
            case Visibility::Private:
                return;
            case Visibility::Public:
                return word("pub");
            case Visibility::Crate:
                return word("pub(crate)");
            case Visibility::Super:
                return word("pub(super)");
            case Visibility::SelfModule:
                return word("pub(self)");
            }
        }

        void attributes(Attributes const& a)
        {
            // The test mark comes before the doc lines whatever their order in the source. Each
            // doc line gets its own `(doc "...")` group.
            if (a.test)
                word("#[test]");
            for (DocLine const& d : a.docs) {
                out += " (doc ";
                quoted(d.text, false);
                out += ')';
            }
        }

        void literal(LiteralExpr const& l)
        {
            switch (l.literal) {
            case LiteralKind::Unit:
                out += "()";
                return;
            case LiteralKind::Bool:
                out += l.boolean ? "true" : "false";
                return;
            case LiteralKind::Integer:
                // The same 64 bits serve both types, so the flag must choose the reading: all ones
                // is `18446744073709551615u64` when unsigned and `-1` when signed. The suffix
                // keeps the two types apart in the dump.
                if (l.is_unsigned) {
                    out += std::to_string(l.bits);
                    out += "u64";
                } else {
                    out += std::to_string(l.as_i64());
                }
                return;
            case LiteralKind::Float: {
                char buffer[64];
                // Without a format or precision, `to_chars` gives the shortest text that reads
                // back as the same double, which fits easily in 64 bytes. It writes no terminator,
                // so the length is taken from the returned pointer.
                auto const r = std::to_chars(buffer, buffer + sizeof buffer, l.real);
                std::string_view const text(buffer, static_cast<std::size_t>(r.ptr - buffer));
                out += text;
                // Keeps whole numbers looking like floats: 2.0 is formatted as `2` and becomes
                // `2.0f`. Text with a point or an exponent stays as it is, as in `1e+30f`; the
                // letters n and i catch `nan` and `inf`, where `.0` would make no sense.
                if (text.find_first_of(".eni") == std::string_view::npos)
                    out += ".0";
                out += 'f';
                return;
            }
            case LiteralKind::Char:
                out += '\'';
                // Just the delimiter and the backslash are escaped here; a double quote needs no
                // escape between single quotes. Other characters go through `printable`.
                out += l.scalar == '\'' ? "\\'" : l.scalar == '\\' ? "\\\\" : printable(l.scalar);
                out += '\'';
                return;
            case LiteralKind::Byte:
                out += "b'";
                // The byte is shown as its decimal value, so a byte of 97 prints as `b'97'`.
                out += std::to_string(l.bits);
                out += '\'';
                return;
            case LiteralKind::String:
                quoted(l.text, false);
                return;
            case LiteralKind::ByteString:
                quoted(l.text, true);
                return;
            }
        }

        void fields(Fields const& f)
        {
            // A unit shape adds nothing, a tuple shape shows its count, as in ` (tuple 2)`, and a
            // named shape lists its names and does not use `count`.
            switch (f.shape) {
            case Shape::Unit:
                return;
            case Shape::Tuple:
                out += " (tuple " + std::to_string(f.count) + ")";
                return;
            case Shape::Named:
                out += " (fields";
                for (Ident const& n : f.names)
                    word(n.name);
                out += ')';
                return;
            }
        }

        // Brings its own leading space in all three kinds. `a::{b, c as d}` gives ` (group a b (as
        // c d))`: children print their own prefix, relative to the group, without the parent's
        // path in front.
        void use_tree(UseTree const& t)
        {
            std::string prefix = t.global ? "::" : "";
            for (std::size_t i = 0; i < t.prefix.size(); ++i) {
                if (i > 0)
                    prefix += "::";
                prefix += t.prefix[i].name;
            }
            switch (t.kind) {
            case UseKind::Single:
                // An empty alias name means no `as` was given, and the import is then just its
                // path.
                if (t.alias.name.empty())
                    return word(prefix);
                out += " (as " + prefix + " " + std::string(t.alias.name) + ")";
                return;
            case UseKind::Glob:
                out += " (glob";
                // The prefix may be empty, as for a bare `*`; skipping the word then avoids a
                // doubled space before the closing parenthesis.
                if (!prefix.empty())
                    word(prefix);
                out += ')';
                return;
            case UseKind::Group:
                out += " (group";
                if (!prefix.empty())
                    word(prefix);
                for (UseTree const* c : t.children)
                    use_tree(*c);
                out += ')';
                return;
            }
        }

        // Writes one item without a leading space. `fn f(x) { x }` becomes `(fn f (params x)
        // (block (tail x)))`.
        void item(Item const& it)
        {
            switch (it.kind) {
            case ItemKind::Fn: {
                auto const& fn = static_cast<FnItem const&>(it);
                open("fn");
                word(fn.name.name);
                visibility(fn.visibility);
                attributes(fn.attributes);
                // The group is written even when there are no parameters, as `(params)`, so the
                // body keeps its place.
                out += " (params";
                for (Pattern const* p : fn.params) {
                    space();
                    pattern(*p);
                }
                out += ") ";
                block(*fn.body);
                return close();
            }
            case ItemKind::Struct: {
                auto const& s = static_cast<StructItem const&>(it);
                open("struct");
                word(s.name.name);
                visibility(s.visibility);
                attributes(s.attributes);
                fields(s.fields);
                return close();
            }
            case ItemKind::Enum: {
                auto const& e = static_cast<EnumItem const&>(it);
                open("enum");
                word(e.name.name);
                visibility(e.visibility);
                attributes(e.attributes);
                for (Variant const& v : e.variants) {
                    // Each variant has its own parentheses, which tie its docs and fields to it:
                    // `A(x)` in an enum prints as ` (A (tuple 1))`.
                    out += " (";
                    out += v.name.name;
                    attributes(v.attributes);
                    fields(v.fields);
                    out += ')';
                }
                return close();
            }
            case ItemKind::Impl: {
                auto const& im = static_cast<ImplItem const&>(it);
                open("impl");
                // An impl is identified by its target path, not by the `name` field it inherits
                // from Item.
                path(im.target);
                attributes(im.attributes);
                for (FnItem const* fn : im.functions) {
                    space();
                    // Going back through `item` gives functions in an impl the same form as free
                    // ones.
                    item(*fn);
                }
                return close();
            }
            case ItemKind::Mod: {
                auto const& m = static_cast<ModItem const&>(it);
                open("mod");
                word(m.name.name);
                visibility(m.visibility);
                attributes(m.attributes);
                // Sets `mod m {}`, which prints an empty `(items)`, apart from `mod m;`, which
                // prints no such group. The body is not looked at in the second case.
                if (m.is_inline) {
                    out += " (items";
                    module(m.body);
                    out += ')';
                }
                return close();
            }
            case ItemKind::Use: {
                auto const& u = static_cast<UseItem const&>(it);
                open("use");
                visibility(u.visibility);
                // No name is written, since the tree holds the imported paths and aliases and
                // supplies the space before them.
                use_tree(*u.tree);
                return close();
            }
            case ItemKind::Const: {
                auto const& c = static_cast<ConstItem const&>(it);
                open("const");
                word(c.name.name);
                visibility(c.visibility);
                space();
                expr(*c.value);
                return close();
            }
            }
        }

        // Writes no parentheses of its own, so a whole file and an inline `mod` can each put it in
        // their own group. Inner docs come before the items.
        void module(Module const& m)
        {
            for (DocLine const& d : m.inner_docs) {
                out += " (inner-doc ";
                quoted(d.text, false);
                out += ')';
            }
            for (Item const* it : m.items) {
                space();
                item(*it);
            }
        }

        void block(Block const& b)
        {
            open("block");
            for (Stmt const* s : b.stmts) {
                space();
                stmt(*s);
            }
            // The tail has its own group because it is the block's value: `{ x }` gives `(block
            // (tail x))`, while `{ x; }` gives `(block (semi x))`.
            if (b.tail) {
                out += " (tail ";
                expr(*b.tail);
                out += ')';
            }
            close();
        }

        void stmt(Stmt const& s)
        {
            switch (s.kind) {
            case StmtKind::Let: {
                auto const& l = static_cast<LetStmt const&>(s);
                open("let ");
                pattern(*l.pattern);
                space();
                expr(*l.value);
                return close();
            }
            case StmtKind::Expr: {
                auto const& e = static_cast<ExprStmt const&>(s);
                // An expression statement without a semicolon prints as the bare expression, so
                // `(semi ...)` in the dump always stands for a written `;`.
                if (!e.semicolon)
                    return expr(*e.expr);
                open("semi ");
                expr(*e.expr);
                return close();
            }
            case StmtKind::Item:
                return item(*static_cast<ItemStmt const&>(s).item);
            }
        }

        void condition(Condition const& c)
        {
            // A null pattern means an ordinary condition. With a pattern the output has the same
            // shape as a `let` statement, `(let p e)`, and its position inside the `if` or `while`
            // tells them apart.
            if (!c.pattern)
                return expr(*c.expr);
            open("let ");
            pattern(*c.pattern);
            space();
            expr(*c.expr);
            close();
        }

        void field_inits(List<FieldInit> fields)
        {
            for (FieldInit const& f : fields) {
                space();
                // Only a field with a value gets parentheses, so the shorthand stays recognisable:
                // `#{a, "b c": 2}` writes ` a ("b c" 2)`. The same test must guard the closing
                // parenthesis below.
                if (f.value)
                    out += '(';
                if (f.quoted)
                    quoted(f.key, false);
                else
                    out += f.key;
                if (f.value) {
                    space();
                    expr(*f.value);
                    out += ')';
                }
            }
        }

        void items(List<Expr const*> list)
        {
            for (Expr const* e : list) {
                space();
                expr(*e);
            }
        }

        // Holds the place of a missing operand with `_`, so that `1..` gives `(.. 1 _)` and `..1`
        // gives `(.. _ 1)`.
        void maybe(Expr const* e)
        {
            space();
            if (e)
                expr(*e);
            else
                out += '_';
        }

        // Writes one expression without a leading space. The nesting follows the tree, not the
        // source's own parentheses.
        void expr(Expr const& e)
        {
            switch (e.kind) {
            case ExprKind::Literal:
                return literal(static_cast<LiteralExpr const&>(e));
            case ExprKind::Template: {
                open("template");
                for (TemplatePart const& p : static_cast<TemplateExpr const&>(e).parts) {
                    space();
                    // A part with an expression is an inserted value; otherwise it is literal
                    // text, quoted so that its spaces and line breaks stay visible.
                    if (p.expr)
                        expr(*p.expr);
                    else
                        quoted(p.text, false);
                }
                return close();
            }
            case ExprKind::Path: {
                // `path` starts with a space, but an expression must not. The position is noted
                // before the call so that exactly that one character can be erased.
                std::size_t const mark = out.size();
                path(static_cast<PathExpr const&>(e).path);
                out.erase(mark, 1);
                return;
            }
            // Tuples and vectors share one node type, so the head is what keeps them apart in the
            // output.
            case ExprKind::Tuple:
                open("tuple");
                items(static_cast<SequenceExpr const&>(e).items);
                return close();
            case ExprKind::Vec:
                open("vec");
                items(static_cast<SequenceExpr const&>(e).items);
                return close();
            case ExprKind::Object:
                open("object");
                field_inits(static_cast<ObjectExpr const&>(e).fields);
                return close();
            case ExprKind::Struct: {
                auto const& s = static_cast<StructExpr const&>(e);
                open("new");
                path(s.path);
                field_inits(s.fields);
                return close();
            }
            case ExprKind::Unary: {
                auto const& u = static_cast<UnaryExpr const&>(e);
                open(u.op == UnaryOp::Neg ? "neg " : "not ");
                expr(*u.operand);
                return close();
            }
            case ExprKind::Binary: {
                auto const& b = static_cast<BinaryExpr const&>(e);
                open(spelling(b.op));
                space();
                expr(*b.lhs);
                space();
                expr(*b.rhs);
                return close();
            }
            case ExprKind::Assign: {
                auto const& a = static_cast<AssignExpr const&>(e);
                // `compound` has to be checked first, because `op` holds `Add` by default even for
                // a plain `=`. `a += 1` gives `(+= a 1)`, and `a = 1` gives `(= a 1)`.
                open(a.compound ? std::string(spelling(a.op)) + "=" : std::string("="));
                space();
                expr(*a.target);
                space();
                expr(*a.value);
                return close();
            }
            case ExprKind::Is: {
                auto const& is = static_cast<IsExpr const&>(e);
                // The head ends in a space for the value, while the type needs none since `path`
                // adds its own: `x is T` gives `(is x T)`.
                open(is.negated ? "is-not " : "is ");
                expr(*is.value);
                path(is.type);
                return close();
            }
            case ExprKind::As: {
                auto const& as = static_cast<AsExpr const&>(e);
                open("as ");
                expr(*as.value);
                path(as.type);
                return close();
            }
            case ExprKind::Range: {
                auto const& r = static_cast<RangeExpr const&>(e);
                open(r.inclusive ? "..=" : "..");
                maybe(r.start);
                maybe(r.end);
                return close();
            }
            case ExprKind::Call: {
                auto const& c = static_cast<CallExpr const&>(e);
                open("call ");
                expr(*c.callee);
                items(c.args);
                return close();
            }
            case ExprKind::MethodCall: {
                auto const& m = static_cast<MethodCallExpr const&>(e);
                open("method ");
                expr(*m.receiver);
                word(m.method.name);
                items(m.args);
                return close();
            }
            case ExprKind::Field: {
                auto const& f = static_cast<FieldExpr const&>(e);
                open(". ");
                expr(*f.object);
                // `index` means something just when the name is empty: `x.0` prints as `(. x 0)`,
                // and `x.a` as `(. x a)`.
                word(f.is_index() ? std::to_string(f.index) : std::string(f.name.name));
                return close();
            }
            case ExprKind::Index: {
                auto const& i = static_cast<IndexExpr const&>(e);
                open("index ");
                expr(*i.object);
                space();
                expr(*i.index);
                return close();
            }
            case ExprKind::Try:
                open("try ");
                expr(*static_cast<TryExpr const&>(e).operand);
                return close();
            case ExprKind::Block: {
                auto const& b = static_cast<BlockExpr const&>(e);
                // The extra group appears just for a labelled block: `'a: {}` gives `(labelled 'a
                // (block))`, and a plain `{}` gives `(block)`.
                if (!b.label.present())
                    return block(*b.block);
                open("labelled");
                label(b.label);
                space();
                block(*b.block);
                return close();
            }
            case ExprKind::If: {
                auto const& i = static_cast<IfExpr const&>(e);
                open("if");
                // The branches of an `else if` chain print side by side, as they are stored, and
                // do not nest. `if a {} else {}` gives `(if (a (block)) (else (block)))`.
                for (IfBranch const& br : i.branches) {
                    out += " (";
                    condition(br.condition);
                    space();
                    block(*br.body);
                    out += ')';
                }
                if (i.otherwise) {
                    out += " (else ";
                    block(*i.otherwise);
                    out += ')';
                }
                return close();
            }
            case ExprKind::Match: {
                auto const& m = static_cast<MatchExpr const&>(e);
                open("match ");
                expr(*m.subject);
                for (MatchArm const& arm : m.arms) {
                    out += " (arm ";
                    pattern(*arm.pattern);
                    // The guard has its own group, so it cannot be mistaken for the body: `x if g
                    // => y` gives `(arm x (if g) y)`.
                    if (arm.guard) {
                        out += " (if ";
                        expr(*arm.guard);
                        out += ')';
                    }
                    space();
                    expr(*arm.body);
                    out += ')';
                }
                return close();
            }
            case ExprKind::Loop: {
                auto const& l = static_cast<LoopExpr const&>(e);
                open("loop");
                // The label follows the head directly and brings its own space, which is why the
                // head has none at its end.
                label(l.label);
                space();
                block(*l.body);
                return close();
            }
            case ExprKind::While: {
                auto const& w = static_cast<WhileExpr const&>(e);
                open("while");
                label(w.label);
                space();
                condition(w.condition);
                space();
                block(*w.body);
                return close();
            }
            case ExprKind::For: {
                auto const& f = static_cast<ForExpr const&>(e);
                open("for");
                label(f.label);
                space();
                pattern(*f.pattern);
                space();
                expr(*f.iterable);
                space();
                block(*f.body);
                return close();
            }
            case ExprKind::Break:
            case ExprKind::Continue:
            case ExprKind::Return: {
                auto const& j = static_cast<JumpExpr const&>(e);
                // The three jumps share one node type and differ by kind. Label and value are both
                // optional, so `break 'a 1` gives `(break 'a 1)` and a bare `return` gives
                // `(return)`.
                open(e.kind == ExprKind::Break ? "break" : e.kind == ExprKind::Continue ? "continue" : "return");
                label(j.label);
                if (j.value) {
                    space();
                    expr(*j.value);
                }
                return close();
            }
            case ExprKind::Closure: {
                auto const& c = static_cast<ClosureExpr const&>(e);
                // The head also opens the parameter list, which `") "` closes below, so `|a, b| a`
                // gives `(closure (a b) a)`. The first parameter follows that parenthesis
                // directly, so spaces go just between parameters.
                open(c.is_move ? "closure move (" : "closure (");
                for (std::size_t i = 0; i < c.params.size(); ++i) {
                    if (i > 0)
                        space();
                    pattern(*c.params[i]);
                }
                out += ") ";
                expr(*c.body);
                return close();
            }
            case ExprKind::Macro: {
                auto const& m = static_cast<MacroExpr const&>(e);
                switch (m.macro) {
                case MacroKind::Panic:
                    open("panic!");
                    break;
                case MacroKind::Assert:
                    // This head ends in a space because `quoted` adds none. The condition's source
                    // text comes first, and the argument expressions follow as for the other
                    // macros.
                    open("assert! ");
                    quoted(m.condition_text, false);
                    break;
                case MacroKind::AssertEq:
                    open("assert_eq!");
                    break;
                case MacroKind::AssertNe:
                    open("assert_ne!");
                    break;
                }
                items(m.args);
                return close();
            }
            }
        }

        void sequence_pattern(List<Pattern const*> items, bool rest)
        {
            for (Pattern const* p : items) {
                space();
                pattern(*p);
            }
            // The rest marker goes last, matching its place at the end of the source pattern: `[a,
            // ..]` gives `(pvec a ..)`.
            if (rest)
                word("..");
        }

        void field_patterns(List<FieldPattern> fields, bool rest)
        {
            for (FieldPattern const& f : fields) {
                space();
                // Follows the form of `field_inits`: a shorthand key that binds itself stays bare,
                // and a key with a pattern is grouped. `#{ a, "b": p }` gives `(pobject a ("b"
                // p))`.
                if (f.pattern)
                    out += '(';
                if (f.quoted)
                    quoted(f.key, false);
                else
                    out += f.key;
                if (f.pattern) {
                    space();
                    pattern(*f.pattern);
                    out += ')';
                }
            }
            if (rest)
                word("..");
        }

        // Heads of compound patterns start with `p`, so `(a, b)` prints as `(ptuple a b)` here and
        // as `(tuple a b)` in an expression. Literals and paths look the same in both.
        void pattern(Pattern const& p)
        {
            switch (p.kind) {
            case PatternKind::Ignore:
                out += '_';
                return;
            case PatternKind::Literal:
                return literal(*static_cast<LiteralPattern const&>(p).literal);
            case PatternKind::Path: {
                // Removes the leading space of `path`, as for a path expression, since callers
                // have already written one where it is needed.
                std::size_t const mark = out.size();
                path(static_cast<PathPattern const&>(p).path);
                out.erase(mark, 1);
                return;
            }
            case PatternKind::Vec: {
                auto const& s = static_cast<SequencePattern const&>(p);
                open("pvec");
                sequence_pattern(s.items, s.rest);
                return close();
            }
            case PatternKind::Tuple: {
                auto const& s = static_cast<SequencePattern const&>(p);
                open("ptuple");
                sequence_pattern(s.items, s.rest);
                return close();
            }
            case PatternKind::TupleStruct: {
                auto const& s = static_cast<SequencePattern const&>(p);
                open("pcall");
                // The path is written before the items, so `Name(a, b)` gives `(pcall Name a b)`.
                path(s.path);
                sequence_pattern(s.items, s.rest);
                return close();
            }
            case PatternKind::Object: {
                auto const& f = static_cast<FieldsPattern const&>(p);
                open("pobject");
                field_patterns(f.fields, f.rest);
                return close();
            }
            case PatternKind::Struct: {
                auto const& f = static_cast<FieldsPattern const&>(p);
                open("pstruct");
                path(f.path);
                field_patterns(f.fields, f.rest);
                return close();
            }
            }
        }
    };

} // namespace

// The returned views point at string literals and stay valid for the whole run. With no `default`
// in the switch, a compiler can warn when a new operator has no case; the `?` at the end is
// reached just for a value that matches none of them.
std::string_view spelling(BinaryOp op)
{
    switch (op) {
    case BinaryOp::Mul:
        return "*";
    case BinaryOp::Div:
        return "/";
    case BinaryOp::Rem:
        return "%";
    case BinaryOp::Add:
        return "+";
    case BinaryOp::Sub:
        return "-";
    case BinaryOp::Shl:
        return "<<";
    case BinaryOp::Shr:
        return ">>";
    case BinaryOp::BitAnd:
        return "&";
    case BinaryOp::BitXor:
        return "^";
    case BinaryOp::BitOr:
        return "|";
    case BinaryOp::Eq:
        return "==";
    case BinaryOp::Ne:
        return "!=";
    case BinaryOp::Lt:
        return "<";
    case BinaryOp::Le:
        return "<=";
    case BinaryOp::Gt:
        return ">";
    case BinaryOp::Ge:
        return ">=";
    case BinaryOp::And:
        return "&&";
    case BinaryOp::Or:
        return "||";
    }
    return "?";
}

std::string dump(File const& file)
{
    Dumper d;
    // The group is opened here because `module` writes none; an empty file gives `(file)`.
    d.open("file");
    d.module(file.module);
    d.close();
    return d.out;
}

std::string dump(Item const& item)
{
    Dumper d;
    d.item(item);
    return d.out;
}

std::string dump(Block const& block)
{
    Dumper d;
    d.block(block);
    return d.out;
}

// The text starts with the expression itself, with no leading space, even when it is a bare path.
std::string dump(Expr const& expr)
{
    Dumper d;
    d.expr(expr);
    return d.out;
}

std::string dump(Pattern const& pattern)
{
    Dumper d;
    d.pattern(pattern);
    return d.out;
}

} // namespace rune::syntax
