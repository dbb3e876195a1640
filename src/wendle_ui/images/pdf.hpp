#pragma once

// Pages of PDF files as textures: what one page looks like this frame, and
// the cache that renders pages on one worker thread, keeps them under a byte
// budget and shows the nearest rendered page while another is drawn.

#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "gui/repaint_signal.hpp"
#include "gui/texture.hpp"
#include "wendle_shared/channel.hpp"
#include "wendle_ui/images/resolve.hpp"

namespace gui::context {
class Context;
} // namespace gui::context

namespace wendle_ui::images::pdf {

namespace page_shown {
    /// The texture to paint (the page asked for, or the nearest page already
    /// rendered while it is), the document's page count, the page's height
    /// over its width and its own width in PDF points (0 when not known),
    /// which a view shows as 100%.
    struct Ready {
        gui::TextureId texture;
        std::size_t pages = 0;
        float aspect = 0.0f;
        float width = 0.0f;
        bool operator==(Ready const&) const = default;
    };
    /// The page list is known but nothing near this page is rendered yet: the
    /// caller reserves the space.
    struct Waiting {
        std::size_t pages = 0;
        float aspect = 0.0f;
        float width = 0.0f;
        bool operator==(Waiting const&) const = default;
    };
    /// The page list has not arrived yet.
    struct Loading {
        bool operator==(Loading const&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(Failed const&) const = default;
    };
} // namespace page_shown

using PageShown = std::variant<page_shown::Ready, page_shown::Waiting, page_shown::Loading, page_shown::Failed>;

inline constexpr std::string_view NOT_READ = "Couldn't read PDF";
inline constexpr std::string_view TOO_LARGE = "PDF too large";
inline constexpr std::string_view LOCKED = "PDF is locked with a password";
inline constexpr std::string_view NO_PAGES = "PDF has no pages";
inline constexpr std::string_view NO_SUCH_PAGE = "No such page";

/// Files longer than this are not read at all.
inline constexpr std::uint64_t LONGEST_FILE = 536'870'912;
/// Rendered pages take at most this many texture bytes...
inline constexpr std::size_t BUDGET = 67'108'864;
/// ...except those handed out this recently.
inline constexpr double GRACE = 2.0;
/// Pages not handed out for this long go when a new page arrives.
inline constexpr double UNUSED = 60.0;

/// A page's width and height in PDF points.
using PageSize = std::pair<float, float>;

/// One rendering: the document (a hash of its path), the page from 0 and
/// the width bucket in pixels.
struct Key {
    std::uint64_t document = 0;
    std::size_t page = 0;
    std::uint32_t bucket = 0;
    auto operator<=>(Key const&) const = default;
};

/// A hash of a PDF's resolved path, never kept beyond the process.
std::uint64_t document_hash(std::filesystem::path const& path);

/// The width bucket of a wanted width in physical pixels: the next multiple
/// of 128 (a width below 1 or not a number counts as 1), at most `max_side`.
std::uint32_t bucket(float width, std::uint32_t max_side);

namespace page {
    /// On the GPU; dropping the entry frees the texture.
    struct Ready {
        gui::TextureHandle texture;
        std::size_t bytes = 0;
        double used = 0.0;
    };
    /// The job numbered `seq` fills it.
    struct Pending {
        std::uint64_t seq = 0;
    };
    struct Failed {
        std::string_view message;
    };
} // namespace page

using Page = std::variant<page::Ready, page::Pending, page::Failed>;
using Pages = std::map<Key, Page>;

/// One page to render, and whether the document's page list is wanted too.
struct Job {
    PictureSource source;
    std::filesystem::path path;
    Key key;
    std::uint64_t seq = 0;
    std::uint32_t max_side = 1;
    bool want_sizes = false;
};

namespace done {
    struct Sizes {
        std::filesystem::path path;
        tl::expected<std::vector<PageSize>, std::string_view> sizes;
    };
    struct Drawn {
        Key key;
        std::uint64_t seq = 0;
        tl::expected<gui::ColorImage, std::string_view> image;
    };
    /// Dropped because a later job of the same batch asked for the same page.
    struct Skipped {
        Key key;
        std::uint64_t seq = 0;
    };
} // namespace done

using Done = std::variant<done::Sizes, done::Drawn, done::Skipped>;

/// The substitute for `key` while it renders: the `Ready` page of the same
/// document nearest by page, then by bucket (the first met among equals),
/// marked used at `now`. None without one.
std::optional<gui::TextureId> stand_in(Pages& pages, Key const& key, double now);

/// Where the file of a PDF is read; asked only when a job is queued.
using SourceOf = std::function<std::optional<PictureSource>()>;

/// The window's PDF pages, owned by the picture cache. Used on the UI thread
/// only; one worker parses and renders, started by the first job.
class Pdfs {
public:
    /// Without a context nothing is uploaded and the clock stands at 0.
    explicit Pdfs(gui::context::Context* ctx, std::shared_ptr<gui::RepaintSignal> repaint);
    Pdfs(Pdfs const&) = delete;
    Pdfs& operator=(Pdfs const&) = delete;
    ~Pdfs();

    /// Page `page` (from 0) of the PDF at the resolved `path` at `width`
    /// physical pixels. Never waits.
    PageShown page(std::filesystem::path const& path, SourceOf const& source, float width, std::size_t page);
    /// Takes what the worker finished; `now` is the input clock.
    void poll(double now);
    /// Documents that failed are tried again; pages of documents no longer
    /// known go.
    void rescanned();
    /// Forgets every document and page.
    void clear();
    /// Waits at most `limit` for a message of the worker, for callers without
    /// a frame loop; true when one is there.
    bool wait_for_result(std::chrono::milliseconds limit);

    /// How long the worker waits without jobs before it closes its documents;
    /// taken when the worker starts.
    void set_quiet(std::chrono::milliseconds quiet) { m_quiet = quiet; }

    /// Raised whenever a page list or a page arrives: layouts holding pages
    /// are done again.
    std::uint64_t generation() const { return m_generation; }

    /// For tests and benchmarks.
    Pages const& pages() const { return m_pages; }
    std::size_t documents_known() const { return m_sizes.size(); }

private:
    struct Asked { };
    using Listed = std::variant<Asked, std::vector<PageSize>, std::string_view>;
    struct Life;
    using DoneChannel = std::pair<wendle_shared::channel::Sender<Done>, wendle_shared::channel::Receiver<Done>>;

    Pdfs(gui::context::Context* ctx, std::shared_ptr<gui::RepaintSignal> repaint, DoneChannel channel);
    void enqueue(Job job);
    void evict(double now);
    void store(done::Drawn drawn, double now);

    gui::context::Context* m_ctx = nullptr;
    std::shared_ptr<gui::RepaintSignal> m_repaint;
    wendle_shared::channel::Sender<Done> m_done_tx;
    wendle_shared::channel::Receiver<Done> m_done_rx;
    std::unordered_map<std::string, Listed> m_sizes;
    Pages m_pages;
    std::optional<wendle_shared::channel::Sender<Job>> m_jobs;
    std::shared_ptr<Life> m_life;
    std::uint64_t m_seq = 0;
    std::uint64_t m_generation = 0;
    std::chrono::milliseconds m_quiet { 30'000 };
};

/// The worker: renders jobs in batches until the job channel closes or
/// nobody takes its messages.
void work(wendle_shared::channel::Receiver<Job> jobs, wendle_shared::channel::Sender<Done> done,
    std::shared_ptr<gui::RepaintSignal> repaint, std::chrono::milliseconds quiet);

} // namespace wendle_ui::images::pdf
