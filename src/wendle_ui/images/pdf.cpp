/*
 * Shows PDF pages as textures, with one background thread doing the reading and drawing. `page`
 * answers at once from two maps, one of page sizes per file and one of pictures per document, page
 * and width bucket, and queues a job for a picture it lacks. `work` takes the jobs, keeps a few
 * parsed documents open and sends back sizes, drawings or skips. `poll` moves those answers into
 * the maps and uploads textures, so the maps are touched only by the side that owns `Pdfs`. A
 * sequence number on each job lets `poll` drop answers to requests that no longer stand.
 */
#include "wendle_ui/images/pdf.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_set>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_perf/heap.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_ui/cache.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/images/pdf_document.hpp"

namespace wendle_ui::images::pdf {

namespace {

    // `MOST_OPEN` is how many parsed documents the worker keeps; `STEP` is the grid of picture
    // widths, so that small changes of width reuse one picture.
    constexpr std::size_t MOST_OPEN = 2;
    constexpr std::uint32_t STEP = 128;

    // The pointer is loaded once, so the test and the call see the same value even if another
    // thread changes it in between.
    void perf_log(std::string_view message)
    {
        if (PerfLog log = PERF_LOG.load(std::memory_order_relaxed))
            log(message);
    }

    /// What a parsed document was made from: reused only while the file's
    /// length and time are unchanged.
    struct Stamp {
        std::uint64_t length = 0;
        std::optional<wendle_fs::Time> modified;
        bool operator==(Stamp const&) const = default;
    };

    // One parsed file held by the worker. The list of these runs from most to least recently used.
    struct Open {
        std::filesystem::path path;
        Document document;
        Stamp stamp;
    };

    // Subtracts the smaller from the larger, as an unsigned difference the other way round would
    // wrap: 3 and 5 give 2.
    std::uint64_t distance(std::uint64_t a, std::uint64_t b)
    {
        return a > b ? a - b : b - a;
    }

    /// The document of `job`, opened or reused; moved to the front of `opened`.
    tl::expected<Document*, std::string_view> document_of(std::vector<Open>& opened, Job const& job)
    {
        // Asked for every job, even for a document already open, since this is how a changed file
        // is noticed.
        wendle_fs::Result<wendle_fs::Metadata> const meta = job.source.fs->metadata(job.source.path);
        if (!meta)
            return tl::unexpected(NOT_READ);
        // Taken before the file is read. Should the file change in between, the next job finds
        // another stamp and parses it again.
        Stamp const stamp { meta->size, meta->modified };
        auto found = std::find_if(opened.begin(), opened.end(), [&](Open const& o) { return o.path == job.path; });
        if (found != opened.end()) {
            // Taken out of the list in either case. With an outdated stamp it isn't put back, and
            // the old document is freed at the end of this block, before the file is read anew.
            Open taken = std::move(*found);
            opened.erase(found);
            if (taken.stamp == stamp) {
                opened.insert(opened.begin(), std::move(taken));
                // The pointer holds only until the list changes, so the worker must finish with it
                // before the next call.
                return &opened.front().document;
            }
        }
        if (stamp.length > LONGEST_FILE)
            return tl::unexpected(TOO_LARGE);
        wendle_fs::Result<std::string> bytes = job.source.fs->read(job.source.path);
        if (!bytes)
            return tl::unexpected(NOT_READ);
        tl::expected<Document, std::string_view> parsed = Document::parse(std::move(*bytes));
        if (!parsed)
            return tl::unexpected(parsed.error());
        // Makes room only after a successful parse, so a broken file pushes no good document out.
        // With `MOST_OPEN` at 2 the front one stays and the new one joins it.
        if (opened.size() >= MOST_OPEN)
            opened.erase(opened.begin() + (MOST_OPEN - 1), opened.end());
        opened.insert(opened.begin(), Open { job.path, std::move(*parsed), stamp });
        return &opened.front().document;
    }

} // namespace

/// Whether the worker still runs, so that the cache going waits for it.
struct Pdfs::Life {
    // `running` is read and written under `lock`. The worker thread shares ownership of this
    // struct, so it can still report its end after the `Pdfs` is gone.
    std::mutex lock;
    std::condition_variable ended;
    bool running = false;
};

// Hashes the native path, the same text that keys `m_sizes`, so that `rescanned` can work out the
// hash again from a listed path.
std::uint64_t document_hash(std::filesystem::path const& path)
{
    return wendle_shared::hash::SipHash13().write(path.native()).finish();
}

// Rounds a width up to a multiple of `STEP`, then caps it at `max_side`: 300 gives 384, 384 stays,
// 384.2 gives 512, and 900 with a cap of 1000 gives 1000. NaN and widths below 1 count as 1 and
// give 128. The rounding runs in 64 bits because adding to a width near the 32-bit maximum would
// wrap.
std::uint32_t bucket(float width, std::uint32_t max_side)
{
    constexpr std::uint32_t MOST = std::numeric_limits<std::uint32_t>::max();
    float const wanted = std::isnan(width) ? 1.0f : std::max(width, 1.0f);
    double const up = std::ceil(static_cast<double>(wanted));
    std::uint64_t const w = up >= static_cast<double>(MOST) ? MOST : static_cast<std::uint64_t>(up);
    std::uint64_t const rounded = (w + STEP - 1) / STEP * STEP;
    std::uint32_t const fits = rounded > MOST ? MOST : static_cast<std::uint32_t>(rounded);
    return std::min(fits, max_side);
}

// Finds the ready picture of the same document closest to the one wanted, by page first and by
// width second. For page 4 at 512, page 4 at 1024 (distance 0, 512) beats page 5 at 512 (distance
// 1, 0). The answer can therefore show a neighbouring page.
std::optional<gui::TextureId> stand_in(Pages& pages, Key const& key, double now)
{
    page::Ready* best = nullptr;
    std::pair<std::uint64_t, std::uint64_t> nearest {};
    // Page 0 with bucket 0 sorts before the document's other keys, so the walk starts at its first
    // entry and stops at the next document.
    auto it = pages.lower_bound(Key { key.document, 0, 0 });
    for (; it != pages.end() && it->first.document == key.document; ++it) {
        auto* ready = std::get_if<page::Ready>(&it->second);
        if (!ready)
            continue;
        std::pair<std::uint64_t, std::uint64_t> const far { distance(it->first.page, key.page),
            distance(it->first.bucket, key.bucket) };
        if (!best || far < nearest) {
            best = ready;
            nearest = far;
        }
    }
    if (!best)
        return std::nullopt;
    best->used = now;
    return best->texture.id();
}

// Hands over to the constructor below so that both ends stored in the members come from one
// channel.
Pdfs::Pdfs(gui::context::Context* ctx, std::shared_ptr<gui::RepaintSignal> repaint)
    : Pdfs(ctx, std::move(repaint), wendle_shared::channel::make<Done>())
{
}

Pdfs::Pdfs(gui::context::Context* ctx, std::shared_ptr<gui::RepaintSignal> repaint, DoneChannel channel)
    : m_ctx(ctx)
    , m_repaint(std::move(repaint))
    , m_done_tx(std::move(channel.first))
    , m_done_rx(std::move(channel.second))
    , m_life(std::make_shared<Life>())
{
}

Pdfs::~Pdfs()
{
    // Closing the queue ends the worker once the page it draws is done; a
    // page can't be stopped halfway, so the wait is bounded.
    m_jobs.reset();
    // Returns at once when no worker was started. If the five seconds run out, the detached thread
    // goes on with its own shares of what it uses.
    std::unique_lock lock(m_life->lock);
    m_life->ended.wait_for(lock, std::chrono::seconds(5), [&] { return !m_life->running; });
}

PageShown Pdfs::page(std::filesystem::path const& path, SourceOf const& source, float width, std::size_t page)
{
    double const now = m_ctx ? m_ctx->input().time : 0.0;
    std::size_t const side = m_ctx ? m_ctx->input().max_texture_side : 2048;
    std::uint32_t const max_side
        = static_cast<std::uint32_t>(std::clamp<std::size_t>(side, 1, std::numeric_limits<std::uint32_t>::max()));
    auto listed = m_sizes.find(path.native());
    std::vector<PageSize> const* list = nullptr;
    // An entry holds the mark that sizes were asked for, a message or the list. `list` stays null
    // for the mark, which leads to `Loading` below.
    if (listed != m_sizes.end()) {
        if (auto const* failed = std::get_if<std::string_view>(&listed->second))
            return page_shown::Failed { std::string(*failed) };
        list = std::get_if<std::vector<PageSize>>(&listed->second);
        if (list && list->empty())
            return page_shown::Failed { std::string(NO_PAGES) };
    }
    PageSize noted {};
    if (list) {
        // An index past the end shows the last page: 12 in a file of 10 pages becomes 9. Until the
        // sizes are known the index is used as given.
        page = std::min(page, list->size() - 1);
        noted = (*list)[page];
    }
    Key const key { document_hash(path), page, bucket(width, max_side) };
    std::optional<gui::TextureId> candidate;
    auto found = m_pages.find(key);
    if (found != m_pages.end()) {
        if (auto* ready = std::get_if<page::Ready>(&found->second)) {
            ready->used = now;
            candidate = ready->texture.id();
        } else if (std::holds_alternative<page::Pending>(found->second)) {
            candidate = stand_in(m_pages, key, now);
        } else {
            return page_shown::Failed { std::string(std::get<page::Failed>(found->second).message) };
        }
    } else {
        std::optional<PictureSource> from = source ? source() : std::nullopt;
        if (!from || !from->fs)
            return page_shown::Failed { std::string(NOT_READ) };
        std::uint64_t const seq = ++m_seq;
        // The pending entry goes in before the job is queued; later calls find it and don't queue
        // the same picture again.
        m_pages.emplace(key, page::Pending { seq });
        // `poll` ignores sizes for a path without an entry, so one has to exist before the worker
        // can answer.
        if (listed == m_sizes.end())
            listed = m_sizes.emplace(path.native(), Asked {}).first;
        enqueue(Job { std::move(*from), path, key, seq, max_side, list == nullptr });
        candidate = stand_in(m_pages, key, now);
    }
    if (!list)
        return page_shown::Loading {};
    float const aspect = noted.second / noted.first;
    if (candidate)
        return page_shown::Ready { *candidate, list->size(), aspect, noted.first };
    return page_shown::Waiting { list->size(), aspect, noted.first };
}

// Starts the worker with the first job, so a cache that shows no PDF costs no thread.
void Pdfs::enqueue(Job job)
{
    if (!m_jobs) {
        auto [sender, receiver] = wendle_shared::channel::make<Job>();
        {
            std::lock_guard lock(m_life->lock);
            // Set before the thread starts. Set afterwards, it could overwrite the `false` of a
            // thread that had already ended, and the destructor would wait its full time.
            m_life->running = true;
        }
        try {
            // The thread captures copies and shares but not `this`, since it can outlive the
            // `Pdfs`.
            std::thread([jobs = std::move(receiver), done = m_done_tx.clone(), repaint = m_repaint, life = m_life,
                            quiet = m_quiet]() mutable {
                work(std::move(jobs), std::move(done), std::move(repaint), quiet);
                std::lock_guard lock(life->lock);
                life->running = false;
                life->ended.notify_all();
            }).detach();
        } catch (std::system_error const&) {
            // `m_jobs` is still empty here, so the next job tries to start a thread again.
            std::lock_guard lock(m_life->lock);
            m_life->running = false;
            // No thread to be had: the page stays pending, as a lost send does.
            return;
        }
        m_jobs.emplace(std::move(sender));
    }
    (void)m_jobs->send(std::move(job));
}

// Takes in whatever the worker has sent so far, without waiting. `m_generation` goes up for each
// answer that changes what is shown.
void Pdfs::poll(double now)
{
    bool stored = false;
    while (std::optional<Done> message = m_done_rx.try_receive()) {
        if (auto* sizes = std::get_if<done::Sizes>(&*message)) {
            auto it = m_sizes.find(sizes->path.native());
            if (it == m_sizes.end())
                continue;
            if (sizes->sizes)
                it->second = std::move(*sizes->sizes);
            else
                it->second = sizes->sizes.error();
            ++m_generation;
        } else if (auto* drawn = std::get_if<done::Drawn>(&*message)) {
            auto it = m_pages.find(drawn->key);
            auto const* pending = it == m_pages.end() ? nullptr : std::get_if<page::Pending>(&it->second);
            // The key alone isn't enough: after `clear` the same page may have been asked for
            // again under a higher number, and the older drawing must not take its place.
            if (!pending || pending->seq != drawn->seq)
                continue;
            store(std::move(*drawn), now);
            stored = true;
            ++m_generation;
        } else {
            auto const& skipped = std::get<done::Skipped>(*message);
            auto it = m_pages.find(skipped.key);
            auto const* pending = it == m_pages.end() ? nullptr : std::get_if<page::Pending>(&it->second);
            // Dropping the pending entry lets `page` queue that width again if it's still wanted.
            if (pending && pending->seq == skipped.seq)
                m_pages.erase(it);
        }
    }
    // Evicts once after the whole batch, as only storing adds pictures.
    if (stored)
        evict(now);
}

// The key must be in `m_pages`; `poll` has just checked this. A failure is stored too, so that the
// page isn't tried again on each call, until `rescanned` or `clear` removes it.
void Pdfs::store(done::Drawn drawn, double now)
{
    Page& slot = m_pages.at(drawn.key);
    if (!drawn.image) {
        slot = page::Failed { drawn.image.error() };
        return;
    }
    if (!m_ctx) {
        // Nothing to upload to: the page is as good as gone.
        m_pages.erase(drawn.key);
        return;
    }
    gui::ColorImage const& image = *drawn.image;
    gui::texture::TextureOptions const options { gui::texture::TextureFilter::Linear,
        gui::texture::TextureFilter::Linear, gui::texture::TextureWrap::ClampToEdge };
    std::string name = fmt::format("pdf#{}#{}#{}", drawn.key.document, drawn.key.page, drawn.key.bucket);
    // Counted at four bytes a pixel: 1600 by 1000 is 6,400,000 bytes against the budget.
    slot = page::Ready { m_ctx->load_texture_handle(std::move(name), image, options), image.pixels.size() * 4, now };
}

// First drops pictures unused for longer than `UNUSED`, then applies the memory budget to the
// rest. Pending entries have to survive the first pass, or their drawings would be thrown away on
// arrival.
void Pdfs::evict(double now)
{
    std::erase_if(m_pages, [&](auto const& item) {
        auto const* ready = std::get_if<page::Ready>(&item.second);
        return ready && now - ready->used > UNUSED;
    });
    cache::evict(m_pages, BUDGET, now, GRACE, [](Page const& entry) -> std::optional<std::pair<std::size_t, double>> {
        if (auto const* ready = std::get_if<page::Ready>(&entry))
            return std::pair { ready->bytes, ready->used };
        return std::nullopt;
    });
}

// Gives failures another chance. Failed size entries go first, so that their documents are missing
// from `known` and all their pages go as well, as do pages of documents no longer listed.
void Pdfs::rescanned()
{
    std::erase_if(m_sizes, [](auto const& item) { return std::holds_alternative<std::string_view>(item.second); });
    std::unordered_set<std::uint64_t> known;
    for (auto const& [path, listed] : m_sizes)
        known.insert(document_hash(std::filesystem::path(path)));
    std::erase_if(m_pages, [&](auto const& item) {
        return std::holds_alternative<page::Failed>(item.second) || !known.contains(item.first.document);
    });
}

// `m_seq` isn't reset, so drawings still under way match no later request.
void Pdfs::clear()
{
    m_sizes.clear();
    m_pages.clear();
}

// Waits for an answer but applies nothing: `poll` still has to run. False means that the limit
// passed or nothing more can come.
bool Pdfs::wait_for_result(std::chrono::milliseconds limit)
{
    std::optional<Done> message = m_done_rx.receive_for(limit);
    if (!message)
        return false;
    // Put back for the next poll; the sender is ours, so this never fails.
    m_done_tx.send(std::move(*message));
    return true;
}

void work(wendle_shared::channel::Receiver<Job> jobs, wendle_shared::channel::Sender<Done> done,
    std::shared_ptr<gui::RepaintSignal> repaint, std::chrono::milliseconds quiet)
{
    std::vector<Open> opened;
    for (;;) {
        // With no document open there's nothing to free, so the wait has no limit; otherwise it
        // ends after `quiet`.
        std::optional<Job> first = opened.empty() ? jobs.receive() : jobs.receive_for(quiet);
        if (!first) {
            // An empty answer means either a closed queue or a quiet spell, and only the first
            // ends the worker.
            if (jobs.closed())
                return;
            // Quiet for a while: the parsed files go, and the memory they held
            // goes back to the system.
            opened.clear();
            wendle_perf::collect();
            continue;
        }
        std::vector<Job> batch;
        batch.push_back(std::move(*first));
        while (std::optional<Job> more = jobs.try_receive())
            batch.push_back(std::move(*more));
        for (std::size_t i = 0; i < batch.size(); ++i) {
            Job& job = batch[i];
            // Only the last request for a page in the batch is drawn, whatever its width. Page 3
            // asked for at 256, 384 and 512 during a resize is drawn at 512, and the other two are
            // skipped.
            bool const later
                = std::any_of(batch.begin() + static_cast<std::ptrdiff_t>(i) + 1, batch.end(), [&](Job const& other) {
                      return other.key.document == job.key.document && other.key.page == job.key.page;
                  });
            if (later) {
                if (!done.send(done::Skipped { job.key, job.seq }))
                    return;
                continue;
            }
            auto const began = std::chrono::steady_clock::now();
            tl::expected<Document*, std::string_view> const document = document_of(opened, job);
            tl::expected<gui::ColorImage, std::string_view> image = tl::unexpected(NOT_READ);
            if (!document) {
                // Sent as sizes, the message fails the whole document; the drawing sent below
                // fails the one page asked for and ends its pending state.
                if (!done.send(done::Sizes { job.path, tl::unexpected(document.error()) }))
                    return;
                image = tl::unexpected(document.error());
            } else {
                // Sizes go out ahead of the drawing, so `poll` can pick up the page count while a
                // slow page is still being drawn.
                if (job.want_sizes && !done.send(done::Sizes { job.path, (*document)->sizes() }))
                    return;
                image = (*document)->render(job.key.page, job.key.bucket, job.max_side);
            }
            if (PERF_LOG.load(std::memory_order_relaxed)) {
                double const ms = std::max(
                    0.0, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
                perf_log(fmt::format("drew page {} of {} in {:.2f} ms", job.key.page + 1, job.path.native(), ms));
            }
            if (!done.send(done::Drawn { job.key, job.seq, std::move(image) }))
                return;
            // Requested after the drawing is sent, so that the frame it wakes can already find it.
            if (repaint)
                repaint->request();
        }
    }
}

} // namespace wendle_ui::images::pdf
