/*
 * The first draw of a State runs open, which fills an invented vault and sets the query or picker
 * that brings out the look the scene is named for. Each later draw paints the page and shows the
 * palette over it from the same State, until an action other than a preview closes it. Since setup
 * happens once per State, every scene needs a fresh one. Notes live in three places, the tree, the
 * index and the search corpus, and are matched by their path under the root.
 */
#pragma once
// The command palette for the kit gallery, one look per scene: note names
// with the recent files and their tag pills; commands with key hints; text
// hits of one and three matches; a theme picker with swatches and the entry
// in use; the palette dropped down from the title bar's search field; and
// each of the seven empty states.

#include <string>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_core/search/corpus.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_ui/palette.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/titlebar.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace palette_scene {

namespace fs = std::filesystem;
using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_core::vault::Node;
using wendle_ui::widgets::Kit;
namespace palette = wendle_ui::palette;

inline constexpr Vec2 SIZE { 1000.0f, 620.0f };
inline constexpr Vec2 EMPTY_SIZE { 760.0f, 420.0f };

/// The scenes this file draws.
inline std::vector<std::string> const& scenes()
{
    // Built once and returned by reference, so callers may keep it. A new name also needs its
    // branch in open, or it looks like plain "palette", which has none.
    static std::vector<std::string> const all { "palette", "palette-commands", "palette-text", "palette-picker",
        "palette-dropdown", "palette-empty-notes", "palette-empty-reading", "palette-empty-text",
        "palette-empty-nothing", "palette-empty-tags", "palette-empty-commands", "palette-empty-picker" };
    return all;
}

inline bool is_palette(std::string const& scene)
{
    // Goes by prefix, so a name that begins this way counts even if it isn't in scenes().
    return scene.starts_with("palette") && scene != "panel-picker";
}

inline Vec2 size_of(std::string const& scene)
{
    // Names starting with "palette-empty" get the smaller window, so a new empty state needs that
    // prefix.
    return scene.starts_with("palette-empty") ? EMPTY_SIZE : SIZE;
}

// Must outlive the frames it is drawn in: the palette's query and the closed flag carry over from
// one to the next.
struct State {
    fs::path root { "/vault" };
    std::vector<Node> tree;
    wendle_core::vault::NoteIndex index;
    wendle_core::search::Corpus corpus;
    std::vector<wendle_ui::commands::PaletteCommand> commands;
    std::vector<std::string> recent_commands;
    std::vector<fs::path> recent_files;
    palette::Palette palette;
    bool reading = false;
    bool ready = false;
    /// The last frame's action, so the window stays open after a preview.
    bool closed = false;
};

inline Node note(fs::path const& root, std::string const& rel)
{
    fs::path path = root / rel;
    return Node { wendle_core::vault::shown_as(path, path.filename().string()), path, std::nullopt };
}

// Fills the index and the corpus but not the tree, which vault builds separately; use the same
// relative path in both or the entries won't meet.
inline void add(State& s, std::string const& rel, std::optional<std::string> title, std::vector<std::string> tags,
    std::optional<std::string> color, std::string const& text)
{
    wendle_core::vault::NoteMeta meta;
    meta.title = std::move(title);
    meta.tags = std::move(tags);
    meta.color = std::move(color);
    s.index.put(s.root / rel, std::move(meta));
    s.corpus.update(s.root / rel, text, wendle_core::search::TakeStamp::No);
}

// Appends to the tree, so a second call on the same State would list everything twice. Some notes,
// such as Recipes.md and Travel.md, are in the tree only, with no metadata or text.
inline void vault(State& s)
{
    std::vector<Node> projects { note(s.root, "Projects/Budget 2025.md"), note(s.root, "Projects/Garden plan.md"),
        note(s.root, "Projects/Roadmap.md") };
    std::vector<Node> journal { note(s.root, "Journal/2025-03-14.md"), note(s.root, "Journal/2025-03-15.md") };
    s.tree.push_back(Node { "Journal", s.root / "Journal", std::move(journal) });
    s.tree.push_back(Node { "Projects", s.root / "Projects", std::move(projects) });
    for (char const* name : { "Ideas.md", "Reading list.md", "Recipes.md", "Travel.md", "Welcome.md" })
        s.tree.push_back(note(s.root, name));

    // This text says "budget" three times and the next one once, which gives the "/budget" scene
    // its hits of three and one matches. Rewording either changes the counts.
    add(s, "Projects/Budget 2025.md", "Household budget", { "finance", "plans" }, "green",
        "The budget for spring: seeds, tools and a new budget line for the budget review.\n");
    add(s, "Projects/Garden plan.md", std::nullopt, { "garden" }, std::nullopt,
        "Raised beds along the fence; the budget allows two.\n");
    add(s, "Projects/Roadmap.md", std::nullopt, { "work", "plans" }, "purple", "Milestones for the year.\n");
    add(s, "Journal/2025-03-14.md", std::nullopt, {}, std::nullopt, "A quiet day.\n");
    add(s, "Ideas.md", std::nullopt, { "inbox" }, std::nullopt, "Ideas to sort.\n");
    add(s, "Reading list.md", std::nullopt, {}, "orange", "Books to read.\n");
    // These are notes from the tree that also have metadata, so the recent files can show tags.
    s.recent_files = { s.root / "Projects/Budget 2025.md", s.root / "Projects/Roadmap.md", s.root / "Ideas.md" };

    s.commands = { { "note.new", "Note", "New note", "Cmd+N" },
        { "palette.toggle_sidebar", "View", "Toggle sidebar", "Cmd+\\" },
        { "tabs.close", "Tabs", "Close tab", "Cmd+W" }, { "edit.bold", "Format", "Bold", "Cmd+B" },
        { "insert.table", "Insert", "Table", std::nullopt },
        { "daily.today", "Daily notes", "Open today", "Cmd+Shift+D" },
        { "theme.toggle", "Theme", "Switch light and dark", std::nullopt },
        { "vault.reveal", "Vault", "Reveal in file manager", std::nullopt },
        { "selection.expand", "Selection", "Expand selection", "Alt+Shift+Up" } };
    // Refers to commands by the id that comes first in each entry above, so renaming an id there
    // means renaming it here.
    s.recent_commands = { "daily.today", "note.new" };
}

inline palette::Picker themes()
{
    using wendle_ui::theme::parse_color;
    // The parsed colours are used without a check, so each string passed in has to be a valid
    // colour.
    auto swatch = [](char const* a, char const* b, char const* c, char const* d) {
        return std::array<gui::Color32, 4> { *parse_color(a), *parse_color(b), *parse_color(c), *parse_color(d) };
    };
    palette::Picker p { "theme", "Themes", "Pick a theme…", {}, wendle_ui::icons::Icon::Appearance };
    // The flag at the end marks the entry in use, here Paper alone. Plain has no swatch, to show a
    // row without one.
    p.choices = { { "ink", "Ink", "built-in dark", swatch("#17171c", "#202025", "#a78bfa", "#e6e6ea"), false },
        { "paper", "Paper", "built-in light", swatch("#fbfbf9", "#efefeb", "#7457f0", "#2a2a30"), true },
        { "forest", "Forest", "green and calm", swatch("#14201a", "#1b2a22", "#5fd08a", "#d8eadf"), false },
        { "dune", "Dune", "warm sand", swatch("#f4ecdf", "#e8dcc8", "#c7783a", "#3a2f25"), false },
        { "plain", "Plain", "", std::nullopt, false } };
    return p;
}

/// Sets up the palette of `scene` (once).
inline void open(State& s, std::string const& scene)
{
    s.ready = true;
    // Skipping the vault leaves the tree, index, commands and recent lists empty, which is what
    // this state needs.
    if (scene != "palette-empty-notes")
        vault(s);
    // The first character of the query picks the kind of search: > for commands, / for text and #
    // for tags, while "pla" has no prefix and looks through notes. The nonsense words are there to
    // match nothing.
    if (scene == "palette-commands")
        s.palette.query = ">";
    else if (scene == "palette-text")
        s.palette.query = "/budget";
    else if (scene == "palette-picker")
        s.palette = palette::Palette::pick(themes());
    else if (scene == "palette-dropdown")
        s.palette.query = "pla";
    else if (scene == "palette-empty-reading")
        s.palette.query = "/garden", s.reading = true;
    else if (scene == "palette-empty-text")
        s.palette.query = "/ ";
    else if (scene == "palette-empty-nothing")
        s.palette.query = "/zebra";
    else if (scene == "palette-empty-tags")
        s.palette.query = "#nosuch";
    else if (scene == "palette-empty-commands")
        s.palette.query = ">zzqx";
    else if (scene == "palette-empty-picker") {
        // The picker replaces the whole palette, so the query has to be set after it or it would
        // be lost.
        s.palette = palette::Palette::pick(themes());
        s.palette.query = "zzqx";
    }
    // Here vault has already filled the corpus. Emptying it again while reading is true gives a
    // vault whose notes are listed but whose text hasn't been read yet.
    if (scene == "palette-empty-reading")
        s.corpus = {};
}

/// Something under the palette to dim: a heading and a few lines of text.
inline void page(gui::ui::Ui& ui, Kit const& kit, float top)
{
    gui::Painter p = ui.painter();
    // Takes the whole window rather than the ui's own area, so the fill also covers the strip
    // where the title bar goes.
    Rect const screen = ui.ctx().screen_rect();
    p.rect_filled(screen, gui::CornerRadius {}, kit.theme.bg);
    kit.heading(ui, "Garden plan", { 80.0f, top + 30.0f }, 600.0f);
    for (int i = 0; i < 12; ++i) {
        float const y = top + 90.0f + 26.0f * static_cast<float>(i);
        float const w = 520.0f - static_cast<float>((i * 37) % 160);
        p.rect_filled(Rect::from_min_size({ 80.0f, y }, { w, 8.0f }), gui::CornerRadius::same(4.0f), kit.theme.hover);
    }
}

inline void draw(gui::ui::Ui& ui, Kit const& kit, State& s, std::string const& scene)
{
    // Checked by the flag alone, so passing another scene name with a State that is already set up
    // doesn't switch its contents.
    if (!s.ready)
        open(s, scene);
    gui::Context& ctx = ui.ctx();
    float top = 0.0f;
    if (scene == "palette-dropdown") {
        wendle_ui::titlebar::Bar bar;
        bar.palette_keys = "Cmd+K";
        bar.palette_open = true;
        // The band's height of 38 is also the offset given to page below; keep them equal so the
        // text starts clear of the bar.
        Rect const band = Rect::from_min_size({ 0.0f, 0.0f }, { ctx.screen_rect().width(), 38.0f });
        gui::ui::Ui strip = ui.child(band);
        // Painted before the title bar, because its fill covers the whole window and would hide
        // the bar.
        page(ui, kit, 38.0f);
        (void)wendle_ui::titlebar::show(strip, band, bar, kit);
        top = 38.0f;
    } else {
        page(ui, kit, top);
    }
    // After the palette has closed only the page is drawn, and nothing here opens it again.
    if (s.closed)
        return;
    palette::Sources sources { s.tree, s.index, s.commands, s.recent_commands, s.recent_files, s.corpus, kit, &s.root,
        1, s.reading };
    std::optional<palette::Action> action = palette::show(ctx, s.palette, sources);
    // No action gives false and the palette stays; a preview does too, and any other action closes
    // it from the next frame on.
    s.closed = action && !std::holds_alternative<palette::action::Preview>(*action);
}

} // namespace palette_scene
