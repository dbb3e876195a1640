#include "wendle_editor/highlight/grammars.hpp"

#include <memory>

namespace wendle_editor::highlight {

Grammars::Grammars(WalkLimits limits, Builder build)
    : m_highlighter(limits)
    , m_build(std::move(build))
{
}

Configuration const* Grammars::configuration(Lang lang)
{
    if (lang.is_plugin() || lang.variant >= BUILT_IN_LANGS)
        return nullptr;
    auto& entry = m_configs[lang.variant];
    if (!entry) {
        ++m_builds;
        auto built = m_build(lang);
        entry.emplace(built ? std::optional<Configuration>(std::move(*built)) : std::nullopt);
    }
    return *entry ? &**entry : nullptr;
}

std::optional<std::vector<Span>> Grammars::colour(Lang lang, std::string_view text)
{
    Configuration const* config = configuration(lang);
    if (!config)
        return std::nullopt;
    auto spans = highlight(m_highlighter, *config, text);
    if (!spans)
        return std::nullopt;
    return std::move(*spans);
}

GrammarFn grammar_highlighting(WalkLimits limits)
{
    // The function is copied into the worker and called there only; the
    // state behind it is made on the first call, so that the parser and the
    // compiled queries never meet another thread.
    auto state = std::make_shared<std::unique_ptr<Grammars>>();
    return [state, limits](Lang lang, std::string_view text) -> std::optional<std::vector<Span>> {
        if (!*state)
            *state = std::make_unique<Grammars>(limits);
        return (*state)->colour(lang, text);
    };
}

} // namespace wendle_editor::highlight
