// Installing fonts into the toolkit, the font set's choice of family, fonts
// without ligatures, and the fonts handed to the typesetter.

#include <gtest/gtest.h>
#include <hb.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "fonts_fixture.hpp"
#include "gui/headless.hpp"
#include "support/sfnt.hpp"
#include "support/skips.hpp"
#include "support/temp_dir.hpp"
#include "wendle_ui/fonts.hpp"

namespace fonts_install_tests {

namespace fonts = wendle_ui::fonts;
namespace fs = std::filesystem;
namespace sfnt = wendle_test::sfnt;
using fonts::FontSet;
using fonts::Picked;
using fonts::SystemFiles;
using fonts::SystemFonts;
using gui::FontFamily;

// --- Choosing a family.

TEST(FontSetFamily, PicksByWeightAndStyle)
{
    FontSet plain; // the interface set without system fonts
    FontSet axis;
    axis.has_weight_axis = true;
    axis.italic = FontFamily::named("italic");
    FontSet note; // bold and italic faces, no bold italic
    note.regular = FontFamily::named("note");
    note.italic = FontFamily::named("note-italic");
    note.bold = FontFamily::named("note-bold");
    FontSet full = note;
    full.bold_italic = FontFamily::named("note-bold-italic");
    FontSet italic_only;
    italic_only.italic = FontFamily::named("italic");

    float const nan = std::numeric_limits<float>::quiet_NaN();
    // `synthetic` is true where the set has no italic face for the pick, so an upright family
    // comes back with a request to slant it.
    struct Case {
        FontSet const* set;
        bool italic;
        float weight;
        FontFamily family;
        bool synthetic;
    };
    // Bold starts at exactly 600: 599.9 still gives "note", 600 gives "note-bold". NaN compares
    // false with any threshold and has to end at the regular weight. When weight and slant can't
    // both be had, a bold face wins and is slanted ("note" at italic 700), but without a bold face
    // the real italic is used at 700 and nothing is slanted.
    Case const cases[] = {
        { &plain, false, 400, FontFamily::proportional(), false },
        { &plain, true, 400, FontFamily::proportional(), true },
        { &plain, false, 800, FontFamily::proportional(), false },
        { &plain, true, 800, FontFamily::proportional(), true },
        // The axis draws the weight: bold is the regular family.
        { &axis, false, 700, FontFamily::proportional(), false },
        { &axis, true, 700, FontFamily::named("italic"), false },
        { &note, true, 700, FontFamily::named("note-bold"), true },
        { &note, false, 700, FontFamily::named("note-bold"), false },
        { &note, true, 400, FontFamily::named("note-italic"), false },
        { &note, false, 599.9f, FontFamily::named("note"), false },
        { &note, false, 600, FontFamily::named("note-bold"), false },
        { &note, false, nan, FontFamily::named("note"), false },
        { &note, true, nan, FontFamily::named("note-italic"), false },
        { &full, true, 900, FontFamily::named("note-bold-italic"), false },
        { &italic_only, true, 700, FontFamily::named("italic"), false },
        { &italic_only, false, 700, FontFamily::proportional(), false },
    };
    // One table drives both results, so the messages carry the slant and weight to tell which row
    // failed.
    for (Case const& c : cases) {
        auto const pick = c.set->family(c.italic, c.weight);
        EXPECT_EQ(pick.family, c.family) << "italic " << c.italic << ", weight " << c.weight << ": "
                                         << pick.family.name;
        EXPECT_EQ(pick.synthetic_italic, c.synthetic) << "italic " << c.italic << ", weight " << c.weight;
    }
}

// --- Installation.

struct Fixture {
    // Declared before the paths, so the folder exists by the time the constructor's body writes
    // the variable font into it.
    wendle_test::TempDir temp;
    fs::path variable_body; ///< DejaVu Sans with "wght" and "opsz" axes
    // Default member initializers run before the constructor's body, which reads this file to
    // build the variable font.
    fs::path static_body = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    fs::path italic = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";

    Fixture()
    {
        variable_body = temp / "Body-VF.ttf";
        // Each axis gives its tag, then minimum, default and maximum. The outlines are still those
        // of the static font; the added axes are what the weight and size axis flags are tested
        // with.
        sfnt::write_file(variable_body,
            sfnt::with_axes(sfnt::read_file(static_body), { { "wght", 100, 400, 900 }, { "opsz", 8, 14, 32 } }));
    }
};

using Families = std::map<FontFamily, std::vector<std::string>>;

// Builds a family's expected fallback list: `front` in its order, then the names of `rest` not yet
// present. For example, front {"italic"} and rest {"body", "x"} give {"italic", "body", "x"}, and
// a "body" already in front isn't repeated.
std::vector<std::string> then(std::vector<std::string> front, std::vector<std::string> const& rest)
{
    for (auto const& name : rest) {
        if (std::find(front.begin(), front.end(), name) == front.end())
            front.push_back(name);
    }
    return front;
}

TEST(InstallPicked, WithoutSystemFontsTheToolkitsDefaultsStay)
{
    // The picks name fonts and ask for no ligatures on purpose: with system fonts unused, neither
    // may have an effect on what is installed.
    auto const installed = fonts::prepare(SystemFonts::Unused, { "JetBrains Mono", "DejaVu Sans Mono", true });
    // The defaults this process found first: a test that changed fontconfig
    // since (the private configuration) changes what the toolkit would
    // find now.
    auto const& defaults = fonts::toolkit_defaults();
    EXPECT_EQ(installed.definitions.families, defaults.families);
    // Equal sizes, together with finding each default by name below, rule out extra fonts. A
    // missing name makes `at` throw, which fails the test.
    ASSERT_EQ(installed.definitions.font_data.size(), defaults.font_data.size());
    for (auto const& [name, data] : defaults.font_data) {
        auto const& got = installed.definitions.font_data.at(name);
        EXPECT_EQ(got.path, data.path) << name;
        EXPECT_EQ(got.index, data.index) << name;
        // `bytes` is a pointer, so this compares which buffer is used and not what it contains. A
        // second mapping of the same file would fail here.
        EXPECT_EQ(got.bytes, data.bytes) << name << ": one mapping per font file";
    }
    EXPECT_FALSE(installed.set.note);
    EXPECT_FALSE(installed.set.italic);
    // The weights lie on both sides of the bold threshold at 600. With no bold and no italic face
    // the family must stay the same throughout, and the slant is synthetic exactly when italic is
    // asked for.
    for (float weight : { 100.0f, 400.0f, 599.9f, 600.0f, 900.0f }) {
        for (bool italic : { false, true }) {
            auto const pick = installed.set.family(italic, weight);
            EXPECT_EQ(pick.family, FontFamily::proportional());
            EXPECT_EQ(pick.synthetic_italic, italic);
        }
    }
}

TEST(InstallPicked, FamiliesAndFontsFollowThePicks)
{
    WENDLE_PRIVATE_FONTS(private_fonts);
    Fixture f;
    // The expected lists are built from the toolkit's own, not from fixed names, so the test
    // doesn't depend on which fallback fonts the toolkit has here.
    auto const defaults = fonts::prepare(SystemFonts::Unused, {}).definitions;
    auto const& proportional = defaults.families.at(FontFamily::proportional());
    auto const& monospace = defaults.families.at(FontFamily::monospace());
    fs::path const jb_regular = private_fonts->file("JetBrainsMono-Regular.ttf");

    struct Case {
        char const* name;
        SystemFiles files;
        Picked picked;
        // Also decides which optional faces the set must report: the checks in the loop look up
        // "italic" and the "note-" names in this map.
        Families families; ///< the families that differ from the defaults
        bool weight_axis;
        bool size_axis;
        bool note;
    };
    auto const with_body = then({ "body" }, proportional);
    // In the first case the missing mono file is passed over for the second candidate, and "code"
    // goes before "mono" in the monospace list. In the third, the text setting is a file path,
    // which gives a regular face alone, so "note" appears without its italic and bold relatives.
    Case const cases[] = {
        { "everything", { { f.static_body }, { f.italic }, { f.temp / "missing.ttf", jb_regular } },
            { "JetBrains Mono", "DejaVu Sans Mono", false },
            {
                { FontFamily::proportional(), with_body },
                { FontFamily::monospace(), then({ "code", "mono" }, monospace) },
                { FontFamily::named("italic"), then({ "italic" }, with_body) },
                { FontFamily::named("note"), then({ "note" }, with_body) },
                { FontFamily::named("note-italic"), then({ "note-italic" }, with_body) },
                { FontFamily::named("note-bold"), then({ "note-bold" }, with_body) },
                { FontFamily::named("note-bold-italic"), then({ "note-bold-italic" }, with_body) },
            },
            false, false, true },
        { "variable body, no italic, no mono",
            { { f.temp / "missing.ttf", f.variable_body }, { f.temp / "missing.ttf" }, {} },
            { "", "DejaVu Sans Mono", false },
            {
                { FontFamily::proportional(), with_body },
                { FontFamily::monospace(), then({ "code" }, monospace) },
            },
            true, true, false },
        // Named families copy the proportional list as it stands: without a
        // body it is the toolkit's own.
        { "no body, a text font file and a code font not found", { {}, { f.italic }, { jb_regular } },
            { f.variable_body.string(), "No Such Family", false },
            {
                { FontFamily::monospace(), then({ "mono" }, monospace) },
                { FontFamily::named("italic"), then({ "italic" }, proportional) },
                { FontFamily::named("note"), then({ "note" }, proportional) },
            },
            false, false, true },
        { "nothing there", { { f.temp / "a.ttf" }, { f.temp / "b.ttf" }, { f.temp / "c.ttf" } },
            { "No Such Family", "", false }, {}, false, false, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const installed = fonts::prepare(SystemFonts::Used, c.picked, c.files);
        // Starting from the defaults and replacing just the case's families means an unlisted
        // family that gets added or altered fails the comparison too.
        Families expected = defaults.families;
        for (auto const& [family, list] : c.families)
            expected[family] = list;
        EXPECT_EQ(installed.definitions.families, expected);
        FontSet const& set = installed.set;
        EXPECT_EQ(set.regular, FontFamily::proportional());
        EXPECT_EQ(set.has_weight_axis, c.weight_axis);
        EXPECT_EQ(set.has_size_axis, c.size_axis);
        EXPECT_EQ(set.italic.has_value(), c.families.count(FontFamily::named("italic")) == 1);
        // An absent italic passes here through `value_or`; the line above has already checked
        // whether there should be one, and this one checks its name.
        EXPECT_EQ(set.italic.value_or(FontFamily::named("italic")), FontFamily::named("italic"));
        // The interface's system files are a body, an italic and a mono font, with no place for
        // bold faces. Its weight can come from an axis alone.
        EXPECT_FALSE(set.bold);
        EXPECT_FALSE(set.bold_italic);
        // Must be an ASSERT: the lines after the `continue` dereference `note` and rely on it
        // being there when the case says so.
        ASSERT_EQ(set.note != nullptr, c.note);
        if (!set.note)
            continue;
        EXPECT_EQ(set.note->regular, FontFamily::named("note"));
        // Sets nest one level deep: the interface set may hold a text set, which holds none
        // itself.
        EXPECT_FALSE(set.note->note);
        auto named_if = [&](char const* name) {
            return c.families.count(FontFamily::named(name)) ? std::optional(FontFamily::named(name)) : std::nullopt;
        };
        EXPECT_EQ(set.note->italic, named_if("note-italic"));
        EXPECT_EQ(set.note->bold, named_if("note-bold"));
        EXPECT_EQ(set.note->bold_italic, named_if("note-bold-italic"));
        // Just the case that picks the variable file as its text font expects an axis; the
        // JetBrains Mono faces are static files.
        EXPECT_EQ(set.note->has_weight_axis, c.picked.text == f.variable_body.string());
    }

    // The fonts behind the names.
    auto const installed = fonts::prepare(SystemFonts::Used, cases[0].picked, cases[0].files);
    auto const& data = installed.definitions.font_data;
    // Compares file names without folders, because the private fonts lie in a temporary folder
    // whose path differs from run to run.
    auto path_of = [&](char const* name) { return fs::path(data.at(name).path).filename().string(); };
    EXPECT_EQ(path_of("body"), "DejaVuSans.ttf");
    EXPECT_EQ(path_of("italic"), "DejaVuSans-Oblique.ttf");
    EXPECT_EQ(path_of("mono"), "JetBrainsMono-Regular.ttf");
    EXPECT_EQ(path_of("code"), "DejaVuSansMono.ttf");
    EXPECT_EQ(path_of("note"), "JetBrainsMono-Regular.ttf");
    EXPECT_EQ(path_of("note-bold-italic"), "JetBrainsMono-BoldItalic.ttf");
    // The pointer must be the one `map_path` gives for this path, so installing a font makes no
    // copy of the file's bytes.
    EXPECT_EQ(data.at("mono").bytes, fonts::map_path(jb_regular)) << "borrowed from the mapping";
}

TEST(InstallPicked, WithoutLigaturesOnlyCodeAndMonoAreCopied)
{
    WENDLE_PRIVATE_FONTS(private_fonts);
    fs::path const jb_regular = private_fonts->file("JetBrainsMono-Regular.ttf");
    // The same file serves as "mono" here and, through the family pick, as the regular text font
    // "note". That makes it visible if dropping the ligatures of one reached the other.
    SystemFiles const files { {}, {}, { jb_regular } };
    for (bool no_ligatures : { false, true }) {
        SCOPED_TRACE(no_ligatures);
        auto const installed
            = fonts::prepare(SystemFonts::Used, { "JetBrains Mono", "DejaVu Sans Mono", no_ligatures }, files);
        auto tags = [&](char const* name) {
            auto const& bytes = *installed.definitions.font_data.at(name).bytes;
            return sfnt::gsub_feature_tags({ bytes.data(), bytes.size() });
        };
        auto has = [](std::vector<std::string> const& list, char const* tag) {
            return std::find(list.begin(), list.end(), tag) != list.end();
        };
        // The two fonts are checked by different tags because JetBrains Mono joins its signs
        // through "calt" and DejaVu Sans Mono through "liga". Renaming replaces a tag's last
        // letter with an underscore, and a shaper that asks for "calt" then finds no such feature.
        EXPECT_EQ(has(tags("mono"), "calt"), !no_ligatures);
        EXPECT_EQ(has(tags("mono"), "cal_"), no_ligatures);
        EXPECT_EQ(has(tags("code"), "liga"), !no_ligatures);
        EXPECT_EQ(has(tags("code"), "lig_"), no_ligatures);
        EXPECT_TRUE(has(tags("note"), "calt")) << "the text font keeps its ligatures";
        // Still the shared mapping even when ligatures are off, so the renaming worked on copies
        // for "mono" and "code".
        EXPECT_EQ(installed.definitions.font_data.at("note").bytes, fonts::map_path(jb_regular));
    }
}

TEST(InstallPicked, InstallsIntoTheContextAndRemembersSoTheNextStartAsksNothing)
{
    WENDLE_PRIVATE_FONTS(private_fonts);
    Picked const picked { "JetBrains Mono", "DejaVu Sans Mono", false };
    wendle_test::TempDir temp;
    // An empty file remembers no faces, so the first `prepare` has to ask the font database and
    // write down what it finds.
    temp.write("fonts", "");
    fonts::remember_faces_in(temp / "fonts");
    (void)fonts::prepare(SystemFonts::Used, picked); // the first start finds and remembers them

    // Naming the file again drops what the process holds and reads the file back, which stands in
    // for a new start. Without it the count below would say nothing about the file.
    fonts::remember_faces_in(temp / "fonts");
    // The counter runs for the whole process, so the test compares it before and after instead of
    // expecting zero.
    auto const before = fonts::database_queries();
    gui::headless::Headless screen({ 300, 100 });
    FontSet const set = fonts::install_picked(screen.ctx(), SystemFonts::Used, picked);
    EXPECT_EQ(fonts::database_queries(), before);
    ASSERT_TRUE(set.note);
    screen.run({}, [](gui::Context&) {});
    auto& installed = screen.ctx().fonts();
    // The first name in a family's list is the font tried first; the toolkit's own fonts follow as
    // fallbacks.
    EXPECT_EQ(installed.family_faces(FontFamily::named("note")).front(), "note");
    EXPECT_EQ(installed.family_faces(FontFamily::monospace()).front(), "code");
}

// --- Fonts without ligatures.

fonts::FontData data_of(std::vector<std::uint8_t> bytes, unsigned index = 0)
{
    // Each call makes a buffer of its own. A test can therefore tell from the pointer whether it
    // got the same font back or a copy.
    return { gui::fonts::FontBytes::owned(std::move(bytes)), index, "test" };
}

std::vector<std::string> tags_of(fonts::FontData const& font)
{
    // The index matters for collections, where each face has its own table directory and may have
    // its own GSUB table.
    return sfnt::gsub_feature_tags({ font.bytes->data(), font.bytes->size() }, font.index);
}

TEST(Unligatured, RenamesTheLigatureFeaturesOfTheFaceOnly)
{
    using Tags = std::vector<std::string>;
    // A "head" table alone, filled with zeros, is enough: these cases read the table directory and
    // GSUB and never draw a glyph.
    std::map<std::string, sfnt::Bytes> const plain { { "head", sfnt::Bytes(54, 0) } };
    auto with_gsub = [&](Tags const& tags) {
        auto tables = plain;
        tables["GSUB"] = sfnt::gsub_with(tags);
        return tables;
    };
    // Face 0 has no GSUB table and face 1 has one, so reading the wrong face of the collection
    // changes the result.
    auto const collection = sfnt::collection_of({ plain, with_gsub({ "liga", "kern" }) });

    struct Case {
        char const* name;
        sfnt::Bytes bytes;
        unsigned index;
        Tags tags; ///< after; empty when the font must come back as it was
    };
    // The named instance case has index 1 | (3 << 16) = 196609: the low 16 bits choose face 1, the
    // high bits choose the instance. Taken whole as a face number it would be out of range, and
    // nothing would be renamed.
    Case const cases[] = {
        { "all three, twice", sfnt::font_of(with_gsub({ "liga", "kern", "liga", "calt", "clig" })), 0,
            { "lig_", "kern", "lig_", "cal_", "cli_" } },
        { "no ligatures", sfnt::font_of(with_gsub({ "kern", "ss01" })), 0, {} },
        { "no GSUB", sfnt::font_of(plain), 0, {} },
        { "collection, face without GSUB", collection, 0, {} },
        { "collection, face with GSUB", collection, 1, { "lig_", "kern" } },
        { "collection, named instance", collection, 1 | (3u << 16), { "lig_", "kern" } },
        { "collection, no such face", collection, 2, {} },
        { "empty", {}, 0, {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const font = data_of(c.bytes, c.index);
        auto const result = fonts::unligatured(font);
        EXPECT_EQ(result.index, font.index);
        // With nothing to rename the very same buffer must come back, not an equal copy.
        if (c.tags.empty()) {
            EXPECT_EQ(result.bytes, font.bytes);
            continue;
        }
        ASSERT_NE(result.bytes, font.bytes);
        EXPECT_EQ(tags_of(result), c.tags);
        // Relies on the first feature being "liga" in each case that expects a change; a new case
        // of that kind has to keep to this.
        EXPECT_EQ(tags_of(font)[0], "liga") << "only the copy changes";
        // Nothing but the renamed letters differs.
        ASSERT_EQ(result.bytes->size(), font.bytes->size());
        // Renaming changes one byte per ligature feature. The first case has five features and
        // ends with "lig_", "lig_", "cal_" and "cli_", so four bytes differ. Table checksums must
        // stay as they were, since a changed one would be counted too.
        std::size_t differ = 0;
        for (std::size_t i = 0; i < font.bytes->size(); ++i)
            differ += result.bytes->data()[i] != font.bytes->data()[i];
        EXPECT_EQ(differ,
            static_cast<std::size_t>(
                std::count_if(c.tags.begin(), c.tags.end(), [](std::string const& t) { return t.back() == '_'; })));
    }
}

TEST(Unligatured, ADamagedFontComesBackAsItWas)
{
    // Two ligature features, so that a cut can fall after the first record and inside the second.
    auto const whole = sfnt::font_of({ { "GSUB", sfnt::gsub_with({ "liga", "calt" }) }, { "head", sfnt::Bytes(54) } });
    // Cut anywhere before the end of the feature records: every read is checked.
    std::size_t const gsub_at = sfnt::get32(whole, 12 + 8); // "GSUB" sorts first
    // The feature list starts 12 bytes into GSUB: a two-byte count, then two records of six bytes
    // (a four-byte tag and a two-byte offset). The records therefore end at gsub_at + 26.
    std::size_t const records_end = gsub_at + 12 + 2 + 2 * 6;
    // The longest cut lacks just the last byte of the second record. "liga" is whole by then, yet
    // it must not be renamed: a font is changed completely or not at all.
    for (std::size_t length = 0; length < records_end; ++length) {
        auto const font = data_of({ whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length) });
        ASSERT_EQ(fonts::unligatured(font).bytes, font.bytes) << "cut at " << length;
    }
    // Offsets and counts that point past the end.
    struct Patch {
        char const* name;
        // Pairs of a position in the file and the bytes written over it; the file's length stays
        // the same.
        std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> writes;
    };
    // The first patch claims 65535 tables and turns "GSUB" into "gSUB", so the search runs on past
    // the real records. The GSUB offset 0xFFFFFFF0 lies 16 below the 32-bit limit, where adding a
    // small offset in 32 bits would wrap round to the start of the file. A count of 65535 features
    // would need 393210 bytes of records.
    Patch const patches[] = {
        { "table count, GSUB not among the records there are", { { 4, { 0xFF, 0xFF } }, { 12, { 'g' } } } },
        { "GSUB offset", { { 12 + 8, { 0xFF, 0xFF, 0xFF, 0xF0 } } } },
        { "feature list offset", { { gsub_at + 6, { 0xFF, 0xFF } } } },
        { "feature count", { { gsub_at + 12, { 0xFF, 0xFF } } } },
    };
    for (Patch const& patch : patches) {
        // A fresh copy for each patch, so that damage from one doesn't hide what the next one
        // tests.
        auto bytes = whole;
        for (auto const& [at, written] : patch.writes)
            std::copy(written.begin(), written.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        auto const font = data_of(bytes);
        EXPECT_EQ(fonts::unligatured(font).bytes, font.bytes) << patch.name;
    }
    auto const collection = sfnt::collection_of({ { { "GSUB", sfnt::gsub_with({ "liga" }) } } });
    auto cut = collection;
    // Byte 12 is the high byte of the first face's offset, after the collection's tag, version and
    // face count. The offset becomes at least 0x7F000000.
    cut[12] = 0x7F; // the face's directory past the end
    auto const font = data_of(cut);
    EXPECT_EQ(fonts::unligatured(font).bytes, font.bytes);
}

// The glyphs HarfBuzz makes of `text` with these features.
std::vector<std::uint32_t> shaped(fonts::FontData const& font, char const* text, std::vector<hb_feature_t> features)
{
    // The blob borrows the font's bytes without copying them and has no callback to free them, so
    // `font` must outlive it. It does, as the blob is released before the function returns.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<char const*>(font.bytes->data()),
        static_cast<unsigned>(font.bytes->size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, font.index);
    hb_font_t* hb_font = hb_font_create(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text, -1, 0, -1);
    // Sets direction, script and language from the text; shaping needs a direction.
    hb_buffer_guess_segment_properties(buffer);
    // HarfBuzz applies "calt", "liga" and "clig" by default, so an empty feature list shapes with
    // ligatures on.
    hb_shape(hb_font, buffer, features.data(), static_cast<unsigned>(features.size()));
    unsigned count = 0;
    hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    std::vector<std::uint32_t> glyphs;
    // After shaping, `codepoint` holds a glyph index and no longer a character. The array belongs
    // to the buffer, so the indexes are copied out before the buffer is destroyed.
    for (unsigned i = 0; i < count; ++i)
        glyphs.push_back(infos[i].codepoint);
    hb_buffer_destroy(buffer);
    hb_font_destroy(hb_font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return glyphs;
}

TEST(Unligatured, RealFontsLoseTheirLigaturesAndNothingElse)
{
    char const* const jetbrains = "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf";
    char const* const dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    auto jb_bytes = fonts::map_path(jetbrains);
    auto dv_bytes = fonts::map_path(dejavu);
    if (!jb_bytes || !dv_bytes)
        WENDLE_MISSING("JetBrains Mono or DejaVu Sans Mono",
            "packages fonts-jetbrains-mono and fonts-dejavu-core (scripts/setup)");
    fonts::FontData const jb { jb_bytes, 0, jetbrains };
    fonts::FontData const dv { dv_bytes, 0, dejavu };
    auto has = [](fonts::FontData const& font, char const* tag) {
        auto const tags = tags_of(font);
        return std::find(tags.begin(), tags.end(), tag) != tags.end();
    };
    auto const jb_plain = fonts::unligatured(jb);
    EXPECT_TRUE(has(jb, "calt"));
    EXPECT_FALSE(has(jb_plain, "calt"));
    EXPECT_TRUE(has(jb_plain, "cal_"));
    auto const dv_plain = fonts::unligatured(dv);
    EXPECT_TRUE(has(dv, "liga"));
    EXPECT_FALSE(has(dv_plain, "liga"));
    EXPECT_TRUE(has(dv_plain, "lig_"));

    char const* const arrows = "=> != ->";
    // Value 0 turns the feature off, and the range from 0 to the global end covers the whole text.
    auto off = [](char const* tag) { return hb_feature_t { hb_tag_from_string(tag, 4), 0, 0, HB_FEATURE_GLOBAL_END }; };
    auto const without = shaped(jb, arrows, { off("calt"), off("liga"), off("clig") });
    // Gives the next check its meaning: if these features made no difference to this text, a font
    // that kept its ligatures would pass as well.
    EXPECT_NE(shaped(jb, arrows, {}), without) << "the original joins the arrows";
    // Glyph indexes can be compared across the two fonts because renaming leaves the glyphs and
    // their order alone.
    EXPECT_EQ(shaped(jb_plain, arrows, {}), without);

    // A font cut inside its GSUB table keeps its bytes and its ligatures.
    std::size_t const tables = sfnt::get16({ jb_bytes->data(), jb_bytes->size() }, 4);
    std::size_t gsub = 0;
    // Table records are 16 bytes each and follow the 12-byte header, with the tag first and the
    // table's offset at byte 8. A real font has tables that sort before GSUB, so its record has to
    // be searched for.
    for (std::size_t i = 0; i < tables; ++i) {
        if (std::memcmp(jb_bytes->data() + 12 + 16 * i, "GSUB", 4) == 0)
            gsub = sfnt::get32({ jb_bytes->data(), jb_bytes->size() }, 12 + 16 * i + 8);
    }
    // Zero means no record was found, since the file's header lies at offset 0. The cut would then
    // be eight bytes long and pass without touching a GSUB table.
    ASSERT_NE(gsub, 0u);
    // Eight bytes of GSUB keep the feature list's offset, at bytes 6 and 7, but end before the
    // list it points to.
    auto const cut = data_of({ jb_bytes->data(), jb_bytes->data() + gsub + 8 });
    EXPECT_EQ(fonts::unligatured(cut).bytes, cut.bytes);
}

// --- Fonts for the typesetter and the application mark.

TEST(TextFontsFor, GivesTheTextFontsFacesOrTheSystemFiles)
{
    WENDLE_PRIVATE_FONTS(private_fonts);
    Fixture f;
    fs::path const jb = private_fonts->file("JetBrainsMono-Regular.ttf");
    SystemFiles const files { { f.static_body }, { f.temp / "missing.ttf", f.italic }, { f.temp / "missing.ttf", jb } };
    // `map_path` gives one mapping per path, so the pointers taken here can be compared with those
    // inside the result.
    auto const body = fonts::map_path(f.static_body);
    auto const italic = fonts::map_path(f.italic);
    auto const dv_mono = fonts::map_path(private_fonts->file("DejaVuSansMono.ttf"));
    std::vector<fonts::Bytes> jb_faces;
    // The order is part of what is tested: regular, italic, bold, bold italic.
    for (char const* name : { "Regular", "Italic", "Bold", "BoldItalic" })
        jb_faces.push_back(fonts::map_path(private_fonts->file(std::string("JetBrainsMono-") + name + ".ttf")));

    struct Case {
        Picked picked;
        SystemFiles files;
        std::vector<fonts::Bytes> text;
        fonts::Bytes code;
    };
    // No pick and a family that can't be found give the same result, the system's files, with
    // missing candidates passed over. A text font that is found replaces both body and italic. The
    // last case shows that a missing body leaves no empty entry in the text list, and that no code
    // font is a null pointer.
    Case const cases[] = {
        { {}, files, { body, italic }, fonts::map_path(jb) },
        { { "No Such Family", "No Such Family", false }, files, { body, italic }, fonts::map_path(jb) },
        { { "JetBrains Mono", "DejaVu Sans Mono", false }, files, jb_faces, dv_mono },
        { {}, SystemFiles { {}, { f.italic }, {} }, { italic }, nullptr },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("text '" + c.picked.text + "', code '" + c.picked.code + "'");
        auto const got = fonts::text_fonts_for(c.picked, c.files);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.code, c.code);
    }
}

TEST(BodyFontPath, GivesOnlyARegularFile)
{
    wendle_test::TempDir temp;
    // The content is no font at all: the choice goes by the kind of file and doesn't read it.
    fs::path const font = temp.write("Body.ttf", "font");
    fs::create_directories(temp / "Folder.ttf");
    // The link exists but its target doesn't, so a check that looked at the link itself would
    // wrongly accept it.
    fs::create_symlink(temp / "nowhere.ttf", temp / "Dangling.ttf");
    fs::create_symlink(font, temp / "Link.ttf");
    struct Case {
        std::vector<fs::path> body;
        std::optional<fs::path> path;
    };
    // A link to a regular file counts, and the link's own path comes back, not its target's. In
    // the list of three, the missing file and the folder are passed over and the third entry is
    // taken.
    Case const cases[] = {
        { { font }, font },
        { { temp / "Folder.ttf" }, std::nullopt },
        { { temp / "Dangling.ttf" }, std::nullopt },
        { { temp / "Link.ttf" }, temp / "Link.ttf" },
        { { temp / "missing.ttf", temp / "Folder.ttf", font }, font },
        { {}, std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(fonts::body_font_path(SystemFiles { c.body, {}, {} }), c.path);
}

} // namespace fonts_install_tests
