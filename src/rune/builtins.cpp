/*
 * Keeps the tables of built-in types and functions and looks entries up by name. Both tables are
 * built once, on first use, and are not changed afterwards, so the pointers returned stay valid
 * and can be compared for identity until the program's statics are destroyed.
 */
#include "rune/unit.hpp"

#include <array>
#include <string>

namespace rune {

namespace {

    TypeInfo make_builtin(std::string name, std::vector<Tag> tags)
    {
        TypeInfo t;
        t.kind = TypeKind::Builtin;
        t.name = std::move(name);
        t.tags = std::move(tags);
        return t;
    }

    struct BuiltinTypes {
        // The keys are views of string literals, so they need no storage of their own. A key is
        // the full path, while the type's own name is the short one.
        std::vector<std::pair<std::string_view, TypeInfo>> types;
        BuiltinTypes()
        {
            auto add = [&](std::string_view path, std::string name, std::vector<Tag> tags) {
                types.emplace_back(path, make_builtin(std::move(name), std::move(tags)));
            };
            add("bool", "bool", { Tag::Bool });
            add("char", "char", { Tag::Char });
            add("i64", "i64", { Tag::I64 });
            add("u64", "u64", { Tag::U64 });
            add("f64", "f64", { Tag::F64 });
            add("String", "String", { Tag::String });
            add("Bytes", "Bytes", { Tag::Bytes });
            add("Vec", "Vec", { Tag::Vec });
            // Unit is the empty tuple.
            add("Tuple", "Tuple", { Tag::Tuple, Tag::Unit });
            add("Object", "Object", { Tag::Object });
            // One type may cover several tags: a value tagged `Some` or `None` is an `Option`
            // either way.
            add("Option", "Option", { Tag::Some, Tag::None });
            add("Result", "Result", { Tag::Ok, Tag::Err });
            add("std::cmp::Ordering", "Ordering", { Tag::Ordering });
            // Ranges are told apart by their kind, kept in the type's name.
            add("std::ops::Range", "Range", { Tag::Range });
            // The six range entries must stay last and in this order, because the loop below
            // numbers them from the end of the list. With 19 entries, `Range` at index 13 gets 0
            // and `RangeFull` at index 18 gets 5.
            add("std::ops::RangeInclusive", "RangeInclusive", { Tag::Range });
            add("std::ops::RangeFrom", "RangeFrom", { Tag::Range });
            add("std::ops::RangeTo", "RangeTo", { Tag::Range });
            add("std::ops::RangeToInclusive", "RangeToInclusive", { Tag::Range });
            add("std::ops::RangeFull", "RangeFull", { Tag::Range });
            // A range type keeps its range kind where a variant keeps its
            // index, in the order of `heap::RangeKind`.
            for (uint32_t kind = 0; kind < 6; ++kind)
                types[types.size() - 6 + kind].second.variant_index = kind;
        }
    };

    BuiltinTypes const& builtin_types()
    {
        static BuiltinTypes const types;
        return types;
    }

    FnInfo make_function(std::string name, Builtin builtin, uint32_t params)
    {
        FnInfo f;
        f.kind = FnKind::Builtin;
        f.builtin = builtin;
        f.name = std::move(name);
        f.params = params;
        // The parameters are the only slots a built-in function has.
        f.slots = params;
        return f;
    }

} // namespace

TypeInfo const* builtin_type(std::string_view path)
{
    // Drops one leading `::`, so `::std::ops::Range` finds the same entry as `std::ops::Range`. A
    // bare `Range` finds nothing, since the whole path is compared.
    if (path.starts_with("::"))
        path.remove_prefix(2);
    for (auto const& [name, type] : builtin_types().types) {
        if (name == path)
            return &type;
    }
    return nullptr;
}

FnInfo const* builtin_function(std::string_view name)
{
    // The array size must match the list: a larger number would add default entries with no
    // function behind them.
    static std::array<FnInfo, 6> const functions = {
        make_function("Some", Builtin::Some, 1),
        make_function("Ok", Builtin::Ok, 1),
        make_function("Err", Builtin::Err, 1),
        make_function("drop", Builtin::Drop, 1),
        make_function("clone", Builtin::Clone, 1),
        make_function("panic", Builtin::Panic, 1),
    };
    for (FnInfo const& f : functions) {
        if (f.name == name)
            return &f;
    }
    // Null means the name is no built-in function; the comparison is exact, and a leading `::` is
    // not dropped here.
    return nullptr;
}

} // namespace rune
