/*
 * Loads pictures for the interface without making a frame wait. A lookup that misses in get_with
 * leaves a ticketed Loading entry and queues a job; worker threads measure and decode it and send
 * the result back, and poll uploads it and makes the entry Ready or Failed. The entries have no
 * lock and belong to the thread that calls get_with and poll, while sizes and the job queue are
 * shared with the workers under locks. Call poll once a frame, since it also moves the animation
 * clock and the hover sets on.
 */
#include "wendle_ui/images.hpp"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "wendle_core/markdown/links.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_perf/heap.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/cache.hpp"
#include "wendle_ui/images/stream.hpp"

namespace wendle_ui::images {

namespace {

    constexpr std::string_view NOT_FOUND = "Image not found";
    // retry_or_fail compares a failure with this text: a failure carrying it is tried again on a
    // timer, while others wait for the file to change. Workers pass messages as string views, so
    // the text must outlive them.
    constexpr std::string_view NOT_READ = "Couldn't read image";
    constexpr std::string_view REMOTE_NOT_LOADED = "Remote images aren't loaded";
    constexpr double COMING_REPAINT = 0.5;
    // Seconds between two looks at a failed picture's file, so that painting it each frame doesn't
    // query the disk each frame.
    constexpr double LOOK_AGAIN = 1.0;
    // How long a worker sits without a job before it calls collect and goes into an open-ended
    // wait.
    constexpr auto QUIET = std::chrono::seconds(1);
    // A full frame is 7.7 MB to upload: when many arrive at once, a few a
    // frame keep the frame short.
    constexpr std::size_t UPLOADS_PER_FRAME = 4;

    // Plain http counts as a URL as well, so that remote_allowed refuses it rather than the vault
    // being searched for it.
    bool is_url(std::string_view reference)
    {
        return reference.starts_with("http://") || reference.starts_with("https://");
    }

    // A file that appeared or vanished counts as changed; one that is absent both times doesn't.
    bool changed(std::optional<wendle_fs::atomic::Stamp> const& was, std::optional<wendle_fs::atomic::Stamp> const& now)
    {
        return was.has_value() != now.has_value() || (was && *was != *now);
    }

    // URLs have no file to stamp. Their stamp is empty both before and after, so changed never
    // reports a remote picture as changed.
    std::optional<wendle_fs::atomic::Stamp> stamp_of(std::filesystem::path const& key)
    {
        if (key.native().starts_with("https://") || key.native().starts_with("http://"))
            return std::nullopt;
        return wendle_fs::atomic::stamp(key);
    }

    void perf_log(std::string_view message)
    {
        // Loaded once into a local, so the hook that was tested is the hook that gets called.
        if (PerfLog log = PERF_LOG.load(std::memory_order_relaxed))
            log(message);
    }

    // Null for a picture with no frames. The pointer leads into picture, so it must be used before
    // the picture is moved.
    gui::ColorImage const* first_image(Picture const& picture)
    {
        if (auto const* frames = std::get_if<picture::Frames>(&picture))
            return frames->frames.empty() ? nullptr : &frames->frames.front().image;
        return &std::get<picture::Streamed>(picture).first.image;
    }

    Decoders const& default_decoders()
    {
        static Decoders const decoders {
            [](wendle_fs::Fs const& fs, wendle_fs::VPath const& path) { return decode(fs, path); },
            [](std::span<gui::Color32 const> pixels) { return swatches::palette(pixels); },
        };
        return decoders;
    }

} // namespace

/// What the workers share with the cache: the known sizes, the queue of
/// jobs and how many workers run.
struct Images::Shared {
    std::mutex sizes_lock;
    Sizes sizes;
    std::mutex jobs_lock;
    std::optional<wendle_shared::channel::Receiver<Job>> jobs;
    std::atomic<std::size_t> workers { 0 };
    std::mutex ended_lock;
    std::condition_variable ended;
};

// Accepts https only. The host is the text up to the first slash and must equal a listed host
// exactly, so a subdomain, a port or user details count as part of the name and are compared with
// it.
bool remote_allowed(std::string_view url)
{
    constexpr std::string_view SECURE = "https://";
    if (!url.starts_with(SECURE))
        return false;
    std::string_view const rest = url.substr(SECURE.size());
    std::string_view const host = rest.substr(0, rest.find('/'));
    return std::find(THUMBNAIL_HOSTS.begin(), THUMBNAIL_HOSTS.end(), host) != THUMBNAIL_HOSTS.end();
}

Images::Images()
    : m_repaint(std::make_shared<gui::RepaintSignal>())
    , m_shared(std::make_shared<Shared>())
{
    auto [sender, receiver] = wendle_shared::channel::make<Done>();
    // One sender stays here for the life of the cache: workers get clones of it, and
    // wait_for_result uses it to put a result back.
    m_done_sender.emplace(std::move(sender));
    m_done.emplace(std::move(receiver));
    m_pdfs = std::make_unique<pdf::Pdfs>(nullptr, m_repaint);
}

Images::Images(gui::context::Context& ctx)
    : Images()
{
    m_ctx = &ctx;
    // Set before the new Pdfs is built, which is handed the signal. No worker exists yet at this
    // point, because job_sender starts them on first use.
    m_repaint = ctx.repaint_signal();
    m_pdfs = std::make_unique<pdf::Pdfs>(m_ctx, m_repaint);
}

Images::Images(Images&&) noexcept = default;
Images& Images::operator=(Images&&) noexcept = default;
Images::~Images()
{
    // An object that was moved from has no shared state and so nothing to wait for.
    if (!m_shared)
        return;
    // Closing the queue ends the workers once they finish what they hold;
    // they are waited for (a decode at most), so none outlives the window.
    m_jobs.reset();
    std::unique_lock lock(m_shared->ended_lock);
    // Workers lower the count and notify while holding ended_lock, so the wake-up can't slip
    // between the test and the wait. The wait gives up after five seconds.
    m_shared->ended.wait_for(lock, std::chrono::seconds(5), [&] { return m_shared->workers.load() == 0; });
}

// Without a context time stands at zero, so failed pictures never reach their next retry.
double Images::now() const
{
    return m_ctx ? m_ctx->input().time : 0.0;
}

void Images::repaint_after(double seconds)
{
    if (m_ctx)
        m_ctx->request_repaint_after(seconds);
}

// Jobs under way aren't cancelled: their results find no entry, or one with another ticket, and
// poll drops them. The sizes' generation is raised rather than reset, so that callers comparing it
// notice the change.
void Images::clear()
{
    m_entries.clear();
    m_resolver.rescanned();
    m_hovered_last.clear();
    m_hovered_now.clear();
    m_pdfs->clear();
    std::lock_guard lock(m_shared->sizes_lock);
    m_shared->sizes.map.clear();
    ++m_shared->sizes.generation;
}

void Images::set_vault(std::shared_ptr<wendle_fs::Fs> fs)
{
    m_resolver.set_vault(std::move(fs));
}

void Images::know_sizes(std::vector<std::pair<std::string, gui::Vec2>> sizes)
{
    std::lock_guard lock(m_shared->sizes_lock);
    for (auto& [path, size] : sizes)
        m_shared->sizes.map.try_emplace(std::move(path), size);
    ++m_shared->sizes.generation;
}

std::vector<std::pair<std::string, gui::Vec2>> Images::sizes() const
{
    std::lock_guard lock(m_shared->sizes_lock);
    return { m_shared->sizes.map.begin(), m_shared->sizes.map.end() };
}

std::size_t Images::size_count() const
{
    std::lock_guard lock(m_shared->sizes_lock);
    return m_shared->sizes.map.size();
}

// The sum of three counters, one each for loaded pictures, known sizes and PDFs. Compare it for a
// difference only; the number itself has no meaning.
std::uint64_t Images::generation() const
{
    std::lock_guard lock(m_shared->sizes_lock);
    return m_loaded + m_shared->sizes.generation + m_pdfs->generation();
}

std::size_t Images::workers() const
{
    return m_shared->workers.load();
}

void Images::rescanned()
{
    m_resolver.rescanned();
    bool const shared = !vault() || vault()->shared();
    // Failed entries go, so the next lookup tries them at once. Ready ones are checked against the
    // disk only when the vault is shared or there is none. Loading ones stay, because their job
    // will still answer.
    std::erase_if(m_entries, [&](auto const& item) {
        Entry const& entry = item.second;
        if (std::holds_alternative<entry::Failed>(entry))
            return true;
        if (auto const* ready = std::get_if<entry::Ready>(&entry); ready && shared)
            return changed(ready->stamp, stamp_of(item.first));
        return false;
    });
    m_pdfs->rescanned();
}

// The exact key is tried first; only when it misses are the keys normalised one by one, which
// walks the whole cache.
void Images::forget(std::filesystem::path const& key)
{
    if (m_entries.erase(key) > 0)
        return;
    // The file may be named another way than its references resolved to
    // ("a/./b", "a//b"): the same file all the same.
    std::filesystem::path const wanted = key.lexically_normal();
    std::erase_if(m_entries, [&](auto const& item) { return item.first.lexically_normal() == wanted; });
}

void Images::set_dark(bool dark)
{
    // exchange gives the former value, so setting the same look again throws nothing away.
    if (DARK.exchange(dark) == dark)
        return;
    // Boards and drawings were drawn in the other look's colours.
    std::erase_if(m_entries, [](auto const& item) {
        return wendle_core::vault::is_drawing(item.first) || wendle_core::vault::is_board(item.first);
    });
}

Resolver::Key Images::resolve(std::string_view reference, Folder const& base, Folder const& root) const
{
    return m_resolver.resolve(reference, base, root, now());
}

std::optional<std::filesystem::path> Images::find(
    std::string_view reference, Folder const& base, Folder const& root) const
{
    Resolver::Key const key = resolve(reference, base, root);
    return key ? std::optional(*key) : std::nullopt;
}

std::size_t Images::loading() const
{
    return static_cast<std::size_t>(std::count_if(m_entries.begin(), m_entries.end(),
        [](auto const& item) { return std::holds_alternative<entry::Loading>(item.second); }));
}

// The pointer leads into the cache, so don't keep it past the next change to the entries.
Entry const* Images::entry(std::filesystem::path const& key) const
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

// Answers at once with what is known now and never decodes here. A first request queues the load
// and returns Loading, even if queuing failed; the failure then shows on the next call.
Shown Images::get_with(std::string_view reference, Folder const& base, Folder const& root, bool hovered)
{
    // The key as the resolver shares it, so a picture on screen costs no copy.
    Resolver::Key found;
    std::filesystem::path remote;
    if (is_url(reference)) {
        if (!remote_allowed(reference) || !m_fetcher)
            return shown::Failed { std::string(REMOTE_NOT_LOADED) };
        remote = std::filesystem::path(reference);
    } else {
        found = resolve(reference, base, root);
        if (!found) {
            // A synced vault knows of pictures the server holds and the
            // mirror doesn't yet: a placeholder of their size until they land.
            if (wendle_fs::Synced* synced = vault() ? vault()->as_synced() : nullptr) {
                if (auto size = synced->coming(wendle_core::markdown::links::percent_decode(reference))) {
                    repaint_after(COMING_REPAINT);
                    return shown::Coming { gui::Vec2(size->first, size->second) };
                }
            }
            return shown::Failed { std::string(NOT_FOUND) };
        }
    }
    // Refers to either found or remote, so both must stay alive to the end of the function.
    std::filesystem::path const& key = found ? *found : remote;
    double const at = now();
    bool const shared = !vault() || vault()->shared();
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        enqueue(key, 0);
        return shown::Loading {};
    }
    Entry& entry = it->second;
    if (std::holds_alternative<entry::Loading>(entry))
        return shown::Loading {};
    if (auto* ready = std::get_if<entry::Ready>(&entry)) {
        // The time of last use, which evict goes by when the cache is over its budget.
        ready->used = at;
        return frame_of(key, *ready, hovered);
    }
    return retry_or_fail(key, std::get<entry::Failed>(entry), at, shared);
}

Shown Images::frame_of(std::filesystem::path const& key, entry::Ready& ready, bool hovered)
{
    // In hover mode a picture also plays when hovering named it during the frame before, since
    // that call may come after this one within a frame.
    bool const animates = m_play == Play::Always
        || (m_play == Play::Hover && (hovered || (!m_hovered_last.empty() && m_hovered_last.contains(key))));
    if (ready.stream)
        return streamed_frame(ready, animates);
    std::size_t const n = ready.delays.size();
    // Written as a negation so that a total that isn't a number stays still as well; fmod by zero
    // would give no usable time.
    if (!animates || n < 2 || !(ready.total > 0.0))
        return shown::Ready { ready.textures.front().id(), ready.size, false, 0.0 };
    // One clock drives all pictures, so copies of the same animation stay in step. With delays
    // 0.1, 0.2 and 0.3 and the clock at 1.45, t is 0.25; taking off the first delay leaves 0.15,
    // so the second frame shows for another 0.05.
    double t = std::fmod(m_clock, ready.total);
    if (t < 0.0)
        t += ready.total;
    // The frame that shows is the first whose delay is still ahead of t.
    for (std::size_t i = 0; i < n; ++i) {
        double const delay = ready.delays[i];
        if (delay > t)
            return shown::Ready { ready.textures[i].id(), ready.size, true, delay - t };
        t -= delay;
    }
    // Rounding left t at or past the last delay.
    return shown::Ready { ready.textures.back().id(), ready.size, true, 0.01 };
}

// A streamed animation keeps one texture and overwrites it with each frame, so its memory doesn't
// grow with its length. At most one frame is taken per call, and only once the clock reaches next.
Shown Images::streamed_frame(entry::Ready& ready, bool animates)
{
    gui::TextureId const texture = ready.textures.front().id();
    if (!animates)
        return shown::Ready { texture, ready.size, false, 0.0 };
    double const c = m_clock;
    if (c < ready.next)
        return shown::Ready { texture, ready.size, true, ready.next - c };
    stream::Taken taken = ready.stream->try_take();
    // The next frame isn't decoded yet: keep the current one and ask again shortly.
    if (std::holds_alternative<stream::Empty>(taken))
        return shown::Ready { texture, ready.size, true, 0.05 };
    // No more frames will come, so the last one stays as a still picture.
    if (std::holds_alternative<stream::Closed>(taken))
        return shown::Ready { texture, ready.size, false, 0.05 };
    auto& [image, delay] = std::get<StreamedFrame>(taken);
    if (m_ctx) {
        gui::TextureManager& textures = m_ctx->tex_manager();
        gui::texture_manager::TextureMeta const* meta = textures.meta(texture);
        // The name and options are copied out of the old record so that the replacement keeps
        // them.
        std::string name = meta ? meta->name : std::string();
        textures.set_whole(texture, std::move(name), image, meta ? meta->options : gui::texture::TextureOptions {});
    }
    // A little late keeps the rhythm; very late (a long frame) starts it anew.
    ready.next = c - ready.next > 0.25 ? c + delay : ready.next + delay;
    return shown::Ready { texture, ready.size, true, ready.next - c };
}

// Reads the first delay, so store must have filled delays before calling. The thread gets its own
// copies of the file system and path, as the entry may be evicted while it runs.
void Images::start_stream(Job const& job, Animated format, entry::Ready& ready)
{
    auto [sender, receiver] = stream::make();
    try {
        std::thread(stream_frames, job.fs, job.path, format, std::move(sender)).detach();
    } catch (std::system_error const&) {
        // No thread to be had: the first frame stays, not animating.
        return;
    }
    ready.stream = std::make_shared<stream::Receiver>(std::move(receiver));
    ready.next = m_clock + ready.delays.front();
}

Shown Images::retry_or_fail(std::filesystem::path const& key, entry::Failed& failed, double at, bool shared)
{
    // The wait doubles with the failures in a row and stops growing at the sixth: 2 seconds after
    // one, 8 after three, 64 from six on.
    double const backoff = std::ldexp(1.0, static_cast<int>(std::min<std::uint32_t>(failed.attempts, 6)));
    bool const unreadable = failed.message == NOT_READ;
    if (at - failed.looked >= LOOK_AGAIN) {
        failed.looked = at;
        if (shared && changed(failed.stamp, stamp_of(key))) {
            // enqueue replaces the entry that failed refers to, so failed must not be touched
            // after this call. The attempts are passed on to keep the back-off growing.
            enqueue(key, failed.attempts);
            return shown::Loading {};
        }
        if (unreadable && at - failed.since >= backoff) {
            enqueue(key, failed.attempts);
            return shown::Loading {};
        }
    }
    // An unreadable picture wakes the interface for its next try: after two failures at second 10,
    // a call at 11.5 asks for a repaint in 2.5 seconds. A failure with another message doesn't
    // schedule one.
    if (unreadable)
        repaint_after(std::max(LOOK_AGAIN, failed.since + backoff - at));
    return shown::Failed { std::string(failed.message) };
}

void Images::enqueue(std::filesystem::path const& key, std::uint32_t attempts)
{
    // A new ticket for each load lets poll tell this load's result from that of an earlier one for
    // the same key.
    std::uint64_t const ticket = ++m_next_ticket;
    // Placed before the work is started, because start_fetch reads the attempts back from this
    // entry if it fails.
    m_entries.insert_or_assign(key, entry::Loading { ticket, attempts });
    std::string const& text = key.native();
    if (text.size() >= 8 && text.starts_with("https://") && wendle_shared::utf8::is_valid(text)) {
        start_fetch(key, ticket);
        return;
    }
    std::optional<PictureSource> from = m_resolver.source(key);
    // Without a source no sender is asked for, so the condition below never reaches into an empty
    // source.
    std::optional<wendle_shared::channel::Sender<Job>> jobs = from ? job_sender() : std::nullopt;
    if (!jobs || !jobs->send(Job { std::move(from->fs), std::move(from->path), key, ticket })) {
        // Nothing will ever answer this load: fail it so the back-off retries
        // it rather than leave it loading for ever.
        double const at = now();
        m_entries.insert_or_assign(key, entry::Failed { stamp_of(key), NOT_READ, at, at, attempts + 1 });
    }
}

// Starts the queue and the workers on first use and afterwards only clones the sender. Fewer
// threads than wanted will do; with none at all nothing is kept, and the next call tries again.
std::optional<wendle_shared::channel::Sender<Job>> Images::job_sender()
{
    if (!m_jobs) {
        auto [sender, receiver] = wendle_shared::channel::make<Job>();
        {
            // The receiver has to be in place before the first thread starts, since work
            // dereferences it straight away.
            std::lock_guard lock(m_shared->jobs_lock);
            m_shared->jobs.emplace(std::move(receiver));
        }
        // The default decoders are a static, so this shared pointer owns nothing and never deletes
        // them.
        std::shared_ptr<Decoders const> decoders
            = m_decoders ? m_decoders : std::shared_ptr<Decoders const>(std::shared_ptr<void>(), &default_decoders());
        for (std::size_t i = 0; i < decode_threads(); ++i) {
            try {
                std::thread(work, m_shared, m_done_sender->clone(), decoders, m_repaint).detach();
                ++m_shared->workers;
            } catch (std::system_error const&) {
                break;
            }
        }
        if (m_shared->workers.load() == 0)
            return std::nullopt;
        m_jobs.emplace(std::move(sender));
    }
    return m_jobs->clone();
}

// Each download has a thread of its own, so a slow server doesn't hold up a decoding worker. The
// bytes go into an in-memory file system, and the job then passes through the same decoding path
// as a file.
void Images::start_fetch(std::filesystem::path const& key, std::uint64_t ticket)
{
    std::optional<wendle_shared::channel::Sender<Job>> jobs = job_sender();
    auto const fail = [&] {
        double const at = now();
        // Relies on the Loading entry that enqueue has just placed under this key.
        m_entries.insert_or_assign(key,
            entry::Failed { std::nullopt, NOT_READ, at, at, std::get<entry::Loading>(m_entries.at(key)).attempts + 1 });
    };
    if (!jobs) {
        fail();
        return;
    }
    try {
        // Everything is captured by value and nothing through this, because the detached thread
        // may outlive the cache.
        std::thread([url = key.native(), key, ticket, fetcher = m_fetcher, jobs = std::move(*jobs),
                        done = m_done_sender->clone(), repaint = m_repaint]() mutable {
            auto memory = std::make_shared<wendle_fs::mem::MemFs>("/in-memory", wendle_fs::Contents {});
            wendle_fs::VPath const path = *wendle_fs::VPath::parse("picture.jpg");
            tl::expected<std::string, std::string> bytes = (*fetcher)(url);
            if (bytes && memory->write(path, *bytes)) {
                // The worker that decodes the job will ask for the repaint.
                jobs.send(Job { memory, path, key, ticket });
                return;
            }
            // A failed download skips the workers and reports straight to poll, with the same
            // ticket check as any other result.
            done.send(Done { Job { memory, path, key, ticket }, tl::unexpected(NOT_READ) });
            repaint->request();
        }).detach();
    } catch (std::system_error const&) {
        fail();
    }
}

void Images::poll()
{
    double const at = now();
    // What was hovered during the last frame now counts for this one, and a new set is gathered.
    m_hovered_last = std::move(m_hovered_now);
    m_hovered_now.clear();
    if (m_last_poll && m_play != Play::Never && (!m_ctx || seen(*m_ctx)))
        m_clock += std::clamp(at - *m_last_poll, 0.0, 0.25);
    // Updated even when the clock stands still, so hidden time isn't added once playing resumes.
    m_last_poll = at;
    if (!m_ctx)
        return;
    auto const span = wendle_perf::span("images: upload");
    std::size_t counted = 0;
    std::size_t stored = 0;
    // Only pictures that were stored count towards the limit; failures and stale results are
    // cleared at no charge.
    while (stored < UPLOADS_PER_FRAME) {
        std::optional<Done> done = m_done->try_receive();
        if (!done)
            break;
        auto it = m_entries.find(done->job.key);
        auto const* loading = it == m_entries.end() ? nullptr : std::get_if<entry::Loading>(&it->second);
        // The entry was cleared, forgotten or loaded anew since this job was sent.
        if (!loading || loading->ticket != done->job.ticket)
            continue;
        ++counted;
        store(std::move(*done), at, stored);
    }
    if (stored > 0) {
        perf_log(fmt::format("{} image(s) uploaded this frame", counted));
        // The cache grows only by storing, so there is nothing new to evict on other frames.
        evict(at);
    }
    // What is left waits for the next frame, which comes at once.
    if (stored == UPLOADS_PER_FRAME)
        m_ctx->request_repaint();
    m_pdfs->poll(at);
}

// Expects the entry to be Loading, as poll has checked, and replaces it with Ready or Failed. A
// failure also raises m_loaded, so that whoever watches generation notices it.
void Images::store(Done done, double at, std::size_t& stored)
{
    std::filesystem::path const& key = done.job.key;
    Entry& slot = m_entries.at(key);
    // Read first, because assigning to slot destroys the Loading state.
    std::uint32_t const attempts = std::get<entry::Loading>(slot).attempts;
    if (!done.outcome) {
        slot = entry::Failed { stamp_of(key), done.outcome.error(), at, at, attempts + 1 };
        ++m_loaded;
        return;
    }
    auto& [picture, palette] = *done.outcome;
    entry::Ready ready;
    ready.stamp = stamp_of(key);
    ready.palette = std::move(palette);
    ready.used = at;
    gui::texture::TextureOptions const options {};
    auto const upload = [&](gui::ColorImage const& image, std::string name) {
        // Four bytes a pixel, added up over the frames; evict weighs the entry by this sum.
        ready.bytes += image.pixels.size() * 4;
        ready.textures.push_back(m_ctx->load_texture_handle(std::move(name), image, options));
    };
    if (auto* frames = std::get_if<picture::Frames>(&picture)) {
        for (std::size_t i = 0; i < frames->frames.size(); ++i) {
            upload(frames->frames[i].image, fmt::format("{}#{}", key.native(), i));
            ready.delays.push_back(frames->frames[i].delay);
        }
    } else {
        auto& streamed = std::get<picture::Streamed>(picture);
        upload(streamed.first.image, fmt::format("{}#stream", key.native()));
        ready.delays.push_back(streamed.first.delay);
        start_stream(done.job, streamed.format, ready);
    }
    for (double delay : ready.delays)
        ready.total += delay;
    // A picture without frames is treated as unreadable. This must come before first_image is
    // dereferenced, as that is null in such a case.
    if (ready.textures.empty()) {
        slot = entry::Failed { stamp_of(key), NOT_READ, at, at, attempts + 1 };
        ++m_loaded;
        return;
    }
    gui::ColorImage const& first = *first_image(picture);
    ready.size = gui::Vec2(static_cast<float>(first.width()), static_cast<float>(first.height()));
    slot = std::move(ready);
    ++m_loaded;
    ++stored;
}

void Images::evict(double at)
{
    // Only Ready entries offer a size and a time of use; Loading and Failed ones hold no textures
    // to reclaim.
    cache::evict(m_entries, BUDGET, at, GRACE, [](Entry const& entry) -> std::optional<std::pair<std::size_t, double>> {
        if (auto const* ready = std::get_if<entry::Ready>(&entry))
            return std::pair { ready->bytes, ready->used };
        return std::nullopt;
    });
}

bool Images::wait_for_result(std::chrono::milliseconds limit)
{
    std::optional<Done> done = m_done->receive_for(limit);
    if (!done)
        return false;
    // Put back for the next poll; the sender is ours, so this never fails.
    m_done_sender->send(std::move(*done));
    return true;
}

// Tells what is known without starting a load. A Ready picture gives its size and a colour, the
// accent or else the first in its palette; a Loading one gives its size once that has been
// measured.
std::optional<KnownLook> Images::known_look(std::string_view reference, Folder const& base, Folder const& root) const
{
    if (is_url(reference))
        return std::nullopt;
    Resolver::Key const key = resolve(reference, base, root);
    if (!key)
        return std::nullopt;
    Entry const* found = entry(*key);
    if (!found)
        return std::nullopt;
    if (auto const* ready = std::get_if<entry::Ready>(found)) {
        swatches::Palette const& palette = ready->palette;
        std::optional<gui::Color32> colour = palette.accent;
        if (!colour && !palette.colors.empty())
            colour = palette.colors.front().first;
        return KnownLook { ready->size, colour };
    }
    if (std::holds_alternative<entry::Loading>(*found)) {
        std::lock_guard lock(m_shared->sizes_lock);
        if (auto it = m_shared->sizes.map.find(key->native()); it != m_shared->sizes.map.end())
            return KnownLook { it->second, std::nullopt };
    }
    return std::nullopt;
}

std::optional<swatches::Palette> Images::palette(std::filesystem::path const& key) const
{
    Entry const* found = entry(key);
    if (auto const* ready = found ? std::get_if<entry::Ready>(found) : nullptr)
        return ready->palette;
    return std::nullopt;
}

void Images::hovering(std::string_view reference, Folder const& base, Folder const& root)
{
    if (m_play != Play::Hover)
        return;
    // Goes into the set for the current frame, which frame_of consults after the next poll.
    if (Resolver::Key const key = resolve(reference, base, root))
        m_hovered_now.insert(*key);
}

pdf::PageShown Images::pdf_page(
    std::string_view reference, std::size_t page, float width, Folder const& base, Folder const& root)
{
    if (is_url(reference))
        return pdf::page_shown::Failed { "Remote PDFs aren't loaded" };
    Resolver::Key const key = resolve(reference, base, root);
    if (!key)
        return pdf::page_shown::Failed { "PDF not found" };
    // When m_pdf_pages is set it answers in place of the PDF cache.
    if (m_pdf_pages)
        return m_pdf_pages(*key, page, width);
    return m_pdfs->page(
        *key, [&] { return m_resolver.source(*key); }, width, page);
}

// Each worker loops over wait, measure, decode and report until the queue closes or nobody is left
// to take results. It works from shared pointers alone and never touches the Images object.
void Images::work(std::shared_ptr<Shared> shared, wendle_shared::channel::Sender<Done> done,
    std::shared_ptr<Decoders const> decoders, std::shared_ptr<gui::RepaintSignal> repaint)
{
    bool unlimited = true;
    for (;;) {
        std::optional<Job> job;
        bool closed = false;
        {
            // One worker waits on the queue at a time, holding it.
            std::lock_guard lock(shared->jobs_lock);
            auto& jobs = *shared->jobs;
            job = unlimited ? jobs.receive() : jobs.receive_for(QUIET);
            // No job means either a timeout or a closed queue; only the second ends the worker.
            closed = !job && jobs.closed();
        }
        if (closed)
            break;
        if (!job) {
            // One quiet second after the last job, memory is collected once; the wait after that
            // has no limit, so an idle worker doesn't keep waking.
            wendle_perf::collect();
            unlimited = true;
            continue;
        }
        unlimited = false;
        // The size is published before the slow decoding, so a layout can reserve the right space
        // while the picture still loads.
        if (auto size = dimensions(*job->fs, job->path)) {
            {
                std::lock_guard lock(shared->sizes_lock);
                shared->sizes.map.insert_or_assign(job->key.native(), gui::Vec2(size->first, size->second));
                ++shared->sizes.generation;
            }
            repaint->request();
        }
        auto const began = std::chrono::steady_clock::now();
        tl::expected<std::pair<Picture, swatches::Palette>, std::string_view> outcome = tl::unexpected(NOT_READ);
        try {
            Decoded decoded = decoders->decode(*job->fs, job->path);
            if (!decoded) {
                outcome = tl::unexpected(decoded.error());
            } else {
                gui::ColorImage const* first = first_image(*decoded);
                // The palette is taken before decoded is moved, since first points into it.
                swatches::Palette palette = first ? decoders->palette(first->pixels) : swatches::Palette {};
                outcome = std::pair { std::move(*decoded), std::move(palette) };
            }
        } catch (...) {
            outcome = tl::unexpected(NOT_READ);
        }
        if (PERF_LOG.load(std::memory_order_relaxed)) {
            double const ms = std::max(
                0.0, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
            perf_log(fmt::format("decoded {} in {:.2f} ms", job->key.native(), ms));
        }
        if (!done.send(Done { std::move(*job), std::move(outcome) }))
            break;
        // Asked for after sending, so the frame it brings finds the result waiting.
        repaint->request();
    }
    std::lock_guard lock(shared->ended_lock);
    --shared->workers;
    shared->ended.notify_all();
}

// A window without focus still counts while the pointer is over it. Where the platform doesn't
// report being minimised or covered, it is taken as neither.
bool seen(gui::context::Context const& ctx)
{
    gui::input_state::InputState const& input = ctx.input();
    if (input.viewport.minimized.value_or(false) || input.viewport.occluded.value_or(false))
        return false;
    return input.viewport.focused.value_or(input.focused) || input.pointer.latest_pos.has_value();
}

// Rounds repaints up to shared points 0.05 seconds apart, so that several animations wake the
// interface together. At 1.02 with a delay of 0.03, the delay is raised to 0.05 and 1.07 rounds up
// to 1.10, a wait of 0.08. A missing or infinite delay, or an unseen window, schedules nothing.
void schedule_frame(gui::context::Context& ctx, std::optional<double> delay)
{
    if (!delay || !std::isfinite(*delay) || !seen(ctx))
        return;
    constexpr double GRID = 0.05;
    double const now = ctx.input().time;
    double const d = std::max(*delay, GRID);
    // The small subtraction keeps a sum that lands on a grid point, up to
    // floating-point error, on that point rather than the next one.
    double const target = std::ceil((now + d) / GRID - 0.000001) * GRID;
    ctx.request_repaint_after(target - now);
}

} // namespace wendle_ui::images
