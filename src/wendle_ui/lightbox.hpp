#pragma once

// The full-window viewer: a note's pictures, one of its rendered blocks or
// the pages of a PDF, fitted into the window, zoomed about the pointer,
// panned and stepped through. It holds no textures: every frame it asks the
// picture cache or the block registry for what to paint.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/math.hpp"
#include "gui/texture.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace wendle_ui::images {
class Images;
} // namespace wendle_ui::images
namespace wendle_ui::diagrams {
class Diagrams;
} // namespace wendle_ui::diagrams
namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme
namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts

namespace wendle_ui::lightbox {

/// One rendered block as the note editor rendered it (language, source,
/// layout width and scale), so that the viewer hits the same cached picture.
struct DiagramShown {
    /// The layout width the block was rendered for, in points.
    std::optional<float> width;
    std::shared_ptr<std::string const> lang;
    std::shared_ptr<std::string const> source;
    float scale = 1.0f;

    bool operator==(DiagramShown const&) const = default;
};

/// A sharper rendering of part of a block: the part (min x, min y, max x,
/// max y in the block's own points) and its size in pixels.
struct SharpAsk {
    std::array<float, 4> rect {};
    std::array<std::uint32_t, 2> pixels {};
    bool operator==(SharpAsk const&) const = default;
};

/// What the viewer draws with, for one frame.
struct Surroundings {
    images::Images& images;
    diagrams::Diagrams& diagrams;
    theme::Theme const& theme;
    fonts::FontSet const& fonts;
    /// The vault's folder, where references are looked for after the note's.
    std::optional<std::filesystem::path> root;
};

/// The title of a block of language `lang`: its first letter upper-cased,
/// or "Diagram" without a language.
std::string block_title(std::string_view lang);
/// The title of a picture or PDF: its reference after the last "/".
std::string_view picture_title(std::string_view reference);

class Lightbox {
public:
    /// The note's pictures, the `index`th first, references read from `from`
    /// (the note's folder).
    static Lightbox of_pictures(
        std::vector<std::string> pictures, std::size_t index, std::optional<std::filesystem::path> from);
    /// The note's rendered blocks, the `index`th first (the last when past it).
    static Lightbox of_diagrams(std::vector<DiagramShown> diagrams, std::size_t index);
    /// A PDF at page `page` (from 0).
    static Lightbox of_pdf(std::string reference, std::size_t page, std::optional<std::filesystem::path> from);
    /// One picture file.
    static Lightbox of(std::filesystem::path const& picture);

    /// One frame, drawn above the rest of the window; false when it closes
    /// (Escape, the close button, a click beside the item).
    bool show(gui::context::Context& ctx, Surroundings const& around);
    /// Takes its keys out of the frame's input: Escape (false: it closes)
    /// and the arrows. The window calls it before anything is drawn, so no
    /// part of it beneath, the keyboard's focus wherever it is, sees them;
    /// `show` takes what is left.
    bool take_keys(gui::context::Context& ctx);

    /// The part of the drawn block `drawn` (at scale `scale`) that the window
    /// `window` shows, asked through `get` only once the view has been still
    /// for 0.15 seconds; the last part shown stays until the new one is ready.
    std::optional<std::pair<SharpAsk, gui::TextureId>> sharp_part(gui::context::Context& ctx, float scale,
        gui::Rect const& drawn, gui::Rect const& window,
        std::function<std::optional<gui::TextureId>(SharpAsk const&)> const& get);

    /// One step back (-1) or forward (+1) through the pictures, blocks or
    /// pages.
    void step(int by);

    std::vector<std::string> const& pictures() const { return m_pictures; }
    std::vector<DiagramShown> const& diagrams() const { return m_diagrams; }
    std::optional<std::filesystem::path> const& from() const { return m_from; }
    std::size_t index() const { return m_index; }
    /// The reference of the picture or PDF shown (empty for a block).
    std::filesystem::path shown() const
    {
        if (m_pictures.empty() || (!m_diagrams.empty() && !m_pdf))
            return {};
        return m_pictures[m_pdf ? 0 : std::min(m_index, m_pictures.size() - 1)];
    }
    bool pdf() const { return m_pdf; }
    std::optional<std::size_t> pages() const { return m_pages; }
    std::optional<float> zoom() const { return m_zoom; }
    gui::Vec2 pan() const { return m_pan; }
    std::optional<SharpAsk> const& wanted() const { return m_want; }
    std::optional<SharpAsk> const& asked() const { return m_asked; }
    std::optional<SharpAsk> const& shown_part() const { return m_shown; }
    /// The scale the last frame drew at, for tests.
    float drawn_scale() const { return m_drawn_scale; }
    /// The rectangle the last frame drew the item in, for tests.
    std::optional<gui::Rect> drawn_rect() const { return m_drawn_rect; }

private:
    struct Item;
    Item find(gui::context::Context& ctx, Surroundings const& around);
    /// How many items there are to step through, for the counter and arrows;
    /// none for a PDF whose page count is not known.
    std::optional<std::size_t> count() const;
    void reset_view();

    std::vector<std::string> m_pictures;
    std::vector<DiagramShown> m_diagrams;
    std::optional<std::filesystem::path> m_from;
    std::size_t m_index = 0;
    bool m_pdf = false;
    std::optional<std::size_t> m_pages;
    std::optional<float> m_zoom;
    gui::Vec2 m_pan;
    std::optional<SharpAsk> m_want;
    std::optional<SharpAsk> m_asked;
    std::optional<SharpAsk> m_shown;
    double m_since = 0.0;
    float m_drawn_scale = 0.0f;
    std::optional<gui::Rect> m_drawn_rect;
};

} // namespace wendle_ui::lightbox
