#pragma once

#include "wendle_core/markdown/style.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::markdown::syntax {

/// How a syntax's matches are drawn. Colours are references the drawing side
/// resolves: a theme key, "plugin-id/name", or a colour value.
struct Look {
    std::optional<std::string> color;
    std::optional<std::string> background;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool mono = false;

    bool operator==(Look const&) const = default;
};

/// One match a syntax reports for a line; byte offsets into the line.
struct Found {
    std::optional<std::string> replacement;
    size_t start = 0;
    size_t end = 0;
    size_t inner_start = 0;
    size_t inner_end = 0;
};

/// An accepted match kept in a line's record. Id, look and replacement are
/// shared with the registry entry, so marks outlive a later unregister without
/// a copy per mark.
struct Mark {
    std::shared_ptr<std::string const> id;
    std::shared_ptr<Look const> look;
    size_t start = 0;
    size_t end = 0;
    size_t inner_start = 0;
    size_t inner_end = 0;
    std::shared_ptr<std::string const> replacement;

    /// Compares by value: same id text, look, positions and replacement text.
    bool operator==(Mark const& other) const;
};

/// Inserts a mark after every mark whose start is not greater, so a line's
/// marks stay sorted by start with equal starts in insertion order.
void insert_sorted(std::vector<Mark>& marks, Mark mark);

/// A plug-in inline syntax. `id` and `look` are read once, at registration.
class Syntax {
public:
    virtual ~Syntax() = default;
    virtual std::string id() const = 0;
    virtual Look look() const = 0;
    /// Appends the matches in `line`, in any order, possibly overlapping.
    virtual void find(std::string_view line, std::vector<Found>& out) const = 0;
};

struct Entry {
    std::shared_ptr<Syntax const> syntax;
    std::shared_ptr<std::string const> id;
    std::shared_ptr<Look const> look;
};

/// The plug-in syntaxes every parse of a note reads, and the two math switches.
/// Parsing only reads a registry; changes happen on one thread and raise
/// `revision` so that editors know to parse again.
class SyntaxRegistry {
public:
    std::vector<Entry> entries;
    uint64_t revision = 0;
    bool draw_math = true;
    bool math_single_dollar = true;

    /// Replaces the entry with the same id in place, or appends.
    void register_syntax(std::shared_ptr<Syntax const> syntax);
    /// Removes every entry whose id passes `test`.
    void unregister_where(std::function<bool(std::string_view id)> const& test);

    /// Adds the accepted marks of every entry to `marks` (kept sorted by start)
    /// and marks their bytes in `styles` and `taken`. A match off the line, off
    /// character boundaries, with empty inner text or over taken bytes is dropped.
    /// `scratch` is reused between entries and calls.
    void scan(std::string_view line, std::span<Style> styles, std::span<uint8_t> taken, std::vector<Mark>& marks,
        std::vector<Found>& scratch) const;
    void scan(std::string_view line, std::span<Style> styles, std::span<uint8_t> taken, std::vector<Mark>& marks) const;
};

/// Text between an opening and a closing delimiter, drawn with a look; what
/// plugins contribute.
class Delimited final : public Syntax {
public:
    Delimited(std::string id, std::string open, std::string close, Look look);

    std::string id() const override { return m_id; }
    Look look() const override { return m_look; }
    void find(std::string_view line, std::vector<Found>& out) const override;

private:
    std::string m_id;
    std::string m_open;
    std::string m_close;
    Look m_look;
};

} // namespace wendle_core::markdown::syntax
