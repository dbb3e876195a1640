/*
 * Times looking up icons by name, loading a folder of SVG files as a pack, and painting icons and
 * canvas drawings. The two lookups run without a context, while the others drive a gui::Context
 * one frame per iteration. Three painting benchmarks lay every built-in icon out in the same row
 * of rectangles, so their results can be set side by side: direct vector drawing, the same drawing
 * through the built-in pack, and a pack filled with pictures. Set-up is done ahead of each loop,
 * and the item counts turn the results into a rate per icon or per drawing.
 */
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/icons/pack.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "gui/context.hpp"
#include "wendle_ui/canvas.hpp"

namespace {

using wendle_ui::icons::Icon;
using wendle_ui::icons::IconPack;

// The last built-in id: a walk in declaration order would take longest here.
void find_last_builtin(benchmark::State& state)
{
    std::string_view id = "file-archive";
    for (auto _ : state) {
        // Makes the compiler treat the id as unknown on each pass, so the lookup can't be worked
        // out once and reused.
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(Icon::find(id));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(find_last_builtin);

// A name created at run time, behind the table's lock, among a thousand others.
void find_run_time_name(benchmark::State& state)
{
    // The library may call this function several times while it settles on an iteration count, so
    // the same thousand names can be handed to Icon::named again.
    for (int i = 0; i < 1000; ++i)
        Icon::named("bench.icon-" + std::to_string(i), Icon::Plus);
    std::string_view name = "bench.icon-999";
    for (auto _ : state) {
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(Icon::find(name));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(find_run_time_name);

// A pack folder of 200 small SVG icons of the usual 24-unit kind.
class SvgPack {
public:
    // The process id in the folder's name keeps two runs at the same time from writing to, or
    // deleting, each other's files.
    SvgPack()
        : m_folder(std::filesystem::temp_directory_path() / ("wendle-bench-pack-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(m_folder);
        for (int i = 0; i < 200; ++i) {
            // The stream closes at the end of each pass, so all 200 files are complete on disk
            // when the constructor returns.
            std::ofstream file(m_folder / ("icon-" + std::to_string(i) + ".svg"));
            // Only the radius differs between files: it runs from 3 to 9, so icon-0 gets 3, icon-6
            // gets 9 and icon-7 gets 3 again. Even the largest circle stays inside the 24-unit
            // box.
            file << "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24' fill='none' "
                    "stroke='#000' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'>"
                    "<circle cx='12' cy='12' r='"
                 << 3 + i % 7
                 << "'/><path d='M4 4l16 16M20 4L4 20'/><rect x='6' y='6' width='12' height='12' rx='2'/></svg>";
        }
    }
    ~SvgPack() { std::filesystem::remove_all(m_folder); }
    std::filesystem::path const& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};

void load_svg_pack(benchmark::State& state)
{
    // Must outlive the loop, since its destructor deletes the folder that each iteration reads
    // again.
    SvgPack pack;
    gui::Context ctx;
    for (auto _ : state) {
        // The loaded pack lives to the end of the iteration, past ctx.run, so the frees its
        // destruction causes are left for the next iteration's run.
        IconPack loaded = IconPack::load(ctx, pack.folder());
        benchmark::DoNotOptimize(loaded.pictures.size());
        // Collect the uploads and frees so the context's queue does not grow.
        ctx.run(gui::input::RawInput {}, [](gui::Context&) {});
    }
    // The 200 is the number of files SvgPack writes; change both together or the rate per icon is
    // wrong.
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(load_svg_pack)->Unit(benchmark::kMillisecond);

// Every built-in drawing at 16 points, all 109 in one frame, as a toolbar-heavy
// window would paint them; the frame's own cost is counted in.
void paint_builtin_icons(benchmark::State& state)
{
    gui::Context ctx;
    gui::output::FullOutput out;
    gui::input::RawInput raw;
    gui::Color32 const ink = gui::Color32::from_rgb(220, 220, 226);
    for (auto _ : state) {
        ctx.run(
            raw,
            [&](gui::Context& c) {
                gui::Painter painter = c.layer_painter(gui::LayerId::background());
                float x = 0.0f;
                for (Icon icon : Icon::ALL) {
                    // Icons are 16 wide and 20 apart, so none overlap: the first starts at 0, the
                    // second at 20 and the 109th at 2160.
                    icon.paint_vector(painter, gui::Rect::from_min_size({ x, 0.0f }, { 16.0f, 16.0f }), ink);
                    x += 20.0f;
                }
            },
            out);
        benchmark::DoNotOptimize(out.shapes.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Icon::ALL.size()));
}
BENCHMARK(paint_builtin_icons);

// The same frame painted through the built-in pack, the way every widget
// paints its icons: the pack's own choosing should cost next to nothing.
void paint_builtin_through_pack(benchmark::State& state)
{
    IconPack const pack = IconPack::builtin();
    gui::Context ctx;
    gui::output::FullOutput out;
    gui::input::RawInput raw;
    gui::Color32 const ink = gui::Color32::from_rgb(220, 220, 226);
    for (auto _ : state) {
        ctx.run(
            raw,
            [&](gui::Context& c) {
                gui::Painter painter = c.layer_painter(gui::LayerId::background());
                float x = 0.0f;
                for (Icon icon : Icon::ALL) {
                    // Rectangles and ink match those in paint_builtin_icons, so the difference
                    // between the two results is what going through the pack costs.
                    pack.paint_up_to(painter, icon, gui::Rect::from_min_size({ x, 0.0f }, { 16.0f, 16.0f }), ink);
                    x += 20.0f;
                }
            },
            out);
        benchmark::DoNotOptimize(out.shapes.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Icon::ALL.size()));
}
BENCHMARK(paint_builtin_through_pack);

// A pack with a picture for every built-in: one lookup and one textured
// rectangle per icon.
void paint_pack_pictures(benchmark::State& state)
{
    gui::Context ctx;
    IconPack pack = IconPack::builtin();
    gui::ColorImage image(64, 64, gui::Color32::WHITE);
    gui::TextureHandle texture = ctx.load_texture_handle("bench-picture", image);
    // Every icon gets the same texture, created once before the loop, so the timing holds no
    // picture loading. insert_or_assign also replaces an entry that the built-in pack might
    // already have.
    for (Icon icon : Icon::ALL)
        pack.pictures.insert_or_assign(icon, wendle_ui::icons::PackIcon { texture, true });
    gui::output::FullOutput out;
    gui::input::RawInput raw;
    for (auto _ : state) {
        ctx.run(
            raw,
            [&](gui::Context& c) {
                gui::Painter painter = c.layer_painter(gui::LayerId::background());
                float x = 0.0f;
                for (Icon icon : Icon::ALL) {
                    pack.paint_up_to(
                        painter, icon, gui::Rect::from_min_size({ x, 0.0f }, { 16.0f, 16.0f }), gui::Color32::WHITE);
                    x += 20.0f;
                }
            },
            out);
        benchmark::DoNotOptimize(out.shapes.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Icon::ALL.size()));
}
BENCHMARK(paint_pack_pictures);

// A drawing at the limit of 64 parts, of every kind, several of them moving.
wendle_ui::canvas::Canvas busy_canvas()
{
    namespace shape = wendle_plugin::drawing::shape;
    namespace motion = wendle_plugin::drawing::motions;
    wendle_ui::canvas::Canvas canvas;
    for (int i = 0; i < 64; ++i) {
        // Runs from 0 to 7 and shifts the coordinates, so parts of the same kind don't all
        // coincide.
        float f = static_cast<float>(i % 8);
        wendle_plugin::drawing::Part part;
        // Sixty-four parts over six kinds give eleven each of the first four and ten each of arcs
        // and polygons.
        switch (i % 6) {
        case 0:
            part.shape = shape::Line { { f, 1 }, { 15 - f, 15 } };
            break;
        case 1:
            part.shape
                = shape::Path { { { 1, f }, { 4, 2 }, { 7, f }, { 10, 2 }, { 13, f }, { 15, 9 }, { 9, 14 }, { 2, 12 } },
                      i % 12 == 1 };
            break;
        case 2:
            // Here i is 2, 8, 14, 20 and so on, so f is 2, 0, 6, 4 and the radius 2, 1, 4, 3. The
            // last flag alternates between successive circles.
            part.shape = shape::Circle { { 8, 8 }, 1 + f / 2, i % 4 == 2 };
            break;
        case 3:
            part.shape = shape::Rect { { 2, 2 }, { 6 + f, 9 }, 2, i % 4 == 3 };
            break;
        case 4:
            part.shape = shape::Arc { { 8, 8 }, 6, f, 3.5f };
            break;
        default:
            part.shape = shape::Polygon { { { 3, 3 }, { 9, 4 }, { 6, 9 } } };
            break;
        }
        // Sixteen of the 64 parts spin. A multiple of four is even, so i % 6 is 0, 2 or 4 and the
        // moving parts are lines, circles and arcs.
        if (i % 4 == 0)
            part.motion = wendle_plugin::drawing::Motion { motion::Spin { { 8, 8 } }, 2.0f, 0.0f };
        canvas.parts.push_back(std::move(part));
    }
    return canvas;
}

// The 64-part drawing painted 100 times a frame at a moving time.
void paint_busy_canvas(benchmark::State& state)
{
    wendle_ui::canvas::Canvas canvas = busy_canvas();
    gui::Context ctx;
    gui::output::FullOutput out;
    gui::input::RawInput raw;
    double seconds = 0.0;
    for (auto _ : state) {
        ctx.run(
            raw,
            [&](gui::Context& c) {
                gui::Painter painter = c.layer_painter(gui::LayerId::background());
                // Ten columns, from x = 0 to x = 180, each painted ten times over the same place.
                for (int i = 0; i < 100; ++i) {
                    gui::Rect rect
                        = gui::Rect::from_min_size({ 20.0f * static_cast<float>(i % 10), 0.0f }, { 20.0f, 20.0f });
                    canvas.paint_at(painter, rect, gui::Color32::WHITE, seconds);
                }
            },
            out);
        // One sixtieth of a second per frame puts the spinning parts at a new angle each time, so
        // a frame can't simply repeat the one before.
        seconds += 1.0 / 60.0;
        benchmark::DoNotOptimize(out.shapes.size());
    }
    // An item is one whole drawing, not one part: a frame counts 100 items but paints 6,400 parts.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(paint_busy_canvas);

} // namespace
