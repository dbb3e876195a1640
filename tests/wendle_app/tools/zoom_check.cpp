// wendle's real window at every zoom a user reaches, from none to the
// largest, in a wide window, a middling one and the smallest the window
// allows, with the sidebar and the outline open beside a long note. Each
// frame is checked from its own shapes and the controls it describes:
// - no two controls side by side (children of one control) cover each other,
//   and none is drawn outside the control that holds it;
// - every text is whole inside the box it is painted in, or cut with "…":
//   none runs past the edge that clips it;
// - the note's text wraps at its pane's width.
//   wendle_app_checks zoom OUT_PREFIX --theme dark|light --vault FIXTURE
// Leaves OUT_PREFIX_<zoom>_<width>x<height>.png to look at. Exits 77 (a skip
// for CTest) without a display (1 under CI=true), 1 when a check fails.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <SDL.h>
#include <fmt/format.h>

#include "gui/accessibility.hpp"
#include "gui/context.hpp"
#include "gui/galley.hpp"
#include "gui/interact.hpp"
#include "gui/shape.hpp"
#include "wendle_app/app.hpp"
#include "window_checks.hpp"

namespace zoom_checks {

using namespace wendle_check;
namespace fs = std::filesystem;
namespace a11y = gui::accessibility;

struct Size {
    int width;
    int height;
};

// The largest zoom the window's zoom keys reach, and the smallest window it
// lets the user make.
constexpr float ZOOMS[] = { 1.0f, 1.5f, 2.0f, 3.0f, 5.0f };
constexpr Size SIZES[] = { { 1280, 800 }, { 900, 700 }, { 520, 360 } };

// A chapter with long paragraphs, long headings and long words, the outline
// of which has long rows too.
std::string chapter()
{
    std::string text = "# Pattern Syntax and the Places Patterns Can Be Used\n\n";
    for (int section = 1; section <= 8; ++section) {
        text += fmt::format("## Section {}: matching literals, named variables and multiple patterns\n\n", section);
        for (int paragraph = 0; paragraph < 3; ++paragraph)
            text += "In this section, we gather all the syntax that is valid in patterns and discuss why and "
                    "when you might want to use each one. Patterns are a special syntax for matching against "
                    "the structure of types, both complex and simple, and a pattern consists of some "
                    "combination of literals, destructured arrays, enums, structs or tuples, variables, "
                    "wildcards and placeholders.\n\n";
    }
    return text;
}

// The last frame's shapes and described controls, kept by the context's hook
// as each frame ends.
struct Frame {
    std::vector<gui::ClippedShape> shapes;
    std::optional<a11y::Tree> tree;
    float pixels_per_point = 1.0f;
};

class Keeper final : public gui::context::Plugin {
public:
    explicit Keeper(std::shared_ptr<Frame> frame)
        : m_frame(std::move(frame))
    {
    }
    char const* debug_name() const override { return "zoom check"; }
    void output_hook(gui::output::FullOutput& out) override
    {
        m_frame->shapes = out.shapes;
        m_frame->tree = out.accessibility;
        m_frame->pixels_per_point = out.pixels_per_point;
    }

private:
    std::shared_ptr<Frame> m_frame;
};

struct PaintedText {
    std::string text;
    gui::Rect box; // what its rows cover
    gui::Rect clip; // what its painting is cut to
    bool elided;
};

void collect(gui::shape::Shape const& shape, gui::Rect clip, std::vector<PaintedText>& out);

void collect(gui::ClippedShape const& clipped, gui::Rect clip, std::vector<PaintedText>& out)
{
    collect(clipped.shape, clip.intersect(clipped.clip_rect), out);
}

void collect(gui::shape::Shape const& shape, gui::Rect clip, std::vector<PaintedText>& out)
{
    if (auto const* text = std::get_if<gui::shape::TextShape>(&shape.value)) {
        if (!text->galley || text->galley->rows.empty() || text->opacity_factor <= 0.0f)
            return;
        gui::Rect box = gui::Rect::nothing();
        for (gui::galley::Row const& row : text->galley->rows) {
            if (row.glyphs.empty())
                continue;
            float const left = row.rect.min.x;
            box = box.union_with(gui::Rect::from_min_max({ text->pos.x + left, text->pos.y + row.rect.min.y },
                { text->pos.x + left + row.advance_width, text->pos.y + row.rect.max.y }));
        }
        if (!box.is_empty())
            out.push_back({ text->galley->job.text, box, clip, text->galley->elided });
    } else if (auto const* group = std::get_if<gui::shape::ShapeGroup>(&shape.value)) {
        for (gui::shape::Shape const& inner : group->shapes)
            collect(inner, clip, out);
    } else if (auto const* kept = std::get_if<gui::shape::KeptShapes>(&shape.value)) {
        if (kept->shapes)
            for (gui::ClippedShape const& inner : *kept->shapes)
                collect(inner, clip, out);
    }
}

std::string shown(gui::Rect r)
{
    return fmt::format("[{:.0f},{:.0f} {:.0f}x{:.0f}]", r.min.x, r.min.y, r.width(), r.height());
}

std::string in_quotes(std::string_view text)
{
    std::string line(text.substr(0, std::min<std::size_t>(text.size(), 40)));
    std::ranges::replace(line, '\n', ' ');
    return "\"" + line + (text.size() > 40 ? "…\"" : "\"");
}

// Controls that lie over others by design, or hold what scrolls under their
// edges: their children aren't laid side by side.
bool lays_over(a11y::Role role)
{
    switch (role) {
    case a11y::Role::Unknown:
    case a11y::Role::Window:
    case a11y::Role::Dialog:
    case a11y::Role::Menu:
    case a11y::Role::Tooltip:
    case a11y::Role::TextRun:
    case a11y::Role::Document:
    case a11y::Role::MultilineTextInput:
        return true;
    default:
        return false;
    }
}

// A control whose box means nothing to lay out: text runs of an editor,
// and nodes drawn nowhere.
bool boxless(a11y::Node const& node, gui::Rect screen)
{
    return node.role == a11y::Role::TextRun || node.bounds.is_empty() || !node.bounds.intersects(screen.shrink(0.5f));
}

std::string named(a11y::Node const& node)
{
    return fmt::format("{} {}", a11y::role_name(node.role), in_quotes(node.label.empty() ? node.value : node.label));
}

// The faults of one frame, each said once.
std::vector<std::string> faults(Frame const& frame, gui::Rect screen)
{
    std::vector<std::string> found;
    // Texts past the edge that clips them, across: a row cut down the middle
    // of a word. Rows cut at the top or bottom of what scrolls are whole rows
    // scrolled away, and texts wholly outside their clip aren't drawn.
    std::vector<PaintedText> texts;
    for (gui::ClippedShape const& shape : frame.shapes)
        collect(shape, screen, texts);
    for (PaintedText const& t : texts) {
        gui::Rect const seen = t.box.intersect(t.clip);
        if (seen.is_empty() || seen.height() < 2.0f)
            continue;
        bool const cut = t.box.min.x < t.clip.min.x - 1.0f || t.box.max.x > t.clip.max.x + 1.0f;
        if (cut)
            found.push_back(
                fmt::format("the text {} at {} runs past its box {}", in_quotes(t.text), shown(t.box), shown(t.clip)));
    }
    // Texts over texts: rows of one text painted into the next. An icon
    // drawn as a few letters, and a text painted twice a point apart to
    // thicken it, are one drawing each.
    auto one_drawing = [](PaintedText const& a, PaintedText const& b) {
        bool const letters = a.text.size() <= 1 && b.text.size() <= 1;
        bool const thickened = a.text == b.text && std::abs(a.box.min.x - b.box.min.x) <= 1.5f
            && std::abs(a.box.min.y - b.box.min.y) <= 1.5f;
        return letters || thickened;
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        gui::Rect const a = texts[i].box.intersect(texts[i].clip);
        for (std::size_t j = i + 1; j < texts.size() && !a.is_empty(); ++j) {
            if (one_drawing(texts[i], texts[j]))
                continue;
            gui::Rect const both = a.intersect(texts[j].box.intersect(texts[j].clip));
            if (both.width() > 2.0f && both.height() > 2.0f)
                found.push_back(fmt::format("the texts {} at {} and {} at {} are painted over each other",
                    in_quotes(texts[i].text), shown(texts[i].box), in_quotes(texts[j].text), shown(texts[j].box)));
        }
    }
    if (!frame.tree) {
        found.push_back("the frame describes no controls");
        return found;
    }
    // Controls side by side, and each inside what holds it.
    a11y::Tree const& tree = *frame.tree;
    for (a11y::Node const& parent : tree.nodes) {
        if (lays_over(parent.role) || boxless(parent, screen))
            continue;
        std::vector<a11y::Node const*> children;
        for (a11y::NodeId id : parent.children)
            if (a11y::Node const* child = tree.find(id); child && !boxless(*child, screen))
                children.push_back(child);
        for (std::size_t i = 0; i < children.size(); ++i) {
            a11y::Node const& a = *children[i];
            if (!lays_over(a.role)) {
                gui::Rect const inside = a.bounds.intersect(parent.bounds);
                if (inside.width() < a.bounds.width() - 1.0f || inside.height() < a.bounds.height() - 1.0f)
                    found.push_back(fmt::format("{} at {} reaches out of {} at {}", named(a), shown(a.bounds),
                        named(parent), shown(parent.bounds)));
            }
            for (std::size_t j = i + 1; j < children.size(); ++j) {
                a11y::Node const& b = *children[j];
                gui::Rect const both = a.bounds.intersect(b.bounds);
                if (both.width() > 1.0f && both.height() > 1.0f)
                    found.push_back(fmt::format("{} at {} and {} at {} cover each other", named(a), shown(a.bounds),
                        named(b), shown(b.bounds)));
            }
        }
    }
    return found;
}

class Driver final : public Scenes {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, std::string prefix)
        : Scenes(std::move(inner), window, std::move(notes), std::move(prefix), 6000, true)
        , m_sdl(window)
    {
        scenes();
    }

private:
    void scenes()
    {
        fs::path const chapter_path = m_notes / "ch19-03-pattern-syntax.md";
        m_scenes.push_back({ "",
            { [this, chapter_path](gui::Context& ctx) {
                 ctx.add_plugin(std::make_shared<Keeper>(m_frame));
                 // Tabs enough that a narrow strip folds some into its overflow.
                 for (char const* other :
                     { "Welcome.md", "Tab with a long name one.md", "Tab with a long name two.md" })
                     m_app->open_looking(m_notes / other, true);
                 m_app->open_looking(chapter_path, true);
                 m_app->show_panel("outline");
             },
                [this](gui::Context&) {
                    wendle_app::app::Tab const* tab = m_app->front_tab();
                    if (waiting_for(tab && tab->editor))
                        return;
                    check(tab && tab->editor, "the chapter is open");
                } } });
        for (Size const size : SIZES) {
            for (float const zoom : ZOOMS) {
                std::string const name = fmt::format("{:g}x_{}x{}", zoom, size.width, size.height);
                m_scenes.push_back({ name,
                    { [this, size, zoom](gui::Context& ctx) {
                         SDL_SetWindowSize(m_sdl, size.width, size.height);
                         ctx.set_zoom_factor(zoom);
                     },
                        [this, size, zoom](gui::Context& ctx) {
                            // The window system may take frames to give the size asked for.
                            gui::Vec2 const points = ctx.screen_rect().size();
                            bool const there = std::abs(points.x * zoom - static_cast<float>(size.width)) < 2.0f
                                && std::abs(points.y * zoom - static_cast<float>(size.height)) < 2.0f;
                            if (waiting_for(there))
                                return;
                            check(there,
                                fmt::format("the window is {}x{} at {:g}x ({:.0f}x{:.0f} points)", size.width,
                                    size.height, zoom, points.x, points.y));
                        },
                        [](gui::Context&) {}, [](gui::Context&) {},
                        [this, name, zoom](gui::Context& ctx) {
                            std::vector<std::string> const found = faults(*m_frame, ctx.screen_rect());
                            for (std::string const& fault : found)
                                std::fprintf(stderr, "  %s: %s\n", name.c_str(), fault.c_str());
                            // Where the note's pane has room for a line, its text is among what is checked.
                            if (zoom <= 3.0f) {
                                std::vector<PaintedText> texts;
                                for (gui::ClippedShape const& shape : m_frame->shapes)
                                    collect(shape, ctx.screen_rect(), texts);
                                check(std::ranges::any_of(texts,
                                          [](PaintedText const& t) {
                                              return t.text.find("Pattern") != std::string::npos;
                                          }),
                                    "at " + name + " the note's text is painted");
                            }
                            check(found.empty(),
                                fmt::format("at {} nothing is drawn over anything, nor past its box ({} faults)", name,
                                    found.size()));
                        } } });
            }
        }
    }

    SDL_Window* m_sdl;
    std::shared_ptr<Frame> m_frame = std::make_shared<Frame>();
};

int run_check(Arguments const& args)
{
    Home const home(args.get("--vault"), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    std::ofstream(home.notes / "ch19-03-pattern-syntax.md", std::ios::binary) << chapter();
    for (char const* other : { "Tab with a long name one.md", "Tab with a long name two.md" })
        std::ofstream(home.notes / other, std::ios::binary) << "# A tab\n\nWith a line.\n";
    return run_checks(driven_by<Driver>(home.notes, args.get("OUT_PREFIX")));
}

} // namespace zoom_checks

int wendle_check::zoom_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks zoom OUT_PREFIX --theme dark|light --vault FIXTURE",
            .own_display = "WENDLE_ZOOM_CHECK_OWN_DISPLAY",
            .needs = {} },
        zoom_checks::run_check);
}
