// Reference lines: pictures, PDF pages, media files, embeds and video
// thumbnails below a paragraph line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "gui/interact.hpp"
#include "gui/memory.hpp"
#include "support/picture_stage.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_editor/embed/embeds.hpp"
#include "wendle_editor/layout/check.hpp"
#include "wendle_editor/layout/fixture.hpp"

namespace references_tests {

using namespace wendle_editor::layout;
using namespace wendle_editor::layout::testing;
namespace shown = wendle_ui::images::shown;
namespace page = wendle_ui::images::pdf::page_shown;
using wendle_ui::images::pdf::PageShown;

constexpr gui::TextureId PICTURE = gui::TextureId::user(3);
// Column width in points, wide enough that the 480 thumbnail, the 560 player card and the 380
// notice fit unclamped at scale 1. Tests of clamping pass a narrower column or a larger scale.
constexpr float W = 700.0f;

// Lays out text as the second line of a note and runs the shared soundness check on the result, so
// every case here gets that check too. Passing concealed as true hides the reference's source;
// false shows it as with the caret on the line.
LineLayout lay_out(Layouter const& lay, std::string const& text, bool concealed)
{
    Note const note("x\n" + text);
    LineLayout out = lay.line_hiding(note.rope, note.lines, 1, concealed, {});
    expect_sound(out, text, text);
    return out;
}

TEST(ReferenceLines, PicturesFitTheColumnAndAreNeverTallerThan520)
{
    // How far the picture has come when the line is laid out. Ready is decoded, Coming has a known
    // size but no pixels, Loading is on the stage but not yet settled, and Missing was not put
    // there at all.
    enum class State { Ready, Coming, Loading, Missing };
    struct Case {
        char const* name;
        char const* line;
        State state;
        gui::Vec2 pixels;
        gui::Vec2 size;
        std::optional<std::string> label = {};
        bool texture = false;
    };
    // Proportions are kept at each limit. 2000 by 1000 shrinks to the column as 700 by 350; 400 by
    // 2000 is held to 520 high, a factor of 0.26, so 104 wide. A requested width of 10 is raised
    // to 16. Only a requested width enlarges a picture: 100 by 50 with |300 becomes 300 by 150.
    // With no size known a box 160 high holds the place, and a failure gets a notice of 380 by 44.
    Case const cases[] = {
        { "a wide picture", "![[pic.png]]", State::Ready, { 2000, 1000 }, { 700, 350 }, {}, true },
        { "a tall picture", "![[pic.png]]", State::Ready, { 400, 2000 }, { 104, 520 }, {}, true },
        { "a small picture keeps its size", "![[pic.png]]", State::Ready, { 200, 100 }, { 200, 100 }, {}, true },
        { "a requested width under 16 is 16", "![[pic.png|10]]", State::Ready, { 400, 200 }, { 16, 8 }, {}, true },
        { "a picture grows to its requested width", "![[pic.png|300]]", State::Ready, { 100, 50 }, { 300, 150 }, {},
            true },
        { "loading with its size known", "![[pic.png]]", State::Coming, { 2000, 1000 }, { 700, 350 } },
        { "loading without a size", "![[pic.png]]", State::Loading, {}, { 700, 160 }, "A picture, on its way\u2026" },
        { "loading, asked narrower", "![[pic.png|300]]", State::Loading, {}, { 300, 160 },
            "A picture, on its way\u2026" },
        { "failed", "![[pic.png]]", State::Missing, {}, { 380, 44 }, "Image not found" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame;
        wendle_test::PictureStage stage(frame.images);
        switch (c.state) {
        case State::Ready:
            stage.picture("pic.png", c.pixels);
            // Settling finishes the load before the layout runs; without it this case would be the
            // same as Loading.
            ASSERT_TRUE(std::holds_alternative<shown::Ready>(stage.settle("pic.png")));
            break;
        case State::Coming:
            stage.coming("pic.png", c.pixels);
            break;
        case State::Loading:
            stage.picture("pic.png", { 640, 480 });
            // The picture has a size here, but nothing settles it, so the layout cannot know it
            // yet and must show the 160 high box.
            break;
        case State::Missing:
            break;
        }
        Layouter lay = frame.layouter(1.0f, W);
        lay.picture_base = stage.root();
        LineLayout const hidden = lay_out(lay, c.line, true);
        ASSERT_TRUE(hidden.image);
        // The size is exact for a decoded picture and for one whose size alone is known, so the
        // text below does not jump when the pixels arrive.
        EXPECT_EQ(hidden.image->size, c.size);
        EXPECT_EQ(hidden.image->label, c.label);
        EXPECT_EQ(hidden.image->texture.has_value(), c.texture);
        EXPECT_FALSE(hidden.image->formula);
        EXPECT_FALSE(hidden.image->enlarge);
        EXPECT_FALSE(hidden.image->play);
        EXPECT_EQ(hidden.text_height, 0.0f) << "the reference itself hides";
        EXPECT_EQ(hidden.text->job.text, "");
        EXPECT_EQ(hidden.image->offset_y, 8.0f);
        EXPECT_EQ(hidden.height(), c.size.y + 16.0f);

        // With the caret on it the source shows and the picture hangs 8 below.
        LineLayout const source = lay_out(lay, c.line, false);
        EXPECT_EQ(source.text->job.text, c.line);
        ASSERT_TRUE(source.image);
        EXPECT_GT(source.text_height, 0.0f);
        // The offset counts from the top of the line's text, so the picture moves down by the
        // height of the source and keeps its size.
        EXPECT_EQ(source.image->offset_y, source.text_height + 8.0f);
        EXPECT_EQ(source.image->size, c.size);
    }
}

// Stubs the page renderer to check which page is asked for, at which widths and how often, and
// what block comes out of each answer.
TEST(ReferenceLines, PdfPagesTakeTheirWidthPageAndHeight)
{
    struct Case {
        char const* name;
        char const* line;
        std::optional<PageShown> answer;
        // Counted from 0, so #page=3 is answered at 2. The stub gives its answer for this page
        // only, and a request for another page shows up as a failed block.
        std::size_t answered_page = 0;
        bool embeds = true;
        // The page the reader turned to, also counted from 0, as the page bar would have stored
        // it.
        std::optional<std::uint64_t> turned = {};
        float width;
        std::size_t page;
        float page_height;
        // The widths of all requests, in points and in order. Two entries mean the layout asked
        // again after seeing the first answer.
        std::vector<float> asked;
        std::optional<std::string> label = {};
    };
    // The ratio in an answer is height over width: 700 * 1.25 = 875. At a ratio of 4 the page
    // would be 2800 high, so it is held to 1600, which makes it 400 wide and needs a second
    // request at that width. A page number past the end becomes the last page, as 7 of 3 pages
    // gives 2. While a page is awaited the height is 700 * 1.2941177, about 905.9, even when the
    // waiting answer carries a 1.5.
    Case const cases[] = {
        { "a page of the column's width", "![[doc.pdf]]", page::Ready { PICTURE, 2, 1.25f }, 0, true, {}, W, 0,
            W * 1.25f, { W } },
        { "asked narrow: never under 120", "![[doc.pdf|50]]", page::Ready { PICTURE, 2, 1.0f }, 0, true, {}, 120.0f, 0,
            120.0f, { 120.0f } },
        { "asked wide: never over the column", "![[doc.pdf|900]]", page::Ready { PICTURE, 2, 1.0f }, 0, true, {}, W, 0,
            W, { W } },
        { "page 3 of a two-page file is page 2", "![[doc.pdf#page=3]]", page::Ready { PICTURE, 2, 1.0f }, 2, true, {},
            W, 1, W, { W } },
        { "the page the reader turned to wins", "![[doc.pdf#page=2]]", page::Ready { PICTURE, 5, 1.0f }, 4, true, 4, W,
            4, W, { W } },
        { "turned past the last page: the last one shows", "![[doc.pdf#page=2]]", page::Ready { PICTURE, 3, 1.0f }, 7,
            true, 7, W, 2, W, { W } },
        { "turned past the last page while it renders", "![[doc.pdf#page=2]]", page::Waiting { 3, 1.5f }, 7, true, 7, W,
            2, W * 1.2941177f, { W } },
        { "a very tall page is narrowed and asked again once", "![[doc.pdf]]", page::Ready { PICTURE, 1, 4.0f }, 0,
            true, {}, 400.0f, 0, 1600.0f, { W, 400.0f } },
        { "still rendering: a letter page", "![[doc.pdf]]", page::Waiting { 3, 1.5f }, 0, true, {}, W, 0,
            W * 1.2941177f, { W } },
        { "no page list yet", "![[doc.pdf]]", page::Loading {}, 0, true, {}, W, 0, W * 1.2941177f, { W } },
        { "failed", "![[doc.pdf]]", page::Failed { "Damaged PDF" }, 0, true, {}, 380.0f, 0, 44.0f, { W },
            "Damaged PDF" },
        { "without embeds there is no page bar", "![[doc.pdf]]", page::Ready { PICTURE, 2, 1.0f }, 0, false, {}, W, 0,
            W, { W } },
    };
    {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            Frame frame;
            float const ppp = frame.ctx.pixels_per_point();
            wendle_editor::embed::Embeds embeds;
            wendle_test::PictureStage stage(frame.images);
            stage.file("notes/doc.pdf", "%PDF-1.4");
            std::vector<std::tuple<std::filesystem::path, std::size_t, float>> asked;
            frame.images.set_pdf_pages([&](std::filesystem::path const& file, std::size_t page, float width) {
                // Each call is recorded before it is answered, so repeated and failed requests
                // count too.
                asked.emplace_back(file, page, width);
                if (c.answer && page == c.answered_page)
                    return *c.answer;
                return PageShown { page::Failed { "PDF not found" } };
            });
            Layouter lay = frame.layouter(1.0f, W);
            lay.folder = std::filesystem::path("/vault/notes");
            if (c.embeds)
                lay.embeds = &embeds;
            // The key under which the turned page is kept: folder, path as written, then the line
            // index used by lay_out. It has to match the layout's own key exactly, or the stored
            // page would not be found and the turned cases would show the page from the link.
            gui::Id const id
                = gui::id::child(gui::id::child(gui::id::child(gui::id::make("pdf-page"), "/vault/notes"), "doc.pdf"),
                    std::uint64_t { 1 });
            // Stored before lay_out, which reads it while choosing the page to ask for.
            if (c.turned)
                gui::memory_of(frame.ctx).insert_temp<std::uint64_t>(id, *c.turned);
            LineLayout const l = lay_out(lay, c.line, true);
            ASSERT_TRUE(l.pdf);
            PdfBlock const& pdf = *l.pdf;
            EXPECT_EQ(pdf.path, "doc.pdf");
            EXPECT_FLOAT_EQ(pdf.width, c.width);
            EXPECT_EQ(pdf.page, c.page);
            EXPECT_NEAR(pdf.page_height, c.page_height, 1e-2f);
            EXPECT_EQ(pdf.page_bar, c.embeds);
            // The bar adds 36 below the page, and only with embeds; page_height leaves it out.
            EXPECT_NEAR(pdf.height, c.page_height + (c.embeds ? 36.0f : 0.0f), 1e-2f);
            EXPECT_EQ(pdf.label, c.label);
            EXPECT_EQ(pdf.offset_y, 8.0f);
            EXPECT_EQ(l.text_height, 0.0f);
            if (c.turned) {
                EXPECT_EQ(pdf.page_id, id) << "the page bar's key";
            }
            // Stops the case on a wrong count, so the loop below cannot index past the end of the
            // expected widths.
            ASSERT_EQ(asked.size(), c.asked.size());
            for (std::size_t i = 0; i < asked.size(); ++i) {
                EXPECT_EQ(std::get<0>(asked[i]), "/vault/notes/doc.pdf") << i;
                // Requests are in pixels while the table is in points, hence the factor.
                EXPECT_FLOAT_EQ(std::get<2>(asked[i]), c.asked[i] * ppp) << i;
            }
        }
    }
}

/// A vault folder on disk with one video and one sound file.
struct MediaVault {
    // Writes the files first and then describes the same ones as a tree, from which the resolver
    // is built. The object's address in the folder name keeps two vaults alive at once in one
    // process from sharing a folder.
    MediaVault()
        : root(std::filesystem::temp_directory_path()
            / ("wendle_media_" + std::to_string(reinterpret_cast<std::uintptr_t>(this))))
    {
        std::filesystem::create_directories(root / "clips");
        // The 1234 bytes are the size the player card is expected to report.
        std::ofstream(root / "clips" / "my clip.mp4") << std::string(1234, 'v');
        std::ofstream(root / "song.mp3") << std::string(99, 'a');
        std::ofstream(root / "C#.mp3") << "c";
        // The tree mirrors the disk by hand: a node with a list of children is a folder, one with
        // nullopt is a file. A file added above but not here would be unknown to the resolver.
        std::vector<wendle_core::vault::Node> tree;
        tree.push_back({ "clips", root / "clips",
            std::vector<wendle_core::vault::Node> {
                { "my clip.mp4", root / "clips" / "my clip.mp4", std::nullopt } } });
        tree.push_back({ "song.mp3", root / "song.mp3", std::nullopt });
        tree.push_back({ "C#.mp3", root / "C#.mp3", std::nullopt });
        resolver = wendle_core::vault::Resolver(root, tree);
    }
    ~MediaVault()
    {
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
    wendle_core::vault::Resolver resolver;
};

// Checks that a media reference gets a card in all cases with an embed cache, and that resolving
// it only decides the path and, for a video, the size.
TEST(ReferenceLines, MediaFilesGetAPlayerCardResolvedOrNot)
{
    MediaVault const vault;
    struct Case {
        char const* name;
        std::string line;
        bool resolver = true;
        std::optional<std::string> path;
        std::string file_name;
        bool video;
        std::optional<std::uint64_t> size;
    };
    std::string const clip = (vault.root / "clips" / "my clip.mp4").string();
    // Names are decoded before use: %20 becomes a space and %23 a # that belongs to the name
    // instead of starting a heading. A path with a leading slash is passed on as written and gets
    // no size, even though the clip exists in the vault.
    std::vector<Case> const cases = {
        { "a video resolved from the folder", "![[my%20clip.mp4]]", true, clip, "my clip.mp4", true, 1234 },
        { "a sound file has no size", "![[song.mp3]]", true, (vault.root / "song.mp3").string(), "song.mp3", false,
            std::nullopt },
        { "a vault path is taken as written", "![[/clips/my%20clip.mp4]]", true, "/clips/my clip.mp4", "my clip.mp4",
            true, std::nullopt },
        { "an encoded # is part of the name", "![[C%23.mp3]]", true, (vault.root / "C#.mp3").string(), "C#.mp3", false,
            std::nullopt },
        { "unresolved still gets its card", "![[gone.mp4]]", true, std::nullopt, "gone.mp4", true, std::nullopt },
        { "without a resolver nothing resolves", "![[song.mp3]]", false, std::nullopt, "song.mp3", false,
            std::nullopt },
    };
    // The card asks for 560 times the scale: 560 at 1, but 1120 at 2, which the column holds to
    // 700. Its height stays 64 at both.
    for (float scale : { 1.0f, 2.0f }) {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            Frame frame;
            wendle_editor::embed::Embeds embeds;
            Layouter lay = frame.layouter(scale, W);
            // The folder is clips, so song.mp3 and C#.mp3, which lie in the root, also show that
            // files outside the note's folder are found.
            lay.folder = vault.root / "clips";
            lay.embeds = &embeds;
            if (c.resolver)
                lay.resolver = &vault.resolver;
            LineLayout const l = lay_out(lay, c.line, true);
            ASSERT_TRUE(l.media);
            EXPECT_EQ(l.media->path, c.path);
            EXPECT_EQ(l.media->name, c.file_name);
            EXPECT_EQ(l.media->video, c.video);
            EXPECT_EQ(l.media->size, c.size);
            EXPECT_FLOAT_EQ(l.media->width, std::min(W, scale * 560.0f));
            EXPECT_EQ(l.media->height, 64.0f);
            EXPECT_EQ(l.media->offset_y, 8.0f);
        }
    }
    // Without the embed cache a media line is plain text.
    Frame frame;
    Layouter lay = frame.layouter(1.0f, W);
    lay.resolver = &vault.resolver;
    lay.folder = vault.root;
    LineLayout const l = lay_out(lay, "![[song.mp3]]", true);
    EXPECT_FALSE(l.media);
    EXPECT_FALSE(l.embed);
}

TEST(ReferenceLines, AVaultPathCannotClimbOutOfTheVault)
{
    MediaVault const vault;
    // A video file beside the vault: "/../" must not reach it.
    std::filesystem::path const outside = vault.root.parent_path() / (vault.root.filename().string() + "_out.mp4");
    std::ofstream(outside) << "secret";
    wendle_editor::embed::Embeds embeds;
    Frame frame;
    Layouter lay = frame.layouter(1.0f, W);
    lay.embeds = &embeds;
    // The leading slash makes this a vault path, and the .. then points at the folder that holds
    // the vault, where the clip was written.
    std::string const line = "![[/../" + outside.filename().string() + "]]";
    LineLayout const l = lay_out(lay, line, true);
    ASSERT_TRUE(l.media);
    // The clip is 6 bytes long, so a size here would mean that the file had been measured.
    EXPECT_FALSE(l.media->size);
    // The clip lies outside the vault's folder, so the vault's destructor does not remove it.
    std::filesystem::remove(outside);
}

// An embed of a note becomes a card only with the embed cache; the same Layouter is used with and
// without it.
TEST(ReferenceLines, EmbedLinesGetACardWithTheEmbedCache)
{
    Frame frame;
    wendle_editor::embed::Embeds embeds;
    Layouter lay = frame.layouter(1.0f, W);
    lay.embeds = &embeds;
    LineLayout const l = lay_out(lay, "![[Plan#Goals]]", true);
    ASSERT_TRUE(l.embed);
    // The target is the note alone; the heading after the # appears only in the title, joined to
    // the note's name by an arrow.
    EXPECT_EQ(l.embed->target, "Plan");
    EXPECT_EQ(l.embed->title->job.text, "Plan  \u203A  Goals");
    EXPECT_EQ(l.embed->icon, "file");
    // No resolver was set, so the note cannot be found, and the card is still drawn at its full
    // width and a height of 82.
    EXPECT_TRUE(l.embed->missing);
    EXPECT_EQ(l.embed->height, 82.0f);
    EXPECT_EQ(l.embed->width, W);
    EXPECT_EQ(l.embed->offset_y, 8.0f);
    EXPECT_EQ(l.text_height, 0.0f);

    // Clearing the pointer is enough to turn the card off, so the cache is looked up on each
    // layout. The source then has to stay visible, or the line would show nothing.
    lay.embeds = nullptr;
    LineLayout const plain = lay_out(lay, "![[Plan#Goals]]", true);
    EXPECT_FALSE(plain.embed);
    EXPECT_GT(plain.text_height, 0.0f) << "the line shows as text";
}

// Unlike a picture reference, a video address stays readable even when concealed, and the
// thumbnail is added below it.
TEST(ReferenceLines, VideoLinesKeepTheirTextAndShowAThumbnail)
{
    constexpr char const* LINE = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
    // The address the layout must derive from LINE: the value after v= becomes a folder of the
    // thumbnail host. The stage answers for this exact address, so a different one would leave the
    // decoded cases without a picture.
    std::string const thumbnail = "https://i.ytimg.com/vi/dQw4w9WgXcQ/mqdefault.jpg";
    // Unanswered has a stage that knows no such address, so the download fails; Unfetched has no
    // stage at all.
    enum class State { Ready, Loading, Unanswered, Unfetched };
    struct Case {
        char const* name;
        float width;
        State state;
        gui::Vec2 pixels;
        gui::Vec2 size;
        std::optional<std::string> label = {};
    };
    // Thumbnails are 480 wide at most and follow their own proportions: 320 by 180 grows to 480 by
    // 270, and 320 by 240 in a column of 300 becomes 300 by 225. While loading the box is already
    // 480 by 270. The notice is 380 by 44, narrowed to the column where that is less.
    Case const cases[] = {
        { "decoded", W, State::Ready, { 320, 180 }, { 480, 270 }, {} },
        { "decoded in a narrow column", 300.0f, State::Ready, { 320, 240 }, { 300, 225 }, {} },
        { "loading", W, State::Loading, { 320, 180 }, { 480, 270 }, {} },
        { "failed to download", W, State::Unanswered, {}, { 380, 44 }, "A YouTube video: click to watch it" },
        { "not downloaded at all, in a narrow column", 300.0f, State::Unfetched, {}, { 300, 44 },
            "A YouTube video: click to watch it" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame;
        // Optional because merely creating a stage attaches it to the frame's images, which the
        // Unfetched case has to do without.
        std::optional<wendle_test::PictureStage> stage;
        if (c.state != State::Unfetched)
            stage.emplace(frame.images);
        if (c.state == State::Ready || c.state == State::Loading)
            stage->remote(thumbnail, c.pixels);
        // Loading is left out on purpose: settling it would finish the download and make it the
        // decoded case.
        if (c.state == State::Ready || c.state == State::Unanswered) {
            ASSERT_FALSE(std::holds_alternative<shown::Loading>(stage->settle(thumbnail)));
        }
        Layouter const lay = frame.layouter(1.0f, c.width);
        LineLayout const l = lay_out(lay, LINE, true);
        EXPECT_EQ(l.text->job.text, LINE) << "the address stays";
        ASSERT_TRUE(l.image);
        EXPECT_EQ(l.image->size, c.size);
        EXPECT_EQ(l.image->label, c.label);
        // The address to play travels with the image, also when only the notice is shown, so a
        // click on either has a target.
        EXPECT_EQ(l.image->play, LINE);
        // The offset includes the height of the address line, which is not hidden here although
        // concealed is true.
        EXPECT_EQ(l.image->offset_y, l.text_height + 8.0f);
        EXPECT_GT(l.text_height, 0.0f);
        EXPECT_FALSE(l.image->formula);
    }
}

} // namespace references_tests
