#include "wendle_core/vault/read.hpp"

#include "wendle_core/journal.hpp"
#include "wendle_core/markdown/links.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_fs/text.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace wendle_core::vault {

namespace {

    /// A reader that throws must not take the process with it, nor quietly
    /// cost the notes read with it: the item is left out and the failure
    /// logged where the logs page shows it.
    void note_failure(WorkItem const& item, std::string_view what)
    {
        try {
            journal::Entry entry;
            entry.source = "wendle_core::vault::read";
            entry.level = 0;
            entry.message = "reading a note failed: " + std::string(what);
            entry.fields.emplace_back("path", wendle_fs::text::lossy(item.path));
            entry.time = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
            journal::Journal::global().push(std::move(entry));
        } catch (...) {
            // Out of memory even for the log line: the item is still left out.
        }
    }

    void read_chunk(std::span<WorkItem const> items, Reader const& reader, std::vector<ResultItem>& out)
    {
        for (auto const& item : items) {
            try {
                if (auto result = reader(item))
                    out.push_back(std::move(*result));
            } catch (std::exception const& error) {
                note_failure(item, error.what());
            } catch (...) {
                note_failure(item, "an unknown error");
            }
        }
    }

    /// Threads that stay once their work is done, for the next that asks.
    /// A thread started afresh costs the mapping of its stack, and its heap
    /// and parse scratch grow again from nothing: paid by every helper of
    /// every refresh, that made each note dearer on eight threads than on
    /// one. One left unused for a while ends, and with it what it kept.
    class Lasting {
    public:
        static Lasting& threads()
        {
            // Never destroyed: threads still waiting at exit must find it.
            static Lasting* const kept = new Lasting;
            return *kept;
        }

        std::optional<Join> start(std::function<void()> const& body, size_t stack)
        {
            if (stack > m_stack)
                return start_system_thread(body, stack);
            std::shared_ptr<Thread> thread;
            {
                std::lock_guard lock(m_lock);
                if (m_process != ::getpid()) {
                    // A forked child has none of the parent's threads: their
                    // records, and any lock of theirs held at the fork, are
                    // left as they are.
                    m_process = ::getpid();
                    std::ranges::move(m_idle, std::back_inserter(m_forsaken));
                    m_idle.clear();
                }
                if (!m_idle.empty()) {
                    thread = std::move(m_idle.back());
                    m_idle.pop_back();
                }
            }
            if (!thread) {
                thread = std::make_shared<Thread>();
                if (!begin(thread))
                    return std::nullopt;
            }
            uint64_t ticket = 0;
            {
                std::lock_guard lock(thread->lock);
                ticket = ++thread->given;
                thread->body = &body;
            }
            thread->changed.notify_all();
            return Join([thread, ticket] {
                std::unique_lock lock(thread->lock);
                thread->changed.wait(lock, [&] { return thread->done >= ticket; });
            });
        }

    private:
        struct Thread {
            std::mutex lock;
            std::condition_variable changed;
            std::function<void()> const* body = nullptr;
            /// Bodies handed over and the last one finished, counted.
            uint64_t given = 0;
            uint64_t done = 0;
        };

        /// How long a thread waits for more work before it ends.
        static constexpr std::chrono::seconds KEPT_FOR { 30 };

        Lasting()
        {
            pthread_attr_t attributes;
            if (::pthread_attr_init(&attributes) == 0) {
                (void)::pthread_attr_getstacksize(&attributes, &m_stack);
                ::pthread_attr_destroy(&attributes);
            }
        }

        /// Starts the system thread that serves `thread`, detached: it ends
        /// on its own, and nobody waits for it to.
        static bool begin(std::shared_ptr<Thread> const& thread)
        {
            pthread_attr_t attributes;
            if (::pthread_attr_init(&attributes) != 0)
                return false;
            (void)::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
            auto* held = new std::shared_ptr<Thread>(thread);
            auto const entry = [](void* argument) -> void* {
                std::unique_ptr<std::shared_ptr<Thread>> const owned(static_cast<std::shared_ptr<Thread>*>(argument));
                threads().serve(*owned);
                return nullptr;
            };
            pthread_t id {};
            int const status = ::pthread_create(&id, &attributes, entry, held);
            ::pthread_attr_destroy(&attributes);
            if (status != 0)
                delete held;
            return status == 0;
        }

        void serve(std::shared_ptr<Thread> const& thread)
        {
            std::unique_lock lock(thread->lock);
            while (true) {
                if (!thread->changed.wait_for(lock, KEPT_FOR, [&] { return thread->body != nullptr; })) {
                    lock.unlock();
                    if (leave(thread))
                        return;
                    // Taken for work meanwhile.
                    lock.lock();
                    continue;
                }
                auto const* body = std::exchange(thread->body, nullptr);
                uint64_t const served = thread->given;
                lock.unlock();
                (*body)();
                // Idle again before its caller learns the body ended, so the
                // caller's next start finds this thread rather than a new one.
                {
                    std::lock_guard idle(m_lock);
                    m_idle.push_back(thread);
                }
                lock.lock();
                thread->done = served;
                thread->changed.notify_all();
            }
        }

        /// Takes an idle thread out of the list; false when it was taken for
        /// work meanwhile.
        bool leave(std::shared_ptr<Thread> const& thread)
        {
            std::lock_guard lock(m_lock);
            auto found = std::ranges::find(m_idle, thread);
            if (found == m_idle.end())
                return false;
            m_idle.erase(found);
            return true;
        }

        std::mutex m_lock;
        /// Taken from the back: the threads that ran last, warmest.
        std::vector<std::shared_ptr<Thread>> m_idle;
        /// A forked child's records of its parent's threads, never destroyed.
        std::vector<std::shared_ptr<Thread>> m_forsaken;
        pid_t m_process = ::getpid();
        size_t m_stack = 0;
    };

    /// The starter workers asked for, or the lasting threads.
    std::optional<Join> start_thread(Workers const& workers, std::function<void()> const& body, size_t stack)
    {
        return workers.start ? workers.start(body, stack) : Lasting::threads().start(body, stack);
    }

} // namespace

std::optional<Join> start_system_thread(std::function<void()> const& body, size_t stack)
{
    pthread_attr_t attributes;
    bool const sized = stack > 0 && ::pthread_attr_init(&attributes) == 0;
    if (sized)
        (void)::pthread_attr_setstacksize(&attributes, stack);
    auto const entry = [](void* run) -> void* {
        (*static_cast<std::function<void()> const*>(run))();
        return nullptr;
    };
    pthread_t id {};
    int const status
        = ::pthread_create(&id, sized ? &attributes : nullptr, entry, const_cast<std::function<void()>*>(&body));
    if (sized)
        ::pthread_attr_destroy(&attributes);
    if (status != 0)
        return std::nullopt;
    return Join([id] { ::pthread_join(id, nullptr); });
}

std::optional<unsigned> processors_online()
{
    // The processors this process may run on: more threads than a cpuset or
    // an affinity mask leaves would only take turns on the same few.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        int const usable = CPU_COUNT(&allowed);
        if (usable > 0)
            return static_cast<unsigned>(usable);
    }
    auto count = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (count <= 0)
        return std::nullopt;
    return static_cast<unsigned>(count);
}

std::vector<size_t> chunk_sizes(size_t count, std::optional<unsigned> processors)
{
    if (count == 0)
        return {};
    if (count < PARALLEL_FROM)
        return { count };
    size_t const threads = std::clamp<unsigned>(processors.value_or(1), 1, MAX_READERS);
    size_t const size = (count + threads - 1) / threads;
    std::vector<size_t> sizes;
    for (size_t done = 0; done < count; done += size)
        sizes.push_back(std::min(size, count - done));
    return sizes;
}

void for_chunks(
    size_t count, Workers const& workers, std::function<void(size_t chunk, size_t first, size_t last)> const& body)
{
    for_sized_chunks(chunk_sizes(count, workers.processors), workers, body);
}

void for_sized_chunks(std::span<size_t const> sizes, Workers const& workers,
    std::function<void(size_t chunk, size_t first, size_t last)> const& body)
{
    std::vector<size_t> starts;
    size_t offset = 0;
    for (auto size : sizes) {
        starts.push_back(offset);
        offset += size;
    }
    std::vector<std::function<void()>> runs;
    runs.reserve(sizes.size());
    for (size_t chunk = 0; chunk < sizes.size(); ++chunk)
        runs.emplace_back(
            [&body, chunk, first = starts[chunk], last = starts[chunk] + sizes[chunk]] { body(chunk, first, last); });
    std::vector<size_t> on_caller;
    std::vector<Join> started;
    started.reserve(sizes.size());
    for (size_t chunk = 1; chunk < sizes.size(); ++chunk) {
        // A chunk whose thread the system refuses runs here instead, so the
        // result stays the same.
        if (auto join = start_thread(workers, runs[chunk], 0))
            started.push_back(std::move(*join));
        else
            on_caller.push_back(chunk);
    }
    if (!sizes.empty())
        runs[0]();
    for (auto chunk : on_caller)
        runs[chunk]();
    for (auto& join : started)
        join();
}

void with_helpers(size_t helpers, Workers const& workers, std::function<void()> const& helper,
    std::function<void()> const& own, size_t stack)
{
    std::vector<Join> started;
    started.reserve(helpers);
    for (size_t thread = 1; thread <= helpers; ++thread) {
        // A thread the system refuses is left out: the others take its share.
        if (auto join = start_thread(workers, helper, stack))
            started.push_back(std::move(*join));
    }
    own();
    for (auto& join : started)
        join();
}

void for_blocks(size_t count, size_t block, Workers const& workers,
    std::function<void(size_t block, size_t first, size_t last)> const& body)
{
    size_t const blocks = (count + block - 1) / block;
    auto const threads = chunk_sizes(count, workers.processors).size();
    std::atomic<size_t> next { 0 };
    auto const work = [&] {
        for (auto taken = next.fetch_add(1, std::memory_order_relaxed); taken < blocks;
             taken = next.fetch_add(1, std::memory_order_relaxed))
            body(taken, taken * block, std::min(count, (taken + 1) * block));
    };
    // Stamping needs little stack, and the C library keeps only a few stacks
    // of the default size for reuse: mapping fresh ones made starting seven
    // helpers cost more than the stamping they do for 10,000 notes.
    constexpr size_t STAMPING_STACK = size_t { 1 } << 20;
    with_helpers(threads > 1 ? threads - 1 : 0, workers, work, work, STAMPING_STACK);
}

std::vector<ResultItem> read_metas_with(
    std::vector<WorkItem> const& items, Reader const& reader, Workers const& workers)
{
    std::vector<std::vector<ResultItem>> results(chunk_sizes(items.size(), workers.processors).size());
    for_chunks(items.size(), workers, [&](size_t chunk, size_t first, size_t last) {
        read_chunk(std::span(items).subspan(first, last - first), reader, results[chunk]);
    });
    std::vector<ResultItem> merged;
    merged.reserve(items.size());
    for (auto& chunk : results)
        std::ranges::move(chunk, std::back_inserter(merged));
    return merged;
}

void stamp_and_read_into(size_t count, Stamp const& stamp, Stamping stamping, Reader const& reader,
    Workers const& workers, std::function<bool()> const& stamped, std::function<void(ResultItem&&)> const& take)
{
    // Small blocks keep every thread busy to the end, and let this thread
    // hand on the results of early blocks while later ones are read.
    constexpr size_t BLOCK = 32;
    size_t const blocks = (count + BLOCK - 1) / BLOCK;
    // Each block on cache lines of its own: neighbouring blocks are read on
    // different threads, each growing its results.
    struct alignas(64) Block {
        std::vector<WorkItem> items;
        std::vector<ResultItem> results;
        std::atomic<bool> finished { false };
    };
    std::vector<Block> state(blocks);
    std::atomic<bool> stopped { false };
    auto const stamp_block = [&](size_t block) {
        auto const first = block * BLOCK;
        state[block].items = stamp(first, std::min(count, first + BLOCK));
    };
    std::atomic<size_t> next { 0 };
    // Reads the next block, stamping it first when each is stamped with its
    // read; false when every one is taken.
    auto const read_next = [&] {
        auto const block = next.fetch_add(1, std::memory_order_relaxed);
        if (block >= blocks)
            return false;
        auto& own = state[block];
        if (!stopped.load(std::memory_order_acquire)) {
            if (stamping == Stamping::WithRead)
                stamp_block(block);
            read_chunk(own.items, reader, own.results);
        }
        // Let go here, beside the other readers, rather than all at the end
        // on the calling thread.
        own.items = {};
        own.finished.store(true, std::memory_order_release);
        own.finished.notify_all();
        return true;
    };
    size_t threads = 0;
    if (stamping == Stamping::Here) {
        for (size_t block = 0; block < blocks; ++block)
            stamp_block(block);
        if (!stamped())
            return;
        size_t to_read = 0;
        for (auto const& block : state)
            to_read += block.items.size();
        threads = chunk_sizes(to_read, workers.processors).size();
    } else {
        threads = chunk_sizes(count, workers.processors).size();
    }
    // Helpers that began taking blocks: each goes on until none is left.
    std::atomic<size_t> helping { 0 };
    auto const help = [&] {
        helping.fetch_add(1, std::memory_order_relaxed);
        while (read_next()) { }
    };
    // A read this thread takes holds up the storing of every block finished
    // meanwhile: the last reads, no more than one a helper, it leaves to the
    // helpers, which are sure to take them, and stores as they end.
    auto const read_while_waiting = [&] {
        auto const helpers = helping.load(std::memory_order_relaxed);
        if (helpers > 0 && next.load(std::memory_order_relaxed) + helpers >= blocks)
            return false;
        return read_next();
    };
    auto const hand_on = [&] {
        for (auto& block : state) {
            while (!block.finished.load(std::memory_order_acquire)) {
                if (!read_while_waiting())
                    block.finished.wait(false, std::memory_order_acquire);
            }
            if (stamping == Stamping::WithRead && !stamped()) {
                stopped.store(true, std::memory_order_release);
                return;
            }
            for (auto& result : block.results)
                take(std::move(result));
            block.results = {};
        }
    };
    // Readers parse whole notes: they keep the default stack.
    with_helpers(threads > 1 ? threads - 1 : 0, workers, help, hand_on);
}

void read_metas_into(std::vector<WorkItem> items, Reader const& reader, Workers const& workers,
    std::function<void(ResultItem&&)> const& take)
{
    auto const taken = [&](size_t first, size_t last) {
        return std::vector<WorkItem>(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(first)),
            std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(last)));
    };
    stamp_and_read_into(
        items.size(), taken, Stamping::Here, reader, workers, [] { return true; }, take);
}

std::optional<wendle_fs::atomic::Stamp> stamp_in(
    wendle_fs::Fs const& fs, std::filesystem::path const& root, std::filesystem::path const& path)
{
    auto inside = wendle_fs::VPath::from_abs(root, path);
    if (!inside)
        return std::nullopt;
    auto facts = fs.metadata(*inside);
    if (!facts)
        return std::nullopt;
    return stamp_of(*facts);
}

std::vector<std::optional<wendle_fs::Metadata>> metadata_in(
    wendle_fs::Fs const& fs, std::filesystem::path const& root, std::span<Node const* const> notes)
{
    // Blocks bound what one call holds (an in-memory vault keeps its lock
    // for a whole call) while sparing each note a call of its own.
    constexpr size_t BLOCK = 256;
    std::vector<std::optional<wendle_fs::Metadata>> facts(notes.size());
    std::vector<wendle_fs::VPath> asked;
    std::vector<size_t> asked_for;
    asked.reserve(std::min(BLOCK, notes.size()));
    asked_for.reserve(asked.capacity());
    for (size_t start = 0; start < notes.size(); start += BLOCK) {
        asked.clear();
        asked_for.clear();
        for (size_t at = start; at < std::min(start + BLOCK, notes.size()); ++at) {
            if (auto inside = wendle_fs::VPath::from_abs(root, notes[at]->path)) {
                asked.push_back(std::move(*inside));
                asked_for.push_back(at);
            }
        }
        auto found = fs.metadata_many(asked);
        for (size_t each = 0; each < found.size() && each < asked_for.size(); ++each) {
            if (found[each])
                facts[asked_for[each]] = std::move(*found[each]);
        }
    }
    return facts;
}

std::optional<wendle_fs::atomic::Stamp> stamp_of(wendle_fs::Metadata const& facts)
{
    if (!facts.modified)
        return std::nullopt;
    auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(facts.modified->time_since_epoch());
    if (since.count() < 0)
        return std::nullopt;
    auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    auto nanoseconds = since - seconds;
    // Unsigned arithmetic: a time far in the future wraps rather than
    // overflowing, and the stamp only has to change when the file does.
    uint64_t modified
        = static_cast<uint64_t>(seconds.count()) * 1'000'000'000U + static_cast<uint64_t>(nanoseconds.count());
    return wendle_fs::atomic::Stamp { modified, facts.size };
}

namespace {

    /// Notes longer than this are read without keeping the parsers' scratch.
    constexpr std::size_t LONG_NOTE_BYTES = std::size_t { 64 } * 1024;

} // namespace

Reader note_reader(wendle_fs::Fs const& fs)
{
    return [&fs, root = fs.root()](WorkItem const& item) -> std::optional<ResultItem> {
        auto inside = wendle_fs::VPath::from_abs(root, item.path);
        if (!inside)
            return std::nullopt;
        auto text = read_note_in(fs, *inside);
        if (!text)
            return std::nullopt;
        auto meta = NoteMeta::from_text_with(*text, std::nullopt);
        // The parsers keep what a parse took for this thread's next one, many
        // times the text: a worker that read a long note would hold that for
        // as long as it lives, after its note is closed and long gone.
        if (text->size() > LONG_NOTE_BYTES) {
            markdown::links::release_scratch();
            markdown::parse::release_scratch();
        }
        meta.stamp = item.stamp;
        return ResultItem { item.path, std::move(meta) };
    };
}

} // namespace wendle_core::vault
