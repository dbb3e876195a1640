/*
 * Decides what each parsed call means from its dotted path, and draws the questions and plugin
 * calls out of a template. Both collecting methods classify every call tag anew through `role`, so
 * they always agree with it and keep template order.
 */
#include "wendle_core/templates/template.hpp"

namespace wendle_core::templates {

namespace {

    // The result refers into `call` or to a shared empty list, so "tp.a.b" and "tp.a.b()" look
    // alike to the callers here.
    std::vector<Arg> const& args_of(Call const& call)
    {
        static std::vector<Arg> const none;
        return call.args ? *call.args : none;
    }

    // The question must be a text, while the default may be of any kind: ("Name?", 3) gives the
    // default "3".
    Ask prompt(std::vector<Arg> const& args)
    {
        Prompt prompt;
        if (!args.empty() && args[0].is_text())
            prompt.text = std::get<std::string>(args[0].value);
        if (args.size() >= 2)
            prompt.default_text = args[1].text();
        return Ask { std::move(prompt) };
    }

    Ask suggester(std::vector<Arg> const& args)
    {
        Suggester suggester;
        if (!args.empty())
            suggester.displays = args[0].texts();
        // Needs the displays set above: without a second argument, each choice inserts what it
        // shows. The third argument is not read.
        suggester.values = args.size() >= 2 ? args[1].texts() : suggester.displays;
        if (args.size() >= 4 && args[3].is_text())
            suggester.placeholder = std::get<std::string>(args[3].value);
        return Ask { std::move(suggester) };
    }

} // namespace

Role role(Call const& call)
{
    // Guards the two index accesses below; "tp.a" and "tp.a.b.c" both end here.
    if (call.path.size() != 3)
        return Other {};
    std::string const& group = call.path[1];
    std::string const& name = call.path[2];
    if (group == "system") {
        if (name == "suggester")
            return suggester(args_of(call));
        if (name == "prompt")
            return prompt(args_of(call));
        return BuiltIn {};
    }
    if (group == "file")
        return name == "cursor" ? Role { Cursor {} } : Role { BuiltIn {} };
    if (group == "date")
        return BuiltIn {};
    // Whatever group is not named above counts as a plugin, so a plugin called "date", "file" or
    // "system" is never reached.
    return PluginCall { group, name, args_of(call) };
}

std::string Ask::default_answer() const
{
    if (auto const* prompt = std::get_if<Prompt>(&form))
        return prompt->default_text;
    auto const& values = std::get<Suggester>(form).values;
    return values.empty() ? std::string() : values.front();
}

// Repeated questions are not merged, as answers are matched to them by position.
std::vector<Ask> Template::asks() const
{
    std::vector<Ask> out;
    for (Part const& part : parts) {
        auto const* tag = std::get_if<CallTag>(&part);
        if (tag == nullptr)
            continue;
        Role found = role(tag->call);
        if (auto* ask = std::get_if<Ask>(&found))
            out.push_back(std::move(*ask));
    }
    return out;
}

std::vector<PluginCall> Template::plugin_calls() const
{
    std::vector<PluginCall> out;
    for (Part const& part : parts) {
        auto const* tag = std::get_if<CallTag>(&part);
        if (tag == nullptr)
            continue;
        Role found = role(tag->call);
        if (auto* plugin = std::get_if<PluginCall>(&found))
            out.push_back(std::move(*plugin));
    }
    return out;
}

} // namespace wendle_core::templates
