#pragma once

// The picture cache as the editor's layout and the settings see it: when
// animated pictures play, and what a picture or a PDF page looks like this
// frame.
//
// For now the cache answers from a table its owner fills in (`script`,
// `script_page`, ...), so screens and tests can put a picture in any state;
// decoding, PDF rendering and reference resolution come in behind the same
// calls.

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "gui/texture.hpp"
#include "wendle_ui/images/pdf.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace wendle_fs {
class Fs;
} // namespace wendle_fs

namespace wendle_ui::images {

/// When animated pictures play: always, while pointed at, never.
enum class Play { Always, Hover, Never };

/// The words a Play is stored as, in variant order.
constexpr std::array<std::string_view, 3> words(Play)
{
    return { "always", "hover", "never" };
}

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

/// The colours of a decoded picture: each with its share of the picture
/// (the shares sum to 1), most of the picture first, and its main colour.
struct Palette {
    std::vector<std::pair<gui::Color32, float>> colours;
    std::optional<gui::Color32> main;
    bool operator==(Palette const&) const = default;
};

/// The window's one picture cache. Used on the UI thread only.
class Images {
public:
    Images() = default;
    /// The window's cache; its decoders start when first needed.
    explicit Images(gui::context::Context& ctx);

    /// Drops every picture and lookup, and the known sizes.
    void clear();
    /// Pictures are read through `fs` from now on.
    void set_vault(std::shared_ptr<wendle_fs::Fs> fs);
    std::shared_ptr<wendle_fs::Fs> const& vault() const { return m_vault; }
    /// Sizes in pixels of pictures by path, so layouts can keep room for them
    /// before they are decoded.
    void know_sizes(std::vector<std::pair<std::string, gui::Vec2>> sizes);
    /// The known sizes, in path order.
    std::vector<std::pair<std::string, gui::Vec2>> sizes() const;
    /// How many sizes `sizes` would give, without copying them.
    std::size_t size_count() const { return m_sizes.size(); }
    /// The vault was walked again: names may point elsewhere now.
    void rescanned();
    /// The file changed: whatever was made of it is dropped, so pictures of
    /// it are made again; raises the generation.
    void forget(std::filesystem::path const& file);
    /// When animated pictures play.
    void set_play(Play play) { m_play = play; }
    Play play() const { return m_play; }
    /// How many threads decode pictures, at least one.
    void set_decode_threads(std::size_t count) { m_decode_threads = std::max<std::size_t>(count, 1); }
    std::size_t decode_threads() const { return m_decode_threads; }
    /// Once per frame: takes in what the decoders finished.
    void poll() { }
    /// The window's look is dark (pictures drawn for one look or the other
    /// follow it).
    void set_dark(bool dark) { m_dark = dark; }
    bool dark() const { return m_dark; }

    /// The picture `reference` names, looked for from `base` (the referring
    /// note's folder) and then `root` (the vault's folder). Until pictures are
    /// decoded, a reference nobody put in the table fails with "Pictures in
    /// notes aren't available yet": the file may well be there. `hovered`: the
    /// caller's pointer is over the picture.
    Shown get_with(std::string_view reference, Folder const& base, Folder const& root, bool hovered = false);
    /// The picture's size and colour when known, without loading it.
    std::optional<KnownLook> known_look(std::string_view reference, Folder const& base, Folder const& root) const;
    /// The palette of a decoded picture; none until it was decoded.
    std::optional<Palette> palette(std::string_view reference) const;
    /// The picture's file; none when no file is found.
    std::optional<std::filesystem::path> find(std::string_view reference, Folder const& base, Folder const& root) const;
    /// Marks the picture as under the pointer this frame, so that one set to
    /// play on hover plays.
    void hovering(std::string_view reference, Folder const& base, Folder const& root);
    /// Raised whenever a picture is ready or a size becomes known; layouts of
    /// lines with pictures are redone when it changes.
    std::uint64_t generation() const { return m_generation; }
    /// Page `page` (from 0) of a PDF at `width` physical pixels. Until PDFs are
    /// rendered, a reference nobody put in the table fails with "PDF pages in
    /// notes aren't available yet".
    pdf::PageShown pdf_page(
        std::string_view reference, std::size_t page, float width, Folder const& base, Folder const& root);

    // --- The table the answers come from.
    /// Answer `shown` for `reference` from now on; raises the generation.
    void script(std::string reference, Shown shown);
    void script_look(std::string reference, KnownLook look);
    void script_file(std::string reference, std::filesystem::path file);
    void script_palette(std::string reference, Palette palette);
    void script_page(std::string reference, std::size_t page, pdf::PageShown shown);
    /// The references marked by `hovering` and asked for with `hovered`, in
    /// call order.
    std::vector<std::string> const& hovered() const { return m_hovered; }
    /// Whether `get_with` was ever asked for the reference (each is kept once).
    bool was_asked(std::string_view reference) const { return m_asked.contains(reference); }
    /// The (reference, page, width) of every `pdf_page` call, in call order.
    std::vector<std::tuple<std::string, std::size_t, float>> const& pages_asked() const { return m_pages_asked; }

private:
    std::shared_ptr<wendle_fs::Fs> m_vault;
    std::map<std::string, gui::Vec2, std::less<>> m_sizes;
    std::map<std::string, Shown, std::less<>> m_shown;
    std::map<std::string, KnownLook, std::less<>> m_looks;
    std::map<std::string, std::filesystem::path, std::less<>> m_files;
    std::map<std::string, Palette, std::less<>> m_palettes;
    std::map<std::pair<std::string, std::size_t>, pdf::PageShown> m_pages;
    std::vector<std::string> m_hovered;
    std::set<std::string, std::less<>> m_asked;
    std::vector<std::tuple<std::string, std::size_t, float>> m_pages_asked;
    std::uint64_t m_generation = 0;
    Play m_play = Play::Always;
    std::size_t m_decode_threads = 1;
    bool m_dark = true;
};

/// Asks for the repaint that shows an animation's next frame `delay` seconds
/// from now (nothing without a delay): never sooner than 0.05 seconds, and on
/// a 50 ms grid, so that all animations of a frame are due together.
void schedule_frame(gui::context::Context& ctx, std::optional<double> delay);

} // namespace wendle_ui::images
