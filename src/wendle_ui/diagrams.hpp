#pragma once

// The block renderers (diagrams, formulas, typeset blocks) and the cache of
// their pictures. A renderer turns a block's source into SVG text; one worker
// thread rasterises it into frames; the registry uploads finished frames as
// textures each frame and evicts what isn't shown. The note editor, the
// lightbox and the page export ask here, and the answers never wait.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "gui/texture.hpp"
#include "wendle_shared/channel.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace gui::repaint_signal {
class RepaintSignal;
} // namespace gui::repaint_signal
namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::diagrams {

/// A colour without its alpha, as renderers take it.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(Rgb const&) const = default;
};

/// The colours a block is drawn with, taken from a theme.
struct DiagramColors {
    bool dark = true;
    Rgb bg;
    Rgb raised;
    Rgb heading;
    Rgb text_faint;
    Rgb text_muted;
    Rgb text;
    Rgb math;
    Rgb code_bg;
    /// `bg` moved 16 % of the way towards `accent`.
    Rgb tint;
    Rgb accent;

    static DiagramColors of(theme::Theme const& theme);
    bool operator==(DiagramColors const&) const = default;
};

namespace diagram_state {
    /// The texture of the frame to show now and the picture's size in points.
    struct Ready {
        gui::TextureId texture;
        /// Another frame comes: keep repainting every `frame_interval` seconds.
        bool animating = false;
        double frame_interval = 1.0 / 24.0;
        gui::Vec2 size;
        bool operator==(Ready const&) const = default;
    };
    /// Still rendering; a repaint is asked for when it is done.
    struct Pending {
        bool operator==(Pending const&) const = default;
    };
    /// The renderer's message, when it gave one.
    struct Failed {
        std::shared_ptr<std::string const> message;
        bool operator==(Failed const& other) const
        {
            return message == other.message || (message && other.message && *message == *other.message);
        }
    };
} // namespace diagram_state

using DiagramState = std::variant<diagram_state::Ready, diagram_state::Pending, diagram_state::Failed>;

/// One `get_in` call, as it was asked (recorded for tests).
struct Asked {
    std::string lang;
    std::string source;
    float scale = 1.0f;
    std::optional<float> width;
    DiagramColors colors;
    bool operator==(Asked const&) const = default;
};

/// What a renderer is given beside the source.
struct RenderArgs {
    /// The block's width in points, for a renderer that fills the width.
    std::optional<float> width;
    /// Renderer units to points.
    float scale = 1.0f;
    DiagramColors colors;
};

/// SVG text, or the message to show in the block's place.
using Rendered = tl::expected<std::string, std::string>;

/// One kind of drawn block. Shared between the registry, queued jobs and the
/// worker thread, so every call must be safe from any thread.
class BlockRenderer {
public:
    virtual ~BlockRenderer() = default;
    /// Unique in the registry.
    virtual std::string_view id() const = 0;
    /// Whether this renderer draws fence language `lang`.
    virtual bool draws(std::string_view lang) const = 0;
    virtual Rendered render(std::string_view source, RenderArgs const& args) const = 0;
    /// Whether the output is laid out to the width the block is given.
    virtual bool fills_width() const = 0;
    /// Changes whenever the same source would be drawn differently.
    virtual std::uint64_t revision() const = 0;
};

/// A part of a block's picture drawn sharper: `rect` (min x, min y, max x,
/// max y) in points of the picture, into `pixels` (each 1..8192).
struct Part {
    std::array<float, 4> rect {};
    std::array<std::uint32_t, 2> pixels { 1, 1 };
};

/// One render request for the worker.
struct Job {
    std::string source;
    std::optional<float> width;
    std::shared_ptr<BlockRenderer const> renderer;
    std::uint64_t key = 0;
    std::optional<Part> part;
    float scale = 1.0f;
    float pixels_per_point = 1.0f;
    DiagramColors colors;
};

/// A finished rendering: premultiplied frames all of one pixel size.
struct Picture {
    std::vector<gui::texture::ColorImage> frames;
    /// Points at the requested scale.
    gui::Vec2 size;
    /// Seconds one pass of the animation takes; 0 for a still.
    double duration = 0.0;
    bool loops = false;
};

/// A failure carries the renderer's message, or none for one of the
/// rasteriser's.
using JobResult = std::variant<Picture, std::optional<std::string>>;

struct Done {
    std::uint64_t key = 0;
    JobResult result;
};

namespace entry {
    struct Queued {
        double used = 0.0;
    };
    struct Drawn {
        std::vector<gui::texture::TextureHandle> frames;
        gui::Vec2 size;
        std::size_t bytes = 0;
        double used = 0.0;
        double duration = 0.0;
        bool loops = false;
    };
    struct Failed {
        std::shared_ptr<std::string const> message;
        double used = 0.0;
    };
} // namespace entry

using Entry = std::variant<entry::Queued, entry::Drawn, entry::Failed>;

/// The cache key of a block: a SipHash-1-3 with zero keys of the renderer's id
/// and revision, the source, the colours, the scale, the pixels per point
/// and (for a renderer that fills the width, when one is given) the width.
std::uint64_t key(std::string_view id, std::uint64_t revision, std::string_view source, DiagramColors const& colors,
    float scale, float pixels_per_point, std::optional<float> width, bool fills);

/// The key of a part of a block whose whole picture has `whole` (made with
/// pixels per point 0); pixel sizes are clamped to 1..8192 first.
std::uint64_t part_key(std::uint64_t whole, std::array<float, 4> const& rect, std::array<std::uint32_t, 2> pixels);

/// The frame of a `count`-frame picture to show `seconds` into its clock,
/// with the process's motion setting `motion` (0 off): the index and whether
/// the animation still runs (`running`, as its clock said).
std::pair<std::size_t, bool> choose_frame(
    std::size_t count, double duration, bool loops, std::uint8_t motion, double seconds, bool running);

/// Rendering and rasterising a job as the worker does; what the worker
/// thread runs, open to tests and benchmarks.
class Rasterizer {
public:
    /// Renders `job` (or reuses the SVG of the last render when only the
    /// pixel density or the part differs) and rasterises it.
    JobResult run(Job const& job);
    /// How many times `run` called a renderer.
    std::size_t renders() const { return m_renders; }

private:
    std::optional<std::uint64_t> m_memo_key;
    std::string m_memo_svg;
    std::size_t m_renders = 0;
};

/// The longest SVG text the worker rasterises.
inline constexpr std::size_t MAX_SVG_BYTES = 8'388'608;
/// The byte budget of the cached frames beyond those shown lately.
inline constexpr std::size_t BUDGET_BYTES = 100'663'296;

/// The window's block renderers and their pictures. Used on the UI thread
/// only; the worker shares the wanted keys and the two channels.
class Diagrams {
public:
    /// No renderers and no window: for layouts that only ask `draws`.
    Diagrams();
    /// The window's registry with the built-in renderers (mermaid, typst).
    explicit Diagrams(gui::context::Context& ctx);
    Diagrams(Diagrams&&) noexcept = default;
    Diagrams& operator=(Diagrams&&) noexcept = default;
    ~Diagrams();

    /// Raised by every register, unregister and touch: blocks are found anew.
    std::uint64_t generation() const { return m_generation; }
    /// Changes whenever a finished picture or failure comes in: layouts of
    /// lines with blocks or formulas are redone.
    std::uint64_t drawn() const { return m_drawn; }
    /// Whether some renderer draws fence language `lang`.
    bool draws(std::string_view lang) const;
    /// The renderers in lookup order.
    std::vector<std::shared_ptr<BlockRenderer const>> const& renderers() const { return m_renderers; }

    /// The picture of a block of `lang` with `source`, at `scale` (renderer
    /// units to points) and an optional layout width in points. A language no
    /// renderer draws fails without a message; a block not drawn yet is
    /// queued and answers Pending.
    DiagramState get_in(std::string_view lang, std::string_view source, float scale, std::optional<float> width,
        DiagramColors const& colors);
    /// A sharper rendering of `rect` (points of the block's picture) into
    /// `pixels`, for zooming in.
    DiagramState get_part(std::string_view lang, std::string_view source, float scale, std::optional<float> width,
        DiagramColors const& colors, std::array<float, 4> rect, std::array<std::uint32_t, 2> pixels);
    /// The SVG text or failure of a block, rendered on this thread bypassing
    /// the cache; none when no renderer draws `lang`.
    std::optional<Rendered> render_now(
        std::string_view lang, std::string_view source, float scale, DiagramColors const& colors) const;

    /// Replaces the renderer with the same id in place, or appends it.
    void register_renderer(std::shared_ptr<BlockRenderer const> renderer);
    /// Removes every renderer with id `id`.
    void unregister(std::string_view id);
    bool registered(std::string_view id) const;
    /// Forgets every failed block so it is rendered again, and repaints.
    void touch();

    /// Once per frame: takes in what the worker finished, drops what nobody
    /// asked for lately and evicts over the budget.
    void poll();
    /// Starts the worker thread unless it runs.
    void start_worker();
    void enqueue(Job job);

    // --- For layout tests, which need blocks in given states without a
    // window. A block of `lang` and `source` answers `state` (once some
    // renderer draws `lang`), and every `get_in` is recorded from then on.
    void script_for_testing(std::string lang, std::string source, DiagramState state);
    std::vector<Asked> const& asked_for_testing() const { return m_asked; }
    void record_asks_for_testing() { m_recording = true; }

    /// The cache, for the lightbox's and tests' reading.
    std::map<std::uint64_t, Entry> const& cache() const { return m_cache; }
    /// Whether `key`'s job is still wanted by the worker.
    bool wanted(std::uint64_t key) const;
    /// A sender of finished results, as the worker holds one (tests deliver
    /// results through it).
    wendle_shared::channel::Sender<Done> done_sender() const { return m_done_tx.clone(); }

private:
    struct Wanted {
        std::mutex mutex;
        std::set<std::uint64_t> keys;
    };

    using DoneChannel = std::pair<wendle_shared::channel::Sender<Done>, wendle_shared::channel::Receiver<Done>>;
    explicit Diagrams(DoneChannel channel);
    BlockRenderer const* find(std::string_view lang) const;
    double now() const;
    float pixels_per_point() const;
    DiagramState answer(std::uint64_t key, bool whole, double now);
    void upload(std::uint64_t key, Picture picture, double now);

    gui::context::Context* m_ctx = nullptr;
    std::vector<std::shared_ptr<BlockRenderer const>> m_renderers;
    std::uint64_t m_generation = 1;
    std::uint64_t m_drawn = 0;
    std::map<std::uint64_t, Entry> m_cache;
    std::shared_ptr<Wanted> m_wanted = std::make_shared<Wanted>();
    std::optional<wendle_shared::channel::Sender<Job>> m_jobs;
    std::map<std::pair<std::string, std::string>, DiagramState> m_scripted;
    std::vector<Asked> m_asked;
    bool m_recording = false;
    wendle_shared::channel::Sender<Done> m_done_tx;
    wendle_shared::channel::Receiver<Done> m_done_rx;
};

/// The SVG a helper wrote, made safe to keep and rasterise: scripts and
/// foreign objects cut out, event attributes and links to anything but the
/// document itself or data dropped, spaces kept as written (`xml:space`), and
/// a root width given in percent replaced by its view box's width. None when
/// it isn't well-formed.
std::optional<std::string> safe_svg(std::string_view svg);

/// Fenced Mermaid diagrams, drawn by the Mermaid library in a headless
/// browser that a Node helper starts on the first diagram and that stops
/// after a minute without one.
class Mermaid final : public BlockRenderer {
public:
    std::string_view id() const override { return "mermaid"; }
    bool draws(std::string_view lang) const override;
    Rendered render(std::string_view source, RenderArgs const& args) const override;
    bool fills_width() const override { return false; }
    std::uint64_t revision() const override { return 0; }
};

/// What every diagram Mermaid can't draw answers; its own words are dropped.
inline constexpr char const* NOT_A_DIAGRAM = "Not a diagram mermaid can draw";

/// One colour setting of Mermaid's theme and the block colour it takes.
struct ThemeSetting {
    char const* name;
    Rgb DiagramColors::*color;
};
/// Every setting replaced, each taking its block colour.
std::span<ThemeSetting const> mermaid_settings();
/// "#rrggbb" in lower case.
std::string hex(Rgb color);

/// The diagram helper, for the application's upkeep and for tests.
namespace mermaid_helper {
    /// Seconds without a diagram after which the browser is stopped.
    inline constexpr double IDLE_SECONDS = 60.0;
    /// Stops the helper and its browser when no diagram came for
    /// IDLE_SECONDS; never waits for one being drawn. Cheap: once a frame.
    void stop_when_idle();
    /// Seconds on a clock of the caller's (a test's fake one).
    void set_clock(std::function<double()> clock);
    /// The longest a diagram may take; ten seconds unless a test wants less.
    void set_timeout(std::chrono::milliseconds timeout);
    /// The helper's and its browser's pids, or 0.
    int pid();
    int browser_pid();
    /// Hangs the page, as a diagram that never finishes would; answers
    /// whether the helper answered (it shouldn't).
    bool stall_for_testing();
} // namespace mermaid_helper

/// Set while this thread runs a block renderer; the crash hook treats a failure
/// then as one the renderer's caller recovers from.
inline thread_local bool IN_RENDERER = false;

/// Sets IN_RENDERER for its life, clearing it on every way out.
class RendererGuard {
public:
    RendererGuard() { IN_RENDERER = true; }
    ~RendererGuard() { IN_RENDERER = false; }
    RendererGuard(RendererGuard const&) = delete;
    RendererGuard& operator=(RendererGuard const&) = delete;
};

} // namespace wendle_ui::diagrams
