#pragma once

// What the application answers a script's question with: done, a value, or
// a failure whose text the script's author reads as it is.

#include "wendle_plugin/store.hpp"

#include <string>
#include <utility>
#include <variant>

namespace wendle_script {

struct Answer {
    /// Carried out, or nothing to give (no such note now, no editor in
    /// front, the user cancelled a picker).
    struct Done {
        friend bool operator==(Done const&, Done const&) = default;
    };
    /// The answer's data: a text, a flag, a list or a table.
    struct Value {
        wendle_plugin::store::Value value;
        friend bool operator==(Value const&, Value const&) = default;
    };
    /// The question can't be answered; `text` says why, never reworded.
    struct Failed {
        std::string text;
        friend bool operator==(Failed const&, Failed const&) = default;
    };

    std::variant<Done, Value, Failed> kind;

    static Answer done() { return { Done {} }; }
    static Answer value(wendle_plugin::store::Value value) { return { Value { std::move(value) } }; }
    static Answer failed(std::string why) { return { Failed { std::move(why) } }; }

    template<typename T> T const* get() const { return std::get_if<T>(&kind); }

    friend bool operator==(Answer const&, Answer const&) = default;
};

} // namespace wendle_script
