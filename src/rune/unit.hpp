#pragma once

// A compiled unit: the resolved tree of every function, the script types,
// and the names the host calls. Immutable once built and shared by
// `std::shared_ptr<const Unit>`, so it holds no reference-counted value.

#include "rune/arena.hpp"
#include "rune/ir.hpp"
#include "rune/source.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rune {

enum class TypeKind : uint8_t { Builtin, Struct, Enum, Variant, Native, NativeVariant };
enum class FieldShape : uint8_t { Unit, Tuple, Named };

struct MethodEntry {
    uint32_t symbol = 0;
    FnInfo const* fn = nullptr;
};

struct TypeInfo {
    TypeKind kind = TypeKind::Struct;
    /// As messages show it: `User`, `Shape`, `Shape::Circle` for a variant's
    /// own name; builtin types by their names.
    std::string name;
    FieldShape shape = FieldShape::Unit;
    uint32_t field_count = 0;
    std::vector<std::string_view> field_names;
    std::vector<uint32_t> field_symbols;
    /// A variant's enum and its place in it.
    TypeInfo const* parent = nullptr;
    uint32_t variant_index = 0;
    std::vector<TypeInfo const*> variants;
    /// Methods (first parameter `self`), sorted by symbol; on the enum for
    /// variants.
    std::vector<MethodEntry> methods;
    /// Every function of `impl` blocks, by name, for `Type::name` paths.
    std::unordered_map<std::string_view, FnInfo const*> associated;
    /// The constructor function of a tuple-shaped struct or variant.
    FnInfo const* constructor = nullptr;
    /// For builtin types: the value tags that are of this type.
    std::vector<Tag> tags;
    /// A native type's hash; for a native variant, its type's.
    uint64_t native_hash = 0;
    /// A native variant's hash and its type's is-variant handler (null when
    /// the type has none: then nothing matches).
    uint64_t variant_hash = 0;
    FnInfo const* is_variant = nullptr;

    /// The index of a named field, or -1.
    int field_index(uint32_t symbol) const
    {
        for (uint32_t i = 0; i < field_symbols.size(); ++i) {
            if (field_symbols[i] == symbol)
                return static_cast<int>(i);
        }
        return -1;
    }
    FnInfo const* method(uint32_t symbol) const;
    /// The name a value of this type shows in messages: a variant's enum.
    std::string const& value_name() const { return kind == TypeKind::Variant && parent ? parent->name : name; }
};

/// Functions the interpreter itself provides.
enum class Builtin : uint8_t { None, Some, Ok, Err, Drop, Clone, Panic };

enum class FnKind : uint8_t { Script, Constructor, Builtin, Native };

class NativeHandler;

struct FnInfo {
    FnKind kind = FnKind::Script;
    Builtin builtin = Builtin::None;
    bool is_method = false;
    bool is_closure = false;
    uint32_t params = 0;
    /// Frame size: parameters, locals, then captures.
    uint32_t slots = 0;
    uint32_t capture_slot = 0;
    uint32_t captures = 0;
    ir::Node const* body = nullptr;
    /// Per parameter: the pattern it is matched against, or null when the
    /// parameter is a plain name bound in its own slot.
    std::vector<ir::Pattern const*> param_patterns;
    std::string name;
    SourceId source;
    Span span;
    TypeInfo const* constructs = nullptr;
    /// A native function's handler; it checks its own argument count.
    std::shared_ptr<NativeHandler const> native;
};

/// Interned names: fields and methods compare as numbers at run time.
class Symbols {
public:
    uint32_t intern(std::string_view name);
    /// The symbol of a name seen while compiling, or 0 (no name has it).
    uint32_t find(std::string_view name) const;

private:
    std::unordered_map<std::string, uint32_t> m_ids;
};

class Unit {
public:
    /// A top-level function of the root source, by name.
    FnInfo const* function(std::string_view name) const;
    /// The names of the root source's top-level functions, sorted.
    std::vector<std::string_view> function_names() const;
    /// The `#[test]` functions, with their paths, in source order.
    std::vector<std::pair<std::string, FnInfo const*>> const& tests() const { return m_tests; }
    Symbols const& symbols() const { return m_symbols; }

private:
    friend class Compiler;

    Arena m_arena;
    std::deque<FnInfo> m_functions;
    std::deque<TypeInfo> m_types;
    std::unordered_map<std::string, FnInfo const*> m_top_level;
    std::vector<std::pair<std::string, FnInfo const*>> m_tests;
    Symbols m_symbols;
};

/// The builtin types `is` names: `String`, `Vec`, `i64`, `std::ops::Range`...
/// (given as the path's text); null for any other name.
TypeInfo const* builtin_type(std::string_view path);
/// The interpreter's own functions (`Some`, `drop`, ...) by prelude name.
FnInfo const* builtin_function(std::string_view name);

} // namespace rune
