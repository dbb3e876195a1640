/*
 * Turns media blocks and the lent player state into what strips and cards show, and what the user
 * does on them into requests. Editor::media_players visits the blocks in view through each_media,
 * draws a card for a video and a strip for other media, and returns at most one request. strip_of
 * works out what a strip shows and whether its file plays, and ask_of needs that same flag to
 * choose between Play and Pause.
 */
#include "wendle_editor/media.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gui/ui.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/layout/records.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::media {

namespace {

    // printf rounds to nearest with ties to even on the binary value, which
    // is what the sizes should show.
    std::string with_decimals(double value, int decimals, char const* unit)
    {
        char buffer[64];
        // snprintf cuts off what does not fit, but the longest size, 17179869184.00 GB, is far
        // shorter than the buffer.
        std::snprintf(buffer, sizeof buffer, "%.*f%s", decimals, value, unit);
        return buffer;
    }

    float seconds_of(std::chrono::nanoseconds n)
    {
        return static_cast<float>(std::chrono::duration<double>(n).count());
    }

} // namespace

std::string file_size(std::uint64_t bytes)
{
    constexpr std::uint64_t KB = 1024;
    constexpr std::uint64_t MB = KB * 1024;
    constexpr std::uint64_t GB = MB * 1024;
    double const n = static_cast<double>(bytes);
    // The unit is chosen from the exact count before any rounding, so 1048575 bytes, one short of
    // a megabyte, reads "1024 KB".
    if (bytes < KB)
        return std::to_string(bytes) + " bytes";
    if (bytes < MB)
        return with_decimals(n / static_cast<double>(KB), 0, " KB");
    if (bytes < GB)
        return with_decimals(n / static_cast<double>(MB), 1, " MB");
    return with_decimals(n / static_cast<double>(GB), 2, " GB");
}

bool same_file(std::string_view path, std::filesystem::path const& player)
{
    // The plain text comparison comes first and spares building a path when it matches. The second
    // is lexical: "a//b" equals "a/b", while "./a" and "a" stay different.
    return path == player.native() || std::filesystem::path(path) == player;
}

Strip strip_of(layout::MediaBlock const& block, PlayerState const* player)
{
    Strip out;
    wendle_ui::widgets::PlayerView& view = out.view;
    view.title = block.name;
    view.found = block.path.has_value();
    // False for a null player, so the code after the early return below can use the player without
    // another check.
    bool const mine = player && block.path && same_file(*block.path, player->path);
    if (!block.path)
        view.message = "Not found";
    else if (mine && player->state == PlayState::Failed)
        view.message = player->message;
    if (!mine)
        return out;
    PlayState const s = player->state;
    // A file still opening counts as playing but not as started: its button already asks for a
    // pause, while its position stays at 0.
    view.playing = s == PlayState::Opening || s == PlayState::Playing;
    view.started = s == PlayState::Playing || s == PlayState::Paused || s == PlayState::Finished;
    view.position = view.started ? seconds_of(player->position) : 0.0f;
    // Without a known length the view keeps its default duration.
    if (view.started && player->length)
        view.duration = seconds_of(*player->length);
    // media_players hands this flag back to ask_of, so a press acts on the state the button was
    // drawn with.
    out.playing = view.playing;
    return out;
}

std::optional<MediaAsk> ask_of(
    wendle_ui::widgets::PlayerEvent const& event, layout::MediaBlock const& block, bool playing)
{
    if (!block.path)
        return std::nullopt;
    using Kind = wendle_ui::widgets::PlayerEvent::Kind;
    switch (event.kind) {
    case Kind::Toggle:
        // Pause carries no path, because it concerns whichever file the player holds.
        if (playing)
            return Pause {};
        return Play { *block.path };
    case Kind::Seek: {
        // A slider dragged past its start, or a position that is no number,
        // seeks to the start.
        double const s = std::isnan(event.seconds) ? 0.0 : std::max(static_cast<double>(event.seconds), 0.0);
        return Seek { *block.path, Seconds { s } };
    }
    case Kind::Restart:
        return Restart { *block.path };
    }
    return std::nullopt;
}

std::string video_subtitle(layout::MediaBlock const& block)
{
    if (!block.path)
        return "Not found";
    if (block.size)
        return "Video, " + file_size(*block.size);
    return "Video";
}

} // namespace wendle_editor::media

namespace wendle_editor {

namespace {

    /// Calls `visit(block, line, rect)` for every media block in view, those
    /// inside the columns blocks in view included, in order.
    template<typename Visit> void each_media(std::span<layout::Visible const> lines, float left, Visit const& visit)
    {
        // Columns are entered one level deep: a columns block inside a column's own line is not
        // followed.
        for (layout::Visible const& v : lines) {
            gui::Pos2 const origin { left + v.layout.indent, v.y + v.layout.top };
            if (v.layout.media) {
                layout::MediaBlock const& m = *v.layout.media;
                visit(m, v.line, gui::Rect::from_min_size({ origin.x, origin.y + m.offset_y }, { m.width, m.height }));
            }
            if (!v.layout.columns)
                continue;
            layout::ColumnsBlock const& block = *v.layout.columns;
            for (layout::Column const& column : block.columns) {
                // The column's rectangle is relative to its block, so it moves by the line's
                // origin and the block's offset. The lines inside then count their y from the
                // column's top.
                gui::Rect const r = column.rect.translate({ origin.x, origin.y + block.offset_y });
                for (layout::Visible const& inner : column.lines) {
                    if (!inner.layout.media)
                        continue;
                    layout::MediaBlock const& m = *inner.layout.media;
                    gui::Pos2 const at { r.min.x + inner.layout.indent, r.min.y + inner.y + inner.layout.top };
                    visit(m, inner.line, gui::Rect::from_min_size({ at.x, at.y + m.offset_y }, { m.width, m.height }));
                }
            }
        }
    }

} // namespace

std::optional<media::MediaAsk> Editor::media_players(
    gui::ui::Ui& ui, gui::Rect rect, TextColumn const& column, EditorEnv const& env)
{
    // Each new request replaces the one before, so if several blocks answer in one frame the last
    // one visited wins.
    std::optional<media::MediaAsk> ask;
    wendle_ui::widgets::Kit const kit { env.theme, env.fonts };
    gui::Id const base = gui::id::child(gui::Id { id }, "media");
    bool repaint = false;
    each_media(visible, column.left, [&](layout::MediaBlock const& block, std::size_t line, gui::Rect r) {
        // A line in view can hold a block that lies outside the rectangle. Such a block is not
        // drawn and asks for no repaint.
        if (!r.intersects(rect))
            return;
        // Ids come from the line number, so a widget's state belongs to the line's place and not
        // to the file shown there.
        gui::Id const here = gui::id::child(base, line);
        if (block.video) {
            std::string const subtitle = media::video_subtitle(block);
            std::optional<wendle_ui::widgets::FileAction> action;
            if (block.path)
                action = wendle_ui::widgets::FileAction { wendle_ui::icons::Icon::Play, "Play in your video player" };
            // The path is tested again after the card because the request dereferences it; a card
            // without a file is given no action.
            if (kit.file_card(ui, r, here, wendle_ui::icons::Icon::Film, block.name, subtitle, action) && block.path)
                ask = media::Open { *block.path };
            return;
        }
        media::Strip const strip = media::strip_of(block, env.player);
        if (std::optional<wendle_ui::widgets::PlayerEvent> const event = kit.player(ui, r, here, strip.view)) {
            if (auto made = media::ask_of(*event, block, strip.playing))
                ask = std::move(made);
        }
        // This flag is also set while a file opens, which is why the test after the loop asks for
        // the Playing state before it requests timed repaints.
        repaint = repaint || strip.playing;
    });
    // The position moves while a file plays; a tenth of a second is smooth
    // enough for a clock that shows whole seconds.
    if (repaint && env.player && env.player->state == media::PlayState::Playing)
        ui.ctx().request_repaint_after(0.1);
    return ask;
}

} // namespace wendle_editor
