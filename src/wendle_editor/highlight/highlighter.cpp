/*
 * Keeps colouring off the UI thread: the first `get` of a key makes a cache slot and sends a job,
 * `worker` colours the text on its own thread, and `poll` takes the outcome into the slot for
 * later frames. Two channels carry jobs and outcomes, and the locked `Pending` set tells the
 * worker which keys are still wanted; the worker never touches the cache. `poll` alone advances
 * the tick by which unasked jobs are cancelled and old slots dropped, so it has to run once per
 * frame.
 */
#include "wendle_editor/highlight/highlighter.hpp"

#include "gui/context.hpp"
#include "wendle_editor/highlight/blocks.hpp"
#include "wendle_editor/highlight/grammars.hpp"
#include "wendle_shared/channel.hpp"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_set>

namespace wendle_editor::highlight {

using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;
namespace channel = wendle_shared::channel;

// A key stays in the set from `get` until the worker starts its job or `poll` cancels it.
// Cancelling a job that has already started changes nothing, and its outcome still arrives.
struct Pending {
    std::mutex mutex;
    std::unordered_set<uint64_t> keys;
};

/// A colouring from the worker; no lines when it failed. Not file-local:
/// the channels of `WorkerEnds` carry it.
struct Outcome {
    uint64_t key = 0;
    SharedLineSpans lines;
};

namespace {

    // Trimming starts above either upper limit and goes on until both lower ones hold, so a cache
    // at the edge is not trimmed again for each new slot.
    constexpr size_t TRIM_ABOVE_SLOTS = 256;
    constexpr uint64_t TRIM_ABOVE_BYTES = 16 * 1024 * 1024;
    constexpr size_t TRIM_TO_SLOTS = 128;
    constexpr uint64_t TRIM_TO_BYTES = 8 * 1024 * 1024;

    void name_this_thread()
    {
        // Linux keeps 15 bytes of a thread's name.
        pthread_setname_np(pthread_self(), "wendle-highligh");
    }

    SharedLineSpans colour(Job const& job, GrammarFn& grammar)
    {
        std::string_view text = *job.text;
        if (job.lexer)
            return by_line(text, lex(*job.lexer, text));
        if (!grammar)
            return nullptr;
        // A grammar that throws is a failed highlighting like any other: the
        // text is shown uncoloured and the worker goes on.
        try {
            auto spans = grammar(job.lang, text);
            if (!spans)
                return nullptr;
            return by_line(text, *spans);
        } catch (std::exception const&) {
            return nullptr;
        }
    }

} // namespace

// Owned by the detached thread, so the worker does not depend on the `Highlighter` staying alive.
struct WorkerEnds {
    channel::Receiver<Job> jobs;
    channel::Sender<Outcome> results;
    std::shared_ptr<Pending> pending;
    std::shared_ptr<gui::RepaintSignal> repaint;
    GrammarFn grammar;
};

struct Highlighter::Channels {
    channel::Sender<Job> jobs;
    channel::Receiver<Outcome> results;
};

uint64_t estimated_bytes(LineSpans const& lines)
{
    // Counts the room each list has, not its spans: two lines with room for 4 and 0 spans give 48
    // + 96 + 0 = 144.
    uint64_t bytes = 24 * uint64_t { lines.size() };
    for (auto const& line : lines)
        bytes += 24 * uint64_t { line.capacity() };
    return bytes;
}

void worker(std::unique_ptr<WorkerEnds> ends)
{
    name_this_thread();
    while (auto job = ends->jobs.receive()) {
        bool wanted;
        {
            std::lock_guard lock(ends->pending->mutex);
            // Erasing tests and claims the key in one step. When a key was cancelled and asked
            // again while its first job was still queued, that job takes the key and the second is
            // skipped.
            wanted = ends->pending->keys.erase(job->key) > 0;
        }
        if (!wanted)
            continue;
        SharedLineSpans lines = colour(*job, ends->grammar);
        if (!ends->results.send(Outcome { job->key, std::move(lines) }))
            break;
        // Asked for after the send, so that the frame it brings can find the outcome.
        if (ends->repaint)
            ends->repaint->request();
    }
}

Result<Highlighter> Highlighter::create(std::shared_ptr<gui::RepaintSignal> repaint, GrammarFn grammar)
{
    auto [job_sender, job_receiver] = channel::make<Job>();
    auto [result_sender, result_receiver] = channel::make<Outcome>();
    auto pending = std::make_shared<Pending>();
    auto ends = std::make_unique<WorkerEnds>(WorkerEnds {
        std::move(job_receiver), std::move(result_sender), pending, std::move(repaint), std::move(grammar) });
    try {
        std::thread(worker, std::move(ends)).detach();
    } catch (std::system_error const& error) {
        return fail(ErrorKind::Other, std::string("spawn the highlighting thread: ") + error.what());
    }
    Highlighter highlighter;
    highlighter.m_channels = std::make_unique<Channels>(Channels { std::move(job_sender), std::move(result_receiver) });
    highlighter.m_pending = std::move(pending);
    return highlighter;
}

Result<Highlighter> Highlighter::create(gui::context::Context const& ctx, GrammarFn grammar)
{
    if (!grammar)
        grammar = grammar_highlighting();
    return create(ctx.repaint_signal(), std::move(grammar));
}

// Defaulted here because the header only declares `Channels`, and destroying the `unique_ptr` to
// it needs the full type.
Highlighter::Highlighter(Highlighter&&) noexcept = default;
Highlighter& Highlighter::operator=(Highlighter&&) noexcept = default;
Highlighter::~Highlighter() = default;

SharedLineSpans Highlighter::get(uint64_t key, Lang lang, SharedText const& text)
{
    // A `Plain` slot gives null too and queues nothing, so a text that failed is not tried again
    // while its slot lasts.
    if (auto found = m_cache.find(key); found != m_cache.end()) {
        found->second.last_used = m_tick;
        return found->second.state == SlotState::Done ? found->second.lines : nullptr;
    }
    Slot slot;
    slot.last_used = m_tick;
    std::shared_ptr<Lexer const> lexer;
    if (lang.is_plugin()) {
        if (auto found = m_plugged.lexers.find(lang.id); found != m_plugged.lexers.end())
            lexer = found->second;
    }
    bool can_send
        = (!lang.is_plugin() || lexer) && text && text->size() <= MAX_HIGHLIGHT_BYTES && m_channels && m_pending;
    if (can_send) {
        {
            // The key goes in before the job is sent. Otherwise the worker could take the job
            // first, find no key and skip it, and no outcome would come.
            std::lock_guard lock(m_pending->mutex);
            m_pending->keys.insert(key);
        }
        if (m_channels->jobs.send(Job { lang, text, key, std::move(lexer) })) {
            slot.state = SlotState::Waiting;
        } else {
            std::lock_guard lock(m_pending->mutex);
            m_pending->keys.erase(key);
        }
    }
    m_cache.emplace(key, std::move(slot));
    return nullptr;
}

SharedLineSpans Highlighter::ready(uint64_t key)
{
    auto found = m_cache.find(key);
    if (found == m_cache.end())
        return nullptr;
    found->second.last_used = std::max(found->second.last_used, m_tick);
    return found->second.state == SlotState::Done ? found->second.lines : nullptr;
}

bool Highlighter::waiting(uint64_t key) const
{
    auto const found = m_cache.find(key);
    return found != m_cache.end() && found->second.state == SlotState::Waiting;
}

void Highlighter::poll()
{
    ++m_tick;
    if (m_channels) {
        // Results come in before the stale check, so a finished job's slot is no longer `Waiting`
        // and is kept.
        while (auto outcome = m_channels->results.try_receive()) {
            Slot slot;
            auto found = m_cache.find(outcome->key);
            // The slot is gone when its job was cancelled after the worker had started it. The
            // previous tick spares the new slot from this poll's trim, but not from the next one
            // unless it is asked for.
            slot.last_used = found != m_cache.end() ? found->second.last_used : m_tick - 1;
            if (outcome->lines) {
                slot.state = SlotState::Done;
                slot.bytes = estimated_bytes(*outcome->lines);
                slot.lines = std::move(outcome->lines);
            }
            m_cache.insert_or_assign(outcome->key, std::move(slot));
        }
    }

    std::vector<uint64_t> stale;
    uint64_t total = 0;
    for (auto const& [key, slot] : m_cache) {
        // A slot last asked for at tick 5 survives the poll that makes it 6 (5 + 1 < 6 is false)
        // and is cancelled by the one that makes it 7.
        if (slot.state == SlotState::Waiting && slot.last_used + 1 < m_tick)
            stale.push_back(key);
        total += slot.bytes;
    }
    if (!stale.empty()) {
        {
            std::lock_guard lock(m_pending->mutex);
            for (uint64_t key : stale)
                m_pending->keys.erase(key);
        }
        for (uint64_t key : stale)
            m_cache.erase(key);
    }

    if (m_cache.size() <= TRIM_ABOVE_SLOTS && total <= TRIM_ABOVE_BYTES)
        return;
    // Sorted by last use, then key, so the oldest go first: of 300 small unused slots, 172 are
    // erased to leave 128. Waiting slots and those used in the last frame are no candidates, so
    // the cache can stay above its limits.
    std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> candidates;
    for (auto const& [key, slot] : m_cache) {
        if (slot.state != SlotState::Waiting && slot.last_used + 1 < m_tick)
            candidates.emplace_back(slot.last_used, key, slot.bytes);
    }
    std::sort(candidates.begin(), candidates.end());
    for (auto const& [last_used, key, bytes] : candidates) {
        if (m_cache.size() <= TRIM_TO_SLOTS && total <= TRIM_TO_BYTES)
            break;
        m_cache.erase(key);
        total -= bytes;
    }
}

std::optional<SlotState> Highlighter::state_of(uint64_t key) const
{
    auto found = m_cache.find(key);
    if (found == m_cache.end())
        return std::nullopt;
    return found->second.state;
}

uint64_t Highlighter::cached_bytes() const
{
    uint64_t total = 0;
    for (auto const& [key, slot] : m_cache)
        total += slot.bytes;
    return total;
}

} // namespace wendle_editor::highlight
