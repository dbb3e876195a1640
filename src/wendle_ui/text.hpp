#pragma once
// Laid-out text for every screen: one-row labels and wrapped paragraphs,
// kept in a per-context cache so that a text with an unchanged style is laid
// out once and reused every frame. The cache is emptied when the fonts or the
// display scale change (seen through a probe that the toolkit's own layout
// cache hands back unchanged until then) and when it grows past 4096 texts.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "gui/color.hpp"
#include "gui/fonts.hpp"
#include "gui/galley.hpp"
#include "gui/ui.hpp"
#include "wendle_shared/hash.hpp"

namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts

namespace wendle_ui {

using GalleyRef = std::shared_ptr<const gui::Galley>;

/// Most texts a cache holds before it starts again from empty.
inline constexpr std::size_t TEXT_CACHE_LIMIT = 4096;

/// The laid-out text cache of a context. A text no pass asked for since the
/// one before is dropped: a text that changes every frame (a caret's place,
/// a count) would otherwise keep a block for every value it ever had.
struct Galleys {
    struct Entry {
        /// To tell two texts with one key apart.
        std::string text;
        GalleyRef galley;
        /// The pass that last asked for it.
        std::uint64_t pass = 0;
    };
    /// By key.
    std::unordered_map<std::uint64_t, Entry> entries;
    /// The fonts' generation at the last check.
    std::uint64_t generation = 0;
};

/// The cache of `ctx`, or null before the first text.
Galleys const* galleys(gui::Context& ctx);

/// Feeds the fields of a cache key to SipHash-1-3 with zero keys, in order:
/// texts as their bytes and 0xFF, numbers as their bytes, colours as a
/// fixed-size array (its length as 8 bytes, then its elements), booleans as
/// one byte.
class KeyHasher {
public:
    KeyHasher() = default;
    KeyHasher(KeyHasher const&) = delete;
    KeyHasher& operator=(KeyHasher const&) = delete;

    void bytes(void const* data, std::size_t size) { m_hash.write({ static_cast<std::uint8_t const*>(data), size }); }
    /// A text: its bytes and then 0xFF, so that ("ab", "c") and ("a", "bc") differ.
    void text(std::string_view text);
    void add(std::string_view value) { text(value); }
    void add(bool value) { byte(value ? 1 : 0); }
    void add(std::uint8_t value) { byte(value); }
    void add(float value) { raw(value); }
    void add(std::int32_t value) { raw(value); }
    void add(std::uint32_t value) { raw(value); }
    void add(std::uint64_t value) { raw(value); }
    /// A colour as its length (4, as a 64-bit number) and its four channels.
    void add(gui::Color32 color);
    template<typename... T> void add(std::tuple<T...> const& fields)
    {
        std::apply([this](auto const&... f) { (add(f), ...); }, fields);
    }
    std::uint64_t digest() const;

private:
    void byte(std::uint8_t b) { bytes(&b, 1); }
    template<typename T> void raw(T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char buf[sizeof(T)];
        std::memcpy(buf, &value, sizeof(T));
        bytes(buf, sizeof(T));
    }
    wendle_shared::hash::SipHash13 m_hash;
};

namespace detail {
    using Build = GalleyRef (*)(void* build, gui::fonts::Fonts& fonts);
    /// Checks the cache once per pass, then looks `text` up under `key` and
    /// builds it on a miss.
    GalleyRef laid_out(gui::Context& ctx, std::string_view text, std::uint64_t key, void* build, Build run);
    /// The key of `text` at the current scale, before the caller's fields.
    void begin_key(KeyHasher& h, gui::Context& ctx, std::string_view text);
} // namespace detail

/// The cached block of `text` laid out by `build(gui::fonts::Fonts&)` (which
/// must not reach back into the context), under `key`: any value KeyHasher
/// takes, or a tuple of them. The same text under the same key gives the same
/// block until the cache is emptied.
template<typename Key, typename Build>
GalleyRef laid_out(gui::ui::Ui const& ui, std::string_view text, Key const& key, Build&& build)
{
    KeyHasher h;
    detail::begin_key(h, ui.ctx(), text);
    h.add(key);
    auto run = [](void* b, gui::fonts::Fonts& fonts) -> GalleyRef {
        return (*static_cast<std::remove_reference_t<Build>*>(b))(fonts);
    };
    return detail::laid_out(ui.ctx(), text, h.digest(), const_cast<void*>(static_cast<void const*>(&build)), run);
}

/// `text` in one row of at most `max_width` points (negative acts as 0,
/// infinity as no limit), cut anywhere with "…" where it does not fit, in the
/// family the font set gives for the weight and italic request, at `size`
/// points in `color`. Lays out only: the caller paints.
GalleyRef styled_label(gui::ui::Ui const& ui, fonts::FontSet const& fonts, std::string_view text, float size,
    float weight, float max_width, gui::Color32 color, bool italic);

/// `text` as `styled_label` sets it, but wrapped between words at `width`
/// points onto as many rows as it needs.
GalleyRef styled_paragraph(gui::ui::Ui const& ui, fonts::FontSet const& fonts, std::string_view text, float size,
    float weight, float width, gui::Color32 color);

/// `text` as `styled_paragraph` sets it, every row centred in `width`: paint
/// it with its left edge at the centre line less half of `width`.
GalleyRef styled_centred(gui::ui::Ui const& ui, fonts::FontSet const& fonts, std::string_view text, float size,
    float weight, float width, gui::Color32 color);

/// `text` wrapped between words at `width` points (negative acts as 0), in
/// the proportional family at `size` points in `color`; line breaks are kept.
GalleyRef paragraph(gui::ui::Ui const& ui, std::string_view text, float size, float width, gui::Color32 color);

namespace testing {
    /// While it lives, every cache key is `key`: shows that a key shared by
    /// two texts still gives each its own block.
    class ForceKey {
    public:
        explicit ForceKey(std::uint64_t key);
        ~ForceKey();
        ForceKey(ForceKey const&) = delete;
        ForceKey& operator=(ForceKey const&) = delete;
    };
} // namespace testing

} // namespace wendle_ui
