#pragma once

// The resolved tree the interpreter walks: locals are frame slots, paths are
// the functions and types they name, labels are loop ids, literals are
// decoded. It lives in a `Unit` and is never changed once built, so many
// threads may walk it; it therefore holds no reference-counted value.

#include "rune/heap.hpp"
#include "rune/source.hpp"
#include "rune/value.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace rune::ir {

template<typename T> using List = std::span<T const>;

enum class Op : uint8_t {
    Const,
    String,
    Bytes,
    Template,
    Local,
    Tuple,
    Vec,
    Object,
    NewStruct,
    Neg,
    Not,
    Binary,
    /// `local op constant` and `local op local`: the common shapes of
    /// loop counters and recursion, without evaluating their leaves.
    BinaryLocalConst,
    BinaryLocals,
    And,
    Or,
    Is,
    As,
    Range,
    AssignLocal,
    Assign,
    Call,
    CallFn,
    CallMethod,
    Field,
    TupleField,
    Index,
    Try,
    Block,
    Let,
    If,
    Match,
    Loop,
    While,
    For,
    Break,
    Continue,
    Return,
    Closure,
    Panic,
    Assert,
    AssertEq,
};

/// The operators of `Binary` and compound assignment.
enum class BinOp : uint8_t { Add, Sub, Mul, Div, Rem, Shl, Shr, BitAnd, BitOr, BitXor, Eq, Ne, Lt, Le, Gt, Ge };

std::string_view spelling(BinOp op);

struct Node {
    Op op;
    Span span;

protected:
    explicit Node(Op o)
        : op(o)
    {
    }
};

struct Pattern;

/// A copy-kind constant: unit, a number, a function item, a type.
struct Const : Node {
    Const()
        : Node(Op::Const)
    {
    }
    Immediate value;
};

/// `String` and `Bytes`: a new value of this text at each evaluation.
struct Text : Node {
    explicit Text(Op o)
        : Node(o)
    {
    }
    std::string_view text;
};

struct TemplatePart {
    std::string_view text;
    Node const* expr = nullptr;
};

struct Template : Node {
    Template()
        : Node(Op::Template)
    {
    }
    List<TemplatePart> parts;
    /// The bytes of text parts, to size the result once.
    std::size_t text_size = 0;
};

struct Local : Node {
    Local()
        : Node(Op::Local)
    {
    }
    uint32_t slot = 0;
};

/// A tuple or vector literal.
struct Sequence : Node {
    explicit Sequence(Op o)
        : Node(o)
    {
    }
    List<Node const*> items;
};

struct ObjectField {
    std::string_view key;
    Node const* value = nullptr;
};

struct Object : Node {
    Object()
        : Node(Op::Object)
    {
    }
    List<ObjectField> fields;
};

/// A struct or variant instance; `values` in the type's field order.
struct NewStruct : Node {
    NewStruct()
        : Node(Op::NewStruct)
    {
    }
    TypeInfo const* type = nullptr;
    List<Node const*> values;
};

struct Unary : Node {
    explicit Unary(Op o)
        : Node(o)
    {
    }
    Node const* operand = nullptr;
};

/// `Binary` (with `op`), `And`, `Or`.
struct Binary : Node {
    explicit Binary(Op o)
        : Node(o)
    {
    }
    BinOp binop = BinOp::Add;
    Node const* lhs = nullptr;
    Node const* rhs = nullptr;
};

struct BinaryLocal : Node {
    explicit BinaryLocal(Op o)
        : Node(o)
    {
    }
    BinOp binop = BinOp::Add;
    uint32_t slot = 0;
    /// The right local for `BinaryLocals`.
    uint32_t other = 0;
    Immediate constant;
    /// The leaves, for the spans of errors.
    Node const* lhs = nullptr;
    Node const* rhs = nullptr;
};

struct Is : Node {
    Is()
        : Node(Op::Is)
    {
    }
    bool negated = false;
    Node const* value = nullptr;
    TypeInfo const* type = nullptr;
};

struct As : Node {
    As()
        : Node(Op::As)
    {
    }
    Tag target = Tag::I64;
    Node const* value = nullptr;
};

struct Range : Node {
    Range()
        : Node(Op::Range)
    {
    }
    heap::RangeKind kind = heap::RangeKind::Full;
    Node const* start = nullptr;
    Node const* end = nullptr;
};

/// `x = v` or `x op= v` on a local.
struct AssignLocal : Node {
    AssignLocal()
        : Node(Op::AssignLocal)
    {
    }
    uint32_t slot = 0;
    bool compound = false;
    BinOp binop = BinOp::Add;
    Node const* value = nullptr;
};

/// `a.b = v`, `t.0 = v`, `v[i] = v` and their compound forms: `target` is
/// a `Field`, `TupleField` or `Index` node.
struct Assign : Node {
    Assign()
        : Node(Op::Assign)
    {
    }
    bool compound = false;
    BinOp binop = BinOp::Add;
    Node const* target = nullptr;
    Node const* value = nullptr;
};

struct Call : Node {
    Call()
        : Node(Op::Call)
    {
    }
    Node const* callee = nullptr;
    List<Node const*> args;
};

/// A call of a function known at compile time.
struct CallFn : Node {
    CallFn()
        : Node(Op::CallFn)
    {
    }
    FnInfo const* fn = nullptr;
    List<Node const*> args;
};

/// A native method for receivers of one tag.
struct NativeMethod {
    Tag receiver = Tag::Unit;
    FnInfo const* fn = nullptr;
};

struct CallMethod : Node {
    CallMethod()
        : Node(Op::CallMethod)
    {
    }
    Node const* receiver = nullptr;
    std::string_view name;
    uint32_t symbol = 0;
    List<Node const*> args;
    /// The context's methods of this name, found at run time by the
    /// receiver's tag.
    List<NativeMethod> natives;
    /// `place.take()` on a local, field or index: an Option found there is
    /// taken out and `None` written back in its place.
    bool takes_place = false;
};

struct Field : Node {
    Field()
        : Node(Op::Field)
    {
    }
    Node const* object = nullptr;
    std::string_view name;
    uint32_t symbol = 0;
};

struct TupleField : Node {
    TupleField()
        : Node(Op::TupleField)
    {
    }
    Node const* object = nullptr;
    uint32_t index = 0;
};

struct Index : Node {
    Index()
        : Node(Op::Index)
    {
    }
    Node const* object = nullptr;
    Node const* index = nullptr;
};

struct Try : Node {
    Try()
        : Node(Op::Try)
    {
    }
    Node const* operand = nullptr;
};

/// Slots [first, end) belong to one scope and are cleared when it ends.
struct Slots {
    uint32_t first = 0;
    uint32_t end = 0;
};

struct Block : Node {
    Block()
        : Node(Op::Block)
    {
    }
    List<Node const*> stmts;
    Node const* tail = nullptr;
    Slots scope;
    /// Labelled blocks take `break` with their id.
    uint32_t label = 0;
};

struct Let : Node {
    Let()
        : Node(Op::Let)
    {
    }
    Pattern const* pattern = nullptr;
    Node const* value = nullptr;
};

struct Branch {
    Node const* condition = nullptr;
    /// `if let`: the pattern the condition's value must match.
    Pattern const* pattern = nullptr;
    Node const* body = nullptr;
    Slots scope;
};

struct If : Node {
    If()
        : Node(Op::If)
    {
    }
    List<Branch> branches;
    Node const* otherwise = nullptr;
};

struct Arm {
    Pattern const* pattern = nullptr;
    Node const* guard = nullptr;
    Node const* body = nullptr;
    Slots scope;
};

struct Match : Node {
    Match()
        : Node(Op::Match)
    {
    }
    Node const* subject = nullptr;
    List<Arm> arms;
};

/// `loop`, `while` (condition set) and `while let` (pattern set too).
struct Loop : Node {
    explicit Loop(Op o)
        : Node(o)
    {
    }
    uint32_t id = 0;
    Node const* condition = nullptr;
    Pattern const* pattern = nullptr;
    Node const* body = nullptr;
    Slots scope;
};

struct For : Node {
    For()
        : Node(Op::For)
    {
    }
    uint32_t id = 0;
    Pattern const* pattern = nullptr;
    Node const* iterable = nullptr;
    Node const* body = nullptr;
    Slots scope;
};

/// `break` (value may be set), `continue`, `return` (value may be set).
struct Jump : Node {
    explicit Jump(Op o)
        : Node(o)
    {
    }
    uint32_t target = 0;
    Node const* value = nullptr;
};

struct Closure : Node {
    Closure()
        : Node(Op::Closure)
    {
    }
    FnInfo const* fn = nullptr;
    /// Read in the making frame: the values the closure keeps.
    List<Node const*> captures;
};

/// `panic!`, `assert!`, `assert_eq!`, `assert_ne!`.
struct Macro : Node {
    explicit Macro(Op o)
        : Node(o)
    {
    }
    bool negated = false;
    List<Node const*> args;
    std::string_view condition_text;
};

// --- Patterns ------------------------------------------------------------------

enum class PatternOp : uint8_t {
    Ignore,
    Bind,
    Literal,
    /// A String or Bytes literal.
    Text,
    /// A unit struct, unit variant or `None`.
    UnitType,
    /// `Some(p)`, `Ok(p)`, `Err(p)`.
    Boxed,
    Vec,
    Tuple,
    /// A tuple struct or tuple variant.
    TupleType,
    Object,
    /// A struct or variant with named fields.
    FieldsType,
    /// A native enum's variant: the exact type, then its is-variant answer.
    NativeVariant,
};

struct Pattern {
    PatternOp op;
    Span span;

protected:
    explicit Pattern(PatternOp o)
        : op(o)
    {
    }
};

struct IgnorePattern : Pattern {
    IgnorePattern()
        : Pattern(PatternOp::Ignore)
    {
    }
};

struct BindPattern : Pattern {
    BindPattern()
        : Pattern(PatternOp::Bind)
    {
    }
    uint32_t slot = 0;
};

struct LiteralPattern : Pattern {
    LiteralPattern()
        : Pattern(PatternOp::Literal)
    {
    }
    Immediate value;
};

struct TextPattern : Pattern {
    TextPattern()
        : Pattern(PatternOp::Text)
    {
    }
    Tag tag = Tag::String;
    std::string_view text;
};

struct TypePattern : Pattern {
    explicit TypePattern(PatternOp o)
        : Pattern(o)
    {
    }
    /// The struct or variant; null for `None`, `Some`, `Ok`, `Err`.
    TypeInfo const* type = nullptr;
    /// For `Boxed`: which of `Some`, `Ok`, `Err`.
    Tag tag = Tag::None;
    List<Pattern const*> items;
    bool rest = false;
};

struct KeyPattern {
    std::string_view key;
    /// For a struct: the field's index.
    uint32_t index = 0;
    Pattern const* pattern = nullptr;
};

struct FieldsPattern : Pattern {
    explicit FieldsPattern(PatternOp o)
        : Pattern(o)
    {
    }
    TypeInfo const* type = nullptr;
    List<KeyPattern> fields;
    bool rest = false;
};

} // namespace rune::ir
