#pragma once

// The user's own spelling words, kept in "words.txt" in the configuration
// folder, and the spelling languages the settings offer, found once per
// process on a thread of their own.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_shared/set_once.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace gui::repaint_signal {
class RepaintSignal;
} // namespace gui::repaint_signal
namespace wendle_editor::spelling {
class Speller;
} // namespace wendle_editor::spelling
namespace wendle_spell {
class Speller;
} // namespace wendle_spell

namespace wendle_app::app {

/// The words file in the configuration folder.
inline constexpr std::string_view WORDS_FILE = "words.txt";

/// The words of a words file: lines end at "\n" or "\r\n", each is trimmed
/// of white space, empty ones are skipped; the rest are taken as they are,
/// in file order (case kept, nothing merged).
std::vector<std::string> words_of(std::string_view text);

/// The file's text for `words`: sorted in byte order (equal words keep
/// their order), each followed by "\n".
std::string words_text(std::vector<std::string> words);

/// A language tag and the name people know it by.
using Language = std::pair<std::string, std::string>;

/// Each tag with its name, sorted by name in byte order; languages of the
/// same name keep the order they were given in.
std::vector<Language> named_languages(std::vector<std::string> const& tags);

/// The spelling languages, found once on a worker: the first `get` starts
/// it and gives nothing, as every call does until it is done; the worker
/// asks the window for a frame when it is. A second worker is never
/// started, even when the first never finishes.
class LanguageList {
public:
    /// Finds the language tags; runs on the worker.
    using Lister = std::function<std::vector<std::string>()>;
    /// Starts a job on a thread of its own named `name`; false when it
    /// couldn't be started.
    using Spawn = std::function<bool(std::string_view name, std::function<void()> job)>;

    explicit LanguageList(Lister lister, Spawn spawn = {});

    std::optional<std::vector<Language>> get(gui::context::Context& ctx);

private:
    struct Shared {
        wendle_shared::SetOnce<std::vector<Language>> found;
        std::atomic<bool> done { false };
    };
    Lister m_lister;
    Spawn m_spawn;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::once_flag m_started;
};

/// The process's list, over the system's spell checker.
LanguageList& spelling_languages();

/// The window's speller, kept for the `spell_language` setting while spell
/// checking is on, and who makes one.
struct Spelling {
    using Maker = std::function<std::shared_ptr<wendle_editor::spelling::Speller>(std::string_view language)>;
    std::shared_ptr<wendle_editor::spelling::Speller> speller;
    /// The `spell_language` the speller was made for.
    std::optional<std::string> language;
    /// Until one is set, there is no speller.
    Maker make;
    /// The spelling languages' list in place of the process's; for tests.
    LanguageList* languages = nullptr;

    /// Keeps `speller` made for `wanted_language` while `wanted`: one made
    /// for another language, or no longer wanted, goes, and one is made
    /// when there is none. True when one was made now, to be given the
    /// user's own words before its first check.
    bool keep(bool wanted, std::string const& wanted_language);
};

/// The editor's speller over the spell checker.
std::shared_ptr<wendle_editor::spelling::Speller> editor_speller(std::unique_ptr<wendle_spell::Speller> speller);

/// The speller of this computer's dictionary for a language setting (empty:
/// the environment's), read on a thread that asks `signal` for a frame once
/// it is done.
std::shared_ptr<wendle_editor::spelling::Speller> system_speller(
    std::string_view language, std::shared_ptr<gui::repaint_signal::RepaintSignal> signal);

} // namespace wendle_app::app
