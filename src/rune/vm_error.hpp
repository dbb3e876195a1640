#pragma once

#include "rune/source.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace rune {

/// The kinds of error that end a call.
enum class VmErrorKind : uint8_t {
    Panic,
    Budget,
    Memory,
    ArgumentCount,
    TypeMismatch,
    OutOfRange,
    Access,
    Numeric,
    Missing,
    Unsupported,
    Stack,
    Depth,
};

/// Where an error happened: a span of one source.
struct SourceSpan {
    SourceId source;
    Span span;
    constexpr bool operator==(SourceSpan const&) const = default;
};

/// An error that ended a call: its kind, the text describing it, the span
/// of the expression that failed and the spans of the calls that led there,
/// innermost first.
class VmError {
public:
    VmError(VmErrorKind kind, std::string description)
        : m_kind(kind)
        , m_description(std::move(description))
    {
    }

    VmErrorKind kind() const { return m_kind; }
    std::string const& describe() const { return m_description; }
    SourceSpan span() const { return m_span; }
    bool has_span() const { return m_has_span; }
    std::vector<SourceSpan> const& backtrace() const { return m_backtrace; }

    void set_span(SourceSpan at)
    {
        m_span = at;
        m_has_span = true;
    }
    void add_frame(SourceSpan call) { m_backtrace.push_back(call); }

private:
    VmErrorKind m_kind;
    std::string m_description;
    SourceSpan m_span;
    bool m_has_span = false;
    std::vector<SourceSpan> m_backtrace;
};

} // namespace rune
