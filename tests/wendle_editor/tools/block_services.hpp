/*
 * Gives the preview window what a note with drawn blocks needs, without a real diagram renderer,
 * picture decoder or network fetch. One call to script, made on the first frame when a gui context
 * exists, writes a temporary vault, fills the size and diagram tables under the exact source
 * strings the samples contain, and replaces the caller's image store with one fed by a local
 * decoder. It then waits until three pictures have left their loading state, so the first paint
 * finds them, and leaves one decode waiting on a shared Hold. The destructor releases that Hold.
 */
#pragma once
// The editor preview's block services: a real highlighter, and block
// renderers, formula sizes and pictures answered from tables filled with
// drawn stand-in pictures, so the samples "formulas", "pictures" and "cards"
// show code colours, diagrams in every state, formulas, pictures, a PDF page,
// a media card and a video thumbnail.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "gui/context.hpp"
#include "gui/texture.hpp"
#include "support/fake_renderer.hpp"
#include "support/synced_fs.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/embed/embeds.hpp"
#include "wendle_editor/highlight/highlighter.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/math.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace editor_preview {

// The fenced and dollar sources here are lookup keys: script enters the same strings in its
// tables, so a change to one has to be made in both places. Two sources have no entry there:
// sequenceDiagram gets no scripted state, and \oops{x} has neither a size nor a picture.
constexpr char const* FORMULAS = "# Formulas and fenced blocks\n"
                                 "Euler's identity $e^{i\\pi} + 1 = 0$ sits in the line, a fraction "
                                 "$\\frac{a+b}{2}$ makes its row taller, and $x$ stays small.\n"
                                 "## The area $\\int_0^r 2\\pi t\\,dt$ in a heading\n"
                                 "A formula that can't be drawn: $\\oops{x}$ is marked.\n"
                                 "```python\n"
                                 "def water(bed):\n"
                                 "    # deep and rare\n"
                                 "    return bed.dry(level=3)\n"
                                 "```\n"
                                 "```mermaid\n"
                                 "graph LR\n"
                                 "A-->B\n"
                                 "```\n"
                                 "```mermaid\n"
                                 "sequenceDiagram\n"
                                 "```\n"
                                 "```mermaid\n"
                                 "graph oops\n"
                                 "```\n"
                                 "$$\n"
                                 "\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}\n"
                                 "$$\n";

constexpr char const* PICTURES = "![[garden.png|400]]\n"
                                 "![[tower.png|60]]\n"
                                 "![[seedlings.png|300]]\n";

// script writes a plan.pdf into the vault but no beds.jpg. The id in the watch link is the one
// inside THUMBNAIL, so the two have to change together.
constexpr char const* CARDS = "![[beds.jpg]]\n"
                              "![[plan.pdf|280]]\n"
                              "![[clip.mp4]]\n"
                              "https://www.youtube.com/watch?v=dQw4w9WgXcQ\n";

/// Embeds of a small vault the preview writes to a temporary folder: a note,
/// its section, a missing note, a code file and a board's text card; then a
/// math block. Folded front matter sums up the properties above them.
constexpr char const* EMBEDS = "---\n"
                               "tags: [garden, plan]\n"
                               "color: green\n"
                               "status: sowing\n"
                               "beds:\n"
                               "---\n"
                               "![[Old plans]]\n"
                               "![[Seeds#Beans]]\n"
                               "![[water.py]]\n"
                               "![[Garden.canvas#^compost]]\n"
                               "![[Seeds]]\n"
                               "\n"
                               "$$\n"
                               "\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}\n"
                               "$$\n";

// Used twice by the preview: parse accepts the names listed here, and update builds a
// BlockServices for them. A name added here also needs its text in main, which otherwise falls
// back to the default note.
inline bool draws_blocks(std::string_view sample)
{
    return sample == "formulas" || sample == "pictures" || sample == "cards" || sample == "embeds";
}

/// The files the embeds sample shows, in a folder of their own.
struct SampleVault {
    // The folder is named after the object's own address, so two vaults alive in one process never
    // share one. Copying is deleted, which also rules out moving, so the folder has a single owner
    // to remove it.
    SampleVault()
        : root(std::filesystem::temp_directory_path()
            / ("wendle_preview_vault_" + std::to_string(reinterpret_cast<std::uintptr_t>(this))))
    {
        std::filesystem::create_directories(root);
        put("Seeds.md",
            "---\nsown: 2026\n---\n\n# Seeds\nSow under glass in **March**, out in May.\n## Beans\n"
            "- Blue Lake, two rows\n- Borlotti by the fence\n### Supports\nHazel poles, tied at the top.\n"
            "## Peas\nKelvedon Wonder\n");
        put("water.py", "def water(bed):\n    # deep and rare\n    return bed.dry(level=3)\n");
        put("Garden.canvas",
            R"({"nodes":[{"id":"compost","type":"text","text":"**Compost** turns in *May*\n- greens\n- browns",)"
            R"("x":0,"y":0,"width":200,"height":120}]})");
        // The order matters: the folder has to exist before the file system is opened on it, and
        // the three files have to be written before the scan. Whatever is put in the folder later,
        // such as the pictures, can't be in the tree scanned here.
        fs = std::make_unique<wendle_fs::disk::DiskFs>(root);
        resolver = wendle_core::vault::Resolver(root, wendle_core::vault::scan_in(*fs).tree);
    }
    ~SampleVault()
    {
        // The error_code overload reports a failed removal instead of throwing, because an
        // exception leaving a destructor would end the process. The result is ignored, so at worst
        // the folder stays in the temporary directory.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    SampleVault(SampleVault const&) = delete;
    SampleVault& operator=(SampleVault const&) = delete;

    // Replaces a file of the same name. It creates no folders, so a name with a subfolder needs
    // that folder first, and a failed write goes unreported. The text is written by its length, so
    // NUL bytes inside it reach the file.
    void put(std::string const& name, std::string const& text) { std::ofstream(root / name) << text; }

    std::filesystem::path root;
    std::unique_ptr<wendle_fs::disk::DiskFs> fs;
    wendle_core::vault::Resolver resolver;
};

struct BlockServices {
    std::optional<wendle_editor::highlight::Highlighter> highlighter;
    wendle_ui::diagrams::Diagrams diagrams;
    wendle_test::FormulaTable sizes;
    // Initialised from sizes, so it has to stay declared below it: members are constructed in the
    // order of their declaration.
    wendle_ui::math::Measures math { sizes.layouter() };
    wendle_editor::embed::Embeds embeds;
    std::optional<SampleVault> vault;

    /// Fills the tables; once, on the first frame.
    void script(gui::Context& ctx, wendle_ui::theme::Theme const& theme, wendle_ui::images::Images& images)
    {
        namespace dia = wendle_ui::diagrams;
        namespace shown = wendle_ui::images::shown;
        using wendle_ui::math::Metrics;
        // When no highlighter can be made the optional stays empty, and the preview then hands the
        // editor a null pointer in its place.
        if (auto made = wendle_editor::highlight::Highlighter::create(ctx))
            highlighter.emplace(std::move(*made));
        // Comes before the pictures below, which take their folder from vault->root.
        vault.emplace();

        gui::Color32 const ink = theme.text;
        for (char const* lang : { "mermaid", "math", "math-inline" })
            diagrams.register_renderer(wendle_test::fake_renderer(lang));
        // The key is the fence's content without its last newline. The 360 by 150 size repeats the
        // dimensions of the image that diagram draws, so the picture is shown undistorted only
        // while both agree.
        diagrams.script_for_testing("mermaid", "graph LR\nA-->B",
            dia::diagram_state::Ready { diagram(ctx, theme), false, 1.0 / 24.0, { 360.0f, 150.0f } });
        diagrams.script_for_testing("mermaid", "graph oops",
            dia::diagram_state::Failed {
                std::make_shared<std::string const>("Parse error on line 1: unexpected 'oops'") });

        struct Inline {
            char const* source;
            Metrics extent;
            bool display;
        };
        // The display formula keeps the newline after the opening dollars and the one before the
        // closing dollars, since the block's source includes both. A key without them would be a
        // different string.
        Inline const formulas[] = {
            { "e^{i\\pi} + 1 = 0", { 5.6f, 0.85f, 0.1f }, false },
            { "\\frac{a+b}{2}", { 2.4f, 1.45f, 0.95f }, false },
            { "x", { 0.6f, 0.45f, 0.0f }, false },
            { "\\int_0^r 2\\pi t\\,dt", { 4.2f, 1.1f, 0.45f }, false },
            { "\n\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}\n", { 9.0f, 1.5f, 1.2f }, true },
        };
        for (Inline const& f : formulas) {
            // One extent feeds both the size table and the picture's dimensions, so the room kept
            // for a formula and its image stay in step. For the fraction, 2.4 * 18.4 + 2.3 = 46.46
            // gives a width of 47 pixels, and 1.45 + 0.95 = 2.4 gives the same height.
            sizes.set(f.source, f.display, f.extent);
            auto const w = static_cast<std::size_t>(std::ceil(f.extent.width * 18.4f + 2.3f));
            auto const h = static_cast<std::size_t>(std::ceil((f.extent.height + f.extent.depth) * 18.4f + 2.3f));
            diagrams.script_for_testing(f.display ? "math" : "math-inline", f.source,
                dia::diagram_state::Ready {
                    formula(ctx, w, h, ink), false, 1.0 / 24.0, { static_cast<float>(w), static_cast<float>(h) } });
        }

        // The pictures are files of the sample vault, drawn by a stand-in
        // decoder at the sizes a large photo would have, and brought to the
        // state each sample shows before the first frame is painted.
        images = wendle_ui::images::Images(ctx);
        pictures = std::make_shared<wendle_test::SyncedFs>(vault->root);
        // Each file holds its own name as its content. sample_picture reads that text to choose
        // what to draw, so nothing has to parse a real picture format.
        for (char const* name : { "garden.png", "tower.png", "seedlings.png", "plan.pdf" })
            (void)pictures->write(*wendle_fs::VPath::parse(name), name);
        pictures->on_the_way["sprouts.png"] = { 1600.0f, 900.0f };
        images.set_vault(pictures);
        auto const hold = std::make_shared<Hold>();
        held = hold;
        images.set_decoders({ .decode
            = [hold](wendle_fs::Fs const& fs, wendle_fs::VPath const& path) { return sample_picture(*hold, fs, path); },
            .palette =
                [](std::span<gui::Color32 const>) {
                    return wendle_ui::swatches::Palette { { { gui::Color32::from_rgb(120, 165, 100), 1.0f } },
                        gui::Color32::from_rgb(120, 165, 100) };
                } });
        // The returned word is the content sample_picture looks for when it draws the 320 by 180
        // picture, so the video card needs no network.
        images.set_fetcher([](std::string_view) -> tl::expected<std::string, std::string> { return "thumbnail"; });
        gui::TextureId const plan = photo(ctx, "plan", 280, 196, { 250, 250, 246 }, { 225, 225, 215 });
        // Only the first page, index 0, is ready; every other page reports that it is loading. The
        // 0.7 is the picture's height over its width, 196 / 280.
        images.set_pdf_pages([plan](std::filesystem::path const&, std::size_t page, float) {
            if (page == 0)
                return wendle_ui::images::pdf::PageShown { wendle_ui::images::pdf::page_shown::Ready {
                    plan, 3, 0.7f } };
            return wendle_ui::images::pdf::PageShown { wendle_ui::images::pdf::page_shown::Loading {} };
        });
        wendle_ui::images::Folder const top(vault->root);
        for (std::string_view ready : { std::string_view("garden.png"), std::string_view("tower.png"), THUMBNAIL }) {
            // A bound only a hung decoder reaches.
            for (int round = 0; round < 64; ++round) {
                // Only the loading state keeps the loop going, so a picture that failed ends it as
                // well. Otherwise it waits up to 20 seconds for a result, and poll takes it in
                // before the next look.
                if (!std::holds_alternative<shown::Loading>(images.get_with(ready, top, top)))
                    break;
                images.wait_for_result(std::chrono::seconds(20));
                images.poll();
            }
        }
        // Its decoding holds: it stays on its way.
        (void)images.get_with("seedlings.png", top, top);
    }

    /// The pictures' storage: a synced vault that announced "sprouts.png".
    std::shared_ptr<wendle_test::SyncedFs> pictures;

    static constexpr std::string_view THUMBNAIL = "https://i.ytimg.com/vi/dQw4w9WgXcQ/mqdefault.jpg";

    // Wakes the decode still waiting in sample_picture. In Preview the services are declared after
    // the image store and so are destroyed before it, which ends the wait before the store goes.
    // If no decoder holds the Hold any more, lock returns null and nothing is left to wake.
    ~BlockServices()
    {
        if (auto const hold = held.lock()) {
            std::lock_guard lock(hold->lock);
            // Set under the mutex, so the waiting thread can't test the flag, find it false and
            // then miss the notification.
            hold->released = true;
            hold->changed.notify_all();
        }
    }
    BlockServices() = default;
    BlockServices(BlockServices const&) = delete;
    BlockServices& operator=(BlockServices const&) = delete;

private:
    // Channels run from 0 to 255. mix narrows its result to a byte without clamping, so values
    // outside that range would wrap.
    struct Rgb {
        int r, g, b;
    };
    // Holds the one picture that stays loading until the services go.
    struct Hold {
        std::mutex lock;
        std::condition_variable changed;
        bool released = false;
    };
    // Weak because the decoder's lambda owns the Hold. A decode still running when the services
    // are destroyed keeps its mutex and condition alive through that lambda.
    std::weak_ptr<Hold> held;

    // Chooses by the file's content, not by its path. An unreadable file counts as an empty name
    // and, like seedlings.png, takes the last branch: it blocks the calling thread until the
    // services go or 60 seconds pass, and then returns an error.
    static wendle_ui::images::Decoded sample_picture(Hold& hold, wendle_fs::Fs const& fs, wendle_fs::VPath const& path)
    {
        auto const text = fs.read(path);
        std::string const name = text ? *text : std::string();
        gui::ColorImage image;
        if (name == "garden.png") {
            image = photo_image(2000, 1000, { 70, 140, 90 }, { 230, 200, 120 });
        } else if (name == "tower.png") {
            image = photo_image(300, 1400, { 90, 120, 200 }, { 220, 230, 240 });
        } else if (name == "thumbnail") {
            image = photo_image(320, 180, { 150, 40, 50 }, { 40, 30, 60 });
        } else {
            std::unique_lock lock(hold.lock);
            // A bound only a hung run reaches.
            hold.changed.wait_for(lock, std::chrono::seconds(60), [&] { return hold.released; });
            return tl::unexpected(std::string_view("Couldn't read image"));
        }
        wendle_ui::images::picture::Frames frames;
        frames.frames.push_back({ std::move(image), 0.0 });
        return frames;
    }
    // Expects t from 0 to 1, where 0 gives a and 1 gives b. Halfway from 70 to 230 is 70 + 160 *
    // 0.5 = 150.
    static gui::Color32 mix(Rgb a, Rgb b, float t)
    {
        auto c = [&](int x, int y) { return static_cast<std::uint8_t>(std::lround(x + (y - x) * t)); };
        return gui::Color32::from_rgb(c(a.r, b.r), c(a.g, b.g), c(a.b, b.b));
    }

    /// A vertical wash with a sun in its corner.
    static gui::TextureId photo(gui::Context& ctx, char const* name, std::size_t w, std::size_t h, Rgb top, Rgb bottom)
    {
        return ctx.load_texture(name, photo_image(w, h, top, bottom));
    }
    static gui::ColorImage photo_image(std::size_t w, std::size_t h, Rgb top, Rgb bottom)
    {
        gui::ColorImage image(w, h);
        for (std::size_t y = 0; y < h; ++y) {
            for (std::size_t x = 0; x < w; ++x) {
                float const dx = static_cast<float>(x) - static_cast<float>(w) * 0.78f;
                float const dy = static_cast<float>(y) - static_cast<float>(h) * 0.22f;
                // Compares squared distances, which saves a square root. For a 2000 by 1000
                // picture the centre is at (1560, 220) and the limit is 1000 * 1000 * 0.02 =
                // 20000, a radius of about 141 pixels.
                bool const sun = dx * dx + dy * dy < static_cast<float>(std::min(w, h) * std::min(w, h)) * 0.02f;
                image.at(x, y) = sun ? gui::Color32::from_rgb(250, 220, 120)
                                     : mix(top, bottom, static_cast<float>(y) / static_cast<float>(h));
            }
        }
        return image;
    }

    /// Two boxes joined by an arrow, in the theme's text colour.
    static gui::TextureId diagram(gui::Context& ctx, wendle_ui::theme::Theme const& theme)
    {
        std::size_t const w = 360;
        std::size_t const h = 150;
        gui::ColorImage image(w, h);
        auto box = [&](std::size_t x0, std::size_t y0, std::size_t bw, std::size_t bh) {
            for (std::size_t y = y0; y < y0 + bh; ++y)
                for (std::size_t x = x0; x < x0 + bw; ++x) {
                    bool const edge = x < x0 + 2 || x >= x0 + bw - 2 || y < y0 + 2 || y >= y0 + bh - 2;
                    image.at(x, y) = edge ? theme.accent : theme.raised;
                }
        };
        box(20, 45, 110, 60);
        box(230, 45, 110, 60);
        for (std::size_t x = 130; x < 226; ++x)
            for (std::size_t y = 74; y < 76; ++y)
                image.at(x, y) = theme.text;
        // Draws the arrow's head backwards from its tip, one column at a time: x = 229 covers row
        // 75 alone, and x = 222 covers rows 68 to 82. The second box starts at x = 230, so the tip
        // touches it.
        for (std::size_t i = 0; i < 8; ++i)
            for (std::size_t y = 75 - i; y <= 75 + i; ++y)
                image.at(229 - i, y) = theme.text;
        return ctx.load_texture("diagram", image);
    }

    /// Strokes where glyphs would be, so the formula's box shows.
    static gui::TextureId formula(gui::Context& ctx, std::size_t w, std::size_t h, gui::Color32 ink)
    {
        gui::ColorImage image(w, h);
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                // Each stroke is 3 pixels wide and repeats every 9, between the top and bottom
                // fifths. At 47 by 47 that is rows 10 to 37, with the bar on row 23. Sizes passed
                // in are at least 3, so w - 2 doesn't wrap below zero.
                bool const stroke = (x / 3) % 3 == 0 && y > h / 5 && y < h - h / 5;
                bool const bar = y == h / 2 && x > 2 && x < w - 2;
                if (stroke || bar)
                    image.at(x, y) = ink;
            }
        return ctx.load_texture("formula", image);
    }
};

} // namespace editor_preview
