/*
 * Lowers parsed patterns into `ir` pattern nodes, declaring variable bindings as it goes.
 * `pattern` dispatches on the syntax kind and recurses into nested patterns, handing literals to
 * `literal_pattern` and paths to `path_pattern`. A lone name is ambiguous between a new variable
 * and an existing item, and `binds_name` settles that both for lowering and for `irrefutable`, so
 * the two must keep sharing it. Errors are reported without stopping: a node is still returned, so
 * callers need no null check.
 */
#include "rune/compile/compiler.hpp"

#include <algorithm>

namespace rune {

// Text and byte strings carry their characters in the node and are told apart by tag. Other
// literals go through `literal`, whose result is cast unchecked, so it must yield an `ir::Const`
// for each remaining literal kind.
ir::Pattern const* Compiler::literal_pattern(syntax::LiteralExpr const& lit, Span span)
{
    using syntax::LiteralKind;
    if (lit.literal == LiteralKind::String || lit.literal == LiteralKind::ByteString) {
        ir::TextPattern* p = make<ir::TextPattern>();
        p->span = span;
        p->tag = lit.literal == LiteralKind::String ? Tag::String : Tag::Bytes;
        p->text = keep(lit.text);
        return p;
    }
    ir::LiteralPattern* p = make<ir::LiteralPattern>();
    p->span = span;
    auto const* c = static_cast<ir::Const const*>(literal(lit));
    p->value = c->value;
    return p;
}

// Constants, native constants and native variants also do not bind: such a name is matched against
// what it refers to. Functions and types with fields do bind, so a pattern may reuse their names
// for a variable.
bool Compiler::binds_name(std::string_view name) const
{
    // A name binds unless it names a unit struct or `None`.
    ItemRef const item = const_cast<Compiler*>(this)->find_item(m_item_scope, name);
    // The text `None` is special only when no item of that name is found; otherwise the item's own
    // kind decides.
    if (item.kind == ItemRef::Kind::None)
        return name != "None";
    if (item.kind == ItemRef::Kind::Const)
        return false;
    if (item.kind == ItemRef::Kind::Native)
        return item.native->kind != NativeEntry::Kind::Constant
            && item.native->kind != NativeEntry::Kind::NativeVariant;
    // An enum's own name binds even if its shape is Unit, because the enum itself is not a value
    // to match.
    return item.kind != ItemRef::Kind::Type || item.type->shape != FieldShape::Unit
        || item.type->kind == TypeKind::Enum;
}

ir::Pattern const* Compiler::path_pattern(syntax::PathPattern const& p, bool warn_unused)
{
    std::string_view const name = p.path.single_name();
    // Binding is tried before resolution, since a fresh variable name has nothing to resolve to. A
    // path without a single name skips straight to `resolve_path`.
    if (!name.empty()) {
        if (binds_name(name)) {
            ir::BindPattern* b = make<ir::BindPattern>();
            b->span = p.span;
            b->slot = declare_binding(name, p.span, warn_unused);
            return b;
        }
    }
    Resolved const r = resolve_path(p.path, true);
    ir::TypePattern* t = make<ir::TypePattern>(ir::PatternOp::UnitType);
    t->span = p.span;
    // `None` resolves to a value but becomes a UnitType node with no type assigned; this test must
    // precede the general value case, which would turn it into a literal.
    if (r.kind == Resolved::Kind::Value && r.value.tag == Tag::None)
        return t;
    if (r.kind == Resolved::Kind::Value) {
        ir::LiteralPattern* lit = make<ir::LiteralPattern>();
        lit->span = p.span;
        lit->value = r.value;
        return lit;
    }
    if (r.kind == Resolved::Kind::Type && r.type->kind == TypeKind::NativeVariant) {
        t->op = ir::PatternOp::NativeVariant;
        t->type = r.type;
        return t;
    }
    if (r.kind == Resolved::Kind::Type && r.type->shape == FieldShape::Unit && r.type->kind != TypeKind::Enum
        && r.type->kind != TypeKind::Native) {
        t->type = r.type;
        return t;
    }
    // A path that resolved to something unsuitable is reported here; one that resolved to nothing
    // gets no message at this point.
    if (r.kind != Resolved::Kind::None)
        error(p.span, "`" + path_text(p.path) + "` is not a unit struct or variant");
    return t;
}

ir::Pattern const* Compiler::pattern(syntax::Pattern const& p, bool warn_unused)
{
    using syntax::PatternKind;
    switch (p.kind) {
    case PatternKind::Ignore: {
        ir::IgnorePattern* i = make<ir::IgnorePattern>();
        i->span = p.span;
        return i;
    }
    case PatternKind::Literal:
        return literal_pattern(*static_cast<syntax::LiteralPattern const&>(p).literal, p.span);
    case PatternKind::Path:
        return path_pattern(static_cast<syntax::PathPattern const&>(p), warn_unused);
    case PatternKind::Vec:
    case PatternKind::Tuple:
    case PatternKind::TupleStruct: {
        auto const& s = static_cast<syntax::SequencePattern const&>(p);
        ir::PatternOp op = p.kind == PatternKind::Vec ? ir::PatternOp::Vec
            : p.kind == PatternKind::Tuple            ? ir::PatternOp::Tuple
                                                      : ir::PatternOp::TupleType;
        ir::TypePattern* t = make<ir::TypePattern>(op);
        t->span = p.span;
        t->rest = s.rest;
        if (op == ir::PatternOp::TupleType) {
            std::string const text = path_text(s.path);
            Resolved const r = resolve_path(s.path, true);
            std::size_t expected = 0;
            // `Some`, `Ok` and `Err` resolve to builtin functions rather than types, so they are
            // recognised here and become a Boxed node with a tag and exactly one expected item.
            if (r.kind == Resolved::Kind::Fn && r.fn->kind == FnKind::Builtin
                && (r.fn->builtin == Builtin::Some || r.fn->builtin == Builtin::Ok || r.fn->builtin == Builtin::Err)) {
                t->op = ir::PatternOp::Boxed;
                t->tag = r.fn->builtin == Builtin::Some ? Tag::Some : r.fn->builtin == Builtin::Ok ? Tag::Ok : Tag::Err;
                expected = 1;
            } else if (r.kind == Resolved::Kind::Type && r.type->shape == FieldShape::Tuple
                && r.type->kind != TypeKind::Enum) {
                t->type = r.type;
                expected = r.type->field_count;
            } else {
                if (r.kind != Resolved::Kind::None)
                    error(s.path.span, "`" + text + "` is not a tuple struct or tuple variant");
                return t;
            }
            // `..` permits fewer items but never more. With three fields, `T(a, ..)` passes, while
            // `T(a, b)` and a four-item pattern with `..` are both reported. Items are still
            // lowered after a mismatch, so their names get declared.
            if (s.items.size() > expected || (!s.rest && s.items.size() != expected))
                error(p.span,
                    "`" + text + "` has " + std::to_string(expected) + (expected == 1 ? " field" : " fields")
                        + ", the pattern gives " + std::to_string(s.items.size()));
        }
        // Items are lowered left to right, so bindings are declared in source order. The vector is
        // local, hence the `copy` before the node is returned.
        std::vector<ir::Pattern const*> items;
        for (syntax::Pattern const* item : s.items)
            items.push_back(pattern(*item, warn_unused));
        t->items = copy(items);
        return t;
    }
    case PatternKind::Object:
    case PatternKind::Struct: {
        auto const& f = static_cast<syntax::FieldsPattern const&>(p);
        ir::FieldsPattern* out = make<ir::FieldsPattern>(
            p.kind == PatternKind::Object ? ir::PatternOp::Object : ir::PatternOp::FieldsType);
        out->span = p.span;
        out->rest = f.rest;
        TypeInfo const* type = nullptr;
        std::string const text = path_text(f.path);
        if (p.kind == PatternKind::Struct) {
            Resolved const r = resolve_path(f.path, true);
            if (r.kind == Resolved::Kind::Type && r.type->shape == FieldShape::Named && r.type->kind != TypeKind::Enum)
                type = r.type;
            else if (r.kind != Resolved::Kind::None)
                error(f.path.span, "`" + text + "` is not a struct or variant with named fields");
            if (!type)
                return out;
            out->type = type;
        }
        std::vector<ir::KeyPattern> fields;
        for (syntax::FieldPattern const& field : f.fields) {
            ir::KeyPattern k;
            k.key = keep(field.key);
            // Struct fields are also resolved to an index in the type; object patterns have no
            // type and rely on the key alone.
            if (type) {
                int const index = type->field_index(m_unit->m_symbols.find(field.key));
                if (index < 0) {
                    error(field.key_span, "`" + text + "` has no field `" + std::string(field.key) + "`");
                    continue;
                }
                k.index = static_cast<uint32_t>(index);
            }
            if (field.pattern) {
                k.pattern = pattern(*field.pattern, warn_unused);
            } else {
                // A field without a sub-pattern is shorthand: `{ x }` binds a variable `x` to the
                // field `x`.
                ir::BindPattern* b = make<ir::BindPattern>();
                b->span = field.key_span;
                b->slot = declare_binding(field.key, field.key_span, warn_unused);
                k.pattern = b;
            }
            fields.push_back(k);
        }
        // Without `..`, a struct pattern has to name its fields in full. Only the first omission
        // in index order is reported: for fields x, y, z, the pattern `{ y }` complains about x
        // alone.
        if (type && !f.rest && fields.size() < type->field_count) {
            for (uint32_t i = 0; i < type->field_count; ++i) {
                bool const named
                    = std::any_of(fields.begin(), fields.end(), [&](ir::KeyPattern const& k) { return k.index == i; });
                if (!named) {
                    error(p.span,
                        "the pattern does not name the field `" + std::string(type->field_names[i])
                            + "`: name it or end with `..`");
                    break;
                }
            }
        }
        out->fields = copy(fields);
        return out;
    }
    }
    return make<ir::IgnorePattern>();
}

/// Whether a `let` pattern can only fail on a value of another shape than
/// it spells out: plain names, `_`, and tuples and structs of those.
bool Compiler::irrefutable(syntax::Pattern const& p)
{
    using syntax::PatternKind;
    switch (p.kind) {
    case PatternKind::Ignore:
        return true;
    case PatternKind::Path: {
        std::string_view const name = static_cast<syntax::PathPattern const&>(p).path.single_name();
        // A name that refers to a constant or unit struct is a comparison, which can fail, so it
        // does not qualify.
        return !name.empty() && binds_name(name);
    }
    case PatternKind::Tuple: {
        auto const& s = static_cast<syntax::SequencePattern const&>(p);
        // An empty tuple qualifies, as `all_of` is true for no items.
        return std::all_of(s.items.begin(), s.items.end(), [&](syntax::Pattern const* i) { return irrefutable(*i); });
    }
    case PatternKind::Struct: {
        auto const& f = static_cast<syntax::FieldsPattern const&>(p);
        std::string_view const name = f.path.single_name();
        // Only a single-name path to a plain struct counts; an enum variant may not be the one the
        // value holds.
        ItemRef const item = name.empty() ? ItemRef {} : find_item(m_item_scope, name);
        if (item.kind != ItemRef::Kind::Type || item.type->kind != TypeKind::Struct)
            return false;
        return std::all_of(f.fields.begin(), f.fields.end(),
            [&](syntax::FieldPattern const& field) { return !field.pattern || irrefutable(*field.pattern); });
    }
    // Literals, vectors, objects and tuple structs all land here and count as refutable, whatever
    // they contain.
    default:
        return false;
    }
}

} // namespace rune
