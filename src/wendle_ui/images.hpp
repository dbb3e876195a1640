#pragma once

// The picture cache: what a picture or a PDF page looks like this frame, for
// every screen that shows one, and when animated pictures play. Answers never
// wait; files are read and decoded on workers.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "gui/repaint_signal.hpp"
#include "gui/texture.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_shared/channel.hpp"
#include "wendle_ui/images/decode.hpp"
#include "wendle_ui/images/pdf.hpp"
#include "wendle_ui/images/play.hpp"
#include "wendle_ui/images/resolve.hpp"
#include "wendle_ui/swatches.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace wendle_fs {
class Fs;
} // namespace wendle_fs

namespace wendle_ui::images {

namespace stream {
    class Receiver;
} // namespace stream

/// A folder a reference may be found from; none when there is no such folder.
using Folder = std::optional<std::filesystem::path>;

namespace shown {
    /// On the GPU: the texture to paint this frame and its size in pixels.
    struct Ready {
        gui::TextureId texture;
        gui::Vec2 size;
        /// An animation runs and another frame comes in `next_in` seconds.
        bool animating = false;
        double next_in = 0.0;
        bool operator==(Ready const&) const = default;
    };
    /// Nothing to paint yet; a placeholder goes in its place.
    struct Loading {
        bool operator==(Loading const&) const = default;
    };
    /// Announced by a synced vault but not yet here: a placeholder of this size.
    struct Coming {
        gui::Vec2 size;
        bool operator==(Coming const&) const = default;
    };
    /// A short message to show in the picture's place.
    struct Failed {
        std::string message;
        bool operator==(Failed const&) const = default;
    };
} // namespace shown

/// What a picture looks like this frame.
using Shown = std::variant<shown::Ready, shown::Loading, shown::Coming, shown::Failed>;

/// What is known of a picture before it is loaded: its size in pixels and,
/// once it was decoded, its main colour.
struct KnownLook {
    gui::Vec2 size;
    std::optional<gui::Color32> color;
    bool operator==(KnownLook const&) const = default;
};

/// One picture to decode: where its bytes are, the cache key it belongs to
/// and the ticket of the load that waits for it.
struct Job {
    std::shared_ptr<wendle_fs::Fs> fs;
    wendle_fs::VPath path;
    std::filesystem::path key;
    std::uint64_t ticket = 0;
};

/// What a decode job gives: the picture with its colours, or the message
/// shown in its place.
struct Done {
    Job job;
    tl::expected<std::pair<Picture, swatches::Palette>, std::string_view> outcome;
};

/// Sizes in pixels of pictures by path, written by the vault index and by
/// the decode workers, and a count of writes.
struct Sizes {
    std::unordered_map<std::string, gui::Vec2> map;
    std::uint64_t generation = 0;
};

/// Downloads a remote picture: its bytes, or why it failed.
using Fetcher = std::function<tl::expected<std::string, std::string>(std::string_view url)>;

/// The only hosts remote pictures are fetched from: where the video service
/// keeps the still pictures of its videos.
inline constexpr std::array<std::string_view, 2> THUMBNAIL_HOSTS = { "i.ytimg.com", "img.youtube.com" };

/// Whether the URL is fetched at all: secure, on one of THUMBNAIL_HOSTS
/// exactly (no port, no user, same letter case).
bool remote_allowed(std::string_view url);

/// How the decode workers turn a file into a picture and a picture into its
/// colours; tests put in decoders that fail on purpose.
struct Decoders {
    std::function<Decoded(wendle_fs::Fs const&, wendle_fs::VPath const&)> decode;
    std::function<swatches::Palette(std::span<gui::Color32 const>)> palette;
};

/// A page (from 0) of the PDF file at `file` drawn at `width` physical
/// pixels, answered in place of the cache's own PDF pages (layouts' tests
/// put in pages in given states). Remote and missing files are answered
/// before it is asked.
using PdfPages = std::function<pdf::PageShown(std::filesystem::path const& file, std::size_t page, float width)>;

/// Where the cache logs its timings (the "wendle::perf" target at debug
/// level); set once by the application. None: they are not worked out.
using PerfLog = void (*)(std::string_view message);
inline std::atomic<PerfLog> PERF_LOG { nullptr };

namespace entry {
    /// A job is under way; only its ticket's result is taken.
    struct Loading {
        std::uint64_t ticket = 0;
        std::uint32_t attempts = 0;
    };
    /// On the GPU.
    struct Ready {
        std::optional<wendle_fs::atomic::Stamp> stamp;
        /// Held frames, one texture and one delay a frame; a streamed
        /// animation has one texture whose pixels each new frame replaces.
        std::vector<gui::TextureHandle> textures;
        std::vector<double> delays;
        /// The delays added up.
        double total = 0.0;
        /// Frames of a streamed animation as its thread reads them.
        std::shared_ptr<stream::Receiver> stream;
        /// The clock time the next streamed frame is due.
        double next = 0.0;
        gui::Vec2 size;
        swatches::Palette palette;
        std::size_t bytes = 0;
        double used = 0.0;
    };
    /// The last load failed.
    struct Failed {
        std::optional<wendle_fs::atomic::Stamp> stamp;
        std::string_view message;
        double since = 0.0;
        double looked = 0.0;
        std::uint32_t attempts = 1;
    };
} // namespace entry

using Entry = std::variant<entry::Loading, entry::Ready, entry::Failed>;

struct PathHash {
    std::size_t operator()(std::filesystem::path const& path) const { return std::filesystem::hash_value(path); }
};

/// The window's one picture cache: every screen asks it for pictures by
/// reference every frame and gets an answer at once; files are decoded on
/// worker threads and the results uploaded in `poll`. Used on the UI thread
/// only.
class Images {
public:
    /// Textures take at most this many bytes before the least recently shown
    /// pictures go.
    static constexpr std::size_t BUDGET = 201'326'592;
    /// Pictures shown this recently are never evicted.
    static constexpr double GRACE = 2.0;
    /// At most this many workers decode.
    static constexpr std::size_t MOST_THREADS = 8;

    /// A cache without a window: it resolves and decodes but never uploads.
    Images();
    /// The window's cache; its decoders start with the first job.
    explicit Images(gui::context::Context& ctx);
    Images(Images&&) noexcept;
    Images& operator=(Images&&) noexcept;
    ~Images();

    /// Drops every picture and lookup, and the known sizes.
    void clear();
    /// Pictures are read through `fs` from now on.
    void set_vault(std::shared_ptr<wendle_fs::Fs> fs);
    std::shared_ptr<wendle_fs::Fs> const& vault() const { return m_resolver.vault(); }
    /// How remote pictures are downloaded.
    void set_fetcher(Fetcher fetcher) { m_fetcher = std::make_shared<Fetcher const>(std::move(fetcher)); }
    /// How the workers decode; before the first picture is asked for.
    void set_decoders(Decoders decoders) { m_decoders = std::make_shared<Decoders const>(std::move(decoders)); }
    /// Where PDF pages come from once their file is found, instead of the
    /// cache's own renderer.
    void set_pdf_pages(PdfPages pages) { m_pdf_pages = std::move(pages); }
    /// Sizes in pixels of pictures by path, so layouts can keep room for them
    /// before they are decoded; a size already known stays.
    void know_sizes(std::vector<std::pair<std::string, gui::Vec2>> sizes);
    /// The known sizes.
    std::vector<std::pair<std::string, gui::Vec2>> sizes() const;
    /// How many sizes `sizes` would give, without copying them.
    std::size_t size_count() const;
    /// The vault was walked again: names may point elsewhere now, and
    /// pictures whose file changed are made again.
    void rescanned();
    /// The file changed: the picture made of it is dropped.
    void forget(std::filesystem::path const& key);
    /// When animated pictures play.
    void set_play(Play play) { m_play = play; }
    Play play() const { return m_play; }
    /// Seconds the animations have played: the clock moves only while the
    /// window is seen and pictures may play.
    double clock() const { return m_clock; }
    /// How many workers decode (1 to 8); takes effect before the first job.
    void set_decode_threads(std::size_t count) { m_threads = count; }
    std::size_t decode_threads() const { return std::clamp<std::size_t>(m_threads, 1, MOST_THREADS); }
    /// How many workers run.
    std::size_t workers() const;
    /// Once per frame, before anything is drawn: uploads what the workers
    /// finished and evicts over the budget.
    void poll();
    /// Waits at most `limit` for a worker's result, for callers without a
    /// frame loop (exports, headless runs); true when one is there.
    bool wait_for_result(std::chrono::milliseconds limit);
    /// The window's look is dark: boards and drawings are drawn again in it.
    void set_dark(bool dark);
    bool dark() const { return DARK.load(); }

    /// The picture `reference` names, looked for from `base` (the referring
    /// note's folder) and then `root` (the vault's folder). `hovered`: the
    /// caller's pointer is over the picture.
    Shown get_with(std::string_view reference, Folder const& base, Folder const& root, bool hovered = false);
    /// The picture's size and colour when known, without loading it.
    std::optional<KnownLook> known_look(std::string_view reference, Folder const& base, Folder const& root) const;
    /// The palette of the decoded picture under `key`; none until decoded.
    std::optional<swatches::Palette> palette(std::filesystem::path const& key) const;
    /// The picture's file; none when no file is found.
    std::optional<std::filesystem::path> find(std::string_view reference, Folder const& base, Folder const& root) const;
    /// The key `reference` resolves to.
    Resolver::Key resolve(std::string_view reference, Folder const& base, Folder const& root) const;
    /// A file (not a folder) is at `path`.
    bool is_file_at(std::filesystem::path const& path) const { return m_resolver.is_file_at(path); }
    /// Where the picture `key` is read from.
    std::optional<PictureSource> source(std::filesystem::path const& key) const { return m_resolver.source(key); }
    /// Marks the picture as under the pointer this frame, so that one set to
    /// play on hover plays.
    void hovering(std::string_view reference, Folder const& base, Folder const& root);
    /// Changes whenever a picture or PDF page is ready or has failed, or a
    /// size becomes known; layouts of lines with pictures are redone when it
    /// changes.
    std::uint64_t generation() const;
    /// Page `page` (from 0) of a PDF at `width` physical pixels.
    pdf::PageShown pdf_page(
        std::string_view reference, std::size_t page, float width, Folder const& base, Folder const& root);
    /// How many pictures are loading.
    std::size_t loading() const;
    /// The rendered PDF pages.
    pdf::Pdfs& pdfs() { return *m_pdfs; }
    /// The cache's entry under `key`, for tests and the lightbox.
    Entry const* entry(std::filesystem::path const& key) const;

private:
    struct Shared;

    static void work(std::shared_ptr<Shared> shared, wendle_shared::channel::Sender<Done> done,
        std::shared_ptr<Decoders const> decoders, std::shared_ptr<gui::RepaintSignal> repaint);
    double now() const;
    void repaint_after(double seconds);
    Shown frame_of(std::filesystem::path const& key, entry::Ready& ready, bool hovered);
    Shown streamed_frame(entry::Ready& ready, bool animates);
    void start_stream(Job const& job, Animated format, entry::Ready& ready);
    Shown retry_or_fail(std::filesystem::path const& key, entry::Failed& failed, double now, bool shared);
    void enqueue(std::filesystem::path const& key, std::uint32_t attempts);
    std::optional<wendle_shared::channel::Sender<Job>> job_sender();
    void start_fetch(std::filesystem::path const& key, std::uint64_t ticket);
    void store(Done done, double now, std::size_t& stored);
    void evict(double now);

    gui::context::Context* m_ctx = nullptr;
    std::shared_ptr<gui::RepaintSignal> m_repaint;
    mutable Resolver m_resolver;
    std::unordered_map<std::filesystem::path, Entry, PathHash> m_entries;
    std::shared_ptr<Shared> m_shared;
    std::optional<wendle_shared::channel::Sender<Job>> m_jobs;
    std::optional<wendle_shared::channel::Sender<Done>> m_done_sender;
    std::optional<wendle_shared::channel::Receiver<Done>> m_done;
    std::shared_ptr<Fetcher const> m_fetcher;
    std::shared_ptr<Decoders const> m_decoders;
    std::unordered_set<std::filesystem::path, PathHash> m_hovered_last;
    std::unordered_set<std::filesystem::path, PathHash> m_hovered_now;
    std::uint64_t m_next_ticket = 0;
    /// Loads that ended, in a picture or a failure: what was laid out
    /// while they waited is out of date.
    std::uint64_t m_loaded = 0;
    double m_clock = 0.0;
    std::optional<double> m_last_poll;
    std::size_t m_threads = 3;
    Play m_play = Play::Always;
    PdfPages m_pdf_pages;
    std::unique_ptr<pdf::Pdfs> m_pdfs;
};

/// Whether the window can be looked at now: not minimized, not occluded,
/// and focused or under the pointer.
bool seen(gui::context::Context const& ctx);

/// Asks for the repaint that shows an animation's next frame `delay` seconds
/// from now (nothing without a delay): never sooner than 0.05 seconds, and on
/// a 50 ms grid, so that all animations of a frame are due together.
void schedule_frame(gui::context::Context& ctx, std::optional<double> delay);

} // namespace wendle_ui::images
