#pragma once
// The notifications side panel: this session's notices, newest first, with
// how long ago each came, their buttons again, forgetting and quiet mode.
// It draws from what the notice centre keeps and hands back what the user
// asked for; the application carries it out.

#include <optional>
#include <span>
#include <string>
#include <variant>

#include "gui/ui.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::notices_panel {

namespace action {
    /// A button of a kept notice was pressed: a copy of its act.
    struct Act {
        notices::Act act;
        friend bool operator==(Act const&, Act const&) = default;
    };
    /// A kept notice was closed.
    struct Forget {
        notices::NoticeId id = 0;
        friend bool operator==(Forget const&, Forget const&) = default;
    };
    /// The quiet flag's new value.
    struct Quiet {
        bool on = false;
        friend bool operator==(Quiet const&, Quiet const&) = default;
    };
    struct ForgetAll {
        friend bool operator==(ForgetAll const&, ForgetAll const&) = default;
    };
} // namespace action
using Action = std::variant<action::Act, action::Forget, action::Quiet, action::ForgetAll>;

/// How long ago something happened, `seconds` ago: "just now", minutes up to
/// an hour and a half ("1m ago" … "90m ago"), then hours ("2h ago" …).
std::string ago(double seconds);

/// The panel's body over `panel`: `kept` oldest first as the centre keeps
/// them, `now` on the clock of their `at`. Gives at most one action a frame.
std::optional<Action> show(gui::ui::Ui& ui, gui::Rect const& panel, widgets::Kit const& kit,
    std::span<notices::Kept const> kept, bool quiet, double now);

} // namespace wendle_ui::notices_panel
