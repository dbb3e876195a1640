// A sidebar entry's card: facts read at most every 10 seconds per entry, the
// hidden notice and its way back, the body by the entry's kind and its
// texts, plugin views by kind, the path as shown, the card's colour (a
// picture's only after a rest), and no card while an overlay is open.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sidebar_screen.hpp"
#include "support/picture_cache.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/sidebar/entry_card.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/choice.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace entry_card_tests {

namespace fs = std::filesystem;
using kit_test::Screen;
using wendle_core::vault::Node;
using wendle_ui::sidebar::CardData;
using wendle_ui::sidebar::EntryCard;
using wendle_ui::sidebar::SidebarContext;
namespace action = wendle_ui::sidebar::action;

// The memory file system holds its files under this absolute folder, nodes carry paths below it,
// and context() passes it as the vault, which is why "/vault/a/b/n.md" is expected on the card as
// "a/b/n.md".
fs::path const ROOT = "/vault";

// Named as the vault tree names it: a note without its extension.
Node file(fs::path const& relative)
{
    // The third field stays nullopt for a file. A folder sets it, even when it has no children,
    // and that difference is what tells the two kinds apart here.
    return { wendle_core::vault::shown_as(relative, relative.filename().string()), ROOT / relative, std::nullopt };
}

// The children are the ones given by the caller, not ones read from the memory files, so a test
// that needs counts or a folder note has to list them itself.
Node folder(fs::path const& relative, std::vector<Node> children = {})
{
    return { relative.filename().string(), ROOT / relative, std::move(children) };
}

// Gives n one-letter words. The trailing space after the last one must not count as another word:
// long.md is made with 231 and its card has to say 231.
std::string words(std::size_t n)
{
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text += "w ";
    return text;
}

// Ten pixels: half red, three tenths green, a fifth blue.
std::string stripes()
{
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 10; ++i) {
        // Indices 0 to 4 are red, 5 to 7 green and 8 to 9 blue. That gives the shares 0.5, 0.3 and
        // 0.2 which the palette test expects, in falling order.
        std::array<std::uint8_t, 4> const px = i < 5 ? std::array<std::uint8_t, 4> { 200, 40, 40, 255 }
            : i < 8                                  ? std::array<std::uint8_t, 4> { 40, 200, 40, 255 }
                                                     : std::array<std::uint8_t, 4> { 40, 40, 200, 255 };
        rgba.insert(rgba.end(), px.begin(), px.end());
    }
    // Width 10 and height 1 have to match the bytes built above: ten pixels of four bytes, 40 in
    // all.
    auto png = wendle_ui::app_mark::png_rect(rgba, 10, 1);
    return { png->begin(), png->end() };
}

// The picture cache is tied to the screen's context and gets its files here, before a first frame
// can ask it for a picture.
wendle_ui::images::Images pictures(Screen& s, std::shared_ptr<wendle_fs::Fs> files)
{
    wendle_ui::images::Images images(s.ctx());
    images.set_vault(std::move(files));
    return images;
}

// Holds everything a card needs from one frame to the next. Tests that step through time keep one
// harness so that the stored facts and pictures carry over; most table tests build a new one per
// case so that nothing leaks between cases.
struct Harness {
    Screen s;
    // The first list pairs paths with contents, the second names folders that hold no file. The
    // contents are chosen for their sizes and shapes: "hello" gives 5 B, the 472 by 236 picture
    // halves exactly to the card's width, and "x.md/inner.md" makes a folder whose name looks like
    // a note's. A "png" text is no readable picture, which the failure case relies on.
    std::shared_ptr<wendle_fs::mem::MemFs> files = wendle_fs::mem::MemFs::holding(ROOT,
        { { { "a/b/n.md", "hello" }, { "a/b/pic.png", "png" }, { "a/b/photo.png", wendle_test::png_file(472, 236) },
              { "a/b/tall.png", wendle_test::png_file(100, 400) }, { "a/b/wide.png", wendle_test::png_file(50, 10) },
              { "a/b/broken.png", "png" }, { "a/b/stripes.png", stripes() },
              { "a/b/flat.png", wendle_test::png_file(4, 4, { 40, 200, 40, 255 }) }, { "x.md/inner.md", "" },
              { "long.md", words(231) }, { "doc.pdf", "%PDF" }, { "pack.zip", "PK" }, { "Trip/Trip.md", "Days away." },
              { "Trip/map.bin", "..." } },
            { "empty", "Trip/Sub" } });
    // The facts last read for the card. It starts empty and is handed to the card on every show(),
    // so a second call can reuse what the first one read.
    std::optional<CardData> card;
    wendle_core::vault::PathSet hidden;
    std::vector<wendle_ui::plugin_view::CardHook> hooks;
    wendle_ui::plugin_view::HubCell hub;
    // While this is false context() passes no hub at all, even if views were put into the one
    // above.
    bool with_hub = false;
    wendle_core::vault::NoteIndex index;
    // Built from s and files, so it must stay declared after both: members are initialised in the
    // order of their declaration.
    wendle_ui::images::Images images = pictures(s, files);
    std::map<std::string, std::string, std::less<>> openers;
    wendle_ui::sidebar::Actions actions;
    bool no_overlay = true;

    // Built anew for each frame, so a change to a member between two frames reaches the next one.
    // It points into the harness and must not outlive it.
    SidebarContext context()
    {
        return { .theme = s.theme,
            .fonts = s.fonts,
            .vault = ROOT,
            .fs = files.get(),
            .index = &index,
            .hidden = &hidden,
            .no_overlay = no_overlay,
            .images = &images,
            .card_kinds = hooks,
            .views = with_hub ? &hub : nullptr,
            .openers = &openers };
    }

    // Runs one frame at the given time with the card's content alone, without the hover logic that
    // opens a card. Actions pile up in the harness over several calls.
    gui::FullOutput const& show(Node const& entry, double time = 0, std::vector<gui::input::Event> events = {})
    {
        return s.run(
            [&](gui::Ui& ui) {
                SidebarContext const c = context();
                EntryCard const shown { entry, gui::id::make("card"), s.theme.accent, card, c, actions };
                // The column starts at x = 10 and is 236 wide. The picture and palette tests
                // compute their expected positions and widths from these two numbers.
                gui::Ui column = ui.child(gui::Rect::from_min_size({ 10, 10 }, { 236, 380 }));
                wendle_ui::sidebar::card_content(column, s.kit, shown);
            },
            std::move(events), time);
    }
    // Finds a text by how it begins but returns it whole, so a caller can either test for presence
    // or compare the full wording. Because it matches prefixes, looking for "note" is also
    // satisfied by "notes".
    std::optional<std::string> text(gui::FullOutput const& out, std::string const& prefix)
    {
        auto t = kit_test::text_starting(out, prefix);
        return t ? std::optional(t->galley->job.text) : std::nullopt;
    }
};

TEST(EntryCard, FactsAreReadAgainOnlyAfterTenSecondsOrForAnotherEntry)
{
    // One harness serves the whole test, since the stored facts are what is being tested. The file
    // is rewritten between frames, and the size on the card shows whether it was read again: 5 B
    // for "hello", 11 B for "hello world".
    Harness h;
    Node note = file("a/b/n.md");
    EXPECT_TRUE(h.text(h.show(note, 0), "5 B"));
    ASSERT_TRUE(h.files->write(*wendle_fs::path::VPath::parse("a/b/n.md"), "hello world"));
    EXPECT_TRUE(h.text(h.show(note, 9.9), "5 B")) << "read once";
    EXPECT_TRUE(h.text(h.show(note, 10.0), "11 B")) << "read again from 10 s";

    // Another entry reads afresh at once, and so does coming back to the first.
    Node pic = file("a/b/pic.png");
    // The note was read at 10.0, half a second earlier, so the 3 B of "png" can't come from
    // waiting out the ten seconds.
    EXPECT_TRUE(h.text(h.show(pic, 10.5), "3 B"));
    ASSERT_TRUE(h.files->write(*wendle_fs::path::VPath::parse("a/b/n.md"), "hi"));
    // The note's own last read was at 10.0, one second ago, and still the new "hi" shows. So facts
    // are kept for the entry last shown, not for every entry seen.
    EXPECT_TRUE(h.text(h.show(note, 11), "2 B"));
    // The same entry named with a doubled separator is the same entry.
    ASSERT_TRUE(h.files->write(*wendle_fs::path::VPath::parse("a/b/n.md"), "changed"));
    Node same { "n.md", "/vault/a//b/n.md", std::nullopt };
    // The file now holds the 7 bytes of "changed". Seeing the old 2 B proves that the stored facts
    // were reused: paths compare part by part, so a doubled separator makes no difference.
    EXPECT_TRUE(h.text(h.show(same, 12), "2 B"));
}

TEST(EntryCard, HiddenNoticeAndItsWayBack)
{
    // The notice is the full expected text and unhides the path the button must ask for; both are
    // empty when no notice is due.
    struct Case {
        char const* name;
        std::vector<fs::path> hidden;
        std::optional<std::string> notice;
        std::optional<fs::path> unhides;
    };
    // The entry's own mark wins over its folder's: with both "a/b" and "a/b/n.md" hidden, the
    // wording is "Hidden from the sidebar" and the button brings back the note. Otherwise the
    // hidden folder above is named, however far up it is, since bringing back the note alone would
    // change nothing.
    Case const cases[] = {
        { "in a hidden folder", { ROOT / "a/b" }, "In a hidden folder. Search still finds it.", ROOT / "a/b" },
        { "a hidden note in a hidden folder", { ROOT / "a/b", ROOT / "a/b/n.md" },
            "Hidden from the sidebar. Search still finds it.", ROOT / "a/b/n.md" },
        { "a hidden folder far up", { ROOT / "a" }, "In a hidden folder. Search still finds it.", ROOT / "a" },
        { "nothing hidden", {}, std::nullopt, std::nullopt },
        { "something else hidden", { ROOT / "c" }, std::nullopt, std::nullopt },
    };
    for (Case const& c : cases) {
        Harness h;
        h.hidden.insert(c.hidden.begin(), c.hidden.end());
        Node note = file("a/b/n.md");
        auto const& out = h.show(note);
        // Six characters, "In a h" or "Hidden", are enough to find the notice, and the whole text
        // is then compared. Without an expected notice the lookup must find nothing, which equals
        // the empty optional.
        EXPECT_EQ(h.text(out, c.notice ? c.notice->substr(0, 6) : "Hidden"), c.notice) << c.name;
        // The lookup above ruled out the "Hidden" wording alone, so the folder wording and the
        // button are checked separately.
        if (!c.notice) {
            EXPECT_FALSE(h.text(out, "In a hidden")) << c.name;
            EXPECT_FALSE(h.text(out, "Show in sidebar")) << c.name;
            continue;
        }
        auto button = kit_test::text_starting(out, "Show in sidebar");
        ASSERT_TRUE(button) << c.name;
        // Each event of the click gets its own frame, with the same note shown every time, so that
        // the button is there for the press as well as the release.
        for (auto const& e : gui_test::click_at(kit_test::text_rect(*button).center()))
            h.show(note, 0, { e });
        // The list is compared whole, so a click that asked twice, or asked for something else
        // too, would fail.
        EXPECT_EQ(h.actions, (wendle_ui::sidebar::Actions { action::Unhide { *c.unhides } })) << c.name;
    }
}

TEST(EntryCard, BodyTextsFollowTheEntrysKind)
{
    // Both lists hold beginnings of texts, as text() matches them.
    struct Case {
        char const* name;
        Node entry;
        std::vector<std::string> shown;
        std::vector<std::string> not_shown;
    };
    // Because a prefix is enough, "word" or "note" in the shown list would also accept the plural;
    // the plural in the second list is what proves the singular. The Trip folder is given one
    // folder, one note and one other file for this, and its body comes from Trip.md. The "gone"
    // entries are absent from the memory files, so reading them fails and the facts make way for a
    // message.
    std::vector<Case> const cases {
        { "a note: its words and reading time", file("long.md"), { "231", "words", "2 min", "to read", "Size" },
            { "Couldn't" } },
        { "a note of one word", file("a/b/n.md"), { "1", "word", "<1 min" }, { "words" } },
        { "a note that can't be read", file("gone.md"), { "gone", "Couldn't read this note." }, { "Size" } },
        { "a file that can't be read", file("gone.zip"), { "Couldn't read this file." }, { "Kind" } },
        { "a picture", file("a/b/pic.png"), { "Kind", "PNG image", "Click to view it larger." }, { "Dimensions" } },
        { "a file with a chosen opener", file("doc.pdf"), { "PDF document", "Click to open it here, in Reader." }, {} },
        { "a file without", file("pack.zip"), { "ZIP archive", "Click to open it in its own app." }, {} },
        { "a folder: one of each, singular",
            folder("Trip", { folder("Trip/Sub"), file("Trip/Trip.md"), file("Trip/map.bin") }),
            { "Days away.", "note", "folder", "file", "Size", "RECENTLY EDITED", "Updated" }, { "notes" } },
        { "an empty folder", folder("empty"), { "empty", "0", "notes", "folders", "files" },
            { "RECENTLY EDITED", "Updated" } },
    };
    for (Case const& c : cases) {
        Harness h;
        // Openers are looked up by extension without the dot. This one changes the text for
        // doc.pdf, while pack.zip has no entry and falls back to its own app.
        h.openers.emplace("pdf", "Reader");
        auto const& out = h.show(c.entry);
        for (std::string const& text : c.shown)
            EXPECT_TRUE(h.text(out, text)) << c.name << ": " << text;
        // The card must really have been drawn for these to mean anything, which is why most cases
        // name texts that have to be present as well.
        for (std::string const& text : c.not_shown)
            EXPECT_FALSE(h.text(out, text)) << c.name << ": " << text;
    }
}

TEST(EntryCard, TagsShowAsChipsAndTheIndexNamesTitleAndIcon)
{
    Harness h;
    wendle_core::vault::NoteMeta meta;
    meta.tags = { "garden", "todo" };
    meta.title = "Planting plan";
    // The index is keyed by the full path, as the nodes are, and not by the path relative to the
    // vault.
    h.index.put(ROOT / "a/b/n.md", meta);
    auto const& out = h.show(file("a/b/n.md"));
    // The title from the index takes the place of the file's name, so the name is still to be seen
    // in the path line below it.
    EXPECT_TRUE(h.text(out, "Planting plan"));
    EXPECT_TRUE(h.text(out, "a/b/n.md")) << "the path under the title";
    auto const garden = kit_test::text_starting(out, "#garden");
    auto const todo = kit_test::text_starting(out, "#todo");
    ASSERT_TRUE(garden && todo);
    // The chips sit in a row, so the order of the tags shows in their left edges.
    EXPECT_LT(kit_test::text_rect(*garden).min.x, kit_test::text_rect(*todo).min.x) << "in index order";
}

TEST(EntryCard, PluginViewsFollowTheEntrysKind)
{
    struct Case {
        char const* name;
        Node entry;
        // How many of the two hooks below should add a view for this entry.
        std::size_t views;
    };
    Case const cases[] = {
        { "a note", file("a/b/n.md"), 1 },
        { "another file", file("a/b/pic.png"), 1 },
        { "a folder named like a note", folder("x.md"), 0 },
    };
    for (Case const& c : cases) {
        Harness h;
        h.with_hub = true;
        // The first hook asks for notes and other files, the second for a kind that no case has.
        h.hooks.push_back({ "plug", "facts", { "note", "file" } });
        h.hooks.push_back({ "plug", "never", { "board" } });
        // Views are stored for both hooks under the entry's own path, also where none should show.
        // A missing view is then down to the entry's kind and not to an empty hub.
        for (auto const& hook : h.hooks)
            h.hub.borrow()->put(hook.view_key(c.entry.path), std::nullopt,
                wendle_plugin::view::Node::column({ wendle_plugin::view::Node::note("view of " + hook.name) }));
        auto const& out = h.show(c.entry);
        // The folder x.md must give no view although its name ends like a note's: the kind comes
        // from the node, not from the extension.
        EXPECT_EQ(h.text(out, "view of facts").has_value(), c.views == 1) << c.name;
        EXPECT_FALSE(h.text(out, "view of never")) << c.name;
    }
    // Without a hub the hooks add nothing.
    Harness h;
    // The view is stored and the hook fits the note, so the missing hub is the sole reason for
    // showing nothing.
    h.hooks.push_back({ "plug", "facts", { "note" } });
    h.hub.borrow()->put(h.hooks[0].view_key(ROOT / "a/b/n.md"), std::nullopt,
        wendle_plugin::view::Node::column({ wendle_plugin::view::Node::note("view of facts") }));
    EXPECT_FALSE(h.text(h.show(file("a/b/n.md")), "view of facts"));
}

TEST(EntryCard, PathText)
{
    struct Case {
        char const* name;
        fs::path path;
        std::optional<fs::path> root;
        std::string text;
    };
    // A path is shortened when it lies below the root part by part. "/vaulted/n.md" begins with
    // the characters of "/vault" but is not inside it, so it has to stay whole; cutting by
    // characters would leave "ed/n.md". Backslashes are turned into slashes for display.
    Case const cases[] = {
        { "under the root", ROOT / "a/b/n.md", ROOT, "a/b/n.md" },
        { "outside the root", "/elsewhere/n.md", ROOT, "/elsewhere/n.md" },
        { "a sibling sharing the root's prefix", "/vaulted/n.md", ROOT, "/vaulted/n.md" },
        { "no root", "/vault/n.md", std::nullopt, "/vault/n.md" },
        { "backslashes", ROOT / "a\\b.md", ROOT, "a/b.md" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(wendle_ui::sidebar::card_path_text(c.path, c.root), c.text) << c.name;
}

TEST(EntryCard, APicturesPreviewAndPalette)
{
    Harness h;
    Node const pic = file("a/b/photo.png");
    // Finds filled rectangles by colour and height; width, position and corners are left to the
    // caller. The tolerance absorbs float rounding in the layout.
    auto boxes = [](gui::FullOutput const& out, gui::Color32 fill, float height) {
        std::vector<gui::shape::RectShape> found;
        for (auto const& r : kit_test::shapes_of<gui::shape::RectShape>(out))
            if (r.fill == fill && std::abs(r.rect.height() - height) < 0.01f)
                found.push_back(r);
        return found;
    };

    // Decoding: a 120-point box in the hover colour.
    auto const& loading = h.show(pic);
    // The first frame both asks for the picture and has to draw something before it is decoded.
    // Waiting for the cache ahead of this check would make the box disappear.
    auto const placeholder = boxes(loading, h.s.theme.hover, 120.0f);
    ASSERT_EQ(placeholder.size(), 1u);
    EXPECT_EQ(placeholder[0].rect.width(), 236.0f);
    EXPECT_EQ(placeholder[0].corner_radius, gui::CornerRadius::same(9));

    // Decoded: fitted to the width and at most 170 high, keeping its shape.
    struct Fit {
        char const* file;
        gui::Vec2 shown;
    };
    // A picture 472 by 236 halves to 236 by 118. One of 100 by 400 would be 944 high at full
    // width, so the height limit decides: 170 / 400 = 0.425 gives 42.5 wide. One of 50 by 10 is
    // enlarged 4.72 times to 236 by 47.2, so small pictures grow to the width too.
    Fit const fits[]
        = { { "a/b/photo.png", { 236, 118 } }, { "a/b/tall.png", { 42.5f, 170 } }, { "a/b/wide.png", { 236, 47.2f } } };
    // The first show asks for the picture, settling waits for the decoding, and the second show
    // draws the result.
    for (Fit const& f : fits) {
        (void)h.show(file(f.file));
        ASSERT_TRUE(wendle_test::settle(h.images));
        auto const& ready = h.show(file(f.file));
        bool found = false;
        for (auto const& r : kit_test::shapes_of<gui::shape::RectShape>(ready)) {
            // A rectangle with a brush is painted with a texture, which marks the picture among
            // the card's plain boxes.
            if (!r.brush)
                continue;
            found = true;
            EXPECT_NEAR(r.rect.width(), f.shown.x, 0.01f) << f.file;
            EXPECT_NEAR(r.rect.height(), f.shown.y, 0.01f) << f.file;
            EXPECT_EQ(r.corner_radius, gui::CornerRadius::same(8));
        }
        // The size checks above run only if a picture was drawn; without this line a card with no
        // picture would pass.
        EXPECT_TRUE(found) << f.file;
    }

    // Failed: the cache's words instead.
    (void)h.show(file("a/b/broken.png"));
    ASSERT_TRUE(wendle_test::settle(h.images));
    EXPECT_TRUE(h.text(h.show(file("a/b/broken.png")), "Unsupported image format"));

    // The palette strip: 8 points each plus a share of the rest, 3 apart, in
    // the colours the cache found.
    Node const striped = file("a/b/stripes.png");
    (void)h.show(striped);
    ASSERT_TRUE(wendle_test::settle(h.images));
    // The strip is compared with the palette the cache worked out, not with the colours painted
    // into the file.
    std::optional<wendle_ui::swatches::Palette> const palette = h.images.palette(striped.path);
    ASSERT_TRUE(palette);
    ASSERT_EQ(palette->colors.size(), 3u);
    auto const& strip = h.show(striped);
    // Two gaps and three fixed parts leave 236 - 6 - 24 = 206 points to share out. The widths
    // become 8 + 103 = 111, 8 + 61.8 = 69.8 and 8 + 41.2 = 49.2, which with the gaps fill the 236
    // again.
    float const rest = 236.0f - 2 * 3.0f - 3 * 8.0f;
    // The two ends of the strip are rounded by 5, and the corners that face a neighbour by 2.
    gui::CornerRadius const radii[] = { { 5, 2, 5, 2 }, gui::CornerRadius::same(2), { 2, 5, 2, 5 } };
    float const shares[] = { 0.5f, 0.3f, 0.2f };
    // Starts at the column's left edge. The pieces then begin at 10, 124 and 196.8, and the last
    // one ends at 246, the column's right edge.
    float x = 10.0f;
    for (std::size_t i = 0; i < 3; ++i) {
        auto const& [colour, share] = palette->colors[i];
        EXPECT_NEAR(share, shares[i], 1e-6f);
        float const width = 8 + share * rest;
        auto const found = boxes(strip, colour, 10.0f);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0].rect.min.x, x, 0.01f);
        EXPECT_NEAR(found[0].rect.width(), width, 0.01f);
        EXPECT_EQ(found[0].corner_radius, radii[i]);
        x += width + 3.0f;
    }
    Node const flat = file("a/b/flat.png");
    (void)h.show(flat);
    ASSERT_TRUE(wendle_test::settle(h.images));
    // A single colour has no neighbours, so all its corners get the outer rounding, and with a
    // share of 1 it takes the full width: 8 + 228 = 236.
    auto const one = boxes(h.show(flat), h.images.palette(flat.path)->colors.at(0).first, 10.0f);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].corner_radius, gui::CornerRadius::same(5));
    EXPECT_EQ(one[0].rect.width(), 236.0f);
}

TEST(EntryCardTint, TheEntryNamesTheCardsColour)
{
    Harness h;
    // Puts a colour into the index and writes no file. Neither red.md nor hex.md is in the memory
    // files, so their tint has to come from the index.
    auto note = [&](char const* name, std::optional<std::string> colour) {
        wendle_core::vault::NoteMeta meta;
        meta.color = std::move(colour);
        h.index.put(ROOT / name, std::move(meta));
    };
    note("red.md", "red");
    note("hex.md", "#123456");
    note("odd.md", "not a colour");
    note("Trip/Trip.md", "green");
    wendle_ui::theme::Theme const& t = h.s.theme;
    struct Case {
        char const* name;
        Node entry;
        bool hovered;
        gui::Color32 tint;
    };
    // The accent is the fallback wherever no colour can be found or read. A folder takes the
    // colour of the child note that bears its name, and a PDF gets red from its kind. The last
    // case uses a note that does have a colour, so the accent there shows that hovering is
    // required first.
    std::vector<Case> const cases {
        { "a note's colour name", file("red.md"), true, *wendle_ui::theme::named_color("red") },
        { "a note's colour text", file("hex.md"), true, gui::Color32::from_rgb(0x12, 0x34, 0x56) },
        { "a colour that doesn't read", file("odd.md"), true, t.accent },
        { "a note without facts", file("plain.md"), true, t.accent },
        { "a folder, by its folder note", folder("Trip", { file("Trip/Trip.md") }), true,
            *wendle_ui::theme::named_color("green") },
        { "a folder without one", folder("empty"), true, t.accent },
        { "a file, by its kind", file("doc.pdf"), true, *wendle_ui::theme::named_color("red") },
        { "not hovered: nothing looked up", file("red.md"), false, t.accent },
    };
    for (Case const& c : cases) {
        gui::Color32 tint;
        // One frame is enough for these: colours that come from the index or the kind apply at
        // once, without the blending that a picture's colour goes through.
        h.s.run([&](gui::Ui& ui) {
            tint = wendle_ui::sidebar::card_tint(ui, c.entry, gui::id::make("tint"), c.hovered, h.context());
        });
        EXPECT_EQ(tint, c.tint) << c.name;
    }
}

TEST(EntryCardTint, APictureIsAskedForOnlyAfterARestAndItsColourBlendsIn)
{
    Harness h;
    std::vector<Node> pictures;
    // All six get the same blue, so they differ by path alone. They are written as real pictures
    // because one of them is decoded later on.
    for (int i = 0; i < 6; ++i) {
        pictures.push_back(file("p" + std::to_string(i) + ".png"));
        ASSERT_TRUE(h.files->write(*wendle_fs::path::VPath::exact("p" + std::to_string(i) + ".png"),
            wendle_test::png_file(8, 8, { 30, 60, 200, 255 })));
    }
    // The cache has no entry for a picture until something asks for it, so a null entry means that
    // nothing did.
    auto asked = [&](Node const& p) { return h.images.entry(p.path) != nullptr; };
    // Draws all six rows in one frame, with one of them hovered, and returns that row's tint.
    auto frame = [&](Node const* hovered, double time) {
        gui::Color32 tint;
        h.s.run(
            [&](gui::Ui& ui) {
                for (Node const& p : pictures) {
                    // The id comes from the path, so each row keeps its own rest time and blend; a
                    // shared id would let the time spent on one row count for the next.
                    gui::Id const id = gui::id::child(gui::id::make("tree-card"), p.path.native());
                    gui::Color32 const got = wendle_ui::sidebar::card_tint(ui, p, id, &p == hovered, h.context());
                    if (&p == hovered)
                        tint = got;
                }
            },
            {}, time);
        return tint;
    };
    // Sweeping across the rows, 0.1 s on each: nothing is decoded.
    double time = 100.0;
    // A row is hovered in three frames 0.05 s apart, for instance at 100.05, 100.10 and 100.15, so
    // 0.1 s pass from its first to its last, short of the 0.15 s that count as a rest.
    for (Node const& p : pictures) {
        for (int step = 0; step < 3; ++step)
            frame(&p, time += 0.05);
    }
    for (Node const& p : pictures)
        EXPECT_FALSE(asked(p)) << p.path;

    // Resting on one for 0.15 s asks for it, and for it alone.
    Node const& rest = pictures[2];
    // This row was already swept over. That it isn't asked for 0.1 s after this start shows that
    // the earlier time doesn't count and the rest begins anew.
    double const start = time += 1.0;
    frame(&rest, start);
    frame(&rest, start + 0.1);
    EXPECT_FALSE(asked(rest));
    frame(&rest, start + 0.15);
    EXPECT_TRUE(asked(rest));
    EXPECT_FALSE(asked(pictures[3]));

    // Once the palette is known the tint moves to the picture's colour in 0.3 s.
    ASSERT_TRUE(wendle_test::settle(h.images));
    gui::Color32 const main = *h.images.palette(rest.path)->accent;
    // Until its palette is known a picture has the colour of its kind, blue, and the blend starts
    // there.
    gui::Color32 const from = *wendle_ui::theme::named_color("blue");
    gui::Color32 const to = wendle_ui::sidebar::picture_tint(main, true);
    // The blend is timed from the first frame that sees the palette, not from the end of the
    // decoding. That frame still returns the starting colour exactly, the one 0.15 s later is half
    // way, and the one at 0.3 s has arrived.
    double const known = start + 0.2;
    EXPECT_EQ(frame(&rest, known), from);
    gui::Color32 const half = frame(&rest, known + 0.15);
    // One step of slack per channel allows for rounding to whole colour values.
    EXPECT_NEAR(half.r, (from.r + to.r) / 2.0, 1.0);
    EXPECT_NEAR(half.b, (from.b + to.b) / 2.0, 1.0);
    EXPECT_EQ(frame(&rest, known + 0.3), to);
}

TEST(EntryCardTint, APicturesColourIsMadeStrongEnoughForTheTheme)
{
    struct Case {
        char const* name;
        gui::Color32 main;
        bool dark;
        float saturation;
        float value;
    };
    // Saturation is raised to at least 0.35 in both themes. The value is raised to at least 0.65
    // in the dark theme and kept within 0.35 to 0.8 in the light one. For example (60, 50, 50) has
    // saturation 10/60 = 0.17 and value 60/255 = 0.24, so both are lifted, while (250, 20, 20)
    // with 0.92 and 0.98 passes the dark theme unchanged.
    Case const cases[] = {
        { "dull and dark, dark theme", gui::Color32::from_rgb(60, 50, 50), true, 0.35f, 0.65f },
        { "vivid and bright stays", gui::Color32::from_rgb(250, 20, 20), true, 0.92f, 0.98f },
        { "too bright for a light theme", gui::Color32::from_rgb(250, 20, 20), false, 0.92f, 0.8f },
        { "too dark for a light theme", gui::Color32::from_rgb(10, 20, 30), false, 0.67f, 0.35f },
        { "grey gains colour", gui::Color32::from_rgb(128, 128, 128), false, 0.35f, 0.5f },
    };
    for (Case const& c : cases) {
        // Compared as saturation and value, because those are what the limits apply to; the
        // tolerance covers the rounding to 8-bit channels.
        wendle_ui::widgets::Hsv const hsv
            = wendle_ui::widgets::to_hsv(wendle_ui::sidebar::picture_tint(c.main, c.dark));
        EXPECT_NEAR(hsv.s, c.saturation, 0.01f) << c.name;
        EXPECT_NEAR(hsv.v, c.value, 0.01f) << c.name;
    }
    // A translucent colour is worked on straight and keeps its alpha: half
    // transparent pure red stays the same red, premultiplied again.
    gui::Color32 const half = wendle_ui::theme::from_straight(255, 0, 0, 128);
    // Pure red meets the dark theme's limits and must come back untouched. Measured on its
    // premultiplied channels it would seem darker than it is.
    EXPECT_EQ(wendle_ui::sidebar::picture_tint(half, true), half);
}

TEST(EntryCard, NoCardOpensWhileAnOverlayIsOpen)
{
    Harness h;
    Node const note = file("a/b/n.md");
    gui::Rect const row = gui::Rect::from_min_size({ 0, 100 }, { 200, 28 });
    wendle_ui::sidebar::Sidebar sidebar;
    // Runs the hover logic as well as the card, with the pointer in the middle of the row in every
    // frame, and tells whether the card's path line was drawn.
    auto frame = [&](double time) {
        auto const& out = h.s.run(
            [&](gui::Ui& ui) {
                wendle_ui::sidebar::entry_card(
                    ui, note, gui::id::make("card"), row, true, sidebar, h.context(), h.actions);
            },
            { gui_test::moved(row.center()) }, time);
        return h.text(out, "a/b/n.md").has_value();
    };
    h.no_overlay = false;
    // A full second of hovering, longer than the 0.6 s after which the card opens below, so the
    // overlay is what keeps it shut.
    for (double t = 10.0; t < 11.0; t += 0.1)
        EXPECT_FALSE(frame(t)) << t;
    h.no_overlay = true;
    // The second spent under the overlay doesn't count as a rest: the card stays shut in the first
    // frame after the overlay is gone.
    EXPECT_FALSE(frame(11.0));
    EXPECT_TRUE(frame(11.6)) << "the card opens once the pointer rested";
    h.no_overlay = false;
    EXPECT_FALSE(frame(11.7)) << "and goes at once when an overlay opens";
}

TEST(EntryCard, TreeRowsOpenTheirCardAfterARest)
{
    // Here the whole sidebar is drawn, so this checks that the tree's rows pass their hover state
    // on to the card.
    sidebar_test::Screen s;
    gui::Pos2 const welcome = sidebar_test::row_at(2);
    // The card for Welcome.md says this because the note can't be read on this screen. No row
    // shows such a text, so it stands for the card being open.
    auto card_shown = [&] { return kit_test::text_starting(*s.last, "Couldn't read this note.").has_value(); };
    // One move is enough. The frames after it carry no events, and the pointer stays where it was
    // while time passes.
    s.run({ gui_test::moved(welcome) }, 10.0);
    s.run({}, 10.1);
    s.run({}, 10.4);
    EXPECT_FALSE(card_shown()) << "not before the rest";
    s.run({}, 10.6);
    EXPECT_TRUE(card_shown());
    EXPECT_TRUE(kit_test::text_starting(*s.last, "Welcome.md")) << "the path under the title";

    // A row being renamed has no card.
    s.sidebar.rename = wendle_ui::sidebar::Rename { "/v/Welcome.md", "Welcome", false };
    // Going to another row first ends the hover that opened the card above. Back on the row, 0.9 s
    // pass, more than the 0.6 s that were enough before, so only the rename can be keeping the
    // card away.
    s.run({ gui_test::moved(sidebar_test::row_at(3)) }, 11.0);
    s.run({ gui_test::moved(welcome) }, 11.1);
    s.run({}, 12.0);
    EXPECT_FALSE(card_shown());
}

} // namespace entry_card_tests
