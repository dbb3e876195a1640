#pragma once

// The parser's own class, shared by the files that hold its rules
// (parser.cpp: items, attributes, use trees and types; parse_expr.cpp:
// expressions, statements and blocks; parse_pattern.cpp: patterns).

#include "rune/diagnostics.hpp"
#include "rune/syntax/ast.hpp"
#include "rune/syntax/lexer.hpp"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace rune::syntax::detail {

/// Thrown to unwind the parse at the first error, which is recorded first.
struct Stop { };

/// Names seen in one list (fields, variants, functions), for duplicates.
class NameSet {
public:
    /// False when `name` was already there.
    bool insert(std::string_view name) { return m_names.insert(name).second; }

private:
    std::unordered_set<std::string_view> m_names;
};

class Parser {
public:
    Parser(std::string_view text, SourceId source, Diagnostics& diagnostics, Arena& arena);

    File const* file();

    // --- Tokens (parser.cpp) ------------------------------------------
    Token const& peek(std::size_t ahead = 0) const
    {
        std::size_t const at = m_pos + ahead;
        return at < m_tokens.size() ? m_tokens[at] : m_tokens.back();
    }
    TokenKind kind(std::size_t ahead = 0) const { return peek(ahead).kind; }
    bool at(TokenKind k) const { return kind() == k; }
    Token const& bump()
    {
        Token const& t = m_tokens[m_pos];
        if (m_pos + 1 < m_tokens.size())
            ++m_pos;
        return t;
    }
    bool eat(TokenKind k)
    {
        if (!at(k))
            return false;
        bump();
        return true;
    }
    Token const& expect(TokenKind k);
    /// The end of the last token taken.
    uint32_t last_end() const { return m_pos == 0 ? 0 : m_tokens[m_pos - 1].span.end; }
    Span since(Span start) const { return { start.start, std::max(start.start, last_end()) }; }
    std::string_view text_of(Span span) const { return m_text.substr(span.start, span.size()); }

    [[noreturn]] void fail(Span span, std::string message);
    /// "expected {what}, found {token}", or the lexer's own error when the
    /// lexer stopped here.
    [[noreturn]] void unexpected(std::string_view what);
    [[noreturn]] void not_supported(Span span, std::string_view feature);
    [[noreturn]] void reserved_word(Token const& token);
    std::string found() const;

    /// Counts one level of recursion; past the limit the parse stops.
    class Nest {
    public:
        Nest(Parser& parser, Span at);
        ~Nest() { --m_parser.m_depth; }
        Nest(Nest const&) = delete;
        Nest& operator=(Nest const&) = delete;

    private:
        Parser& m_parser;
    };

    /// Sets the node's depth from its children and stops past the limit.
    template<typename... Children> void deepen(Expr* node, Children const*... children)
    {
        uint16_t deepest = 0;
        ((deepest = children && children->depth > deepest ? children->depth : deepest), ...);
        set_depth(node, deepest);
    }
    void deepen_list(Expr* node, List<Expr const*> items, uint16_t at_least = 0);
    void set_depth(Expr* node, uint32_t deepest_child);

    /// Suspends the ban on struct literals (inside brackets of any kind).
    class AllowStruct {
    public:
        AllowStruct(Parser& parser, bool allow = true)
            : m_parser(parser)
            , m_saved(parser.m_no_struct)
        {
            parser.m_no_struct = !allow;
        }
        ~AllowStruct() { m_parser.m_no_struct = m_saved; }
        AllowStruct(AllowStruct const&) = delete;
        AllowStruct& operator=(AllowStruct const&) = delete;

    private:
        Parser& m_parser;
        bool m_saved;
    };

    // --- Items (parser.cpp) -------------------------------------------
    Module module_body(TokenKind end);
    bool starts_item() const;
    Item const* item(Attributes attrs, TokenKind end);
    Attributes attributes(std::vector<DocLine>* inner_docs);
    void attribute(std::vector<DocLine>& docs, Attributes& out, bool inner);
    Visibility visibility();
    FnItem* function(Attributes attrs, Visibility vis, Span start);
    Item* structure(Span start);
    Fields fields();
    Item* enumeration(Span start);
    Item* implementation(Span start);
    Item* module_item(Span start);
    Item* use_item(Span start);
    UseTree const* use_tree(bool top);
    Item* constant(Span start);
    void type();
    Ident ident(std::string_view what);
    Path path();
    PathSegment segment(bool first);

    // --- Expressions and statements (parse_expr.cpp) --------------------
    Expr const* expr();
    Expr const* assignment(Expr const* left);
    Expr const* range(Expr const* left);
    Expr const* binary(int min_level, Expr const* left);
    Expr const* unary();
    Expr const* postfix(Expr const* base, uint32_t start);
    Expr const* primary();
    Expr const* literal();
    Expr const* integer(Token const& token, bool negative, Span span);
    Expr const* path_expr();
    Expr const* macro(Path const& path);
    Expr const* parens();
    Expr const* vector();
    Expr const* object();
    Token const& field_key(bool allow_quoted, NameSet& seen);
    List<FieldInit> field_inits(bool object);
    Expr const* template_expr();
    Expr const* block_expr(Label label);
    Block const* block();
    Expr const* labelled();
    Expr const* if_expr();
    Condition condition();
    Expr const* match_expr();
    Expr const* loop_expr(Label label);
    Expr const* while_expr(Label label);
    Expr const* for_expr(Label label);
    Expr const* jump(ExprKind kind);
    Expr const* closure();
    List<Expr const*> arguments(TokenKind end);
    bool starts_expr() const;
    bool starts_block_like() const;
    Expr const* block_like();
    Stmt const* statement(Expr const*& tail, bool& done);

    // --- Patterns (parse_pattern.cpp) ---------------------------------
    Pattern const* pattern();
    Pattern const* literal_pattern();
    void pattern_list(TokenKind end, List<Pattern const*>& items, bool& rest);
    void field_patterns(List<FieldPattern>& fields, bool& rest, bool object);

    template<typename T, typename... Args> T* make(Args&&... args)
    {
        return m_arena.make<T>(std::forward<Args>(args)...);
    }

    std::string_view m_text;
    SourceId m_source;
    Diagnostics& m_diagnostics;
    Arena& m_arena;
    Lexed m_lexed;
    std::vector<Token>& m_tokens;
    std::size_t m_pos = 0;
    std::size_t m_doc = 0;
    uint32_t m_depth = 0;
    bool m_no_struct = false;
};

} // namespace rune::syntax::detail
