/*
 * Turns diagram source text into textures without making the caller wait. A request hashes what
 * shapes the picture into a key and looks it up in the cache; a miss stores a queued entry, hands
 * a job to enqueue and answers Pending. Finished jobs come back over a channel, and poll, which
 * must be called regularly, moves them into the cache as drawn or failed entries. Each answer
 * stamps its entry with the time, and poll uses these stamps to drop what is no longer asked for.
 * The free functions hold the plain arithmetic for keys and animation frames.
 */
#include "wendle_ui/diagrams.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "gui/context.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/cache.hpp"
#include "wendle_ui/helpers/helper.hpp"

#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/typeset.hpp"

namespace wendle_ui::diagrams {

namespace {

    Rgb rgb(gui::Color32 color)
    {
        theme::Straight s = theme::to_straight(color);
        return { s.red, s.green, s.blue };
    }

    // Works in float because the difference may be negative. From 100 to 200 with a share of 0.16
    // gives 116.
    std::uint8_t toward(std::uint8_t from, std::uint8_t to, float share)
    {
        float v = std::round(static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * share);
        return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    }

    /// Rounds half away from zero and saturates: negative and NaN give 0.
    std::uint32_t saturate_u32(double v)
    {
        // Written as a negated comparison so that NaN, which compares false with everything, also
        // ends here. Converting NaN or an out-of-range double to an integer is undefined.
        if (!(v > 0.0))
            return 0;
        double const r = std::round(v);
        if (r >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
            return std::numeric_limits<std::uint32_t>::max();
        return static_cast<std::uint32_t>(r);
    }

    // The signed counterpart, for values that may be negative: NaN gives 0 and both ends saturate
    // before the cast.
    std::int64_t saturate_i64(double v)
    {
        if (std::isnan(v))
            return 0;
        double const r = std::round(v);
        // 2^63 is exact in a double; anything at or past it saturates.
        if (r >= 9223372036854775808.0)
            return std::numeric_limits<std::int64_t>::max();
        if (r <= -9223372036854775808.0)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(r);
    }

    // Keeps a requested pixel size between 1 and 8192. part_key and get_part both apply it, so
    // requests for 0 and 1 pixels share one entry and one job.
    std::uint32_t clamp_pixels(std::uint32_t v)
    {
        return std::clamp<std::uint32_t>(v, 1, 8192);
    }

    // Ends each string fed to the hash. The byte never occurs in UTF-8 text, so "ab" then "c"
    // can't hash like "a" then "bc".
    constexpr std::uint8_t END = 0xFF;

} // namespace

DiagramColors DiagramColors::of(theme::Theme const& theme)
{
    DiagramColors c;
    c.dark = theme.is_dark;
    c.bg = rgb(theme.bg);
    c.raised = rgb(theme.raised);
    c.heading = rgb(theme.heading);
    c.text_faint = rgb(theme.text_faint);
    c.text_muted = rgb(theme.text_muted);
    c.text = rgb(theme.text);
    c.math = rgb(theme.math);
    c.code_bg = rgb(theme.code_bg);
    c.accent = rgb(theme.accent);
    // The tint lies 16 percent of the way from the background to the accent: a channel going from
    // 0 to 255 becomes 40.8, rounded to 41.
    constexpr float TINT = 0.16f;
    c.tint = { toward(c.bg.r, c.accent.r, TINT), toward(c.bg.g, c.accent.g, TINT), toward(c.bg.b, c.accent.b, TINT) };
    return c;
}

// Anything that changes the picture must be part of this key, or a stale picture would be shown.
// Since the colors are included, a theme change leads to new entries and needs no clearing of the
// cache.
std::uint64_t key(std::string_view id, std::uint64_t revision, std::string_view source, DiagramColors const& colors,
    float scale, float pixels_per_point, std::optional<float> width, bool fills)
{
    wendle_shared::hash::SipHash13 h;
    std::uint8_t const end[] = { END };
    h.write(id).write(end).write_u64(revision).write(source).write(end);
    std::uint8_t const dark[] = { static_cast<std::uint8_t>(colors.dark ? 1 : 0) };
    h.write(dark);
    for (Rgb const& c : { colors.bg, colors.raised, colors.heading, colors.text_faint, colors.text_muted, colors.text,
             colors.math, colors.code_bg, colors.tint, colors.accent }) {
        std::uint8_t const bytes[] = { c.r, c.g, c.b };
        h.write_u64(3).write(bytes);
    }
    // Scales count in hundredths, so tiny differences don't cause a new drawing: 1.0 and 1.004
    // both give 100.
    h.write_u32(saturate_u32(static_cast<double>(scale) * 100.0));
    h.write_u32(saturate_u32(static_cast<double>(pixels_per_point) * 100.0));
    // The width counts only for renderers that fill it, rounded to a whole number; for others a
    // resize keeps the same key. The leading 1 or 0 keeps the two cases apart.
    if (fills && width)
        h.write_u64(1).write_u32(saturate_u32(static_cast<double>(*width)));
    else
        h.write_u64(0);
    return h.finish();
}

std::uint64_t part_key(std::uint64_t whole, std::array<float, 4> const& rect, std::array<std::uint32_t, 2> pixels)
{
    wendle_shared::hash::SipHash13 h;
    h.write_u64(whole).write_u64(4);
    // The signed conversion matters for negative coordinates: -0.5 becomes -50 and stays distinct,
    // where the unsigned one would turn each of them into 0.
    for (float v : rect)
        h.write_u64(static_cast<std::uint64_t>(saturate_i64(static_cast<double>(v) * 100.0)));
    h.write_u64(2).write_u32(clamp_pixels(pixels[0])).write_u32(clamp_pixels(pixels[1]));
    return h.finish();
}

// Picks the frame to show and tells whether the animation is still moving. The checks run from the
// simplest case down, so the divisions at the end see at least two frames, a positive duration and
// a finite time.
std::pair<std::size_t, bool> choose_frame(
    std::size_t count, double duration, bool loops, std::uint8_t motion, double seconds, bool running)
{
    if (count <= 1)
        return { 0, false };
    std::size_t const last = count - 1;
    // With motion off a loop rests on its first frame and a one-time animation on its last, its
    // finished state.
    if (motion == 0)
        return { loops ? 0 : last, false };
    if (!(duration > 0.0) || !std::isfinite(seconds))
        return { 0, running };
    auto index_of = [&](double v) -> std::size_t {
        if (!(v > 0.0))
            return 0;
        if (v >= static_cast<double>(last))
            return last;
        return static_cast<std::size_t>(v);
    };
    if (loops) {
        // fmod keeps the sign of its first argument, so a negative time is moved into the loop:
        // -0.5 s of a 2 s loop becomes 1.5 s.
        double t = std::fmod(seconds, duration);
        if (t < 0.0)
            t += duration;
        // Each frame of a loop gets an equal share of the duration. With 4 frames over 2 s, 1.2 s
        // gives 4 * 1.2 / 2 = 2.4, so frame 2.
        return { index_of(std::floor(static_cast<double>(count) * t / duration)), running };
    }
    // Here the first frame sits at the start and the last exactly at the end, where it stays. With
    // 5 frames over 2 s, 1.2 s gives 4 * 1.2 / 2 = 2.4, rounded to frame 2.
    return { index_of(std::round(static_cast<double>(last) * std::max(seconds, 0.0) / duration)), running };
}

namespace {

    std::string texture_name(std::uint64_t key, std::size_t index)
    {
        char text[64];
        std::snprintf(text, sizeof text, "diagram-%llx-%zu", static_cast<unsigned long long>(key), index);
        return text;
    }

} // namespace

// Has no context and no renderers: the time reads 0, the density 1, and upload records pictures as
// failed.
Diagrams::Diagrams()
    : Diagrams(wendle_shared::channel::make<Done>())
{
}

Diagrams::Diagrams(DoneChannel channel)
    : m_done_tx(std::move(channel.first))
    , m_done_rx(std::move(channel.second))
{
}

Diagrams::Diagrams(gui::context::Context& ctx)
    : Diagrams(wendle_shared::channel::make<Done>())
{
    // The context is only pointed to, not owned, and must outlive this object.
    m_ctx = &ctx;
    m_renderers = { std::make_shared<Mermaid>(), std::make_shared<typeset::Typst>() };
}

Diagrams::~Diagrams() = default;

// The first renderer in the list that draws the language wins. The pointer is borrowed and lasts
// only as long as the list or another owner holds the renderer.
BlockRenderer const* Diagrams::find(std::string_view lang) const
{
    for (auto const& renderer : m_renderers)
        if (renderer->draws(lang))
            return renderer.get();
    return nullptr;
}

bool Diagrams::draws(std::string_view lang) const
{
    return find(lang) != nullptr;
}

double Diagrams::now() const
{
    return m_ctx ? m_ctx->input().time : 0.0;
}

float Diagrams::pixels_per_point() const
{
    return m_ctx ? m_ctx->pixels_per_point() : 1.0f;
}

// Reports the state of an entry and marks it as used, which keeps poll from dropping it. Parts
// pass false for `whole` and so show the first frame without animating.
DiagramState Diagrams::answer(std::uint64_t key, bool whole, double now)
{
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        return diagram_state::Pending {};
    if (auto* queued = std::get_if<entry::Queued>(&it->second)) {
        queued->used = now;
        return diagram_state::Pending {};
    }
    if (auto* failed = std::get_if<entry::Failed>(&it->second)) {
        failed->used = now;
        return diagram_state::Failed { failed->message };
    }
    auto& drawn = std::get<entry::Drawn>(it->second);
    drawn.used = now;
    std::size_t index = 0;
    bool animating = false;
    if (whole && drawn.frames.size() > 1) {
        std::uint8_t const motion = anim::SETTING.load(std::memory_order_relaxed);
        std::pair<bool, double> clock { false, 0.0 };
        if (motion != 0 && m_ctx)
            clock = anim::clock_in(*m_ctx, key, false);
        // The clock pair holds running first and seconds second, while choose_frame takes them the
        // other way round.
        std::tie(index, animating)
            = choose_frame(drawn.frames.size(), drawn.duration, drawn.loops, motion, clock.second, clock.first);
    }
    return diagram_state::Ready { drawn.frames[index].id(), animating, 1.0 / 24.0, drawn.size };
}

DiagramState Diagrams::get_in(std::string_view lang, std::string_view source, float scale, std::optional<float> width,
    DiagramColors const& colors)
{
    if (m_recording)
        m_asked.push_back({ std::string(lang), std::string(source), scale, width, colors });
    auto const it = std::find_if(m_renderers.begin(), m_renderers.end(), [&](auto const& r) { return r->draws(lang); });
    // This check comes before the scripted answers, so a script only takes effect for a language
    // some renderer draws.
    if (it == m_renderers.end())
        return diagram_state::Failed {};
    if (!m_scripted.empty()) {
        if (auto const s = m_scripted.find({ std::string(lang), std::string(source) }); s != m_scripted.end())
            return s->second;
    }
    std::shared_ptr<BlockRenderer const> const& renderer = *it;
    bool const fills = width.has_value() && renderer->fills_width();
    float const ppp = pixels_per_point();
    double const t = now();
    std::uint64_t const k
        = key(renderer->id(), renderer->revision(), source, colors, scale, ppp, fills ? width : std::nullopt, fills);
    if (m_cache.contains(k))
        return answer(k, true, t);
    // The queued entry is stored before the job is handed over, so repeated requests for the same
    // picture find it and don't start a second job.
    m_cache.emplace(k, entry::Queued { t });
    enqueue(Job { std::string(source), fills ? width : std::nullopt, renderer, k, std::nullopt, scale, ppp, colors });
    return diagram_state::Pending {};
}

DiagramState Diagrams::get_part(std::string_view lang, std::string_view source, float scale, std::optional<float> width,
    DiagramColors const& colors, std::array<float, 4> rect, std::array<std::uint32_t, 2> pixels)
{
    auto const it = std::find_if(m_renderers.begin(), m_renderers.end(), [&](auto const& r) { return r->draws(lang); });
    if (it == m_renderers.end())
        return diagram_state::Failed {};
    std::shared_ptr<BlockRenderer const> const& renderer = *it;
    bool const fills = width.has_value() && renderer->fills_width();
    double const t = now();
    // The density is passed as 0 because a part states its pixel size itself and part_key adds it;
    // the same part at the same size is shared between densities.
    std::uint64_t const whole
        = key(renderer->id(), renderer->revision(), source, colors, scale, 0.0f, fills ? width : std::nullopt, fills);
    std::array<std::uint32_t, 2> const clamped { clamp_pixels(pixels[0]), clamp_pixels(pixels[1]) };
    std::uint64_t const k = part_key(whole, rect, clamped);
    if (m_cache.contains(k))
        return answer(k, false, t);
    m_cache.emplace(k, entry::Queued { t });
    enqueue(Job { std::string(source), fills ? width : std::nullopt, renderer, k, Part { rect, clamped }, scale,
        pixels_per_point(), colors });
    return diagram_state::Pending {};
}

// Draws at once on the calling thread, past cache and queue. An empty optional means no renderer
// draws the language; a failed drawing comes back as an error inside the optional.
std::optional<Rendered> Diagrams::render_now(
    std::string_view lang, std::string_view source, float scale, DiagramColors const& colors) const
{
    BlockRenderer const* renderer = find(lang);
    if (!renderer)
        return std::nullopt;
    RenderArgs const args { renderer->fills_width() ? std::optional(720.0f) : std::nullopt, scale, colors };
    RendererGuard guard;
    try {
        return renderer->render(source, args);
    } catch (...) {
        // A renderer that throws has failed this block, not the window.
        return Rendered(tl::unexpected(std::string()));
    }
}

// A renderer with a known id takes over the old one's place in the list and thus its rank in find.
// Id and revision are part of the key, so a replacement needs a different revision to avoid being
// answered with its predecessor's pictures.
void Diagrams::register_renderer(std::shared_ptr<BlockRenderer const> renderer)
{
    auto const same = std::find_if(
        m_renderers.begin(), m_renderers.end(), [&](auto const& known) { return known->id() == renderer->id(); });
    if (same != m_renderers.end())
        *same = std::move(renderer);
    else
        m_renderers.push_back(std::move(renderer));
    ++m_generation;
}

void Diagrams::unregister(std::string_view id)
{
    std::erase_if(m_renderers, [&](auto const& known) { return known->id() == id; });
    ++m_generation;
}

bool Diagrams::registered(std::string_view id) const
{
    return std::any_of(m_renderers.begin(), m_renderers.end(), [&](auto const& known) { return known->id() == id; });
}

void Diagrams::touch()
{
    // Forgetting the failures makes the next request for such a block try again; drawn and queued
    // entries stay.
    std::erase_if(m_cache, [](auto const& item) { return std::holds_alternative<entry::Failed>(item.second); });
    ++m_generation;
    if (m_ctx)
        m_ctx->request_repaint();
}

void Diagrams::script_for_testing(std::string lang, std::string source, DiagramState state)
{
    // Recording stays on from here, so get_in notes every later request, scripted or not.
    m_recording = true;
    m_scripted.insert_or_assign({ std::move(lang), std::move(source) }, std::move(state));
}

// Takes the lock because poll removes keys from the same set when it gives up on a queued picture.
bool Diagrams::wanted(std::uint64_t key) const
{
    std::lock_guard lock(m_wanted->mutex);
    return m_wanted->keys.contains(key);
}

void Diagrams::upload(std::uint64_t key, Picture picture, double now)
{
    entry::Drawn drawn;
    drawn.size = picture.size;
    drawn.used = now;
    drawn.duration = picture.duration;
    drawn.loops = picture.loops;
    // Thanks to this check a drawn entry holds at least one frame, which answer relies on when it
    // indexes the list.
    if (!m_ctx || picture.frames.empty()) {
        m_cache.insert_or_assign(key, entry::Failed { nullptr, now });
        return;
    }
    gui::texture::TextureOptions const options {
        gui::texture::TextureFilter::Linear,
        gui::texture::TextureFilter::Linear,
        gui::texture::TextureWrap::ClampToEdge,
    };
    for (std::size_t i = 0; i < picture.frames.size(); ++i) {
        gui::texture::ColorImage const& frame = picture.frames[i];
        // Four bytes per pixel, summed over the frames, for the budget in poll: a frame of 800 by
        // 600 counts 1,920,000.
        drawn.bytes += frame.width() * frame.height() * 4;
        drawn.frames.push_back(m_ctx->load_texture_handle(texture_name(key, i), frame, options));
    }
    m_cache.insert_or_assign(key, std::move(drawn));
}

// Takes in finished results, then drops entries nobody asks for, and last trims the drawn ones to
// the budget. Results are taken first, so a picture that has just arrived is no longer a queued
// entry when the sweep runs.
void Diagrams::poll()
{
    mermaid_helper::stop_when_idle();
    helpers::reap_exited();
    double const t = now();
    bool arrived = false;
    while (std::optional<Done> done = m_done_rx.try_receive()) {
        arrived = true;
        if (auto* picture = std::get_if<Picture>(&done->result)) {
            upload(done->key, std::move(*picture), t);
            continue;
        }
        auto& message = std::get<std::optional<std::string>>(done->result);
        m_cache.insert_or_assign(done->key,
            entry::Failed { message ? std::make_shared<std::string const>(std::move(*message)) : nullptr, t });
    }
    {
        // The lock covers the whole sweep, so a queued entry and its wanted key go together.
        std::lock_guard lock(m_wanted->mutex);
        std::erase_if(m_cache, [&](auto const& item) {
            // A failure is forgotten once 60 seconds pass without a request, and the next one
            // tries again.
            if (auto const* failed = std::get_if<entry::Failed>(&item.second))
                return !(t - failed->used < 60.0);
            if (auto const* queued = std::get_if<entry::Queued>(&item.second)) {
                // A queued picture is given up after more than a second without a request: last
                // asked for at 10.0, it is gone by a sweep at 11.2.
                if (!(t - queued->used > 1.0))
                    return false;
                m_wanted->keys.erase(item.first);
                return true;
            }
            return false;
        });
    }
    // Only an arrival can add to the drawn bytes, so without one there is nothing to trim.
    if (!arrived)
        return;
    ++m_drawn;
    cache::evict(m_cache, BUDGET_BYTES, t, 2.0, [](Entry const& e) -> std::optional<std::pair<std::size_t, double>> {
        if (auto const* drawn = std::get_if<entry::Drawn>(&e))
            return std::pair { drawn->bytes, drawn->used };
        // Queued and failed entries hold no textures and report no size to the eviction; the sweep
        // above deals with them.
        return std::nullopt;
    });
}

} // namespace wendle_ui::diagrams
