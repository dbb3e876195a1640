// The system's font families, font settings naming files, the remembered
// faces file, a family's faces and mapped font files.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "fonts_fixture.hpp"
#include "gui/headless.hpp"
#include "support/eventually.hpp"
#include "support/own_process.hpp"
#include "support/temp_dir.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_ui/fonts.hpp"

namespace fonts_tests {

namespace fonts = wendle_ui::fonts;
namespace fs = std::filesystem;
using fonts::ListedFamily;
using fonts::RememberedFace;

// --- The family list.

// What `fc-list : family spacing` prints, read the way the list reads the
// database: one entry per first family name, monospaced when any face is.
std::vector<ListedFamily> families_from_fc_list()
{
    std::map<std::string, bool> by_name;
    FILE* pipe = popen("fc-list : family spacing", "r");
    if (!pipe)
        return {};
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // Family names come first, comma-separated, with ",", ":", "-" and
        // "\" escaped by a backslash; then ":spacing=N" when the face has one.
        std::string first;
        std::size_t i = 0;
        bool mono = false;
        for (; i < text.size() && text[i] != ',' && text[i] != ':'; ++i) {
            if (text[i] == '\\' && i + 1 < text.size())
                ++i;
            first += text[i];
        }
        if (auto spacing = text.find(":spacing="); spacing != std::string::npos)
            mono = std::stoi(text.substr(spacing + 9)) >= 90;
        if (first.empty() || first.starts_with('.'))
            continue;
        by_name[first] |= mono;
    }
    pclose(pipe);
    std::vector<gui::fonts::SystemFace> faces;
    for (auto const& [name, mono] : by_name)
        faces.push_back({ name, mono });
    return fonts::families_of(faces);
}

TEST(FontList, EqualsFcListOverTheSameFolder)
{
    WENDLE_PRIVATE_FONTS(private_fonts);
    auto const& listed = fonts::listed();
    EXPECT_EQ(listed, families_from_fc_list());
    // The folder's families are there, with their spacing.
    auto find = [&](std::string const& name) -> ListedFamily const* {
        for (auto const& family : listed) {
            if (family.name == name)
                return &family;
        }
        return nullptr;
    };
    ASSERT_TRUE(find("JetBrains Mono"));
    EXPECT_TRUE(find("JetBrains Mono")->monospaced);
    ASSERT_TRUE(find("DejaVu Sans Mono"));
    EXPECT_TRUE(find("DejaVu Sans Mono")->monospaced);
    ASSERT_TRUE(find("DejaVu Sans"));
    EXPECT_FALSE(find("DejaVu Sans")->monospaced);
    EXPECT_TRUE(find("Noto Sans CJK JP"));
    EXPECT_TRUE(find("Noto Sans Mono CJK KR"));
}

TEST(FontList, FamiliesOfFacesHideDotNamesMergeAndSortCaselessly)
{
    std::vector<gui::fonts::SystemFace> const faces {
        { "beta", false },
        { ".Hidden UI", true },
        { "", false },
        { "Alpha", false },
        { "Beta", true },
        { "alpha", false },
        { "Mono Pair", false },
        { "Mono Pair", true },
        { "Émile", false },
        { "Zeta", false },
        { "Alpha", true },
    };
    std::vector<ListedFamily> const expected {
        { "Alpha", true }, { "alpha", false }, { "Beta", true }, { "beta", false }, { "Mono Pair", true },
        { "Zeta", false }, { "Émile", false }, // "é" is two bytes above "z"
    };
    EXPECT_EQ(fonts::families_of(faces), expected);
}

TEST(FontList, FamiliesReadyStartsOneNamedThreadThatAsksForAFrame)
{
    WENDLE_PRIVATE_FONTS(private_fonts);
    // The list is built once a process: in this one not yet.
    wendle_test::in_own_process([] {
        gui::headless::Headless screen({ 200, 100 });
        auto signal = screen.ctx().repaint_signal();
        std::mutex mutex;
        std::vector<std::string> wakers; // the name of each thread that asked
        signal->set_waker([&] {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            std::lock_guard lock(mutex);
            wakers.emplace_back(name);
        });

        EXPECT_FALSE(fonts::families_ready(screen.ctx()));
        ASSERT_TRUE(wendle_test::eventually([&] { return fonts::families_ready(screen.ctx()); }));
        // Ready means built: taking the list now doesn't wait for a scan.
        EXPECT_FALSE(fonts::listed().empty());
        // The thread asks for its frame once the list is built.
        ASSERT_TRUE(wendle_test::eventually([&] {
            std::lock_guard lock(mutex);
            return !wakers.empty();
        }));
        EXPECT_EQ(fonts::lister_threads(), 1u) << "asked again and again while it listed, one thread listed";
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(wakers, std::vector<std::string> { "wendle fonts" });
        }
        EXPECT_TRUE(signal->pending());
        signal->set_waker({});
    });
}

// --- Settings naming files.

TEST(FontSetting, IsFile)
{
    struct Case {
        char const* setting;
        bool file;
    };
    Case const cases[] = {
        { "/x", true },
        { "A.TTF", true },
        { "b.otc", true },
        { "fonts/Iosevka.ttc", true },
        { "c.OtF", true },
        { "Inter Display", false },
        { ".ttf", false },
        { "fonts/.otf", false },
        { "a.woff2", false },
        { "a.ttfx", false },
        { "a.tt", false },
        { "..", false },
        { "fonts/", false },
        { "", false },
    };
    for (Case const& c : cases)
        EXPECT_EQ(fonts::is_file(c.setting), c.file) << '"' << c.setting << '"';
}

// --- The remembered faces file.

TEST(RememberedFile, ReadsLinesItCanAndLetsLaterLinesWin)
{
    auto const faces = fonts::Remembered::parse("Inter\t0\t0\t/fonts/Inter.ttf\n"
                                                "Inter\t4\t0\t/fonts/slot-four.ttf\n" // no slot 4
                                                "Inter\t1\t0\n" // three fields
                                                "Inter\t2\t+1\t/fonts/signed.ttf\n"
                                                "Inter\t2\t4294967296\t/fonts/too-big.ttf\n"
                                                "Inter\tx\t0\t/fonts/not-a-slot.ttf\n"
                                                "no tabs at all\n"
                                                "Tabbed\t3\t7\t/odd/path\twith a tab.ttc\r\n"
                                                "Inter\t0\t4294967295\t/fonts/Inter-later.ttf\n"
                                                "Mono\t2\t0\t/fonts/Mono-Bold.ttf");
    ASSERT_EQ(faces.size(), 3u);
    auto const& inter = faces.at("Inter");
    EXPECT_EQ(inter[0], (RememberedFace { "/fonts/Inter-later.ttf", 4294967295u }));
    EXPECT_FALSE(inter[1]);
    EXPECT_FALSE(inter[2]);
    EXPECT_FALSE(inter[3]);
    EXPECT_EQ(faces.at("Tabbed")[3], (RememberedFace { "/odd/path\twith a tab.ttc", 7 }));
    EXPECT_EQ(faces.at("Mono")[2], (RememberedFace { "/fonts/Mono-Bold.ttf", 0 }));

    // Written whole and read back the same.
    EXPECT_EQ(fonts::Remembered::parse(fonts::Remembered::to_text(faces)), faces);
    EXPECT_EQ(
        fonts::Remembered::to_text({ { "Mono",
            { std::nullopt, RememberedFace { "/m-i.ttf", 0 }, std::nullopt, RememberedFace { "/m-bi.ttf", 2 } } } }),
        "Mono\t1\t0\t/m-i.ttf\nMono\t3\t2\t/m-bi.ttf\n");
}

// --- A family's faces.

// The faces found are remembered for the process: a test that looks families
// up starts and ends remembering none, so what it found (a face whose file
// went away) is no other test's finding.
struct Unremembered {
    Unremembered() { fonts::remember_faces_in({}); }
    ~Unremembered() { fonts::remember_faces_in({}); }
    Unremembered(Unremembered const&) = delete;
    Unremembered& operator=(Unremembered const&) = delete;
};

TEST(FacesOf, FindsTheSlotsAFamilyHas)
{
    WENDLE_PRIVATE_FONTS(private_fonts);
    Unremembered const unremembered;
    wendle_test::TempDir temp;
    fs::path const fifo = temp / "pipe.ttf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(temp / "folder.ttf");

    struct Case {
        std::string setting;
        /// Each slot's file name and face index, empty for an empty slot; none when nothing is found.
        std::optional<std::array<std::pair<std::string, unsigned>, 4>> faces;
    };
    std::string const jb = "JetBrainsMono-";
    Case const cases[] = {
        { "JetBrains Mono",
            { { { { jb + "Regular.ttf", 0 }, { jb + "Italic.ttf", 0 }, { jb + "Bold.ttf", 0 },
                { jb + "BoldItalic.ttf", 0 } } } } },
        { "DejaVu Sans Mono", { { { { "DejaVuSansMono.ttf", 0 }, {}, {}, {} } } } },
        // The collection's second face.
        { "Noto Sans CJK KR", { { { { "NotoSansCJK-Regular.ttc", 1 }, {}, {}, {} } } } },
        // Only a bold face: fontconfig offers it for the regular query, which refuses it.
        { "DejaVu Sans", std::nullopt },
        { "No Such Family", std::nullopt },
        // A file: its first face as the regular one.
        { private_fonts->file("DejaVuSans-Bold.ttf").string(), { { { { "DejaVuSans-Bold.ttf", 0 }, {}, {}, {} } } } },
        { (temp / "missing.ttf").string(), std::nullopt },
        // Special files are no fonts, and opening a FIFO must not wait for a writer.
        { fifo.string(), std::nullopt },
        { (temp / "folder.ttf").string(), std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.setting);
        auto const faces = fonts::faces_of(c.setting);
        ASSERT_EQ(faces.has_value(), c.faces.has_value());
        if (!faces)
            continue;
        for (std::size_t slot = 0; slot < fonts::SLOTS; ++slot) {
            auto const& [name, index] = (*c.faces)[slot];
            auto const& face = (*faces)[slot];
            ASSERT_EQ(face.has_value(), !name.empty()) << "slot " << slot;
            if (!face)
                continue;
            EXPECT_EQ(fs::path(face->path).filename(), name);
            EXPECT_EQ(face->index, index);
            ASSERT_TRUE(face->bytes);
            EXPECT_EQ(face->bytes->size(), fs::file_size(face->path));
        }
    }
}

TEST(FacesOf, RemembersFindingsAndLooksAgainForRemovedFiles)
{
    WENDLE_PRIVATE_FONTS(private_fonts);
    Unremembered const unremembered;
    wendle_test::TempDir temp;
    fs::path const file = temp / "fonts";
    fonts::remember_faces_in(file);

    // Found in the database, then written down.
    auto const before = fonts::database_queries();
    auto const found = fonts::faces_of("JetBrains Mono");
    ASSERT_TRUE(found);
    EXPECT_EQ(fonts::database_queries() - before, 4u);
    auto const written = fonts::Remembered::parse(temp.read("fonts"));
    ASSERT_EQ(written.count("JetBrains Mono"), 1u);
    EXPECT_EQ(written.at("JetBrains Mono")[2], (RememberedFace { private_fonts->file("JetBrainsMono-Bold.ttf"), 0 }));

    // Read back at the next start: found with no query, and the same bytes.
    fonts::remember_faces_in(file);
    auto const again = fonts::faces_of("JetBrains Mono");
    ASSERT_TRUE(again);
    EXPECT_EQ(fonts::database_queries() - before, 4u);
    for (std::size_t slot = 0; slot < fonts::SLOTS; ++slot)
        EXPECT_EQ((*again)[slot]->bytes, (*found)[slot]->bytes);

    // A regular face whose file went away is looked up again and the file
    // rewritten; a lost other slot is left empty.
    temp.write("gone.ttf", "x");
    fs::remove(temp / "gone.ttf");
    temp.write("fonts",
        "DejaVu Sans Mono\t0\t0\t" + (temp / "gone.ttf").string() + "\n" + "DejaVu Sans Mono\t2\t0\t"
            + (temp / "gone.ttf").string() + "\n" + "JetBrains Mono\t0\t0\t"
            + private_fonts->file("JetBrainsMono-Regular.ttf").string() + "\n" + "JetBrains Mono\t1\t0\t"
            + (temp / "gone.ttf").string() + "\n");
    fonts::remember_faces_in(file);
    auto const looked_up = fonts::faces_of("DejaVu Sans Mono");
    ASSERT_TRUE(looked_up);
    EXPECT_EQ(fs::path((*looked_up)[0]->path), private_fonts->file("DejaVuSansMono.ttf"));
    EXPECT_EQ(fonts::database_queries() - before, 8u);
    auto const rewritten = fonts::Remembered::parse(temp.read("fonts"));
    EXPECT_EQ(rewritten.at("DejaVu Sans Mono"),
        (fonts::RememberedSlots { RememberedFace { private_fonts->file("DejaVuSansMono.ttf"), 0 } }));

    auto const partial = fonts::faces_of("JetBrains Mono");
    ASSERT_TRUE(partial);
    EXPECT_TRUE((*partial)[0]);
    EXPECT_FALSE((*partial)[1]);
    EXPECT_EQ(fonts::database_queries() - before, 8u);
    EXPECT_EQ(fonts::Remembered::parse(temp.read("fonts")), rewritten);
}

// --- Mapped files.

TEST(MapPath, MapsEachPathOnceAndRetriesFailures)
{
    wendle_test::TempDir temp;
    fs::path const font = temp.write("a.ttf", "not really a font, but bytes");
    auto const first = fonts::map_path(font);
    ASSERT_TRUE(first);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(first->data()), first->size()), "not really a font, but bytes");
    // The second call gives the mapping it made without opening the file,
    // which is gone by now.
    fs::remove(font);
    EXPECT_EQ(fonts::map_path(font), first);

    fs::path const later = temp / "later.ttf";
    EXPECT_EQ(fonts::map_path(later), nullptr);
    EXPECT_EQ(fonts::map_path(later), nullptr);
    temp.write("later.ttf", "now here");
    EXPECT_NE(fonts::map_path(later), nullptr) << "a failure is not remembered";

    // Empty and special files are refused.
    temp.write("empty.ttf", "");
    ASSERT_EQ(mkfifo((temp / "pipe.ttf").c_str(), 0600), 0);
    for (char const* name : { "empty.ttf", "pipe.ttf", "" })
        EXPECT_EQ(fonts::map_path(temp / name), nullptr) << name;

    // map_bytes takes the first candidate that maps.
    temp.write("b.ttf", "bee");
    fs::path const candidates[] = { temp / "none.ttf", temp / "empty.ttf", temp / "b.ttf", temp / "later.ttf" };
    auto const picked = fonts::map_bytes(candidates);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->size(), 3u);
    EXPECT_EQ(fonts::map_bytes(std::span(candidates, 2)), nullptr);
}

} // namespace fonts_tests
