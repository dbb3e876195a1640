#pragma once

// The script modules the host offers under `wendle`, in the order they are
// installed. What a module offers depends on the plugin's permissions: a
// function the plugin may not use is not there at all, so a script calling
// it fails to compile instead of failing at run time. The list is built
// afresh for every compile, so a changed grant counts from the next start;
// the application's gate still checks every question.
//
// Each module is built in src/wendle_script/modules/<name>.cpp by the
// builder of its name below, given the plugin's permissions.

#include "rune/context.hpp"
#include "rune/result.hpp"
#include "wendle_plugin/permission.hpp"

#include <initializer_list>
#include <string_view>
#include <vector>

namespace wendle_script::host {

using Permissions = wendle_plugin::permission::Set;
using Built = rune::Result<rune::Module, rune::ContextError>;

/// The modules for `permissions`, or the interpreter's error when one
/// cannot be made; the modules made before it are dropped.
rune::Result<std::vector<rune::Module>, rune::ContextError> modules(Permissions permissions);

/// `wendle` itself: the Event type, the name types, then Note.
Built root_module(Permissions permissions);
Built log_module(Permissions permissions);
Built events_module(Permissions permissions);
Built store_module(Permissions permissions);
Built settings_module(Permissions permissions);
Built secrets_module(Permissions permissions);
Built json_module(Permissions permissions);
Built toml_module(Permissions permissions);
Built yaml_module(Permissions permissions);
Built preview_module(Permissions permissions);
Built perf_module(Permissions permissions);
Built time_module(Permissions permissions);
Built math_module(Permissions permissions);
Built tex_module(Permissions permissions);
Built files_module(Permissions permissions);
Built templates_module(Permissions permissions);
Built hidden_module(Permissions permissions);
Built vault_module(Permissions permissions);
Built notes_module(Permissions permissions);
Built boards_module(Permissions permissions);
Built drawings_module(Permissions permissions);
Built editor_module(Permissions permissions);
Built notices_module(Permissions permissions);
Built clipboard_module(Permissions permissions);
Built links_module(Permissions permissions);
Built net_module(Permissions permissions);
Built ipc_module(Permissions permissions);
Built blocks_module(Permissions permissions);
Built accounts_module(Permissions permissions);

// Stand-ins for the functions and types whose bodies come later: a script
// compiles against their names and argument kinds already, and a call
// fails with "{module}::{function} isn't built yet" once its arguments
// pass, so a plugin written for them fails plainly rather than oddly.

/// A function taking `kinds`, checked as every function's are.
rune::Result<void, rune::ContextError> unbuilt(
    rune::Module& module, std::string_view name, std::initializer_list<rune::Arg> kinds);
/// A handle type `name` in `module`, without instance functions yet.
rune::Result<rune::TypeDesc const*, rune::ContextError> unbuilt_type(rune::Module& module, std::string_view name);
/// An instance function of `type`.
rune::Result<void, rune::ContextError> unbuilt_method(
    rune::Module& module, rune::TypeDesc const& type, std::string_view name);

} // namespace wendle_script::host

/// Passes a registration's error up from a builder.
#define WENDLE_REGISTER(expression)                                                                                    \
    do {                                                                                                               \
        if (auto registered_ = (expression); !registered_)                                                             \
            return rune::fail(std::move(registered_).error());                                                         \
    } while (false)
