#pragma once

// Turns syntax trees into a Unit: declares the items, attaches `impl`
// functions to their types, then resolves every function body into the
// interpreter's tree (compile/declare.cpp, compile/expr.cpp,
// compile/pattern.cpp). Compiling is never charged to a memory allowance.

#include "rune/context.hpp"
#include "rune/diagnostics.hpp"
#include "rune/syntax/ast.hpp"
#include "rune/syntax/parser.hpp"
#include "rune/unit.hpp"

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace rune {

/// Names the interpreter's own methods answer to; interned first in every
/// unit, so their symbols are these numbers.
enum class Method : uint32_t { None, Push, Pop, Len, IsEmpty, Clone, Count };
std::string_view method_name(Method m);

class SourceLoader;

class Compiler {
public:
    /// `context` null: the interpreter's own items only. `loader` null:
    /// `mod name;` declarations fail.
    Compiler(
        Sources& sources, Diagnostics& diagnostics, Context const* context = nullptr, SourceLoader* loader = nullptr);

    /// Compiles the crate whose root is `root`; null when an error was
    /// reported.
    std::shared_ptr<Unit> compile(SourceId root);

private:
    struct Stop { };

    // --- Items (declare.cpp) ------------------------------------------------
    struct ModuleNode;
    struct ItemScope;
    struct ConstInfo {
        syntax::ConstItem const* item = nullptr;
        SourceId source;
        ItemScope const* scope = nullptr;
        ir::Node const* node = nullptr;
        bool compiling = false;
    };
    struct ItemRef {
        enum class Kind : uint8_t { None, Fn, Type, Module, Native, Const } kind = Kind::None;
        FnInfo* fn = nullptr;
        TypeInfo* type = nullptr;
        ModuleNode* module = nullptr;
        NativeEntry const* native = nullptr;
        /// A native item's path, as written without a leading `::`.
        std::string_view native_path;
        ConstInfo* konst = nullptr;
        bool same(ItemRef const& o) const
        {
            return kind == o.kind && fn == o.fn && type == o.type && module == o.module && native == o.native
                && konst == o.konst;
        }
    };
    struct Entry {
        ItemRef ref;
        syntax::Visibility vis = syntax::Visibility::Private;
    };
    /// One name a `use` brings in, or one glob.
    struct UseEntry {
        std::vector<syntax::PathSegment> path;
        bool global = false;
        bool glob = false;
        std::string_view name;
        syntax::Visibility vis = syntax::Visibility::Private;
        Span span;
        SourceId source;
        ItemScope const* scope = nullptr;
        enum class State : uint8_t { Fresh, Resolving, Done } state = State::Fresh;
        ItemRef result;
    };
    struct ItemScope {
        std::unordered_map<std::string_view, Entry> items;
        std::unordered_map<std::string_view, UseEntry*> imports;
        std::vector<UseEntry*> globs;
        ItemScope const* parent = nullptr;
        ModuleNode* module = nullptr;
    };
    /// A module, or a block that holds items: a block stands where its
    /// module stands (`self` and `super` name what they name around it),
    /// and its scope reaches out to the scopes around it, so that a module
    /// declared in it finds the block's items and the module's through
    /// `super`.
    struct ModuleNode {
        ItemScope scope;
        ModuleNode* parent = nullptr;
        /// `util::fmt`; empty for the root. A block has its module's.
        std::string path;
        SourceId source;
        bool is_block = false;
    };
    struct PendingImpl {
        syntax::ImplItem const* item;
        ItemScope const* scope;
        SourceId source;
    };
    struct PendingFn {
        FnInfo* fn;
        syntax::FnItem const* item;
        ItemScope const* scope;
        TypeInfo const* self_type;
    };

    void declare_module(syntax::Module const& module, ModuleNode& node, bool top_level);
    void declare_item(syntax::Item const& item, ItemScope& scope, bool top_level, std::string const& prefix);
    void declare_mod(syntax::ModItem const& item, ItemScope& scope);
    void declare_use(syntax::UseItem const& item, ItemScope& scope);
    void flatten_use(syntax::UseTree const& tree, std::vector<syntax::PathSegment> prefix, bool global,
        syntax::UseItem const& item, ItemScope& scope);
    void resolve_all_uses();
    void declare_in_block(syntax::Block const& block, ItemScope const& parent);
    void declare_in_expr(syntax::Expr const* expr, ItemScope const& scope);
    TypeInfo* new_type(TypeKind kind, std::string name, syntax::Fields const& fields);
    FnInfo* new_constructor(TypeInfo* type);
    void attach_impls();
    /// A name through the scope chain (items, imports, globs), reporting
    /// nothing.
    ItemRef find_item(ItemScope const* scope, std::string_view name);

    // --- Paths (resolve.cpp) ---------------------------------------------------
    /// Where a path being resolved stands, for its errors.
    struct PathSite {
        Span span;
        std::string text;
        bool report = true;
        bool failed = false;
    };
    ItemRef resolve_item(
        std::span<syntax::PathSegment const> segments, bool global, ItemScope const* scope, PathSite& site);
    /// `name` in one scope: its items, imports and globs. `from` set:
    /// the item must be visible from that module.
    ItemRef lookup_in(ItemScope const* scope, std::string_view name, ModuleNode const* from, PathSite& site);
    ItemRef member(ItemRef const& of, std::string_view name, ModuleNode const* from, PathSite& site);
    ItemRef resolve_use(UseEntry& use);
    ItemRef prelude(std::string_view name);
    ItemRef native(std::string path);
    bool visible(syntax::Visibility vis, ModuleNode const* owner, ModuleNode const* from) const;
    /// The module a block stands in; a module itself.
    template<typename M> static M* enclosing(M* m)
    {
        while (m->is_block)
            m = m->parent;
        return m;
    }
    /// What `super` names from `m`: the module above the one `m` stands in.
    template<typename M> static M* above(M* m) { return enclosing(m)->parent; }
    std::string item_text(ItemRef const& ref) const;
    FnInfo const* native_function(NativeEntry const* entry, std::string_view path);
    FnInfo const* handler_function(Handler const& handler, std::string name);
    /// The unit's type for a native type or variant entry.
    TypeInfo const* native_type_info(NativeEntry const* entry);
    ir::Node const* const_node(ConstInfo& c);

    // --- Functions and expressions (expr.cpp) --------------------------------
    struct Binding {
        std::string_view name;
        uint32_t slot = 0;
        uint32_t id = 0;
        Span span;
        bool used = false;
        bool moved = false;
        bool warn_unused = true;
    };
    struct Capture {
        uint32_t binding_id = 0;
        ir::Node const* source = nullptr;
        std::vector<uint32_t*> uses;
    };
    struct LoopLabel {
        std::string_view name;
        uint32_t id = 0;
        bool is_block = false;
    };
    struct FnCtx {
        FnInfo* fn = nullptr;
        std::vector<uint32_t> highs;
        FnCtx* parent = nullptr;
        TypeInfo const* self_type = nullptr;
        std::vector<std::vector<Binding>> scopes;
        std::vector<Capture> captures;
        std::vector<LoopLabel> loops;
        uint32_t next_slot = 0;
        uint32_t max_slot = 0;
        uint32_t next_loop = 1;
    };
    /// A local found by name: its slot (to be patched for a capture).
    struct LocalRef {
        bool found = false;
        uint32_t slot = 0;
        int capture = -1;
        Binding* binding = nullptr;
    };

    /// What a path names outside the locals.
    struct Resolved {
        enum class Kind : uint8_t { None, Fn, Type, Value, Node } kind = Kind::None;
        FnInfo const* fn = nullptr;
        TypeInfo const* type = nullptr;
        Immediate value;
        /// A `const` item's value made afresh at each use.
        ir::Node const* node = nullptr;
    };

    void compile_function(PendingFn const& pending);
    void bind_params(FnInfo& fn, syntax::List<syntax::Pattern const*> params);
    void compile_body(FnCtx& ctx, syntax::Block const& body);
    ir::Node const* expr(syntax::Expr const& e);
    ir::Node const* block(syntax::Block const& b, uint32_t label = 0);
    ir::Node const* statement(syntax::Stmt const& s, bool& diverges);
    ir::Node const* path_expr(syntax::PathExpr const& e);
    ir::Node const* call(syntax::CallExpr const& e);
    ir::Node const* struct_literal(syntax::StructExpr const& e);
    ir::Node const* assignment(syntax::AssignExpr const& e);
    ir::Node const* closure(syntax::ClosureExpr const& e);
    ir::Node const* if_expr(syntax::IfExpr const& e);
    ir::Node const* match_expr(syntax::MatchExpr const& e);
    ir::Node const* loop_expr(syntax::Expr const& e);
    ir::Node const* jump(syntax::JumpExpr const& e);
    ir::Node const* template_expr(syntax::TemplateExpr const& e);
    ir::Node const* literal(syntax::LiteralExpr const& e);
    ir::Node const* macro(syntax::MacroExpr const& e);
    ir::List<ir::Node const*> exprs(syntax::List<syntax::Expr const*> list);
    ir::Node const* placeholder(Span span);
    ir::Node const* constant(Span span, Value v);
    /// A read of a local found in `ctx`; a capture's slot is filled in
    /// when the closure is done.
    ir::Node const* local_node(FnCtx& ctx, Span span, LocalRef const& ref);
    /// A name in an expression: a local, an item, a prelude name.
    ir::Node const* name_expr(std::string_view name, Span span);
    ir::Node const* resolved_value(Resolved const& r, Span span, std::string const& text);

    Resolved resolve_path(syntax::Path const& path, bool report);
    TypeInfo const* resolve_type(syntax::Path const& path);
    std::string path_text(syntax::Path const& path) const;

    void push_scope();
    /// Records where `slot` was written, for a capture's slot.
    void note_capture_use(FnCtx& ctx, LocalRef const& ref, uint32_t* slot);
    /// Ends the innermost scope; gives the slots it used.
    ir::Slots pop_scope(uint32_t first_slot);
    uint32_t declare_binding(std::string_view name, Span span, bool warn_unused = true);
    LocalRef find_local(std::string_view name);
    LocalRef find_local_in(FnCtx& ctx, std::string_view name);
    uint32_t new_slot();

    // --- Patterns (pattern.cpp) ----------------------------------------------
    ir::Pattern const* pattern(syntax::Pattern const& p, bool warn_unused = true);
    ir::Pattern const* path_pattern(syntax::PathPattern const& p, bool warn_unused);
    ir::Pattern const* literal_pattern(syntax::LiteralExpr const& lit, Span span);
    bool irrefutable(syntax::Pattern const& p);
    /// Whether a single name in a pattern binds a local.
    bool binds_name(std::string_view name) const;

    // --- Messages --------------------------------------------------------------
    void error(Span span, std::string message);
    void warning(Span span, std::string message);

    template<typename T, typename... Args> T* make(Args&&... args)
    {
        T* const made = m_unit->m_arena.make<T>(std::forward<Args>(args)...);
        if constexpr (std::is_base_of_v<ir::Node, T>)
            m_nodes.push_back(made);
        return made;
    }
    template<typename T> ir::List<T> copy(std::vector<T> const& items) { return m_unit->m_arena.copy(items); }
    std::string_view keep(std::string_view text) { return m_unit->m_arena.copy(text); }

    Sources& m_sources;
    Diagnostics& m_diagnostics;
    Context const* m_context;
    Context m_core;
    SourceLoader* m_loader;
    std::filesystem::path m_root_path;
    std::shared_ptr<Unit> m_unit;
    SourceId m_source;
    std::size_t m_errors = 0;
    ModuleNode* m_root = nullptr;
    std::deque<ModuleNode> m_modules;
    std::deque<UseEntry> m_uses;
    std::deque<ConstInfo> m_consts;
    std::vector<syntax::Tree> m_trees;
    std::unordered_map<NativeHandler const*, FnInfo const*> m_natives;
    std::map<std::pair<NativeType const*, std::size_t>, TypeInfo const*> m_native_types;
    /// (scope, name) pairs being looked up through globs: a glob of a
    /// module that globs back ends here.
    std::set<std::pair<ItemScope const*, std::string_view>> m_looking;
    std::unordered_map<syntax::Block const*, ItemScope const*> m_block_scopes;
    std::vector<PendingImpl> m_impls;
    std::vector<PendingFn> m_pending;
    /// Every node made, to be linked once the tree is whole.
    std::vector<ir::Node*> m_nodes;
    ItemScope const* m_item_scope = nullptr;
    FnCtx* m_ctx = nullptr;
    uint32_t m_next_binding = 1;
};

} // namespace rune
