#pragma once

// The kinds of view a tab can show besides notes, boards and drawings: each
// registered under an id with a title and a factory that makes the view again
// from the state text its tab kept.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_ui/icons/icon.hpp"

namespace wendle_ui::views {

/// What a tab that shows a view holds.
class View {
public:
    virtual ~View() = default;
    /// The tab's title.
    virtual std::string title() const = 0;
    virtual icons::Icon icon() const = 0;
    /// The text the factory is handed to make this view again; empty when the
    /// view keeps nothing.
    virtual std::string state() const = 0;
};

/// Makes a view from a kept state text; null when it can't.
using Factory = std::function<std::unique_ptr<View>(std::string_view state)>;

struct Kind {
    std::string id;
    std::string title;
    Factory make;
};

class ViewRegistry {
public:
    /// Removes every kind with the id and appends the new one: registering an
    /// id again moves it to the end.
    void register_kind(std::string id, std::string title, Factory make);
    /// Removes every kind with the id; the others keep their order.
    void unregister(std::string_view id);
    Kind const* get(std::string_view id) const;
    std::vector<Kind> const& kinds() const { return m_kinds; }

private:
    std::vector<Kind> m_kinds;
};

} // namespace wendle_ui::views
