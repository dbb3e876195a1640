#pragma once
// The code highlighter: colours code on one worker thread so that no frame
// waits for it. The UI thread asks by a 64-bit content key; the first ask
// queues a job, a later frame finds the result in a bounded cache. It also
// holds the language names and lexicons plugins add.

#include "gui/repaint_signal.hpp"
#include "wendle_editor/highlight/lang.hpp"
#include "wendle_editor/highlight/lexicon.hpp"
#include "wendle_shared/result.hpp"
#include "wendle_ui/theme/token.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gui::context {
class Context;
} // namespace gui::context

namespace wendle_editor::highlight {

using wendle_ui::theme::LineSpans;
using wendle_ui::theme::SharedLineSpans;
/// A text shared with the worker, never copied.
using SharedText = std::shared_ptr<std::string const>;

/// Colours a text of a built-in language: its spans in text order, or none
/// when it cannot. Runs on the worker thread only, so it may keep state
/// (parsers, compiled queries) for the thread's life.
using GrammarFn = std::function<std::optional<std::vector<Span>>(Lang, std::string_view)>;

/// Longest text that is highlighted; longer ones stay uncoloured.
inline constexpr size_t MAX_HIGHLIGHT_BYTES = 262'144;

/// One request to the worker.
struct Job {
    Lang lang;
    SharedText text;
    uint64_t key = 0;
    /// Present exactly for plugin languages; the job keeps the lexer alive.
    std::shared_ptr<Lexer const> lexer;
};

enum class SlotState : uint8_t {
    /// A job was sent and its result not taken in yet.
    Waiting,
    Done,
    /// Stays uncoloured: no job could be sent, or highlighting found nothing.
    Plain,
};

/// One cache entry.
struct Slot {
    SlotState state = SlotState::Plain;
    /// Present in `Done` only.
    SharedLineSpans lines;
    /// The tick of the last ask or fill.
    uint64_t last_used = 0;
    /// Estimated size of `lines` (see `estimated_bytes`); 0 unless `Done`.
    uint64_t bytes = 0;
};

/// 24 bytes per line plus 24 per span each line's list has room for.
uint64_t estimated_bytes(LineSpans const& lines);

/// The keys whose jobs are still wanted, shared with the worker. The lock is
/// held for one insertion, one removal or one batch of removals, nothing else.
struct Pending;

/// One plugin language name: the language it stands for and the plugin that
/// gave it.
struct NameEntry {
    Lang lang;
    std::string owner;
};

/// The plugin languages: names (lower-cased) and lexers by id.
struct Plugged {
    std::map<std::string, NameEntry, std::less<>> names;
    std::map<uint32_t, std::shared_ptr<Lexer const>> lexers;
    /// The last id given out; ids start at 1 and are never reused.
    uint32_t next_id = 0;
};

class Highlighter {
public:
    /// Starts the worker thread ("wendle-highlight"), which asks `repaint`
    /// for a frame after each result. `grammar` colours the built-in
    /// languages; without one their texts stay uncoloured. Fails with
    /// "spawn the highlighting thread: " and the system's text when the
    /// thread cannot start.
    static wendle_shared::Result<Highlighter> create(
        std::shared_ptr<gui::RepaintSignal> repaint, GrammarFn grammar = {});
    /// The same, repainting through the context's signal. Without a
    /// `grammar`, the built-in languages are coloured with their tree-sitter
    /// grammars (`grammar_highlighting`).
    static wendle_shared::Result<Highlighter> create(gui::context::Context const& ctx, GrammarFn grammar = {});

    Highlighter(Highlighter&&) noexcept;
    Highlighter& operator=(Highlighter&&) noexcept;
    Highlighter(Highlighter const&) = delete;
    Highlighter& operator=(Highlighter const&) = delete;
    /// Closes the job queue; the worker ends after the job it is on.
    ~Highlighter();

    /// The colouring under `key` if it is done. The first ask of a key
    /// queues a job (at most one per cache life of the key); a text over
    /// `MAX_HIGHLIGHT_BYTES` or of a plugin language without a lexer stays
    /// uncoloured, and so does one the worker could not colour.
    SharedLineSpans get(uint64_t key, Lang lang, SharedText const& text);
    /// The colouring under `key` if it is done; never queues a job and never
    /// makes a slot.
    SharedLineSpans ready(uint64_t key);
    /// Whether the colouring under `key` is queued or being made: what is
    /// laid out without it is to be laid out again once it is done.
    bool waiting(uint64_t key) const;
    /// Once per frame: takes in the worker's results, cancels jobs nobody
    /// asked for during the last frame, and trims the cache.
    void poll();

    /// Raised by every change of the plugin language names; editors compare
    /// it to know that their code blocks must be made again.
    uint64_t revision() const { return m_revision; }
    /// Polls so far.
    uint64_t tick() const { return m_tick; }

    // --- Languages.

    /// The language of a fence info string or a code file's language name:
    /// its first word, ASCII lower-cased, among the built-in names first,
    /// then the plugins'.
    std::optional<Lang> lang(std::string_view info) const;
    /// Registers a plugin lexicon under its names and gives its new language.
    /// The id is used up even when the names are refused.
    wendle_shared::Result<Lang> register_lexicon(std::string const& owner, Lexicon lexicon);
    /// Makes `names` further names of the built-in language `target` names.
    wendle_shared::Result<void> alias(
        std::string const& owner, std::vector<std::string> const& names, std::string_view target);
    /// Stores `names` for `lang`. Every name is checked before anything
    /// changes: an empty list, a built-in name or a name another owner holds
    /// fails and leaves everything as it was.
    wendle_shared::Result<void> add_names(std::string const& owner, std::vector<std::string> const& names, Lang lang);
    /// A manifest entry: an alias when it says which language it is like,
    /// else a lexicon.
    wendle_shared::Result<void> add_language(std::string const& owner, wendle_plugin::looks::LanguageSpec const& spec);
    /// Removes the name entries `test` selects and every lexer no name
    /// refers to any more. Jobs already queued keep their lexer.
    void unregister_where(std::function<bool(std::string_view name, NameEntry const& entry)> const& test);
    Plugged const& plugged() const { return m_plugged; }

    // --- The cache, for callers that show its state and for tests.

    std::optional<SlotState> state_of(uint64_t key) const;
    size_t slot_count() const { return m_cache.size(); }
    uint64_t cached_bytes() const;

private:
    Highlighter() = default;

    struct Channels;
    std::unique_ptr<Channels> m_channels;
    std::shared_ptr<Pending> m_pending;
    std::unordered_map<uint64_t, Slot> m_cache;
    uint64_t m_tick = 0;
    Plugged m_plugged;
    uint64_t m_revision = 0;
};

/// The worker thread's body: takes jobs until the job queue closes, sends a
/// result for each job still wanted, and asks for a repaint after each.
/// Exposed for the highlighter alone; `Highlighter::create` runs it.
struct WorkerEnds;
void worker(std::unique_ptr<WorkerEnds> ends);

} // namespace wendle_editor::highlight
