/*
 * Lets scripts add functions that templates can call, and answer those calls. add checks the name,
 * keeps the function with the host and tells the application the name; answer later sends a result
 * back as text, matched to its call by id.
 */
#include "wendle_script/host/templates.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace wendle_script::host {

namespace {

    using TemplateDone = rune::Result<void, std::string>;

    // Compares ASCII ranges itself, so the locale has no say and bytes of accented letters don't
    // count.
    bool letter(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }

    /// Whether a template can write `tp.<namespace>.<name>(…)` with it.
    bool callable(std::string_view name)
    {
        // The empty check has to come first, since front() on an empty view is undefined. "day_2"
        // passes; "2day" fails on its first character and "my-day" on the hyphen.
        return !name.empty() && letter(name.front())
            && std::ranges::all_of(name, [](char c) { return letter(c) || (c >= '0' && c <= '9'); });
    }

} // namespace

Built templates_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "templates" });
    WENDLE_REGISTER(module.function("add", Arg::Text, Arg::Function,
        [](rune::NativeCall&, std::string_view name, rune::Value function) -> TemplateDone {
            if (!callable(name))
                return fail(fmt::format("templates::add: \u201c{}\u201d can't be called in a template: letters, "
                                        "digits and _ only, not starting with a digit",
                    name));
            // The function is kept before the name is sent, so it is in place by the time the
            // application hears of it.
            put(&Host::templaters, std::string(name), std::move(function));
            send(from_script::AddTemplate { std::string(name) });
            return {};
        }));
    WENDLE_REGISTER(module.function(
        "answer", Arg::Integer, Arg::Any, [](rune::NativeCall&, std::int64_t id, rune::Value value) -> TemplateDone {
            // A value that can't be converted is an error for the script, and no text is sent for
            // that id.
            auto plain = values::from_rune_at(value, 0);
            if (!plain)
                return fail(fmt::format("templates::answer: {}", plain.error()));
            // The id goes back with the bits it came with: the application
            // drops one it isn't waiting for, so nothing is checked here.
            send(from_script::TemplateText { template_text(*plain), static_cast<std::uint64_t>(id) });
            return {};
        }));
    return module;
}

} // namespace wendle_script::host
