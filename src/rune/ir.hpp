#pragma once

// The resolved tree the interpreter runs: locals are frame slots, paths are
// the functions and types they name, labels are loop ids, literals are
// decoded, and each node holds the code that evaluates it, chosen for its
// kind and the shape of its operands once the unit's tree is whole
// (`link`). It lives in a `Unit` and is never changed once built, so many
// threads may run it; it therefore holds no reference-counted value.

#include "rune/heap.hpp"
#include "rune/source.hpp"
#include "rune/value.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace rune {

class Interpreter;

/// How control leaves a node: on to the next, out of a loop or a block, to
/// a loop's next turn, out of the function, or with the error the
/// interpreter holds.
enum class Flow : uint8_t { Normal, Break, Continue, Return, Error };

} // namespace rune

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

struct Node;

/// The code of a node: evaluates it into `out` in the frame `frame`. The
/// node's step is taken before, by whoever evaluates it.
using Run = Flow (*)(Interpreter& vm, Node const* node, Value* frame, Value& out);

struct Node {
    Op op;
    Span span;
    Run run = nullptr;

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

/// How an operator reads an operand: a local or a constant is read in
/// place, with no step of its own (the node using it takes one); any other
/// node is evaluated.
enum class Operand : uint8_t { Node, Local, Const };

/// How one operand is read, as linked: for a local or a constant, what is
/// read in place.
struct OperandRef {
    Operand shape = Operand::Node;
    uint32_t slot = 0;
    Immediate value;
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
    /// The operands of `Binary` as linked.
    OperandRef left;
    OperandRef right;
    /// For a tree of integer operators (see `Interpreter::eval_integers`):
    /// the operators below this one, whose steps it takes, and the code
    /// that runs it node by node.
    uint32_t inner = 0;
    Run by_node = nullptr;
    /// For an arithmetic operator in such a tree, as linked: its value when
    /// every local in it is an `i64` and no operation fails.
    bool (*integer)(Binary const* b, Value const* frame, int64_t& out) = nullptr;
    /// For a comparison of locals and constants, as linked: decides it in
    /// place when both are `i64`, for the conditions of `if` and `while`.
    bool (*decide)(Binary const* b, Value const* frame, bool& holds) = nullptr;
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
    /// The value as linked.
    OperandRef source;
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
    /// As linked for `local[i] = v`: the local, the index and the value.
    uint32_t object_slot = 0;
    OperandRef key;
    OperandRef source;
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
    /// As linked, for a local's element: the index.
    OperandRef key;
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
    /// As linked: a block without a label or locals of its own, which a
    /// loop that drops its value runs in place of the block.
    bool plain = false;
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

/// Gives `node` the code for its kind and the shape of its operands
/// (vm/link.cpp). Every node of a unit is linked once the whole tree is
/// built, so the slots of captured locals are known.
void link(Node& node);

} // namespace rune::ir
