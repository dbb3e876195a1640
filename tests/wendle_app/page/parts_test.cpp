// A note's web page as the application completes it: pictures and small
// media carried in the page, large media played from their place, math and
// diagram blocks drawn in the light look; and the exports' names, texts and
// refusals.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

#include <fmt/format.h>
#include <sodium.h>

#include "wendle_app/app/system.hpp"
#include "wendle_app/opened.hpp"
#include "wendle_app/page/parts.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace parts_tests {

namespace fs = std::filesystem;
using wendle_app::page::MOST_INLINED;
using wendle_test::Opened;
using wendle_test::read_file;

/// Writes down what it was asked to draw, and draws a token of it.
class Recording final : public wendle_ui::diagrams::BlockRenderer {
public:
    // One entry per render call, in call order, so a test can pick a drawing by its index. The
    // language is the one last put to draws, since render isn't told it.
    struct Asked {
        std::string lang;
        std::string source;
        float scale;
        wendle_ui::diagrams::DiagramColors colors;
    };
    explicit Recording(std::shared_ptr<std::vector<Asked>> asked)
        : m_asked(std::move(asked))
    {
    }
    std::string_view id() const override { return "recording"; }
    bool draws(std::string_view lang) const override
    {
        // The language is kept here for the render that follows, which gets only the source and
        // the arguments. The record is right only while a block's draws is the last one asked
        // before its render. The method is const, hence the mutable member.
        m_last = std::string(lang);
        return lang == "math" || lang == "math-inline" || lang == "chart";
    }
    wendle_ui::diagrams::Rendered render(
        std::string_view source, wendle_ui::diagrams::RenderArgs const& args) const override
    {
        // Recorded before the count is taken, so the first drawing is "<svg>1</svg>" and the
        // number in a result is its index in the record plus one.
        m_asked->push_back({ m_last, std::string(source), args.scale, args.colors });
        return fmt::format("<svg>{}</svg>", m_asked->size());
    }
    bool fills_width() const override { return false; }
    std::uint64_t revision() const override { return 0; }

private:
    // Shared with the test, which reads the record after the renderer has been handed to the
    // application.
    std::shared_ptr<std::vector<Asked>> m_asked;
    mutable std::string m_last;
};

// Gives back the bytes a data address carries: all after the first comma, read as base64. Without
// a comma, npos + 1 wraps round to 0 and the whole text is tried as base64.
std::string decoded(std::string_view address)
{
    std::size_t const comma = address.find(',');
    std::string_view const payload = address.substr(comma + 1);
    // Base64 is never shorter than what it encodes, so the payload's own size is room enough.
    // "YWI=" takes 4 bytes here and is cut to 2 once the length is known.
    std::string bytes(payload.size(), '\0');
    std::size_t length = 0;
    // With no place given for the end of the reading, sodium also fails on characters left over
    // after the base64. The marker returned then matches none of the contents the tests expect.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), payload.data(), payload.size(),
            nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return "(not base64)";
    bytes.resize(length);
    return bytes;
}

/// A file of `size` bytes that takes no room on the disk.
void sized(fs::path const& path, std::uintmax_t size)
{
    // resize_file needs a file that is already there, so an empty one is made first. The bytes it
    // grows by read as zeros.
    wendle_test::write_file(path, "");
    fs::resize_file(path, size);
}

// An opened vault whose renderer writes down what it draws. Two folders hold a pic.png with
// different contents, so a lookup shows which one it took, and the one beside the note has bytes
// that aren't valid UTF-8, so a round trip through text would be noticed.
struct Page : Opened {
    // Initialised after the Opened base but before the constructor's body, which hands this same
    // record to the renderer.
    std::shared_ptr<std::vector<Recording::Asked>> asked = std::make_shared<std::vector<Recording::Asked>>();
    Page()
        : Opened(wendle_test::Files {
            { "trips/trip-notes.md", "---\ntitle: Trip\nmath-macros: R = \\mathbb{R}\n---\n# Away\n\n![[pic.png]]\n" },
            { "trips/pic.png", "PNG bytes\x01\xff" },
            { "other/pic.png", "the other one" },
            { "trips/song.mp3", "ID3 sound" },
            { "trips/scan.tiff", "TIFF" },
            { "trips/clip.mkv", "matroska" },
        })
    {
        app->diagrams_mut().register_renderer(std::make_shared<Recording>(asked));
    }
    fs::path note() const { return notes / "trips/trip-notes.md"; }
    // Reads the note from the disk at the time of the call. The macros passed here come on top of
    // those in the note's front matter.
    wendle_app::page::Parts parts(std::string_view macros = "")
    {
        return wendle_app::page::Parts(
            app->diagrams(), app->storage().get(), app->resolver(), note(), read_file(note()), macros);
    }
};

TEST(PageParts, PicturesAndMediaAreCarriedInThePage)
{
    Page t;
    // Two pictures on either side of the limit: one of exactly the most that is carried, one a
    // single byte larger. The film's 30 MiB are beyond it too, and near.mp3 sits right on it.
    sized(t.notes / "trips/exact.png", MOST_INLINED);
    sized(t.notes / "trips/over.png", MOST_INLINED + 1);
    sized(t.notes / "trips/film.mov", 30ull << 20);
    sized(t.notes / "trips/near.mp3", MOST_INLINED);
    // Lies outside the vault, with a space and a letter beyond ASCII in its path, so it can be
    // reached only by its full path.
    fs::path const outside = t.home.path() / "My Pics" / "far é.gif";
    wendle_test::write_file(outside, "GIF89a");
    // The files above were written after the vault was opened, so it is scanned again before names
    // are looked up.
    t.app->rescan_from(std::nullopt, std::nullopt);
    wendle_app::page::Parts parts = t.parts();

    struct Case {
        std::string destination;
        std::optional<std::string> address;
    };
    // A destination either comes back as it was given or gets no address. Web addresses are known
    // whatever the case of their scheme. The others get none for different reasons: a type that
    // isn't carried, no such file, one byte too many, and a note in place of a picture.
    std::vector<Case> const unchanged = {
        { "HTTPS://x/a.png", "HTTPS://x/a.png" },
        { "http://x/a.png", "http://x/a.png" },
        { "data:image/png;base64,AAAA", "data:image/png;base64,AAAA" },
        { "scan.tiff", std::nullopt },
        { "missing.png", std::nullopt },
        { "over.png", std::nullopt },
        { "trip-notes.md", std::nullopt },
    };
    for (Case const& c : unchanged)
        EXPECT_EQ(parts.image(c.destination), c.address) << c.destination;

    // Found from the note's folder first; base64 that reads back to the bytes.
    std::optional<std::string> const pic = parts.image("pic.png");
    ASSERT_TRUE(pic);
    EXPECT_TRUE(pic->starts_with("data:image/png;base64,")) << *pic;
    // The contents tell the two pic.png files apart: taking the one in the other folder would give
    // "the other one".
    EXPECT_EQ(decoded(*pic), read_file(t.notes / "trips/pic.png"));
    std::optional<std::string> const exact = parts.image("exact.png");
    ASSERT_TRUE(exact) << "at most 25 MiB is carried";
    EXPECT_EQ(decoded(*exact).size(), MOST_INLINED);
    std::optional<std::string> const far = parts.image(outside.string());
    ASSERT_TRUE(far) << "an absolute path outside the vault";
    EXPECT_EQ(decoded(*far), "GIF89a");
    EXPECT_EQ(parts.image("pic.png#small"), pic) << "the part after # names no other file";

    std::optional<std::string> const song = parts.media("song.mp3");
    ASSERT_TRUE(song);
    EXPECT_TRUE(song->starts_with("data:audio/mpeg;base64,"));
    EXPECT_EQ(decoded(*song), "ID3 sound");
    EXPECT_TRUE(parts.media("clip.mkv").value_or("").starts_with("data:video/x-matroska;base64,"));
    EXPECT_TRUE(parts.media("near.mp3").value_or("").starts_with("data:audio/mpeg;base64,"));
    // Media beyond the limit falls back to a file address, where a picture beyond it, such as
    // over.png above, gets none.
    EXPECT_EQ(parts.media("film.mov"), wendle_app::app::file_uri(t.notes / "trips/film.mov"))
        << "too large to carry: played from its place";
    EXPECT_EQ(parts.media("pic.png"), std::nullopt) << "a picture isn't media";
    EXPECT_EQ(parts.media("HTTPS://x/a.mp3"), "HTTPS://x/a.mp3");

    // Every address the page would need is a data address or a file's.
    std::string const python
        = fmt::format("python3 -c 'import base64,sys; print(base64.b64decode(sys.argv[1].split(\",\",1)[1]) == "
                      "open(sys.argv[2],\"rb\").read())' '{}' '{}'",
            *pic, (t.notes / "trips/pic.png").string());
    // Room for either answer, "True" or "False" with its line end. It is cut below to what was
    // read, so if python3 can't be run the text is empty and the comparison fails.
    std::string out(16, '\0');
    FILE* pipe = ::popen(python.c_str(), "r");
    ASSERT_TRUE(pipe);
    out.resize(std::fread(out.data(), 1, out.size(), pipe));
    ::pclose(pipe);
    EXPECT_EQ(out, "True\n");
}

TEST(PageParts, AVaultKeptInOneFileIsReadThroughItsStorage)
{
    Page t;
    // Nothing of it is on the disk: what is carried was read through the storage.
    fs::path const root = t.home.path() / "Sealed";
    std::unique_ptr<wendle_fs::mem::MemFs> const sealed = wendle_fs::mem::MemFs::holding(root,
        wendle_fs::Contents {
            { { "big.mov", std::string(30u << 20, 'm') }, { "sealed.png", "sealed bytes" }, { "small.mp3", "ID3" } },
            {} });
    // The resolver is still the one of the vault on the disk, which doesn't hold these files, so
    // they are asked for by their full paths.
    wendle_app::page::Parts parts(t.app->diagrams(), sealed.get(), t.app->resolver(), root / "N.md", "# N\n", "");
    std::optional<std::string> const pic = parts.image((root / "sealed.png").string());
    ASSERT_TRUE(pic);
    EXPECT_EQ(decoded(*pic), "sealed bytes");
    EXPECT_TRUE(parts.media((root / "small.mp3").string()).value_or("").starts_with("data:audio/mpeg;base64,"));
    // At 30 MiB it is too large to carry, and unlike film.mov in the test above it has no file on
    // the disk that an address could name.
    EXPECT_EQ(parts.media((root / "big.mov").string()), std::nullopt) << "no place to play it from";
    EXPECT_EQ(parts.image((root / "gone.png").string()), std::nullopt);
}

TEST(PageParts, FormulasAndBlocksAreDrawnInTheLightLook)
{
    Page t;
    // The application is made dark first, so the light colors found below can't simply be those of
    // the current theme.
    t.app->set_theme(wendle_ui::theme::Theme::dark());
    wendle_app::page::Parts parts = t.parts("\\def\\a{1}");
    EXPECT_EQ(parts.math("x^2", wendle_core::export_::MathLayout::Display), "<svg>1</svg>");
    EXPECT_EQ(parts.math("y", wendle_core::export_::MathLayout::Inline), "<svg>2</svg>");
    EXPECT_EQ(parts.picture("chart", "a -> b"), "<svg>3</svg>");
    // The renderer turns this language down in draws and render isn't reached, which is why the
    // record still holds three entries below.
    EXPECT_EQ(parts.picture("nobody-draws-this", "a"), std::nullopt);
    ASSERT_EQ(t.asked->size(), 3u);
    EXPECT_EQ(t.asked->at(0).lang, "math");
    EXPECT_EQ(t.asked->at(1).lang, "math-inline");
    // The macros go before the formula on lines of their own. The ones passed in come first and
    // the note's follow, while a chart's source, checked below, gets none.
    EXPECT_EQ(t.asked->at(0).source, parts.macros() + "\nx^2");
    EXPECT_NE(parts.macros().find("\\mathbb{R}"), std::string::npos) << "the note's own macros";
    EXPECT_TRUE(parts.macros().starts_with("\\def\\a{1}\n"));
    EXPECT_EQ(t.asked->at(2).source, "a -> b");
    auto const light = wendle_ui::diagrams::DiagramColors::of(wendle_ui::theme::Theme::light());
    for (Recording::Asked const& asked : *t.asked) {
        EXPECT_EQ(asked.scale, 1.0f);
        EXPECT_EQ(asked.colors, light);
    }

    // Without macros the TeX goes alone.
    wendle_test::write_file(t.note(), "# No macros\n");
    wendle_app::page::Parts plain(
        t.app->diagrams(), t.app->storage().get(), t.app->resolver(), t.note(), "# No macros\n", "");
    EXPECT_EQ(plain.macros(), "");
    (void)plain.math("z", wendle_core::export_::MathLayout::Display);
    // With no macros the line break is left out as well: the source is "z", not a break and then
    // "z".
    EXPECT_EQ(t.asked->back().source, "z");
}

TEST(PageParts, FileAddressesAndTypes)
{
    // Slashes stay as they are and a space becomes %20. Other letters are escaped byte by byte, so
    // é, two bytes in UTF-8, becomes %C3%A9.
    EXPECT_EQ(wendle_app::app::file_uri("/Users/a/My Film.mov"), "file:///Users/a/My%20Film.mov");
    EXPECT_EQ(wendle_app::app::file_uri("/\xc3\xa9"), "file:///%C3%A9");
    // Types go by the ending alone, in any case; none of these files exists. An unlisted ending,
    // or none, gives no type.
    EXPECT_EQ(wendle_app::page::picture_type("A.JPEG"), "image/jpeg");
    EXPECT_EQ(wendle_app::page::picture_type("a.svg"), "image/svg+xml");
    EXPECT_EQ(wendle_app::page::picture_type("a.tiff"), std::nullopt);
    EXPECT_EQ(wendle_app::page::media_type("a.OGA"), "audio/ogg");
    EXPECT_EQ(wendle_app::page::media_type("a.m4v"), "video/mp4");
    EXPECT_EQ(wendle_app::page::media_type("a"), std::nullopt);
    // Empty contents still give a whole address with nothing after the comma. Two bytes make three
    // base64 characters, filled up to four with "=".
    EXPECT_EQ(wendle_app::page::data_address("text/plain", ""), "data:text/plain;base64,");
    EXPECT_EQ(wendle_app::page::data_address("text/plain", "ab"), "data:text/plain;base64,YWI=");
}

TEST(PageExport, NamedAfterTheFileTitledAfterTheNote)
{
    Page t;
    fs::path const away = t.home.path() / "Away";
    fs::create_directories(away);
    // With false the page is saved where the user answers; with true it is opened for printing, as
    // the last test does.
    t.app->export_page(t.note(), false);
    ASSERT_TRUE(t.app->asking());
    EXPECT_EQ(t.app->asking()->title, "Export as a web page");
    EXPECT_EQ(t.app->asking()->name, "trip-notes.html");
    t.heard.clear();
    // The answer is the full path of the file to write, not just its folder.
    t.app->answer_folder(away / "trip-notes.html");
    std::string const page = read_file(away / "trip-notes.html");
    // The title comes from the front matter, while the name offered above comes from the file:
    // "Trip" against "trip-notes".
    EXPECT_NE(page.find("<title>Trip</title>"), std::string::npos) << page.substr(0, 400);
    EXPECT_NE(page.find("data:image/png;base64,"), std::string::npos) << "its picture carried: " << page;
    EXPECT_EQ(t.take("notice "),
        (std::vector<std::string> { "notice Exported as a web page: " + (away / "trip-notes.html").string() }));

    t.app->export_markdown(t.note());
    ASSERT_TRUE(t.app->asking());
    EXPECT_EQ(t.app->asking()->name, "trip-notes.md");
    t.app->answer_folder(away / "plain.md");
    EXPECT_EQ(t.take("notice "),
        (std::vector<std::string> { "notice Exported as plain markdown: " + (away / "plain.md").string() }));

    // Onto the note itself, straight or through a link: refused, nothing written.
    std::string const before = read_file(t.note());
    // The link's path differs from the note's, so comparing the paths as text wouldn't find that
    // they are one file. Writing through it would replace the note.
    fs::create_symlink(t.note(), away / "link.md");
    for (fs::path const& onto : { t.note(), away / "link.md" }) {
        for (bool const markdown : { true, false }) {
            if (markdown)
                t.app->export_markdown(t.note());
            else
                t.app->export_page(t.note(), false);
            t.app->answer_folder(onto);
            ASSERT_TRUE(t.app->toast());
            EXPECT_EQ(t.app->toast()->first,
                fmt::format("{}: That's the note itself: export it somewhere else",
                    markdown ? "Export as plain markdown" : "Export as a web page"))
                << onto;
            EXPECT_EQ(read_file(t.note()), before);
        }
    }
    // The earlier notices were already taken, so one left here would mean that a refused export
    // had reported success.
    EXPECT_TRUE(t.take("notice ").empty());

    // Missing notes and unwritable places are told in their own words.
    t.app->export_page(t.notes / "gone.md", false);
    ASSERT_TRUE(t.app->toast());
    // This is told at once, before a place is asked for, so no answer is given here.
    EXPECT_EQ(t.app->toast()->first, "Couldn't read " + (t.notes / "gone.md").string());
    t.app->export_markdown(t.notes / "gone.md");
    EXPECT_EQ(t.app->toast()->first, "Couldn't read " + (t.notes / "gone.md").string());
    t.app->export_page(t.note(), false);
    t.app->answer_folder(away / "no folder" / "trip-notes.html");
    ASSERT_TRUE(t.app->toast());
    // The folder isn't made for the user. The system's own reason follows the colon, so only the
    // start is compared.
    EXPECT_TRUE(
        t.app->toast()->first.starts_with("Couldn't write " + (away / "no folder/trip-notes.html").string() + ": "))
        << t.app->toast()->first;
}

// Saving where the dialog starts, with the name it offers, exports: out of
// the vault, never onto the note itself, which a note at the vault's top
// named as offered in the vault's folder would be.
TEST(PageExport, TheOfferedPlaceIsTakenAsItIs)
{
    // prepare brings a fresh page into the state to be tried, and offered tells the folder the
    // dialog should then start in. The bool is true for markdown and false for a page.
    struct Case {
        std::string name;
        std::function<void(Page&)> prepare;
        std::function<fs::path(Page&, bool)> offered;
    };
    // The default argument lets prepare call this with the page alone, while it still fits the
    // two-argument offered.
    auto const documents = [](Page& t, bool = true) { return t.home.path() / "Documents"; };
    std::vector<Case> const cases = {
        { "home without documents", [](Page&) {}, [](Page& t, bool) { return t.home.path(); } },
        { "documents", [&](Page& t) { fs::create_directories(documents(t)); }, documents },
        { "the desktop's own documents",
            [](Page& t) {
                fs::create_directories(t.home.path() / "Papiers");
                wendle_test::write_file(
                    t.home.path() / ".config/user-dirs.dirs", "# made by hand\nXDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n");
            },
            [](Page& t, bool) { return t.home.path() / "Papiers"; } },
        // The last export went into the note's own folder: offered there,
        // the note's name would be the note; a page's name isn't.
        { "the last folder, not the note's own",
            [&](Page& t) {
                fs::create_directories(documents(t));
                t.app->export_markdown(t.notes / "Loose.md");
                t.app->answer_folder(t.notes / "Loose plain.md");
            },
            [&](Page& t, bool markdown) { return markdown ? documents(t) : t.notes; } },
        { "the last folder",
            [](Page& t) {
                fs::create_directories(t.home.path() / "Away");
                t.app->export_page(t.notes / "Loose.md", false);
                t.app->answer_folder(t.home.path() / "Away" / "first.html");
            },
            [](Page& t, bool) { return t.home.path() / "Away"; } },
    };
    for (Case const& c : cases) {
        for (bool const markdown : { true, false }) {
            SCOPED_TRACE(c.name + (markdown ? ", markdown" : ", page"));
            // Made anew for each run, so the last folder remembered from one case can't change
            // what the next is offered.
            Page t;
            fs::path const note = t.notes / "Loose.md";
            wendle_test::write_file(note, "# Loose\n\nat the top\n");
            t.app->rescan_from(std::nullopt, std::nullopt);
            // Runs after the note is written and scanned, since some cases export that very note
            // to set the last folder.
            c.prepare(t);
            if (markdown)
                t.app->export_markdown(note);
            else
                t.app->export_page(note, false);
            ASSERT_TRUE(t.app->asking());
            EXPECT_EQ(t.app->asking()->folder, c.offered(t, markdown));
            std::string const name = t.app->asking()->name;
            EXPECT_EQ(name, markdown ? "Loose.md" : "Loose.html");
            fs::path const offered = t.app->asking()->folder / name;
            // Drops the notices of exports made while preparing, so that only this export's is
            // compared.
            t.heard.clear();
            t.app->answer_folder(offered);
            EXPECT_EQ(t.take("notice "),
                (std::vector<std::string> { fmt::format(
                    "notice Exported as {}: {}", markdown ? "plain markdown" : "a web page", offered.string()) }));
            EXPECT_NE(read_file(offered).find("at the top"), std::string::npos);
            EXPECT_EQ(read_file(note), "# Loose\n\nat the top\n");
        }
    }
}

TEST(PageExport, PlainMarkdownFollowsTheFrontMatterSettingAndLinksRelatively)
{
    Opened t(wendle_test::Files {
        { "mine/N.md", "---\ntags: [a]\n---\nSee [[Note]].\n" },
        { "other/Note.md", "# Note\n" },
    });
    fs::path const note = t.notes / "mine/N.md";
    std::string const plain = t.app->plain_markdown(note, read_file(note));
    // The note lies in mine and its target in other, so the link climbs one folder before going
    // down.
    EXPECT_NE(plain.find("../other/Note.md"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("tags:"), std::string::npos) << plain;
    // Front matter is left out until this is set. The setting is read at the time of the call, so
    // the same note now keeps its tags.
    t.app->settings_mut().plain_front_matter = true;
    EXPECT_NE(t.app->plain_markdown(note, read_file(note)).find("tags:"), std::string::npos);
}

TEST(PageExport, PrintingOpensAPageOfTheUsersOwn)
{
    Page t;
    fs::path const temp = t.home.path() / "tmp";
    fs::create_directories(temp);
    std::vector<std::string> opened;
    // The temporary folder and the opening of addresses are replaced before the export, so the
    // page lands under the test's home and no browser is started.
    t.app->stand_ins().temp_dir = temp;
    t.app->stand_ins().open_url = [&](std::string const& url) {
        opened.push_back(url);
        return true;
    };
    t.app->export_page(t.note(), true);
    // The folder carries the effective user's id, so users who share a temporary folder get
    // separate ones.
    fs::path const page = temp / fmt::format("wendle-print-{}", ::geteuid()) / "trip-notes.html";
    ASSERT_TRUE(fs::exists(page));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.at(0), wendle_app::app::file_uri(page));
    ASSERT_TRUE(t.app->toast());
    EXPECT_EQ(t.app->toast()->first, "Opened in your browser, to print");
    t.app->export_page(t.note(), true);
    EXPECT_EQ(opened.size(), 2u) << "printing again replaces the same page";
}

} // namespace parts_tests
