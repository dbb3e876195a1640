#pragma once
// What wendle is built from and under which licences: the works table, the
// licence texts it points into, a reader of SPDX licence expressions, the
// licence wendle takes where a work offers a choice, and the grouping of
// works into licence families. Pure logic over static data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_ui::open_source {

enum class Kind : std::uint8_t { Package = 0, ThemePalette = 1, Font = 2 };

/// One of a work's licence files: its name and its text's place in the
/// licence-text table.
struct LicenseFile {
    std::string_view name;
    std::size_t text;
};

/// One listed work.
struct Work {
    std::string_view name {};
    /// Empty for the palettes and the font.
    std::string_view version {};
    /// The SPDX expression the work declares; may be empty.
    std::string_view license {};
    std::string_view repository {};
    std::string_view description {};
    std::string_view holder {};
    std::span<LicenseFile const> files {};
    Kind kind = Kind::Package;
};

/// Rows made by the build for the packages the program is built from, with
/// the texts their files address.
struct Packages {
    std::span<Work const> works;
    std::span<std::string_view const> texts;
};

/// Puts the package rows before the fixed ones. Only before the table is
/// first read: false (and nothing changes) after.
bool use_packages(Packages packages);
/// The palettes and the font wendle carries itself, and their texts.
std::span<Work const> fixed_works();
std::span<std::string_view const> fixed_texts();
/// Every listed work, in table order: the package rows, then the fixed ones.
std::span<Work const> works();
/// The stored licence files' texts, addressed by `LicenseFile::text`.
std::span<std::string_view const> license_texts();

/// A parsed licence expression that owns its texts.
struct Expr {
    enum class Form : std::uint8_t { Id, With, And, Or };
    Form form = Form::Id;
    /// The licence identifier of `Id` and `With`.
    std::string id;
    /// The exception of `With`.
    std::string exception;
    /// The members of `And` and `Or`; at least two when the parser made them.
    std::vector<Expr> members;

    static Expr identifier(std::string id) { return { Form::Id, std::move(id), {}, {} }; }
    static Expr with(std::string id, std::string exception)
    {
        return { Form::With, std::move(id), std::move(exception), {} };
    }
    static Expr all_of(std::vector<Expr> members) { return { Form::And, {}, {}, std::move(members) }; }
    static Expr one_of(std::vector<Expr> members) { return { Form::Or, {}, {}, std::move(members) }; }

    /// Lower is preferred: the worst member of an `And`, the best of an `Or`.
    std::uint8_t rank() const;
    /// Every `Or` replaced by its best member, the earliest among equals.
    Expr choose() const;
    /// The expression as text, upper-case operators, an `Or` inside an `And`
    /// in parentheses.
    std::string render() const;

    bool operator==(Expr const&) const = default;
};

/// The reading state over the tokens of an expression.
struct Parser {
    /// Groups deeper than this are no expression: each "(" recurses.
    static constexpr std::size_t MAX_DEPTH = 64;

    std::vector<std::string> tokens;
    std::size_t position = 0;
    std::size_t depth = 0;

    /// Members joined by "or" in any letter case; none when a member fails.
    std::optional<Expr> or_expr();
    /// Members joined by "and" in any letter case.
    std::optional<Expr> and_expr();
    /// An identifier, an identifier WITH an exception, or a group in parentheses.
    std::optional<Expr> atom();
};

/// The expression's tokens: white space splits, "(" and ")" stand alone and
/// "/" reads as OR.
std::vector<std::string> tokens_of(std::string_view text);
/// The whole text read as one expression; none when it isn't one or tokens
/// are left over.
std::optional<Expr> parse(std::string_view text);
/// The rank of one identifier (MIT 0 ... GPL 80, AGPL 90, others 50).
std::uint8_t rank_of(std::string_view id);

/// The licence wendle uses a work under, as an expression: the chosen
/// expression rendered, or the text trimmed when it isn't an expression;
/// "Unknown" for nothing.
std::string elected(std::string_view license);
/// The identifiers named in the text, exceptions too, in order, without the
/// upper-case operator words and adjacent repeats.
std::vector<std::string_view> license_ids(std::string_view license);
/// Whether any identifier named carries copyleft conditions.
bool has_conditions(std::string_view license);

/// The family of every row of `works()`, in table order; elected once per process.
std::span<std::string const> families();
/// (family, count) over the table, most works first, equal counts by text.
std::vector<std::pair<std::string, std::size_t>> family_counts();
/// The families at places below `n`, and every later one with conditions.
std::vector<std::string> named_families(std::span<std::pair<std::string, std::size_t> const> counts, std::size_t n);
/// (file name, text) of the work's licence files that fit the family; all of
/// them when none does.
std::vector<std::pair<std::string_view, std::string_view>> texts_for(Work const& work, std::string_view family);

/// The same over any table, for tests and the table's own users.
std::vector<std::string> families_of(std::span<Work const> table);
std::vector<std::pair<std::string, std::size_t>> counts_of(std::span<std::string const> families);
std::vector<std::pair<std::string_view, std::string_view>> texts_for(
    Work const& work, std::string_view family, std::span<std::string_view const> texts);

} // namespace wendle_ui::open_source
