#pragma once

#include "rune/source.hpp"

#include <cstdint>
#include <memory>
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
///
/// Its parts live behind one pointer: every native call and checked step
/// returns a `Result` holding room for an error, and a success has to clear
/// that room, so it stays the size of a pointer. A moved-from error holds
/// nothing and may only be assigned to or destroyed.
class VmError {
public:
    VmError(VmErrorKind kind, std::string description)
        : m_parts(std::make_unique<Parts>(kind, std::move(description)))
    {
    }
    VmError(VmError const& other)
        : m_parts(other.m_parts ? std::make_unique<Parts>(*other.m_parts) : nullptr)
    {
    }
    VmError& operator=(VmError const& other)
    {
        if (this != &other)
            m_parts = other.m_parts ? std::make_unique<Parts>(*other.m_parts) : nullptr;
        return *this;
    }
    VmError(VmError&&) noexcept = default;
    VmError& operator=(VmError&&) noexcept = default;
    ~VmError() = default;

    VmErrorKind kind() const { return m_parts->kind; }
    std::string const& describe() const { return m_parts->description; }
    SourceSpan span() const { return m_parts->span; }
    bool has_span() const { return m_parts->has_span; }
    std::vector<SourceSpan> const& backtrace() const { return m_parts->backtrace; }

    void set_span(SourceSpan at)
    {
        m_parts->span = at;
        m_parts->has_span = true;
    }
    void add_frame(SourceSpan call) { m_parts->backtrace.push_back(call); }

private:
    struct Parts {
        Parts(VmErrorKind k, std::string d)
            : kind(k)
            , description(std::move(d))
        {
        }
        VmErrorKind kind;
        std::string description;
        SourceSpan span;
        bool has_span = false;
        std::vector<SourceSpan> backtrace;
    };
    std::unique_ptr<Parts> m_parts;
};

} // namespace rune
