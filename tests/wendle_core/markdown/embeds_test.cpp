/*
 * Checks which note lines stand for an embed and what is read out of them. Paths are first sorted
 * by extension; then each sample line goes through the readers for notes, images, PDFs and media,
 * which must agree on at most one kind. Video addresses are tested apart, first for the id alone
 * and then as complete lines. The printers at the top only make failed comparisons readable.
 */
#include "wendle_core/markdown/embeds.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace wendle_core::markdown {

// GoogleTest finds these printers by argument-dependent lookup, so they have to stay in the
// namespace of the types they print. Elsewhere they would be ignored and a failure would show raw
// bytes. A dash stands for a value that is not set.
void PrintTo(EmbedRef const& ref, std::ostream* out)
{
    *out << "EmbedRef{" << ref.target << ", " << ref.section.value_or("-") << "}";
}
void PrintTo(ImageRef const& ref, std::ostream* out)
{
    *out << "ImageRef{" << ref.target << ", " << (ref.width ? std::to_string(*ref.width) : "-") << "}";
}
void PrintTo(PdfRef const& ref, std::ostream* out)
{
    *out << "PdfRef{" << ref.path << ", " << (ref.width ? std::to_string(*ref.width) : "-") << ", " << ref.page << "}";
}
void PrintTo(MediaRef const& ref, std::ostream* out)
{
    *out << "MediaRef{" << ref.target << ", " << (ref.kind == MediaKind::Audio ? "Audio" : "Video") << "}";
}
void PrintTo(VideoRef const& ref, std::ostream* out)
{
    *out << "VideoRef{" << ref.id << ", " << ref.url << ", " << ref.title.value_or("-") << "}";
}

} // namespace wendle_core::markdown

namespace embeds_tests {

namespace markdown = wendle_core::markdown;
using markdown::EmbedRef;
using markdown::ImageRef;
using markdown::MediaKind;
using markdown::MediaRef;
using markdown::PdfRef;
using markdown::VideoRef;

TEST(Embeds, ClassifiesPathsByExtension)
{
    struct Case {
        char const* path;
        bool image, board, drawing, pdf;
        std::optional<MediaKind> media;
    };
    // Only the last extension counts, in any case, and it needs its dot. A trailing space is
    // tolerated for boards and PDFs but not for images or media. A fragment keeps a board path
    // from matching, which is what lets "Plan.canvas#Group" be read as a note section further
    // down. The m4a extension is not among the media kinds.
    Case const cases[] = {
        { "Photo.JPG", true, false, false, false, {} },
        { "a.png.txt", false, false, false, false, {} },
        { "png", false, false, false, false, {} },
        { "pic.png ", false, false, false, false, {} },
        { "x.AVIF", true, false, false, false, {} },
        { "Plan.canvas", false, true, false, false, {} },
        { "Plan.canvas ", false, true, false, false, {} },
        { "Plan.canvas#Group", false, false, false, false, {} },
        { "x.excalidraw", false, false, true, false, {} },
        { "x.excalidrawlib", false, false, false, false, {} },
        { "doc.PDF ", false, false, false, true, {} },
        { "clip.M4V", false, false, false, false, MediaKind::Video },
        { "voice.oga", false, false, false, false, MediaKind::Audio },
        { "song.m4a", false, false, false, false, {} },
        { "song.mp3 ", false, false, false, false, {} },
        { "dir.mp3/file", false, false, false, false, {} },
    };
    // Each path goes through all five classifiers, so a row also pins what the path is not.
    for (Case const& c : cases) {
        EXPECT_EQ(markdown::is_image_path(c.path), c.image) << c.path;
        EXPECT_EQ(markdown::is_board_path(c.path), c.board) << c.path;
        EXPECT_EQ(markdown::is_drawing_path(c.path), c.drawing) << c.path;
        EXPECT_EQ(markdown::is_pdf_path(c.path), c.pdf) << c.path;
        EXPECT_EQ(markdown::media_kind(c.path), c.media) << c.path;
    }
}

// Every line against all four readers, so that a line is exactly the kinds
// of embed it should be.
struct LineCase {
    // In the rows below at most one of the four results is set; a line with none set is plain text
    // to all the readers.
    char const* line;
    std::optional<EmbedRef> embed;
    std::optional<ImageRef> image;
    std::optional<PdfRef> pdf;
    std::optional<MediaRef> media;
};

// The fixture holds nothing; TEST_P needs a class of its own to bind the parameter type to.
class Lines : public testing::TestWithParam<LineCase> { };

TEST_P(Lines, ReadsWhatTheLineEmbeds)
{
    LineCase const& c = GetParam();
    // The embed has to fill the line apart from outer white space, so text before or after it, or
    // a second embed, gives nothing. Name and section are trimmed, an empty section counts as
    // none, and a section without a name is no embed. Files that no other reader claims, such as
    // song.m4a, end up here.
    EXPECT_EQ(markdown::embed_ref(c.line), c.embed);
    // The width is the part after the last pipe: "a|b|12.5" gives 12.5, and "300x200" keeps only
    // the 300. A capital X or a decimal comma makes it unreadable, which drops the width but not
    // the image. A canvas without a section is drawn as an image too.
    EXPECT_EQ(markdown::image_ref(c.line), c.image);
    // The first page entry of the fragment wins, so "page=2&page=4" gives 2, and other entries
    // before it are skipped. Zero, text or a number too large to hold falls back to page 1.
    EXPECT_EQ(markdown::pdf_ref(c.line), c.pdf);
    // The fragment stays in the target, as in "clip.webm#t=5", although the kind is judged without
    // it.
    EXPECT_EQ(markdown::media_ref(c.line), c.media);
}

using std::nullopt;

// The names come from the index because GoogleTest allows only letters, digits and underscores in
// them, which rules out the line itself. Inserting a row therefore renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(Embeds, Lines,
    testing::Values(LineCase { "![[Note]]", EmbedRef { "Note", nullopt }, nullopt, nullopt, nullopt },
        LineCase { "  ![[ Note # Part |alias]]\t", EmbedRef { "Note", "Part" }, nullopt, nullopt, nullopt },
        LineCase { "![[Note#]]", EmbedRef { "Note", nullopt }, nullopt, nullopt, nullopt },
        LineCase { "![[#Part]]", nullopt, nullopt, nullopt, nullopt },
        LineCase { "![[]]", nullopt, nullopt, nullopt, nullopt },
        LineCase { "![[Plan.canvas#Group]]", EmbedRef { "Plan.canvas", "Group" }, nullopt, nullopt, nullopt },
        LineCase { "![[Plan.canvas]]", nullopt, ImageRef { "Plan.canvas", nullopt }, nullopt, nullopt },
        LineCase { "![[sketch.excalidraw|200]]", nullopt, ImageRef { "sketch.excalidraw", 200.0f }, nullopt, nullopt },
        LineCase { "![[pic.png|300x200]]", nullopt, ImageRef { "pic.png", 300.0f }, nullopt, nullopt },
        LineCase { "![[pic.png| 300 ]]", nullopt, ImageRef { "pic.png", 300.0f }, nullopt, nullopt },
        LineCase { "![[pic.png|wide]]", nullopt, ImageRef { "pic.png", nullopt }, nullopt, nullopt },
        LineCase { "![[pic.png|300X200]]", nullopt, ImageRef { "pic.png", nullopt }, nullopt, nullopt },
        LineCase { "![a|120](pic.png)", nullopt, ImageRef { "pic.png", 120.0f }, nullopt, nullopt },
        LineCase { "![a|b|12.5](pic.png)", nullopt, ImageRef { "pic.png", 12.5f }, nullopt, nullopt },
        LineCase { "![a|1,5](pic.png)", nullopt, ImageRef { "pic.png", nullopt }, nullopt, nullopt },
        LineCase { "![alt](<my pic.png> \"A title\")", nullopt, ImageRef { "my pic.png", nullopt }, nullopt, nullopt },
        LineCase { "![](https://example.com/a.png#x)", nullopt, ImageRef { "https://example.com/a.png#x", nullopt },
            nullopt, nullopt },
        LineCase { "![a](one.png) ![b](two.png)", nullopt, nullopt, nullopt, nullopt },
        LineCase { "see ![[Note]]", nullopt, nullopt, nullopt, nullopt },
        LineCase { "![[Note]] after", nullopt, nullopt, nullopt, nullopt },
        LineCase { "![[a]] ![[b]]", nullopt, nullopt, nullopt, nullopt },
        LineCase { "![a](", nullopt, nullopt, nullopt, nullopt },
        LineCase { "![a](<>)", nullopt, nullopt, nullopt, nullopt },
        LineCase { "![[song.mp3]]", nullopt, nullopt, nullopt, MediaRef { "song.mp3", MediaKind::Audio } },
        LineCase { "![x](clip.webm#t=5)", nullopt, nullopt, nullopt, MediaRef { "clip.webm#t=5", MediaKind::Video } },
        LineCase { "![[song.m4a]]", EmbedRef { "song.m4a", nullopt }, nullopt, nullopt, nullopt },
        LineCase { "![](doc.pdf#page=3)", nullopt, nullopt, PdfRef { "doc.pdf", nullopt, 3 }, nullopt },
        LineCase { "![[doc.pdf]]", nullopt, nullopt, PdfRef { "doc.pdf", nullopt, 1 }, nullopt },
        LineCase { "![[doc.pdf#page=0]]", nullopt, nullopt, PdfRef { "doc.pdf", nullopt, 1 }, nullopt },
        LineCase { "![[doc.pdf#page=x]]", nullopt, nullopt, PdfRef { "doc.pdf", nullopt, 1 }, nullopt },
        LineCase { "![[doc.pdf#zoom=2&page=4]]", nullopt, nullopt, PdfRef { "doc.pdf", nullopt, 4 }, nullopt },
        LineCase { "![[doc.pdf#page=2&page=4|640]]", nullopt, nullopt, PdfRef { "doc.pdf", 640.0f, 2 }, nullopt },
        LineCase { "![[doc.pdf#page=+7]]", nullopt, nullopt, PdfRef { "doc.pdf", nullopt, 7 }, nullopt },
        LineCase {
            "![[doc.pdf#page=99999999999999999999999]]", nullopt, nullopt, PdfRef { "doc.pdf", nullopt, 1 }, nullopt }),
    [](testing::TestParamInfo<LineCase> const& info) { return std::to_string(info.index); });

TEST(Embeds, ReadsVideoIds)
{
    struct Case {
        char const* address;
        std::optional<std::string> id;
    };
    // An id is exactly 11 characters long; 10, 12 or a character such as "!" is refused. The first
    // v parameter decides, even when a later one would fit. The host is compared whole and in any
    // case, with one leading www allowed, so notyoutube.com fails. Scheme and path are
    // case-sensitive, hence the refusals of HTTPS and Embed. A slash, question mark or hash ends
    // the id in a path.
    Case const cases[] = {
        { "https://www.youtube.com/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ" },
        { "http://youtube.com/watch?list=x&v=dQw4w9WgXcQ&t=1", "dQw4w9WgXcQ" },
        { "https://www.youtube.com/watch?v=short&v=dQw4w9WgXcQ", nullopt },
        { "https://youtube.com/watch?list=x", nullopt },
        { "https://youtu.be/dQw4w9WgXcQ?t=10", "dQw4w9WgXcQ" },
        { "https://youtu.be/dQw4w9WgXcQ#t=10", "dQw4w9WgXcQ" },
        { "https://m.youtube.com/shorts/dQw4w9WgXcQ", "dQw4w9WgXcQ" },
        { "https://music.youtube.com/watch?v=dQw4w9WgXcQ#x", "dQw4w9WgXcQ" },
        { "https://WWW.YouTube.COM/embed/dQw4w9WgXcQ", "dQw4w9WgXcQ" },
        { "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?rel=0", "dQw4w9WgXcQ" },
        { "https://youtube.com/live/dQw4w9WgXcQ/extra", "dQw4w9WgXcQ" },
        { "https://youtube.com/Embed/dQw4w9WgXcQ", nullopt },
        { "https://youtube.com/channel/dQw4w9WgXcQ", nullopt },
        { "https://youtu.be/dQw4w9WgXc", nullopt },
        { "https://youtu.be/dQw4w9WgXcQQ", nullopt },
        { "https://youtu.be/dQw4w9WgXc!", nullopt },
        { "HTTPS://youtu.be/dQw4w9WgXcQ", nullopt },
        { "ftp://youtu.be/dQw4w9WgXcQ", nullopt },
        { "https://www.www.youtube.com/watch?v=dQw4w9WgXcQ", nullopt },
        { "https://notyoutube.com/watch?v=dQw4w9WgXcQ", nullopt },
        { "https://youtube.com", nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(markdown::youtube_id(c.address), c.id) << c.address;
}

TEST(Embeds, ReadsVideoLines)
{
    std::string const address = "https://youtu.be/dQw4w9WgXcQ";
    struct Case {
        std::string line;
        std::optional<VideoRef> video;
    };
    // The address must be the whole line: bare, in angle brackets, or as the target of a link. The
    // stored url is the address without the brackets or spaces around it. Link text becomes the
    // title unless it is blank. A quoted link title after the address or any trailing words turn
    // the line back into text.
    Case const cases[] = {
        { address, VideoRef { "dQw4w9WgXcQ", address, nullopt } },
        { "  <" + address + ">  ", VideoRef { "dQw4w9WgXcQ", address, nullopt } },
        { "[My talk](" + address + ")", VideoRef { "dQw4w9WgXcQ", address, "My talk" } },
        { "[ ]( " + address + " )", VideoRef { "dQw4w9WgXcQ", address, nullopt } },
        { "![My talk](" + address + ")", nullopt },
        { "[My talk](" + address, nullopt },
        { "[broken " + address, nullopt },
        { address + " and more", nullopt },
        { "[x](" + address + " \"t\")", nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(markdown::video_ref(c.line), c.video) << c.line;
    // With the exclamation mark the same address is an image reference instead, even though it has
    // no image extension.
    EXPECT_EQ(markdown::image_ref("![My talk](" + address + ")"), (ImageRef { address, nullopt }));
}

} // namespace embeds_tests
