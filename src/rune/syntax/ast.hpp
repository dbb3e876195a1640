#pragma once

// The syntax tree of one source, as the parser makes it: every node carries
// its span, lives in the tree's arena and refers to the source text for
// names, so the source must outlive the tree. Later passes resolve names;
// nothing here knows what a path refers to.

#include "rune/arena.hpp"
#include "rune/source.hpp"
#include "rune/syntax/token.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace rune::syntax {

struct Expr;
struct Pattern;
struct Stmt;
struct Item;
struct Block;
struct FnItem;
struct UseTree;

template<typename T> using List = std::span<T const>;

/// The deepest a tree may nest, counted both while parsing (every
/// recursive rule) and over the tree itself (a chain such as `a.b.c` or
/// `1 + 2 + 3` nests without recursion), so later passes can recurse.
inline constexpr uint32_t NESTING_LIMIT = 256;

struct Ident {
    std::string_view name;
    Span span;
};

enum class SegmentKind : uint8_t { Name, SelfValue, SelfType, Super, Crate };

struct PathSegment {
    SegmentKind kind = SegmentKind::Name;
    std::string_view name;
    Span span;
};

struct Path {
    /// Written with a leading `::`.
    bool global = false;
    List<PathSegment> segments;
    Span span;

    /// The one name of a path such as `x`, or empty.
    std::string_view single_name() const
    {
        return !global && segments.size() == 1 && segments[0].kind == SegmentKind::Name ? segments[0].name
                                                                                        : std::string_view {};
    }
};

struct Label {
    std::string_view name;
    Span span;
    bool present() const { return !name.empty(); }
};

struct DocLine {
    std::string_view text;
    Span span;
};

struct Attributes {
    List<DocLine> docs;
    bool test = false;
    Span test_span;
};

// --- Expressions ---------------------------------------------------------

enum class ExprKind : uint8_t {
    Literal,
    Template,
    Path,
    Tuple,
    Vec,
    Object,
    Struct,
    Unary,
    Binary,
    Assign,
    Is,
    As,
    Range,
    Call,
    MethodCall,
    Field,
    Index,
    Try,
    Block,
    If,
    Match,
    Loop,
    While,
    For,
    Break,
    Continue,
    Return,
    Closure,
    Macro,
};

struct Expr {
    ExprKind kind;
    /// Height of this node's subtree, 1 for a leaf.
    uint16_t depth = 1;
    Span span;

protected:
    explicit Expr(ExprKind k)
        : kind(k)
    {
    }
};

enum class LiteralKind : uint8_t { Unit, Bool, Integer, Float, Char, Byte, String, ByteString };

struct LiteralExpr : Expr {
    LiteralExpr()
        : Expr(ExprKind::Literal)
    {
    }
    LiteralKind literal = LiteralKind::Unit;
    /// For integers: an i64 unless the suffix made it a u64.
    bool is_unsigned = false;
    Suffix suffix = Suffix::None;
    union {
        bool boolean = false;
        uint64_t bits;
        double real;
        char32_t scalar;
    };
    /// Decoded text of a string or byte string.
    std::string_view text;

    int64_t as_i64() const { return static_cast<int64_t>(bits); }
};

/// One piece of a template: text, or an expression to display.
struct TemplatePart {
    std::string_view text;
    Expr const* expr = nullptr;
    Span span;
};

struct TemplateExpr : Expr {
    TemplateExpr()
        : Expr(ExprKind::Template)
    {
    }
    List<TemplatePart> parts;
};

struct PathExpr : Expr {
    PathExpr()
        : Expr(ExprKind::Path)
    {
    }
    Path path;
};

/// A tuple `(a, b)` or a vector `[a, b]`.
struct SequenceExpr : Expr {
    explicit SequenceExpr(ExprKind k)
        : Expr(k)
    {
    }
    List<Expr const*> items;
};

/// `key: value`, or the shorthand `key` (value null) that reads a local.
struct FieldInit {
    std::string_view key;
    Span key_span;
    /// Written as a string literal (`"b c": 2`) in an object.
    bool quoted = false;
    Expr const* value = nullptr;
};

struct ObjectExpr : Expr {
    ObjectExpr()
        : Expr(ExprKind::Object)
    {
    }
    List<FieldInit> fields;
};

struct StructExpr : Expr {
    StructExpr()
        : Expr(ExprKind::Struct)
    {
    }
    Path path;
    List<FieldInit> fields;
};

enum class UnaryOp : uint8_t { Neg, Not };

struct UnaryExpr : Expr {
    UnaryExpr()
        : Expr(ExprKind::Unary)
    {
    }
    UnaryOp op = UnaryOp::Neg;
    Expr const* operand = nullptr;
};

enum class BinaryOp : uint8_t {
    Mul,
    Div,
    Rem,
    Add,
    Sub,
    Shl,
    Shr,
    BitAnd,
    BitXor,
    BitOr,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    And,
    Or,
};

std::string_view spelling(BinaryOp op);

struct BinaryExpr : Expr {
    BinaryExpr()
        : Expr(ExprKind::Binary)
    {
    }
    BinaryOp op = BinaryOp::Add;
    Span op_span;
    Expr const* lhs = nullptr;
    Expr const* rhs = nullptr;
};

/// `=` (op empty) or a compound assignment such as `+=` (op `Add`).
struct AssignExpr : Expr {
    AssignExpr()
        : Expr(ExprKind::Assign)
    {
    }
    bool compound = false;
    BinaryOp op = BinaryOp::Add;
    Span op_span;
    Expr const* target = nullptr;
    Expr const* value = nullptr;
};

struct IsExpr : Expr {
    IsExpr()
        : Expr(ExprKind::Is)
    {
    }
    bool negated = false;
    Expr const* value = nullptr;
    Path type;
};

struct AsExpr : Expr {
    AsExpr()
        : Expr(ExprKind::As)
    {
    }
    Expr const* value = nullptr;
    Path type;
};

struct RangeExpr : Expr {
    RangeExpr()
        : Expr(ExprKind::Range)
    {
    }
    bool inclusive = false;
    Expr const* start = nullptr;
    Expr const* end = nullptr;
};

struct CallExpr : Expr {
    CallExpr()
        : Expr(ExprKind::Call)
    {
    }
    Expr const* callee = nullptr;
    List<Expr const*> args;
};

struct MethodCallExpr : Expr {
    MethodCallExpr()
        : Expr(ExprKind::MethodCall)
    {
    }
    Expr const* receiver = nullptr;
    Ident method;
    List<Expr const*> args;
};

/// `x.name`, or `x.0` (name empty, `index` set).
struct FieldExpr : Expr {
    FieldExpr()
        : Expr(ExprKind::Field)
    {
    }
    Expr const* object = nullptr;
    Ident name;
    uint32_t index = 0;
    bool is_index() const { return name.name.empty(); }
};

struct IndexExpr : Expr {
    IndexExpr()
        : Expr(ExprKind::Index)
    {
    }
    Expr const* object = nullptr;
    Expr const* index = nullptr;
};

struct TryExpr : Expr {
    TryExpr()
        : Expr(ExprKind::Try)
    {
    }
    Expr const* operand = nullptr;
};

struct Block {
    List<Stmt const*> stmts;
    /// The value of the block, or null when it ends in `;` or is empty.
    Expr const* tail = nullptr;
    Span span;
    uint16_t depth = 1;
};

struct BlockExpr : Expr {
    BlockExpr()
        : Expr(ExprKind::Block)
    {
    }
    Label label;
    Block const* block = nullptr;
};

/// `expr`, or `let pattern = expr` (pattern set) in `if let` and `while let`.
struct Condition {
    Pattern const* pattern = nullptr;
    Expr const* expr = nullptr;
};

struct IfBranch {
    Condition condition;
    Block const* body = nullptr;
    Span span;
};

/// `if a {} else if b {} else {}` as one node, so a long chain does not nest.
struct IfExpr : Expr {
    IfExpr()
        : Expr(ExprKind::If)
    {
    }
    List<IfBranch> branches;
    Block const* otherwise = nullptr;
};

struct MatchArm {
    Pattern const* pattern = nullptr;
    Expr const* guard = nullptr;
    Expr const* body = nullptr;
    Span span;
};

struct MatchExpr : Expr {
    MatchExpr()
        : Expr(ExprKind::Match)
    {
    }
    Expr const* subject = nullptr;
    List<MatchArm> arms;
};

struct LoopExpr : Expr {
    LoopExpr()
        : Expr(ExprKind::Loop)
    {
    }
    Label label;
    Block const* body = nullptr;
};

struct WhileExpr : Expr {
    WhileExpr()
        : Expr(ExprKind::While)
    {
    }
    Label label;
    Condition condition;
    Block const* body = nullptr;
};

struct ForExpr : Expr {
    ForExpr()
        : Expr(ExprKind::For)
    {
    }
    Label label;
    Pattern const* pattern = nullptr;
    Expr const* iterable = nullptr;
    Block const* body = nullptr;
};

/// `break`, `continue` (value always null) and `return` (label unused).
struct JumpExpr : Expr {
    explicit JumpExpr(ExprKind k)
        : Expr(k)
    {
    }
    Label label;
    Expr const* value = nullptr;
};

struct ClosureExpr : Expr {
    ClosureExpr()
        : Expr(ExprKind::Closure)
    {
    }
    bool is_move = false;
    List<Pattern const*> params;
    Expr const* body = nullptr;
};

enum class MacroKind : uint8_t { Panic, Assert, AssertEq, AssertNe };

struct MacroExpr : Expr {
    MacroExpr()
        : Expr(ExprKind::Macro)
    {
    }
    MacroKind macro = MacroKind::Panic;
    List<Expr const*> args;
    /// For `assert!`: the source text of the condition, for its message.
    std::string_view condition_text;
};

// --- Statements ----------------------------------------------------------

enum class StmtKind : uint8_t { Let, Expr, Item };

struct Stmt {
    StmtKind kind;
    Span span;

protected:
    explicit Stmt(StmtKind k)
        : kind(k)
    {
    }
};

struct LetStmt : Stmt {
    LetStmt()
        : Stmt(StmtKind::Let)
    {
    }
    Pattern const* pattern = nullptr;
    Expr const* value = nullptr;
};

struct ExprStmt : Stmt {
    ExprStmt()
        : Stmt(StmtKind::Expr)
    {
    }
    Expr const* expr = nullptr;
    bool semicolon = false;
};

struct ItemStmt : Stmt {
    ItemStmt()
        : Stmt(StmtKind::Item)
    {
    }
    Item const* item = nullptr;
};

// --- Patterns ------------------------------------------------------------

enum class PatternKind : uint8_t { Ignore, Literal, Path, Vec, Tuple, TupleStruct, Object, Struct };

struct Pattern {
    PatternKind kind;
    Span span;

protected:
    explicit Pattern(PatternKind k)
        : kind(k)
    {
    }
};

struct IgnorePattern : Pattern {
    IgnorePattern()
        : Pattern(PatternKind::Ignore)
    {
    }
};

struct LiteralPattern : Pattern {
    LiteralPattern()
        : Pattern(PatternKind::Literal)
    {
    }
    LiteralExpr const* literal = nullptr;
};

/// A path: a binding when it is one name that names no item, else a unit
/// struct, unit variant or constant.
struct PathPattern : Pattern {
    PathPattern()
        : Pattern(PatternKind::Path)
    {
    }
    Path path;
};

/// `[a, b]`, `(a, b)`, `Name(a, b)`; `rest` for a trailing `..`.
struct SequencePattern : Pattern {
    explicit SequencePattern(PatternKind k)
        : Pattern(k)
    {
    }
    Path path;
    List<Pattern const*> items;
    bool rest = false;
};

/// `key: pattern`, or the shorthand `key` (pattern null) that binds it.
struct FieldPattern {
    std::string_view key;
    Span key_span;
    bool quoted = false;
    Pattern const* pattern = nullptr;
};

/// `#{ a, "b": p }` (no path) or `Name { a, b: p }`.
struct FieldsPattern : Pattern {
    explicit FieldsPattern(PatternKind k)
        : Pattern(k)
    {
    }
    Path path;
    List<FieldPattern> fields;
    bool rest = false;
};

// --- Items ---------------------------------------------------------------

enum class ItemKind : uint8_t { Fn, Struct, Enum, Impl, Mod, Use, Const };

enum class Visibility : uint8_t { Private, Public, Crate, Super, SelfModule };

struct Item {
    ItemKind kind;
    Visibility visibility = Visibility::Private;
    Ident name;
    Attributes attributes;
    Span span;

protected:
    explicit Item(ItemKind k)
        : kind(k)
    {
    }
};

struct FnItem : Item {
    FnItem()
        : Item(ItemKind::Fn)
    {
    }
    List<Pattern const*> params;
    /// The first parameter is `self`.
    bool is_method = false;
    Block const* body = nullptr;
};

enum class Shape : uint8_t { Unit, Tuple, Named };

/// The fields of a struct or a variant: none, a count, or names.
struct Fields {
    Shape shape = Shape::Unit;
    uint32_t count = 0;
    List<Ident> names;
};

struct StructItem : Item {
    StructItem()
        : Item(ItemKind::Struct)
    {
    }
    Fields fields;
};

struct Variant {
    Ident name;
    Attributes attributes;
    Fields fields;
    Span span;
};

struct EnumItem : Item {
    EnumItem()
        : Item(ItemKind::Enum)
    {
    }
    List<Variant> variants;
};

struct ImplItem : Item {
    ImplItem()
        : Item(ItemKind::Impl)
    {
    }
    Path target;
    List<FnItem const*> functions;
};

struct Module {
    List<Item const*> items;
    List<DocLine> inner_docs;
};

struct ModItem : Item {
    ModItem()
        : Item(ItemKind::Mod)
    {
    }
    /// `mod name { }`; otherwise `mod name;` whose body a loader gives.
    bool is_inline = false;
    Module body;
};

enum class UseKind : uint8_t { Single, Glob, Group };

/// `a::b`, `a::b as c`, `a::*` or `a::{..}`; `prefix` is the path before
/// the glob or group, or the whole path of a single import.
struct UseTree {
    UseKind kind = UseKind::Single;
    bool global = false;
    List<PathSegment> prefix;
    Ident alias;
    List<UseTree const*> children;
    Span span;
};

struct UseItem : Item {
    UseItem()
        : Item(ItemKind::Use)
    {
    }
    UseTree const* tree = nullptr;
};

struct ConstItem : Item {
    ConstItem()
        : Item(ItemKind::Const)
    {
    }
    Expr const* value = nullptr;
};

struct File {
    Module module;
    Span span;
};

} // namespace rune::syntax
