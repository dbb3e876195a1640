#pragma once

// Script-held objects the worker hands a script's callbacks: the state a
// dialog or wizard leaves in its Host until the user answers, the handle a
// command callback is given, and what happened on one of its local sockets.

#include "rune/context.hpp"
#include "rune/result.hpp"
#include "rune/value.hpp"
#include "wendle_script/ipc.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wendle_script::handles {

/// What a dialog or wizard of the script waits on, kept under its id.
struct Waiting {
    /// A yes-or-no question: the callback hears true for the first button.
    struct Confirm {
        rune::Value callback;
    };
    /// A question with a text field: the callback hears the text or none.
    struct Prompt {
        rune::Value callback;
    };
    /// A dialog of buttons: the callback under `key` hears the chosen label.
    struct Buttons {
        std::string key;
        std::vector<std::string> labels;
    };
    /// A wizard; its "done" and "close" callbacks live under its key.
    struct Wizard {
        std::string key;
    };
    std::variant<Confirm, Prompt, Buttons, Wizard> kind;
};

/// `wendle::commands::Command`: one of the script's commands, by the key it
/// was added under. Scripts can't build one; they get it from the
/// application's call and may ask its `id` or `remove` it.
struct Command {
    std::string key;

    static rune::TypeDesc const& type();
    /// The type and its two methods, for the module `wendle::commands`.
    static rune::Result<void, rune::ContextError> declare(rune::Module& module);
};

/// A new command handle for `key`, charged to the running call.
rune::Result<rune::Value, std::string> command(std::string key);

/// `wendle::ipc::Happening`: what happened on one of the script's sockets,
/// read through five fields.
struct Happening {
    std::uint64_t socket = 0;
    /// 0 opened, 1 data, 2 closed.
    std::uint8_t kind = 0;
    /// The closing reason in the order of `SocketClosed`; 0 otherwise.
    std::uint8_t why = 0;
    /// The bytes that came, a script byte list.
    rune::Value bytes;

    static rune::TypeDesc const& type();
    /// The type and its getters, for the module `wendle::ipc`.
    static rune::Result<void, rune::ContextError> declare(rune::Module& module);
};

/// The words of a closing reason: "gone", "too-much", "idle", "stopped",
/// "refused".
std::string_view closed_text(SocketClosed reason);

/// The script value of what happened on socket `socket`, charged to the
/// running call.
rune::Result<rune::Value, std::string> happening(std::uint64_t socket, ipc::Happening const& happened);

/// `wendle::commands`: the type `Command`, then `add` and `run`.
rune::Result<rune::Module, rune::ContextError> commands_module();
/// The seven modules a plugin holding `ui` gets, in order: `views`,
/// `sections`, `status`, `tools`, `zones`, `dialogs`, `wizards`.
rune::Result<std::vector<rune::Module>, rune::ContextError> ui_modules();
/// Adds the type `BoardCard`, its instance functions and `card` to the
/// `boards` module being built.
rune::Result<void, rune::ContextError> board_cards_into(rune::Module& boards);

} // namespace wendle_script::handles
