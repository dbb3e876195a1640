#pragma once

// The kinds of view a tab can show besides notes, boards and drawings: each
// registered under an id with a title and a factory that makes the view again
// from the state text its tab kept.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace wendle_core::vault {
class NoteIndex;
class Resolver;
struct Node;
} // namespace wendle_core::vault

namespace wendle_ui::widgets {
struct Kit;
} // namespace wendle_ui::widgets

namespace wendle_ui::views {

/// What a view or a panel body asks the application to do once drawn.
struct ViewAction {
    /// Open this path in a tab.
    struct Open {
        std::string path;
        bool operator==(Open const&) const = default;
    };
    /// Run the command with this id.
    struct Run {
        std::string command;
        bool operator==(Run const&) const = default;
    };
    std::variant<Open, Run> what;

    static ViewAction open(std::string path) { return { Open { std::move(path) } }; }
    static ViewAction run(std::string command) { return { Run { std::move(command) } }; }
    bool operator==(ViewAction const&) const = default;
};

/// How wide a view's content is laid out.
struct Width {
    enum class Kind : std::uint8_t {
        /// The whole tab.
        Full,
        /// As wide as a note's text.
        Readable,
        /// `points` wide.
        Fixed,
    };
    Kind kind = Kind::Full;
    float points = 0.0f;

    static Width full() { return {}; }
    static Width readable() { return { Kind::Readable, 0.0f }; }
    static Width fixed(float points) { return { Kind::Fixed, points }; }
    bool operator==(Width const&) const = default;
};

/// Where a view of `width` draws in a tab's `body`: the whole body, or a
/// column centred in it at most 48 points narrower than the body and at least
/// 120 wide, `line_width` wide for a readable view.
gui::Rect placed(Width width, gui::Rect const& body, float line_width);

/// What a view is given each frame.
struct ViewEnv {
    widgets::Kit const& kit;
    std::span<wendle_core::vault::Node const> tree;
    wendle_core::vault::NoteIndex const* index = nullptr;
    wendle_core::vault::Resolver const* resolver = nullptr;
    /// Recently opened notes, newest first.
    std::span<std::filesystem::path const> recent;
    /// The requests the view makes, carried out after it is drawn.
    std::vector<ViewAction>& asks;
    /// The tab's whole body, even when the view draws narrower.
    gui::Rect area;
    std::optional<std::filesystem::path> vault_root;
};

/// What a tab that shows a view holds.
class View {
public:
    virtual ~View() = default;
    /// The tab's title.
    virtual std::string title() const = 0;
    virtual icons::Icon icon() const = 0;
    /// The tab's colour; none draws the usual one.
    virtual std::optional<gui::Color32> color() const { return std::nullopt; }
    virtual Width width() const { return Width::full(); }
    /// Draws the view into `ui`.
    virtual void show(gui::ui::Ui& ui, ViewEnv& env)
    {
        (void)ui;
        (void)env;
    }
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
    /// A view of the kind `id` made from `state`; null for an unknown kind or
    /// when its factory can't make one.
    std::unique_ptr<View> make(std::string_view id, std::string_view state) const;

private:
    std::vector<Kind> m_kinds;
};

} // namespace wendle_ui::views
