#pragma once

// What the application answers a script's question with.

#include <cstdint>
#include <string>

namespace wendle_script {

struct Answer {
    enum class Kind : std::uint8_t {
        /// Done, with no value.
        Done,
        /// A text value.
        Text,
        /// The question failed; `text` says why.
        Failure,
    };

    Kind kind = Kind::Done;
    std::string text;

    static Answer done() { return {}; }
    static Answer value(std::string text) { return { Kind::Text, std::move(text) }; }
    static Answer failure(std::string why) { return { Kind::Failure, std::move(why) }; }

    bool operator==(Answer const&) const = default;
};

} // namespace wendle_script
