#pragma once
// The built-in languages' colouring as the highlighting thread keeps it: one
// grammar highlighter for every job and each language's configuration, built
// the first time a text of that language arrives and kept for the thread's
// life (a configuration that failed to build is remembered, never retried).

#include "wendle_editor/highlight/grammar.hpp"
#include "wendle_editor/highlight/grammar_walk.hpp"
#include "wendle_editor/highlight/highlighter.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace wendle_editor::highlight {

class Grammars {
public:
    /// Makes a language's configuration; `build_configuration` but in tests.
    using Builder = std::function<wendle_shared::Result<Configuration>(Lang)>;

    explicit Grammars(WalkLimits limits = {}, Builder build = build_configuration);

    /// The spans of `text` in `lang`; none for a language without a
    /// configuration and for a text that fails to highlight.
    std::optional<std::vector<Span>> colour(Lang lang, std::string_view text);
    /// The configuration of `lang`, built on first use; null when it could
    /// not be built (plugin languages never have one).
    Configuration const* configuration(Lang lang);

    /// Configurations built so far, failed ones included.
    size_t builds() const { return m_builds; }

private:
    /// An entry is set once: a configuration, or none when building failed.
    std::array<std::optional<std::optional<Configuration>>, BUILT_IN_LANGS> m_configs;
    GrammarHighlighter m_highlighter;
    Builder m_build;
    size_t m_builds = 0;
};

/// The colouring the highlighter's worker uses for the built-in languages.
/// Its state is made on the worker thread at the first job and lives as long
/// as the worker.
GrammarFn grammar_highlighting(WalkLimits limits = {});

} // namespace wendle_editor::highlight
