/*
 * Runs a frame as one begin_frame followed by one or more passes, each between begin_pass and
 * end_pass. Painting collects clipped shapes in one list per layer; end_pass puts the layers in
 * order, moves their shapes into the output and gathers platform requests, textures and the
 * repaint delay. A pass may ask to be run again, so per-pass state is reset in begin_pass while
 * the output keeps what must outlive a pass. Point buffers of paths circulate between the output,
 * the layers and a spare list to save allocations.
 */
#include "gui/context.hpp"

#include "gui/ui_state.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string_view>

namespace gui::context {

namespace {

    // Events the frame already made all of: the pointer is where they put it.
    bool moved_only(input::Event const& event)
    {
        return std::holds_alternative<input::PointerMovedEvent>(event)
            || std::holds_alternative<input::MouseMovedEvent>(event);
    }

} // namespace

Context::Context()
    : m_textures(std::make_shared<TextureManager>())
    , m_ui(std::make_shared<ui_state::UiState>())
{
    // Kept storage: asking for a repaint never allocates inside a frame.
    m_repaint_causes.reserve(REPAINT_CAUSES_MAX);
}

// Built on first use, at the scale the input has by then. begin_pass may replace the object when
// new definitions wait, so don't keep the reference across passes.
fonts::Fonts& Context::fonts()
{
    if (!m_fonts)
        m_fonts = std::make_unique<fonts::Fonts>(fonts::FontDefinitions::system_default(), m_input.pixels_per_point);
    return *m_fonts;
}

// Takes effect in the next begin_pass, so a pass under way keeps one set of fonts. A second call
// before then replaces the first.
void Context::set_fonts(fonts::FontDefinitions definitions)
{
    m_pending_fonts = std::move(definitions);
}

// NaN and infinity leave the old zoom in place, and 8 becomes 5. begin_pass multiplies it with the
// native scale: native 2 at zoom 1.5 gives 3 pixels per point.
void Context::set_zoom_factor(float zoom)
{
    if (std::isfinite(zoom))
        m_zoom_factor = std::clamp(zoom, 0.2f, 5.0f);
}

void Context::add_plugin(std::shared_ptr<Plugin> plugin)
{
    assert(plugin && "a plugin is required");
    m_plugins.push_back(plugin);
    plugin->setup(*this);
}

void Context::begin_frame(input::RawInput& raw, output::FullOutput& out)
{
    // Must come before the clear, which would drop the paths together with their point buffers.
    keep_points(out.shapes);
    out.clear();
    for (auto& plugin : m_plugins)
        plugin->input_hook(raw);
    if (!m_carried.empty()) {
        // Carried events are older than the new ones, so they go in front to keep typing in order.
        // The plugins' input hooks have already run and don't see them here.
        raw.events.insert(
            raw.events.begin(), std::make_move_iterator(m_carried.begin()), std::make_move_iterator(m_carried.end()));
        m_carried.clear();
    }
    ++m_frame_nr;
    m_platform.clear();
    m_commands.clear();
    m_repaint_delay = output::NO_REPAINT;
    m_woken = m_repaint_signal->take(); // this frame is the one asked for
    m_pass_index = 0;
    if (raw.max_texture_side)
        m_textures->set_max_texture_side(*raw.max_texture_side);
    if (!m_atlas_created) {
        // Untextured shapes sample the atlas's white texel; until fonts provide
        // the atlas, a single white texel stands in for it.
        if (!m_textures->meta(texture::DEFAULT_TEXTURE))
            m_textures->set_whole(texture::DEFAULT_TEXTURE, "font atlas",
                texture::ColorImage(1, 1, color::Color32::WHITE),
                { texture::TextureFilter::Linear, texture::TextureFilter::Linear, texture::TextureWrap::ClampToEdge });
        m_atlas_created = true;
    }
}

// The marks for consumed events go by the same index, so both sides must drop the entry together.
void Context::erase_event(std::size_t index)
{
    m_input.erase_event(index);
    m_ui->erase_consumed(index);
}

void Context::drop_typing()
{
    std::size_t const shown = m_input.events().size();
    // One index covers the shown events and then the kept ones: with 3 shown and 2 kept, 4 and 3
    // are the kept ones. Going backwards leaves the entries still to be visited in place when one
    // is erased, and keeps `shown` right until the kept ones are done.
    for (std::size_t i = shown + m_input.kept().size(); i-- > 0;) {
        input::Event const& e = i < shown ? m_input.events()[i] : m_input.kept()[i - shown];
        auto const* key = std::get_if<input::KeyEvent>(&e);
        // Key releases stay; other keyboard events go.
        if (input::from_keyboard(e) && !(key && !key->pressed))
            erase_event(i);
    }
}

void Context::put_event_first(input::Event event)
{
    m_input.put_event_first(std::move(event));
    // Shifts the consumed marks along with the events, which now sit one place later.
    m_ui->put_consumed_first();
}

// All or nothing: one event from `index` on that is neither keyboard input nor pointer movement,
// such as a click, leaves the whole list as it was. Works in the first pass only, the one in which
// end_pass looks at the kept events and carries over those nobody consumed.
void Context::keep_events_after_focus_move(std::size_t index)
{
    if (m_pass_index != 0)
        return;
    std::span<input::Event const> const shown = m_input.events();
    if (index >= shown.size())
        return;
    for (std::size_t i = index; i < shown.size(); ++i) {
        if (!input::from_keyboard(shown[i]) && !moved_only(shown[i]))
            return;
    }
    m_input.keep_from(index);
}

void Context::begin_pass(input::RawInput& raw, bool first)
{
    if (!first)
        ++m_pass_index;
    ++m_pass_nr;
    m_discard_requested = false;
    // A pass that was thrown away is run again, asking again for what it asked.
    m_repaint_causes.clear();
    if (first) {
        // A missing, zero, negative or non-finite scale leaves the last good one in force.
        float native = raw.viewport.native_pixels_per_point.value_or(m_native_pixels_per_point);
        if (native > 0.0f && std::isfinite(native))
            m_native_pixels_per_point = native;
        if (raw.viewport.system_theme)
            m_system_theme = raw.viewport.system_theme;
    }
    // Comes before the fonts, which take their scale from the input it updates.
    m_input.begin_pass(raw, m_native_pixels_per_point * m_zoom_factor, first);
    if (m_pending_fonts) {
        m_fonts = std::make_unique<fonts::Fonts>(std::move(*m_pending_fonts), m_input.pixels_per_point);
        m_pending_fonts.reset();
    }
    if (m_fonts)
        m_fonts->set_pixels_per_point(m_input.pixels_per_point);
    // Empties the lists but keeps the entries, so their storage serves the next pass. A layer that
    // stays empty is removed in end_pass.
    for (LayerShapes& layer : m_graphics) {
        keep_points(layer.shapes);
        layer.shapes.clear();
    }
    m_ui->begin_pass(*this, first);
    for (auto& plugin : m_plugins)
        plugin->on_begin_pass(*this);
}

// Finds the layer's list or creates it. A new layer goes last in the order, unless move_to_top has
// already given it a place there.
Context::LayerShapes& Context::layer_shapes(layer::LayerId layer)
{
    for (LayerShapes& entry : m_graphics) {
        if (entry.layer == layer)
            return entry;
    }
    m_graphics.push_back({ layer, {} });
    if (std::find(m_layer_order.begin(), m_layer_order.end(), layer) == m_layer_order.end())
        m_layer_order.push_back(layer);
    return m_graphics.back();
}

// Hands out a spare buffer, emptied but with its capacity, or a new vector when none is left.
// keep_points is what fills the spares.
std::vector<math::Pos2> Context::take_points()
{
    if (m_spare_points.empty())
        return {};
    std::vector<math::Pos2> points = std::move(m_spare_points.back());
    m_spare_points.pop_back();
    points.clear();
    return points;
}

// Moves the points out of the path shapes and so leaves those shapes without any: call it only on
// lists about to be discarded. Paths inside a KeptShapes are not reached; recycle handles those.
void Context::keep_points(std::vector<shape::ClippedShape>& shapes)
{
    // Bounded, so one frame of many paths does not hold its memory for good.
    constexpr std::size_t MAX_SPARE = 4096;
    for (shape::ClippedShape& clipped : shapes) {
        if (m_spare_points.size() >= MAX_SPARE)
            return;
        if (auto* path = std::get_if<shape::PathShape>(&clipped.shape.value); path && path->points.capacity() > 0)
            m_spare_points.push_back(std::move(path->points));
    }
}

// The index serves set_shape later in the same pass, for instance to fill in a background once its
// size is known. It goes stale when keep_shapes or take_layer_shapes removes the shape.
std::size_t Context::add_shape(layer::LayerId layer, shape::ClippedShape shape)
{
    auto& shapes = layer_shapes(layer).shapes;
    shapes.push_back(std::move(shape));
    return shapes.size() - 1;
}

void Context::set_shape(layer::LayerId layer, std::size_t index, shape::ClippedShape shape)
{
    auto& shapes = layer_shapes(layer).shapes;
    assert(index < shapes.size() && "no shape at this index in this pass");
    // With asserts compiled out, an index past the end is ignored.
    if (index < shapes.size())
        shapes[index] = std::move(shape);
}

// Take the mark before painting and give it to keep_shapes afterwards to collect what was added in
// between.
std::size_t Context::shape_mark(layer::LayerId layer)
{
    return layer_shapes(layer).shapes.size();
}

// Folds the shapes from `mark` on into one holder shape. With 8 shapes and mark 3, shapes 3 to 7
// move into the holder and the layer is left with 4. Indices from 3 on then no longer name the
// same shapes. Nothing painted since the mark gives an empty result and adds no holder.
shape::KeptShapes Context::keep_shapes(layer::LayerId layer, std::size_t mark)
{
    auto& shapes = layer_shapes(layer).shapes;
    if (mark >= shapes.size())
        return shape::KeptShapes::of({});
    std::vector<shape::ClippedShape> taken(std::make_move_iterator(shapes.begin() + static_cast<std::ptrdiff_t>(mark)),
        std::make_move_iterator(shapes.end()));
    shapes.resize(mark);
    // Where they lie is already in each one's own clip: the holder's covers them all and cuts nothing.
    math::Rect clip = math::Rect::nothing();
    for (shape::ClippedShape const& c : taken)
        clip = clip.union_with(c.clip_rect);
    shape::KeptShapes kept = shape::KeptShapes::of(std::move(taken));
    shapes.push_back({ clip, kept });
    return kept;
}

void Context::recycle(shape::KeptShapes&& kept)
{
    std::shared_ptr<const std::vector<shape::ClippedShape>> shapes = std::move(kept.shapes);
    kept = {};
    // A count of 1 means only this function still holds the list. If a layer or an output shares
    // it, the points must stay, as they may still be painted.
    if (shapes && shapes.use_count() == 1) {
        // The list was made changeable (`KeptShapes::of`) and nothing else sees it.
        keep_points(const_cast<std::vector<shape::ClippedShape>&>(*shapes));
    }
}

// No value means the layer has no entry; an entry without shapes gives an empty list. A layer
// emptied here leaves the order in end_pass unless something is added to it again.
std::optional<std::vector<shape::ClippedShape>> Context::take_layer_shapes(layer::LayerId layer)
{
    for (LayerShapes& entry : m_graphics) {
        if (entry.layer == layer)
            return std::exchange(entry.shapes, {});
    }
    return std::nullopt;
}

void Context::append_layer_shapes(layer::LayerId layer, std::vector<shape::ClippedShape> shapes)
{
    // Returns before layer_shapes, which would otherwise create an entry for the layer.
    if (shapes.empty())
        return;
    auto& list = layer_shapes(layer).shapes;
    if (list.empty()) {
        list = std::move(shapes);
        return;
    }
    list.reserve(list.size() + shapes.size());
    for (shape::ClippedShape& s : shapes)
        list.push_back(std::move(s));
}

// Also accepts a layer with no shapes yet; layer_shapes then finds it in the order and doesn't add
// it twice. If it is still unpainted at the end of the pass, it loses its place.
void Context::move_to_top(layer::LayerId layer)
{
    auto it = std::find(m_layer_order.begin(), m_layer_order.end(), layer);
    if (it != m_layer_order.end())
        m_layer_order.erase(it);
    m_layer_order.push_back(layer);
}

Painter Context::layer_painter(layer::LayerId layer)
{
    return Painter(*this, layer, m_input.screen_rect);
}

Painter Context::debug_painter()
{
    return layer_painter(layer::LayerId::debug());
}

void Context::request_repaint_after(double seconds, std::source_location where)
{
    // NaN must be turned away here: std::max(0.0, NaN) gives 0.0, which would ask for a frame at
    // once.
    if (std::isnan(seconds))
        return;
    ++m_repaint_requests;
    auto same = [&](std::source_location const& kept) {
        return kept.line() == where.line() && std::string_view(kept.file_name()) == where.file_name();
    };
    // Compares with the last cause only, so repeated calls from one line are listed once, while A,
    // B, A is listed as three. The counter above counts them all.
    if (m_repaint_causes.size() < REPAINT_CAUSES_MAX && (m_repaint_causes.empty() || !same(m_repaint_causes.back())))
        m_repaint_causes.push_back(where);
    // The shortest wait wins: 0.5, 0.1 and 2 give 0.1, and a negative one counts as 0.
    m_repaint_delay = std::min(m_repaint_delay, std::max(0.0, seconds));
}

// Only sets a flag. The current pass still runs to its end, where end_pass checks whether another
// pass is left.
void Context::request_discard(char const* /*reason*/)
{
    m_discard_requested = true;
}

void Context::send_viewport_cmd(output::ViewportCommand command)
{
    m_commands.push_back(std::move(command));
}

// Fills in only when nothing set the IME in this pass, with the last known output or, without one,
// the whole screen.
void Context::keep_ime_on()
{
    if (!m_platform.ime)
        m_platform.ime = m_last_ime.value_or(output::ImeOutput { m_input.screen_rect, m_input.screen_rect });
}

void Context::end_pass(output::FullOutput& out)
{
    // The plugins and the focus ring may still paint, so both come before empty layers are dropped
    // and the lists are moved out.
    for (auto& plugin : m_plugins)
        plugin->on_end_pass(*this);
    m_ui->paint_focus_ring(*this);

    // Layers not painted in this pass leave the order; shown again later they come back on top.
    std::erase_if(m_graphics, [](LayerShapes const& entry) { return entry.shapes.empty(); });
    std::erase_if(m_layer_order, [this](layer::LayerId const& id) {
        return std::none_of(m_graphics.begin(), m_graphics.end(), [&](const LayerShapes& e) { return e.layer == id; });
    });

    // An earlier pass of this frame may have left shapes here; only the last pass's are to be
    // shown.
    keep_points(out.shapes);
    out.shapes.clear();
    out.layers.clear();
    // By order, sublayers right above their parents; layer opacity and transforms applied.
    m_ui->order_layers(m_layer_order, m_paint_order);
    std::array<std::size_t, 2> const atlas = m_fonts ? m_fonts->atlas_size() : std::array<std::size_t, 2> { 1, 1 };
    for (layer::LayerId const& id : m_paint_order) {
        LayerShapes& entry = layer_shapes(id);
        m_ui->apply_layer_effects(id, entry.shapes, m_input.pixels_per_point, atlas);
        auto begin = static_cast<std::uint32_t>(out.shapes.size());
        for (shape::ClippedShape& s : entry.shapes)
            out.shapes.push_back(std::move(s));
        // Each range is half-open: layers of 3 and 2 shapes get 0 to 3 and 3 to 5.
        out.layers.push_back({ id, begin, static_cast<std::uint32_t>(out.shapes.size()) });
    }
    m_ui->end_pass(*this, out);
    // Limited to the first pass, so that a repeated pass doesn't carry the same keys twice. The
    // consumed marks count the shown events first, hence `from + i`.
    if (m_pass_index == 0) {
        // Typed after the focus moved, and taken by nobody before it did.
        std::size_t const from = m_input.events().size();
        std::span<input::Event const> const kept = m_input.kept();
        for (std::size_t i = 0; i < kept.size(); ++i) {
            // What the keyboard typed: kept for the next frame when the focus moves.
            if (input::from_keyboard(kept[i]) && !m_ui->event_consumed(from + i))
                m_carried.push_back(kept[i]);
        }
        // Without this, the carried keys would wait for the next input. It has to come before the
        // delay is merged into the output below.
        if (!m_carried.empty())
            request_repaint();
    }

    out.platform_output.cursor_icon = m_platform.cursor_icon;
    // Written only when set, so text copied in an earlier pass survives a later one that copies
    // nothing. Cursor and IME follow the last pass.
    if (m_platform.copied_text)
        out.platform_output.copied_text = std::move(m_platform.copied_text);
    out.platform_output.ime = m_platform.ime;
    if (m_platform.ime)
        m_last_ime = m_platform.ime;
    m_platform.clear();
    for (auto& command : m_commands)
        out.viewport_commands.push_back(std::move(command));
    m_commands.clear();
    // Were MAX_PASSES 2, pass 0 could be followed by another and pass 1 could not.
    bool another_pass = m_discard_requested && m_pass_index + 1 < MAX_PASSES;
    if (m_discard_requested && !another_pass)
        m_repaint_delay = 0.0; // out of passes: settle in the next frame
    if (!another_pass && m_repaint_signal->pending())
        m_repaint_delay = 0.0; // asked for while this frame ran: it may have missed what changed
    out.repaint_delay = std::min(out.repaint_delay, m_repaint_delay);
    m_repaint_delay = output::NO_REPAINT;
    // Runs before the delta is taken, so texture changes it makes leave with this pass. The atlas
    // size is read afterwards for the same reason.
    if (m_fonts)
        m_fonts->end_frame(*m_textures);
    m_textures->take_delta_into(out.textures_delta);
    out.pixels_per_point = m_input.pixels_per_point;
    if (m_fonts)
        out.font_atlas_size = m_fonts->atlas_size();
    out.passes = m_pass_index + 1;

    // Comes last, so the hooks get the finished output of the pass. They run once per pass, not
    // once per frame.
    for (auto& plugin : m_plugins)
        plugin->output_hook(out);
}

} // namespace gui::context
