#pragma once

// What the application sends a running plugin script unasked: requests to
// run one of its template functions, and the answers to its dialogs and
// wizards.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "wendle_plugin/store.hpp"

namespace wendle_script {

namespace to_script {
    /// Run the template function `function` with `request`; the script
    /// answers with `call` and an optional text.
    struct Template {
        std::uint64_t call = 0;
        std::string function;
        wendle_plugin::store::Value request;
        friend bool operator==(Template const&, Template const&) = default;
    };
    /// A dialog of the script's was answered with the button at `button`.
    struct DialogAnswer {
        std::uint64_t dialog = 0;
        std::size_t button = 0;
        std::vector<std::string> values;
        friend bool operator==(DialogAnswer const&, DialogAnswer const&) = default;
    };
    /// A wizard of the script's ended, finished or cancelled.
    struct WizardAnswer {
        std::uint64_t wizard = 0;
        bool finished = false;
        std::vector<std::string> values;
        friend bool operator==(WizardAnswer const&, WizardAnswer const&) = default;
    };
} // namespace to_script

using ToScript = std::variant<to_script::Template, to_script::DialogAnswer, to_script::WizardAnswer>;

} // namespace wendle_script
