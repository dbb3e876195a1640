#pragma once
// Widget ids: 64-bit hashes of a name, optionally derived from a parent id
// so that the same name under two parents gives two ids. Ids stay stable
// across frames and runs (memory saved with them is found again).

#include <cstdint>
#include <string_view>
#include <vector>

#include "gui/layer.hpp"

namespace gui::id {

using layer::Id;

/// The id of a name with no parent.
Id make(std::string_view name);
/// A child of `parent` named by text or by number (a row index, say).
Id child(Id parent, std::string_view salt);
Id child(Id parent, std::uint64_t salt);

/// The ids the UI code is nested in: a widget named "ok" inside the dialog
/// "rename" gets another id than the "ok" of "delete".
class IdStack {
public:
    /// The innermost id; the root id when nothing is pushed.
    Id top() const { return m_stack.empty() ? root() : m_stack.back(); }
    /// A child of the innermost id.
    Id derive(std::string_view salt) const { return child(top(), salt); }
    Id derive(std::uint64_t salt) const { return child(top(), salt); }
    void push(Id id) { m_stack.push_back(id); }
    void push(std::string_view salt) { m_stack.push_back(derive(salt)); }
    void pop();
    std::size_t depth() const { return m_stack.size(); }
    void clear() { m_stack.clear(); }

    static Id root();

private:
    std::vector<Id> m_stack;
};

} // namespace gui::id

namespace gui {
using id::IdStack;
} // namespace gui
