// What cards show and keep: the keys their views are built by, when a view
// is rebuilt, the texts of notes on a set clock, the section a subpath
// names, which views and texts stay, and how each kind of card is painted.

#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "board_support.hpp"
#include "support/picture_stage.hpp"
#include "support/temp_dir.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/cards.hpp"
#include "wendle_editor/board/layers.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/theme/color.hpp"

namespace board_cards_tests {

using namespace wendle_editor::board;
using wendle_editor::board::testing::BoardFrames;
using wendle_editor::board::testing::doc_of;
using wendle_editor::testing::all_of;
using wendle_editor::testing::Painted;
using wendle_editor::testing::texts_of;
namespace fs = std::filesystem;

// The last two arguments are a width and a height, not a far corner: box(112, 62, 176, 96) reaches
// to 288, 158.
gui::Rect box(float x, float y, float w, float h)
{
    return gui::Rect::from_min_size({ x, y }, { w, h });
}

// Pins both hashes to fixed numbers, so a change in the order or width of the hashed parts fails
// here. A text card hashes a leading 0, its text and 0xFF; a note card hashes a leading 1, the
// note's version, a flag for whether a subpath follows, and then the subpath with its own 0xFF.
TEST(CardHash, MatchesSipHashOverTheTupleBytes)
{
    // From PYTHONHASHSEED=0 python3 -c 'print(hash(b"…"))' (Python 3.11
    // hashes bytes with SipHash-1-3 under zero keys), as unsigned.
    EXPECT_EQ(text_hash("Plan"), 15774513754347771281ull) << "b'\\x00Plan\\xff'";
    EXPECT_EQ(text_hash(""), 15733103089836330399ull) << "b'\\x00\\xff'";
    EXPECT_EQ(note_hash(3, "#Goals"), 6678704339570680252ull) << "1, u64 3, u64 1, '#Goals' 0xFF";
    // Without a subpath the flag is 0 and nothing comes after it, so a missing subpath and a
    // present one give different bytes.
    EXPECT_EQ(note_hash(1, std::nullopt), 5059754532767216701ull) << "1, u64 1, u64 0";
    // The leading 0 or 1 keeps the two kinds of card apart even when they carry the same string.
    EXPECT_NE(text_hash("x"), note_hash(0, "x"));
}

// Calls card_view three times for one card, changing first only the time and then the hash and
// text, to show that the hash decides whether the editor is kept. The time is recorded either way
// and never causes a rebuild.
TEST(CardView, RebuildsOnlyWhenItsHashChanges)
{
    CardViews views;
    gui::Id const board = gui::id::make("board");
    CardView& first = card_view(views, board, "t", text_hash("a"), "a", 1.0);
    wendle_editor::Editor const* built = first.editor.get();
    // Copied out now, because the editor it is read from is replaced further down and the number
    // is still needed for the comparison after that.
    std::uint64_t const id = built->id;
    // An arbitrary mark that card_view would not set itself: finding 7 again proves the view was
    // left alone, and finding 0 proves it was reset.
    first.kept_edits = 7;

    CardView& again = card_view(views, board, "t", text_hash("a"), "a", 2.0);
    EXPECT_EQ(again.editor.get(), built) << "same hash, same editor";
    EXPECT_EQ(again.kept_edits, 7u);
    EXPECT_EQ(again.used, 2.0);

    // Same board and card id with another hash: the entry stays in the map while its editor, text
    // and edit count are replaced.
    CardView& rebuilt = card_view(views, board, "t", text_hash("b"), "b", 3.0);
    EXPECT_NE(rebuilt.editor.get(), built);
    EXPECT_EQ(rebuilt.editor->document.text().to_string(), "b");
    EXPECT_EQ(rebuilt.kept_edits, 0u);
    EXPECT_EQ(rebuilt.editor->id, id) << "the editor's widget id outlives a rebuild";

    // Hash and text equal those of the rebuilt view, so a differing widget id can't come from the
    // content. Board and card id both change here, so the check doesn't tell which of the two
    // makes the difference.
    CardView& other = card_view(views, gui::id::make("another"), "t2", text_hash("b"), "b", 3.0);
    EXPECT_NE(other.editor->id, id);
}

// The tests using this board reach the card as nodes[0] and its view as "t". The std::get on its
// kind throws if the card is no longer a text card.
constexpr char const* TEXT_CARD
    = R"({"nodes":[{"id":"t","type":"text","text":"First","x":0,"y":0,"width":300,"height":200}]})";

// Changes the board's text twice, once alone and once together with the view's stored hash. On the
// next frame the view compares the hash of the board's text with the one it holds, so only the
// first change looks foreign to it.
TEST(CardView, ATextChangedOutsideRebuildsButWritingDoesNot)
{
    BoardFrames frames;
    BoardView view(doc_of(TEXT_CARD), gui::id::make("rebuild"));
    gui::Rect const rect = box(0, 0, 800, 600);
    // Views are made while a frame is shown, so one frame has to run before view.cards holds
    // anything.
    frames.run(view, rect);
    ASSERT_TRUE(view.cards.contains("t"));
    wendle_editor::Editor const* shown = view.cards.at("t").editor.get();
    // Kept by value, since the editor behind `shown` is replaced in the next frame.
    std::uint64_t const id = shown->id;

    // As undo or a script would: the board's text changes behind the view.
    std::get<wendle_core::board::kind::Text>(
        view.doc().change(wendle_core::board::Merge::No, wendle_core::board::Touched::all()).nodes[0].kind)
        .text
        = "Second";
    frames.run(view, rect);
    ASSERT_NE(view.cards.at("t").editor.get(), shown) << "rebuilt on the next frame";
    EXPECT_EQ(view.cards.at("t").editor->document.text().to_string(), "Second");
    EXPECT_EQ(view.cards.at("t").editor->id, id);

    // What writing does: the written text's hash and edit count go into the view.
    shown = view.cards.at("t").editor.get();
    // The hash has to be in place before the next frame runs. With the board's text at "Third" and
    // the hash still that of "Second", the frame would rebuild the editor, and a writer would lose
    // the one being typed in.
    view.cards.at("t").hash = text_hash("Third");
    view.cards.at("t").kept_edits = 1;
    std::get<wendle_core::board::kind::Text>(
        view.doc().change(wendle_core::board::Merge::No, wendle_core::board::Touched::all()).nodes[0].kind)
        .text
        = "Third";
    frames.run(view, rect);
    // The test leaves the editor's document at "Second" while the board says "Third", so keeping
    // this editor shows that the hashes are compared and not the texts.
    EXPECT_EQ(view.cards.at("t").editor.get(), shown) << "what the card wrote itself is not rebuilt";
    // A rebuild sets the count to 0, as the test before this shows, so the 1 confirms a second
    // time that none took place.
    EXPECT_EQ(view.cards.at("t").kept_edits, 1u);
}

// Swaps the kind of a card that keeps its id, so the view found under "t" was built for a text.
// The changed hash is what makes the frame replace it with an editor on the note.
TEST(CardView, ATextCardTurnedNoteCardGetsANewView)
{
    BoardFrames frames;
    wendle_test::TempDir const vault;
    vault.write("First.md", "First");
    auto disk = std::make_shared<wendle_fs::disk::DiskFs>(vault.path());
    // A named path, because the context is given its address and reads it during the frame.
    fs::path const root = vault.path();
    BoardView view(doc_of(TEXT_CARD), gui::id::make("turned"));
    // Stands in for BoardFrames::run, whose context carries no file system; the note card needs
    // one to read First.md.
    auto run = [&] {
        gui::RawInput raw;
        raw.time = frames.time;
        frames.headless.run(std::move(raw), [&](gui::Context& ctx) {
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, frames.screen);
            BoardContext context = frames.context();
            context.vault_folder = &root;
            context.fs = disk.get();
            view.show(ui, box(0, 0, 800, 600), context, frames.drawer);
        });
    };
    run();
    wendle_editor::Editor const* text_view = view.cards.at("t").editor.get();
    wendle_core::board::Node& node
        = view.doc().change(wendle_core::board::Merge::No, wendle_core::board::Touched::all()).nodes[0];
    // Only the kind is replaced. The node's id stays "t", so the next frame finds the old view and
    // has to decide about it.
    node.kind = wendle_core::board::kind::File { "First.md", std::nullopt };
    run();
    EXPECT_NE(view.cards.at("t").editor.get(), text_view) << "(0, text) and (1, version, subpath) differ";
    // The version is 1 because this frame reads the note for the first time; the subpath is
    // absent, as in the kind set above.
    EXPECT_EQ(view.cards.at("t").hash, note_hash(1, std::nullopt));
    EXPECT_EQ(view.cards.at("t").editor->document.text().to_string(), "First");
}

// Walks one note along a hand-set clock: read at 0, left alone at 1.9, checked and read again at
// 2.0, checked but not read at 4.0. The version counts the reads that followed a change, and being
// part of note_hash it is what makes a card's view rebuild.
TEST(NoteTexts, SharedStorageSeesOutsideChangesWithinTwoSeconds)
{
    wendle_test::TempDir const vault;
    fs::path const plan = vault.write("Plan.md", "one");
    wendle_fs::disk::DiskFs const disk(vault.path());
    NoteTexts notes;
    EXPECT_EQ(note_text_at(notes, plan, &disk, 0.0).text, "one");
    EXPECT_EQ(notes.at(plan).version, 1u);

    vault.write("Plan.md", "two, longer");
    EXPECT_EQ(note_text_at(notes, plan, &disk, 1.9).text, "one") << "one stamp check per 2 seconds";
    // Exactly two seconds after the last check is late enough: the limit itself counts as due.
    NoteText const& seen = note_text_at(notes, plan, &disk, 2.0);
    EXPECT_EQ(seen.text, "two, longer");
    EXPECT_EQ(seen.version, 2u);
    EXPECT_EQ(note_text_at(notes, plan, &disk, 4.0).version, 2u) << "an unchanged stamp reads nothing";
}

// With a file system that offers no stamps, waiting doesn't help: the text read first stays until
// its entry is removed.
TEST(NoteTexts, OtherStorageReadsOnceUntilForgotten)
{
    auto mem = wendle_fs::mem::MemFs::holding("/vault", wendle_fs::Contents { { { "Plan.md", "one" } }, {} });
    fs::path const plan = "/vault/Plan.md";
    NoteTexts notes;
    EXPECT_EQ(note_text_at(notes, plan, mem.get(), 0.0).text, "one");
    ASSERT_TRUE(mem->write(wendle_fs::VPath::exact("Plan.md").value(), "two"));
    // Thirty seconds is far beyond the two-second check, so the old text is not just a matter of
    // waiting longer.
    EXPECT_EQ(note_text_at(notes, plan, mem.get(), 30.0).text, "one") << "no stamps to compare";
    EXPECT_EQ(notes.at(plan).version, 1u);

    // The application saved the note: the view forgets it and reads again.
    BoardView view(nullptr, gui::id::make("saved"));
    // The view gets its own copy of the cache. Forgetting the note there leaves the local `notes`
    // as it was, which is why the last check passes view.notes.
    view.notes = notes;
    view.forget_note_text(plan);
    // The clock stays at 30.0, so the new text comes from the missing entry and not from time
    // passing.
    EXPECT_EQ(note_text_at(view.notes, plan, mem.get(), 30.0).text, "two");
}

// A failed read is cached like any other, as empty text with version 1, so a missing note isn't
// tried again in each frame. The entry then follows the same stamp checks, and later the same
// trimming, as a note that was read.
TEST(NoteTexts, AnUnreadableNoteShowsNothingUntilSomethingChanges)
{
    wendle_test::TempDir const vault;
    fs::path const gone = vault / "Gone.md";
    wendle_fs::disk::DiskFs const disk(vault.path());
    NoteTexts notes;
    EXPECT_EQ(note_text_at(notes, gone, &disk, 0.0).text, "");
    EXPECT_EQ(note_text_at(notes, gone, &disk, 2.0).version, 1u) << "no stamp then, none now: no read";

    vault.write("Gone.md", "here");
    // The check at 2.0 found nothing, so the next is due at 4.0. The version goes to 2, and a card
    // showing the note gets a new hash with it.
    NoteText const& back = note_text_at(notes, gone, &disk, 4.0);
    EXPECT_EQ(back.text, "here") << "a stamp appearing counts as a change";
    EXPECT_EQ(back.version, 2u);

    // Off screen for 10 seconds: dropped, and read afresh when shown again.
    CardViews views;
    // The note was last asked for at 4.0, so this is 9.9 seconds later and one step short of the
    // limit; at 14.0 the full 10 seconds have passed and the entry goes. The empty `views` is
    // there because one call trims both caches.
    trim_card_caches(views, notes, 13.9);
    EXPECT_TRUE(notes.contains(gone));
    trim_card_caches(views, notes, 14.0);
    EXPECT_FALSE(notes.contains(gone));
}

// A section starts at the line of the heading named and runs up to the next heading of the same or
// a higher rank, heading line included. Whatever doesn't name a heading falls back to the whole
// note, so a card with a stale subpath still shows something.
TEST(NoteSection, ASubpathNamesALevelTwoHeadingsSection)
{
    // The two spaces after "Goals" are deliberate: they must not hinder the match, yet they stay
    // in the section shown. "### Detail" lies inside Goals, so it has to be passed over for
    // "#Goals" and found for "#Detail".
    constexpr std::string_view NOTE = "# Plan\nintro\n## Goals  \ngrow peas\n### Detail\nrows\n## Later\nrest\n";
    struct Case {
        char const* name;
        std::optional<std::string_view> subpath;
        std::string_view note;
        std::string_view shown;
    };
    // In the case with seven #, the line "a" in front tells the outcomes apart: were "####### x"
    // taken for a heading, the section would begin there and "a" would be gone.
    Case const cases[] = {
        { "to the next heading of level 2 or less", "#Goals", NOTE, "## Goals  \ngrow peas\n### Detail\nrows\n" },
        { "case ignored, spaces trimmed", "# goals ", NOTE, "## Goals  \ngrow peas\n### Detail\nrows\n" },
        { "the last runs to the end", "#Later", NOTE, "## Later\nrest\n" },
        { "a level-3 heading ends at level 2", "#Detail", NOTE, "### Detail\nrows\n" },
        { "a block reference shows all", "#^abc", NOTE, NOTE },
        { "no match shows all", "#Nowhere", NOTE, NOTE },
        { "no subpath shows all", std::nullopt, NOTE, NOTE },
        { "seven # is no heading", "#x", "a\n####### x\nb", "a\n####### x\nb" },
        { "no space after # is no heading", "#x", "#x\nb", "#x\nb" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(note_section(c.note, c.subpath), c.shown) << c.name;
}

// Trimming works by two rules: views unused for 10 seconds go, and beyond CARD_VIEWS_KEPT those
// older than the 96th newest time go. Views that share that time stay together, so the number kept
// may exceed the limit.
TEST(CardCaches, ViewsSharingOneTimeStayAndTheOldestGoFirst)
{
    // Makes views that have nothing but a time, without an editor, which is enough because
    // trimming goes by `used`. The callback turns a view's index into its time.
    auto fill = [](CardViews& views, std::size_t count, auto used) {
        for (std::size_t i = 0; i < count; ++i)
            views["c" + std::to_string(i)].used = used(i);
    };
    NoteTexts notes;

    CardViews together;
    fill(together, 200, [](std::size_t) { return 5.0; });
    trim_card_caches(together, notes, 5.0);
    EXPECT_EQ(together.size(), 200u) << "200 shown in one frame share the newest time";

    // 150 left the view in one frame at 5; the other 50 are still shown.
    CardViews left;
    // Sorted from the newest, places 1 to 50 hold 14.0 and places 51 to 200 hold 5.0. The 96th is
    // therefore 5.0, and none of the 150 is older than that.
    fill(left, 200, [](std::size_t i) { return i < 150 ? 5.0 : 14.0; });
    trim_card_caches(left, notes, 14.0);
    EXPECT_EQ(left.size(), 200u) << "the 150 share the 96th newest time";
    trim_card_caches(left, notes, 15.0);
    EXPECT_EQ(left.size(), 50u) << "10 seconds off screen";

    // One leaves each frame: the views shown longest ago go, down to 96.
    CardViews one_by_one;
    // The times run from 5.0 to about 8.32 and the trim comes at about 8.33, so the oldest view is
    // only 3.3 seconds old. The age rule takes none, which leaves the count alone to decide.
    fill(one_by_one, 200, [](std::size_t i) { return 5.0 + static_cast<double>(i) / 60.0; });
    trim_card_caches(one_by_one, notes, 5.0 + 200.0 / 60.0);
    ASSERT_EQ(one_by_one.size(), CARD_VIEWS_KEPT);
    // 200 less the 96 kept is 104, so c0 to c103 are the oldest and gone, and the rest must all be
    // there.
    for (std::size_t i = 104; i < 200; ++i)
        EXPECT_TRUE(one_by_one.contains("c" + std::to_string(i))) << i;
}

// The same rule as above through real frames: were the limit of 96 applied strictly, over a
// hundred visible cards would have their editors built again in each frame.
TEST(CardCaches, TwoHundredCardsInViewKeepTheirViews)
{
    std::string json = R"({"nodes":[)";
    // Twenty columns 130 apart and ten rows 90 apart make a grid of 2590 by 890 board units, with
    // no two cards overlapping.
    for (int i = 0; i < 200; ++i) {
        json += (i ? "," : "") + std::string(R"({"id":"c)") + std::to_string(i) + R"(","type":"text","text":"Card )"
            + std::to_string(i) + R"(","x":)" + std::to_string((i % 20) * 130) + R"(,"y":)"
            + std::to_string((i / 20) * 90) + R"(,"width":120,"height":80})";
    }
    json += "]}";
    BoardFrames frames;
    BoardView view(doc_of(json), gui::id::make("many"));
    // Marks the view as already fitted, so that the camera set next is the one the frames are
    // painted with.
    view.fitted = true;
    // At 0.45 the grid takes about 1166 by 401 points and fits the 1280 by 800 screen whole. A
    // much smaller zoom would not do, since cards too small to read are drawn as bars and build no
    // editor.
    view.camera = Camera { { 1300, 450 }, 0.45f };
    frames.run(view, box(0, 0, 1280, 800));
    // In the second frame the views from the first are already in the cache, so this also shows
    // that showing them again renews their time together.
    frames.time = 1.0;
    frames.run(view, box(0, 0, 1280, 800));
    EXPECT_EQ(view.cards.size(), 200u);
}

TEST(CardPainting, SizesFollowTheZoom)
{
    struct Case {
        float zoom;
        float text_zoom;
        float radius;
    };
    // The radii agree with ten times the zoom, rounded and held between 2 and 12: 0.26 gives 2.6
    // and so 3, 0.04 is lifted to 2, 2.5 is cut to 12. The text zooms agree with steps of a tenth
    // up to 1 and of a quarter above: 0.26 becomes 0.3, 1.13 becomes 1.25.
    Case const cases[] = { { 0.04f, 0.0f, 2.0f }, { 0.26f, 0.3f, 3.0f }, { 0.5f, 0.5f, 5.0f }, { 0.96f, 1.0f, 10.0f },
        { 1.0f, 1.0f, 10.0f }, { 1.13f, 1.25f, 11.0f }, { 2.5f, 2.5f, 12.0f } };
    for (Case const& c : cases) {
        EXPECT_FLOAT_EQ(card_text_zoom(c.zoom), c.text_zoom) << c.zoom;
        EXPECT_FLOAT_EQ(card_radius(c.zoom), c.radius) << c.zoom;
    }
    // The caption drops the folders and a trailing .md; other endings stay, so a board or picture
    // can be told from a note by its name.
    EXPECT_EQ(file_caption("dir/Plan.md"), "Plan");
    EXPECT_EQ(file_caption("Plan.MD"), "Plan.MD") << "only the three characters .md";
    EXPECT_EQ(file_caption("a/b.canvas"), "b.canvas");
    // The host is what stands between "://" and the next slash. Without "://" it is all up to the
    // first slash, and with neither, as in "mailto:x", the whole address.
    EXPECT_EQ(link_host("https://example.org/a/b"), "example.org");
    EXPECT_EQ(link_host("example.org/a"), "example.org");
    EXPECT_EQ(link_host("mailto:x"), "mailto:x");
}

// Every kind of card on one board, painted at a zoom, in a vault that holds
// Plan.md and nothing else.
struct KindsBoard {
    // Three columns 400 apart and three rows 300 apart, 1100 by 800 board units in all. The blank
    // card holds only spaces and a line break, and "sticker" is a type the board must keep and
    // draw although it doesn't know it.
    static constexpr char const* JSON = R"({"nodes":[
      {"id":"blank","type":"text","text":"  \n ","x":0,"y":0,"width":300,"height":200},
      {"id":"plan","type":"file","file":"dir/Plan.md","x":400,"y":0,"width":300,"height":200},
      {"id":"upper","type":"file","file":"Plan.MD","x":800,"y":0,"width":300,"height":200},
      {"id":"board","type":"file","file":"maps/Site.canvas","x":0,"y":300,"width":300,"height":200},
      {"id":"link","type":"link","url":"https://example.org/path/x","x":400,"y":300,"width":300,"height":200},
      {"id":"odd","type":"sticker","x":800,"y":300,"width":300,"height":200},
      {"id":"pic","type":"file","file":"img/cat.png","x":0,"y":600,"width":300,"height":200},
      {"id":"coloured","type":"text","text":"Red","color":"1","x":400,"y":600,"width":300,"height":200}
    ]})";

    BoardFrames frames;
    wendle_test::TempDir vault;
    std::shared_ptr<wendle_fs::disk::DiskFs> disk;
    // Held as a member because paint hands its address to the context.
    fs::path root;
    BoardView view { doc_of(JSON), gui::id::make("kinds") };

    KindsBoard()
    {
        // Written into dir, so the card naming Plan.MD at the top of the vault finds nothing even
        // on a disk that ignores case.
        vault.write("dir/Plan.md", "Plan text");
        disk = std::make_shared<wendle_fs::disk::DiskFs>(vault.path());
        root = vault.path();
        view.fitted = true;
    }

    // Runs one frame centred on the board and returns that frame's shapes. The view lives on
    // between calls, so editors built at one zoom may still be in view.cards at the next; a check
    // that none was built needs a fresh KindsBoard.
    std::vector<Painted> paint(float zoom)
    {
        view.camera = Camera { { 550, 400 }, zoom };
        gui::RawInput raw;
        raw.time = frames.time;
        frames.headless.run(std::move(raw), [&](gui::Context& ctx) {
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, frames.screen);
            BoardContext context = frames.context();
            context.vault_folder = &root;
            context.fs = disk.get();
            view.show(ui, box(0, 0, 1280, 800), context, frames.drawer);
        });
        return frames.shapes();
    }
};

TEST(CardPainting, EachKindShowsWhatItIs)
{
    KindsBoard board;
    std::vector<Painted> const shapes = board.paint(1.0f);
    auto shows = [&](std::string const& text) { return !texts_of(shapes, text).empty(); };
    EXPECT_TRUE(shows("Double-click to write")) << "a blank text card";
    EXPECT_TRUE(shows("Plan")) << "the caption of dir/Plan.md";
    EXPECT_TRUE(shows("Plan.MD")) << "a caption keeps another case";
    EXPECT_TRUE(shows("Not found in this vault")) << "Plan.MD is not there";
    EXPECT_TRUE(shows("Site.canvas"));
    EXPECT_TRUE(shows("example.org"));
    EXPECT_TRUE(shows("https://example.org/path/x"));
    EXPECT_TRUE(shows("A \u201csticker\u201d card"));
    EXPECT_TRUE(shows("wendle doesn't draw these"));
    EXPECT_TRUE(shows("cat.png"));
    EXPECT_TRUE(shows("Image not found")) << "the cache's own message";
    EXPECT_TRUE(board.view.cards.contains("plan")) << "the note is shown through an editor";
    EXPECT_EQ(board.view.cards.at("plan").editor->document.text().to_string(), "Plan text");

    // The coloured card's frame: raised x 0.9 + red x 0.1, outlined in red.
    gui::Color32 const red = board_color(std::string("1")).value();
    gui::Color32 const raised = board.frames.theme.raised;
    // Works channel by channel, alpha included, rounding to the nearest whole number: 200 and 100
    // give 190. The result serves as the key to find the card's frame among the shapes, so it has
    // to round as the painting does.
    auto mix = [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(std::lround(a * 0.9 + b * 0.1)); };
    gui::Color32 const fill { mix(raised.r, red.r), mix(raised.g, red.g), mix(raised.b, red.b), mix(raised.a, red.a) };
    auto const frames_in = wendle_editor::testing::rects_in(shapes, fill);
    // Must stop the test on failure, since the first element is read right after.
    ASSERT_EQ(frames_in.size(), 1u);
    EXPECT_EQ(frames_in[0].stroke.color, red);
    EXPECT_FLOAT_EQ(frames_in[0].stroke.width, 1.5f);
    EXPECT_FLOAT_EQ(frames_in[0].corner_radius.nw, 10.0f);
}

// A board from someone else names files anywhere: what lies outside the
// vault, or is reached through a link that leads out of it, is drawn as
// missing, and neither read nor shown.
TEST(CardPainting, FilesOutsideTheVaultShowAsMissing)
{
    // The vault is a folder inside this one, so the secrets lie right beside it, where "../" and
    // links can reach them.
    wendle_test::TempDir home;
    home.write("secret.md", "Private text");
    home.write("secret.canvas", R"({"nodes":[]})");
    home.write("secret.png", "not looked at");
    // Comes before the links, which need the vault folder to exist.
    home.write("vault/Plan.md", "Plan text");
    fs::path const root = home.path() / "vault";
    fs::create_symlink(home.path() / "secret.md", root / "leak.md");
    // Here a folder is the link: "up/secret.canvas" looks like a path inside the vault and only
    // turns out to leave it once the link is followed.
    fs::create_directory_symlink(home.path(), root / "up");
    fs::create_symlink(root / "Plan.md", root / "alias.md");
    // Doubled braces are literal ones for fmt; the single pair takes the absolute path of
    // secret.md.
    std::string const json = fmt::format(R"({{"nodes":[
      {{"id":"climb","type":"file","file":"../secret.md","x":0,"y":0,"width":300,"height":200}},
      {{"id":"abs","type":"file","file":"{}","x":400,"y":0,"width":300,"height":200}},
      {{"id":"leak","type":"file","file":"leak.md","x":800,"y":0,"width":300,"height":200}},
      {{"id":"up","type":"file","file":"up/secret.canvas","x":0,"y":300,"width":300,"height":200}},
      {{"id":"pic","type":"file","file":"../secret.png","x":400,"y":300,"width":300,"height":200}},
      {{"id":"alias","type":"file","file":"alias.md","x":800,"y":300,"width":300,"height":200}}
    ]}})",
        (home.path() / "secret.md").string());
    BoardFrames frames;
    auto disk = std::make_shared<wendle_fs::disk::DiskFs>(root);
    BoardView view(doc_of(json), gui::id::make("outside"));
    view.fitted = true;
    view.camera = Camera { { 550, 250 }, 1.0f };
    frames.headless.run(gui::RawInput {}, [&](gui::Context& ctx) {
        gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, frames.screen);
        BoardContext context = frames.context();
        context.vault_folder = &root;
        context.fs = disk.get();
        view.show(ui, box(0, 0, 1280, 800), context, frames.drawer);
    });
    std::vector<Painted> const shapes = frames.shapes();
    // Five of the six cards: by parent path, by absolute path, by a linked file, through a linked
    // folder, and the picture. The sixth is the alias, whose target lies in the vault.
    EXPECT_EQ(texts_of(shapes, "Not found in this vault").size(), 5u);
    EXPECT_TRUE(texts_of(shapes, "Private text").empty());
    // The three cards that name a note, and so would have had an editor.
    for (char const* id : { "climb", "abs", "leak" })
        EXPECT_FALSE(view.cards.contains(id)) << id << ": no editor shows the note";
    EXPECT_EQ(frames.images.entry(home.path() / "secret.png"), nullptr) << "the picture isn't asked for";
    ASSERT_TRUE(view.cards.contains("alias")) << "a link that stays inside shows its note";
    EXPECT_EQ(view.cards.at("alias").editor->document.text().to_string(), "Plan text");
}

// Paints one board just at the limit for captions and then just below it. The board is new, so the
// missing editor for "plan" means none was made, not that an older one was dropped.
TEST(CardPainting, FarOutCardsShowBarsAndCaptionsGo)
{
    KindsBoard board;
    // At 0.3 a 16-point font becomes 4.8: too small to read.
    std::vector<Painted> const far = board.paint(0.3f);
    EXPECT_TRUE(texts_of(far, "Double-click to write").empty());
    EXPECT_FALSE(texts_of(far, "Plan").empty()) << "captions stay at 0.3";
    EXPECT_TRUE(texts_of(far, "example.org").empty()) << "icon cards turn into bars";
    EXPECT_FALSE(board.view.cards.contains("plan")) << "no editor is built for bars";
    // Bars are recognised by colour alone, the theme's faint text at 0.35, so this has to match
    // the colour the cards paint them with.
    gui::Color32 const bar = wendle_ui::theme::scaled(board.frames.theme.text_faint, 0.35f);
    EXPECT_FALSE(wendle_editor::testing::rects_in(far, bar).empty());

    std::vector<Painted> const further = board.paint(0.29f);
    EXPECT_TRUE(texts_of(further, "Plan").empty()) << "captions hidden below 0.3";
}

TEST(CardPainting, PicturesLoadingShowAPlaceholderAndAPictureInTextShowsFarOut)
{
    BoardFrames frames;
    BoardView view(doc_of(R"({"nodes":[
      {"id":"p","type":"file","file":"cat.png","x":0,"y":0,"width":300,"height":200},
      {"id":"t","type":"text","text":"Look\n![[dog.png]]","x":400,"y":0,"width":300,"height":200}]})"),
        gui::id::make("pictures"));
    view.fitted = true;
    view.camera = Camera { { 350, 100 }, 1.0f };
    // The stage works on the image cache of these frames; a picture it holds stays in loading,
    // which keeps the placeholder on screen for the check.
    wendle_test::PictureStage stage(frames.images);
    stage.held("cat.png");
    // Has to be set before the frame runs, because the context names a folder only when there is
    // one.
    frames.vault = stage.root();
    frames.run(view, box(0, 0, 1280, 800));
    std::vector<Painted> const near = frames.shapes();
    // Exactly one such rectangle, so the text card beside the picture adds none of its own.
    EXPECT_EQ(wendle_editor::testing::rects_in(near, frames.theme.hover).size(), 1u) << "the picture still loading";

    // Too small to read: the card's picture stands for its text, asked for
    // from the board's folder (the editor is not shown, so only the card asks).
    BoardFrames far;
    // A second set of frames brings an empty image cache, so an entry for dog.png can't be left
    // over from the near frame, in which the editor was shown.
    wendle_test::PictureStage far_stage(far.images);
    far_stage.held("dog.png");
    far.vault = far_stage.root();
    view.camera.zoom = 0.3f;
    far.run(view, box(0, 0, 1280, 800));
    // An entry exists as soon as a picture is asked for, so this holds although dog.png is still
    // loading.
    EXPECT_NE(far.images.entry(far_stage.root() / "dog.png"), nullptr);
}

// At zoom 0.5 the area passed to the drawer is still in board units, so a plugin can lay out its
// card without knowing the zoom; the scaling has to come from the layer, which is why it must
// differ from the background.
TEST(PluginCards, ClaimedCardsAreDrawnOnASublayerInBoardUnits)
{
    BoardFrames frames;
    BoardView view(doc_of(R"({"nodes":[
      {"id":"w","type":"text","text":"widget","x":100,"y":50,"width":200,"height":120},
      {"id":"t","type":"text","text":"plain","x":400,"y":50,"width":200,"height":120}]})"),
        gui::id::make("plugins"));
    frames.drawer.claiming = { "w" };
    view.fitted = true;
    view.camera = Camera { { 300, 100 }, 0.5f };
    gui::Rect const rect = box(0, 0, 1000, 600);
    frames.run(view, rect);
    ASSERT_EQ(frames.drawer.drawn.size(), 1u);
    auto const& drawn = frames.drawer.drawn[0];
    EXPECT_EQ(drawn.id, "w");
    // From 200 by 120 at 100, 50, taking 12 off each side leaves 176 by 96 at 112, 62. In screen
    // points it would have been half that size.
    EXPECT_EQ(drawn.area, box(112, 62, 176, 96)) << "the card shrunk by 12, in board units";
    // The clip is wider than the area, only 1 unit inside the card on each side, so drawing may
    // spill over the padding but not over the card's edge.
    EXPECT_EQ(drawn.clip, box(101, 51, 198, 118));
    EXPECT_NE(drawn.layer, gui::LayerId::background());
    EXPECT_FALSE(view.cards.contains("w")) << "a claimed card has no editor";
    EXPECT_TRUE(view.cards.contains("t"));

    // Too small to read: bars, and the drawer is not asked.
    frames.drawer.drawn.clear();
    // The drawer's list grows from frame to frame, so it was emptied first; `drawn` refers into it
    // and must not be used from here on.
    view.camera.zoom = 0.2f;
    frames.run(view, rect);
    EXPECT_TRUE(frames.drawer.drawn.empty());
}

TEST(PluginCards, EveryClaimedCardAndNoOtherIsDrawnWhateverTheOrderOfTheirIds)
{
    // Ids out of their sorted order, claimed ones between the others.
    BoardFrames frames;
    BoardView view(doc_of(R"({"nodes":[
      {"id":"m","type":"text","text":"1","x":0,"y":0,"width":200,"height":120},
      {"id":"b","type":"text","text":"2","x":250,"y":0,"width":200,"height":120},
      {"id":"x","type":"text","text":"3","x":500,"y":0,"width":200,"height":120},
      {"id":"a","type":"text","text":"4","x":0,"y":200,"width":200,"height":120},
      {"id":"q","type":"text","text":"5","x":250,"y":200,"width":200,"height":120},
      {"id":"c","type":"text","text":"6","x":500,"y":200,"width":200,"height":120}]})"),
        gui::id::make("plugins"));
    // Listed in neither board order nor sorted order. The expected b, x, q differs from this list
    // and from the sorted b, q, x, so only drawing in board order passes.
    frames.drawer.claiming = { "q", "x", "b" };
    view.fitted = true;
    view.camera = Camera { { 350, 160 }, 1.0f };
    frames.run(view, box(0, 0, 1000, 600));
    std::vector<std::string> drawn;
    for (auto const& card : frames.drawer.drawn)
        drawn.push_back(card.id);
    EXPECT_EQ(drawn, (std::vector<std::string> { "b", "x", "q" })) << "in board order";
    // Together with the loop below this covers all six cards: each has either an editor or a
    // drawing by the plugin, not both.
    for (char const* plain : { "m", "a", "c" })
        EXPECT_TRUE(view.cards.contains(plain)) << plain;
    for (char const* claimed : { "b", "x", "q" })
        EXPECT_FALSE(view.cards.contains(claimed)) << claimed;

    // A claimed card is not written in; the others are.
    view.edit("x");
    // The drawer is handed over only when a frame is shown, and edit takes just an id, so the
    // frame run above is what lets the view know that x is claimed.
    EXPECT_EQ(view.writing, std::nullopt);
    view.edit("c");
    EXPECT_EQ(view.writing, std::optional<std::string>("c"));
}

} // namespace board_cards_tests
