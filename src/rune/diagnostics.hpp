#pragma once

#include "rune/source.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace rune {

enum class Severity : uint8_t { Error, Warning };

struct Diagnostic {
    Severity severity = Severity::Error;
    SourceId source;
    Span span;
    std::string message;
    std::vector<std::string> notes;
};

/// What a build found wrong or suspicious, in the order it was found.
class Diagnostics {
public:
    Diagnostic& error(SourceId source, Span span, std::string message);
    Diagnostic& warning(SourceId source, Span span, std::string message);
    void add(Diagnostic diagnostic) { m_items.push_back(std::move(diagnostic)); }

    bool has_errors() const { return m_errors > 0; }
    std::size_t error_count() const { return m_errors; }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    Diagnostic const& operator[](std::size_t i) const { return m_items[i]; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<Diagnostic> m_items;
    std::size_t m_errors = 0;
};

/// Appends every diagnostic as plain text, without colour codes: a line
/// `error: {message}` or `warning: {message}`, then `  --> {name}:{line}:{column}`,
/// the source line under a gutter with its number and a caret line under the
/// span, then a line per note; blocks are separated by blank lines. Control
/// characters and broken UTF-8 show as U+FFFD so no escape sequence reaches a
/// terminal. A diagnostic whose source is not in `sources` gets its first
/// line only.
void emit_plain(Diagnostics const& diagnostics, Sources const& sources, std::string& out);

} // namespace rune
