/*
 * Builds the two base themes and answers every lookup or change of a colour by key. Keys reach
 * `Theme` members through pointers to members, so one table of fields serves reading, writing and
 * filling in defaults. `see_through` keeps unscaled colours beside the drawn ones, and `color_at`
 * and `set_color` both respect that split. Changes should go through `set_color`, which also
 * updates followers and `is_dark`.
 */
#include "wendle_ui/theme/theme.hpp"

#include "wendle_ui/theme/color.hpp"

#include <algorithm>
#include <cmath>

namespace wendle_ui::theme {

namespace {

    struct Column {
        std::string_view dark;
        std::string_view light;
    };

    // Expands the same list as `FIELDS`, so index i means the same key in both tables.
    constexpr std::array<Column, FIELDS.size()> BUILT_IN { {
#define WENDLE_THEME_VALUES(key, dark, light) { dark, light },
        WENDLE_THEME_COLORS(WENDLE_THEME_VALUES)
#undef WENDLE_THEME_VALUES
    } };

    // `value()` throws if a colour in the table can't be read. The mode comes from the argument,
    // but it agrees with `is_dark_background`: Midnight's `bg` adds up to 25 + 25 + 29 = 79,
    // Paper's to 752.
    Theme built_in(std::string name, bool dark)
    {
        Theme theme;
        theme.name = std::move(name);
        theme.icon_pack = icons::IconPack::builtin();
        for (std::size_t i = 0; i < FIELDS.size(); ++i)
            theme.*FIELDS[i].slot = parse_color(dark ? BUILT_IN[i].dark : BUILT_IN[i].light).value();
        theme.is_dark = dark;
        return theme;
    }

    struct Optional {
        std::string_view surface;
        std::optional<float> Opacity::*value;
    };

    constexpr std::array<Optional, 7> OPTIONAL_SURFACES { {
        { "page", &Opacity::page },
        { "sidebar", &Opacity::sidebar },
        { "bars", &Opacity::bars },
        { "panel", &Opacity::panel },
        { "cards", &Opacity::cards },
        { "fields", &Opacity::fields },
        { "code", &Opacity::code },
    } };

    std::optional<float> Opacity::*surface_of(std::string_view surface)
    {
        for (Optional const& entry : OPTIONAL_SURFACES) {
            if (entry.surface == surface)
                return entry.value;
        }
        // A null member pointer differs from a pointer to the first member, so callers can test it
        // to tell an unknown name from `page`.
        return nullptr;
    }

    // The see-through slots: the unscaled colour and factor kept for each.
    struct Translucent {
        Color32 Theme::*slot;
        Color32 SeeThrough::*unscaled;
        float SeeThrough::*factor;
    };

    constexpr std::array<Translucent, 3> TRANSLUCENT { {
        { &Theme::raised, &SeeThrough::raised, &SeeThrough::raised_factor },
        { &Theme::hover, &SeeThrough::hover, &SeeThrough::hover_factor },
        { &Theme::code_bg, &SeeThrough::code_bg, &SeeThrough::code_bg_factor },
    } };

    Translucent const* translucent(Color32 Theme::*slot)
    {
        for (Translucent const& entry : TRANSLUCENT) {
            if (entry.slot == slot)
                return &entry;
        }
        return nullptr;
    }

    // A chain of plugin colours that follow each other ends after this many steps.
    constexpr int MAX_FOLLOW_DEPTH = 3;

} // namespace

Color32 Theme::*slot_of(std::string_view key)
{
    for (Field const& field : FIELDS) {
        if (field.key == key)
            return field.slot;
    }
    return nullptr;
}

// The channels weigh the same, whatever their perceived brightness: #808080 adds up to exactly 384
// and counts as light, while pure green, at 255, counts as dark.
bool is_dark_background(Color32 bg)
{
    return int { bg.r } + int { bg.g } + int { bg.b } < 384;
}

std::optional<float> Opacity::get(std::string_view surface) const
{
    auto value = surface_of(surface);
    if (!value)
        return std::nullopt;
    return this->*value;
}

void Opacity::set(std::string_view surface, std::optional<float> value)
{
    auto field = surface_of(surface);
    if (!field)
        return;
    // NaN has to be caught here, since `std::clamp` would let it through.
    if (!value || !std::isfinite(*value)) {
        this->*field = std::nullopt;
        return;
    }
    this->*field = std::clamp(*value, 0.3f, 1.0f);
}

Theme Theme::dark()
{
    return built_in("Midnight", true);
}

Theme Theme::light()
{
    return built_in("Paper", false);
}

void Theme::see_through(float raised_factor, float hover_factor, float code_bg_factor)
{
    SeeThrough state;
    // Only the first call takes the colours from the slots. Factors of 0.5 and then 0.8 for
    // `raised` therefore give 0.8, not 0.4. A slot written directly after that would be
    // overwritten by the next call.
    if (see_through_state) {
        state = *see_through_state;
    } else {
        state.raised = raised;
        state.hover = hover;
        state.code_bg = code_bg;
    }
    state.raised_factor = raised_factor;
    state.hover_factor = hover_factor;
    state.code_bg_factor = code_bg_factor;
    for (Translucent const& entry : TRANSLUCENT)
        this->*entry.slot = scaled(state.*entry.unscaled, state.*entry.factor);
    see_through_state = state;
}

std::optional<Color32> Theme::color_at(std::string_view key) const
{
    return color_at(key, 0);
}

// Looks at slots first, then overrides, then declared plugin colours. The depth limit ends plugin
// colours that follow each other in a circle.
std::optional<Color32> Theme::color_at(std::string_view key, int depth) const
{
    Color32 Theme::*slot = slot_of(key);
    if (slot) {
        if (see_through_state) {
            if (Translucent const* entry = translucent(slot))
                return *see_through_state.*entry->unscaled;
        }
        return this->*slot;
    }
    if (auto found = overrides.find(std::string(key)); found != overrides.end())
        return found->second;
    auto plugin = std::find_if(
        plugin_colors.begin(), plugin_colors.end(), [&](PluginColor const& color) { return color.name == key; });
    if (plugin == plugin_colors.end())
        return std::nullopt;
    std::optional<Color32> const& own = is_dark ? plugin->dark : plugin->light;
    if (own)
        return own;
    if (plugin->follows && depth <= MAX_FOLLOW_DEPTH) {
        if (auto followed = color_at(*plugin->follows, depth + 1))
            return followed;
    }
    // The other mode's value is the last resort. In a dark theme, a colour with only a light value
    // that follows `accent` gives `accent`; if the name it follows leads nowhere, it gives its
    // light value.
    return is_dark ? plugin->light : plugin->dark;
}

bool Theme::set_color(std::string_view key, Color32 color)
{
    Color32 Theme::*slot = slot_of(key);
    if (!slot) {
        bool declared = std::any_of(
            plugin_colors.begin(), plugin_colors.end(), [&](PluginColor const& plugin) { return plugin.name == key; });
        if (!declared)
            return false;
        overrides.insert_or_assign(std::string(key), color);
        return true;
    }
    // Followers first, through this same call, so chains run along
    // (callout_success carries success, which carries added).
    Color32 old = this->*slot;
    // In Midnight, `chrome` and `sidebar` are both #121215, so changing `chrome` moves `sidebar`
    // too, unless it was given another colour before. Each follower's key must be a slot, as the
    // pointer is used unchecked. `FOLLOWERS` must not form a circle: slots are written after this
    // loop, so the colours would go on matching and the calls never end.
    for (Follower const& follower : FOLLOWERS) {
        if (follower.leader == key && this->*slot_of(follower.key) == old)
            set_color(follower.key, color);
    }
    this->*slot = color;
    // The new colour is stored unscaled and the slot gets its scaled form, so the translucency
    // survives the change.
    if (see_through_state) {
        if (Translucent const* entry = translucent(slot)) {
            (*see_through_state).*entry->unscaled = color;
            this->*slot = scaled(color, (*see_through_state).*entry->factor);
        }
    }
    // Must come after the slot is written, or a new `bg` would be judged by its old colour.
    is_dark = is_dark_background(bg);
    return true;
}

std::optional<Color32> Theme::resolve(std::string_view text) const
{
    // Text with "#" is never tried as a key, even when it can't be read as a colour.
    if (text.starts_with('#'))
        return parse_color(text);
    return color_at(text);
}

} // namespace wendle_ui::theme
