/*
 * Checks what line records are built on: where a text is cut into lines, which numbers the enums
 * and style bits carry, and whether LineRecords behaves like a plain list while lines are put in
 * and taken out. The splice test applies the same random edits to a vector and compares the two
 * after each step, using numbered to label records and names to read the labels back. The last
 * test looks at the address of a record instead of its contents, since it is about storage and not
 * about values.
 */
#include "wendle_core/markdown/line.hpp"
#include "wendle_core/markdown/parse.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace wendle_core::markdown {
namespace line_model_tests {

    using parse::line_ranges;

    TEST(LineRanges, EndsLinesAtLfCrlfAndLoneCr)
    {
        struct Case {
            char const* name;
            std::string_view text;
            std::vector<ByteRange> lines;
        };
        // A range leaves out its terminator and the next one starts behind it, so there is one
        // line more than there are terminators. With cr cr lf the first cr at 1 stands alone and
        // the other joins the lf, which gives an empty line at 2 and puts b at 4.
        Case const cases[] = {
            { "empty text has one empty line", "", { { 0, 0 } } },
            { "final terminator gives an empty last line", "a\n", { { 0, 1 }, { 2, 2 } } },
            { "crlf is one terminator", "a\r\nb", { { 0, 1 }, { 3, 4 } } },
            { "lone cr ends a line", "a\rb", { { 0, 1 }, { 2, 3 } } },
            { "blank lines", "\n\n", { { 0, 0 }, { 1, 1 }, { 2, 2 } } },
            { "lines of lf only", "ab\nc\n\nd", { { 0, 2 }, { 3, 4 }, { 5, 5 }, { 6, 7 } } },
            { "cr cr lf is two terminators", "a\r\r\nb", { { 0, 1 }, { 2, 2 }, { 4, 5 } } },
            { "trailing lone cr", "x\r", { { 0, 1 }, { 2, 2 } } },
        };
        for (auto const& c : cases)
            EXPECT_EQ(line_ranges(c.text), c.lines) << c.name;
    }

    // Readers test these numbers directly, so every code is pinned here.
    TEST(LineModel, CodesAreFixed)
    {
        EXPECT_EQ(static_cast<int>(LineKind::Plain), 0);
        EXPECT_EQ(static_cast<int>(LineKind::Heading), 1);
        EXPECT_EQ(static_cast<int>(LineKind::Quote), 2);
        EXPECT_EQ(static_cast<int>(LineKind::Item), 3);
        EXPECT_EQ(static_cast<int>(LineKind::Rule), 4);
        EXPECT_EQ(static_cast<int>(LineKind::Fence), 5);
        EXPECT_EQ(static_cast<int>(LineKind::Code), 6);
        EXPECT_EQ(static_cast<int>(LineKind::FrontMatter), 7);
        EXPECT_EQ(static_cast<int>(LineKind::Table), 8);
        EXPECT_EQ(static_cast<int>(LineKind::Underline), 9);

        // Stated as pairs because the codes have a gap at 12, so a position in the list could not
        // stand for the code as it does in the arrays below.
        std::pair<RoleTag, int> const roles[] = {
            { RoleTag::ColumnAuto, 0 },
            { RoleTag::ColumnWidth, 1 },
            { RoleTag::Body, 2 },
            { RoleTag::FenceOpen, 3 },
            { RoleTag::FenceBody, 4 },
            { RoleTag::FenceClose, 5 },
            { RoleTag::FrontMatter, 6 },
            { RoleTag::FrontMatterItem, 7 },
            { RoleTag::SetextText, 8 },
            { RoleTag::SetextUnderline, 9 },
            { RoleTag::Indented, 10 },
            { RoleTag::ColumnsOpen, 11 },
            { RoleTag::ColumnClose, 13 },
            { RoleTag::ColumnsClose, 14 },
            { RoleTag::AlignOpen, 15 },
            { RoleTag::AlignClose, 16 },
            { RoleTag::MathBlock, 17 },
        };
        for (auto [tag, code] : roles)
            EXPECT_EQ(static_cast<int>(tag), code);

        uint32_t const bits[] = { Style::STRONG, Style::EMPHASIS, Style::STRIKE, Style::CODE, Style::HIGHLIGHT,
            Style::LINK, Style::URL, Style::WIKI, Style::TAG, Style::MARKUP, Style::MARKER, Style::DONE, Style::INFO,
            Style::KEY, Style::UNDERLINE, Style::LOOK, Style::MATH, Style::FOOTNOTE };
        // The position in the array is the bit number, from STRONG at 0 to FOOTNOTE at 17. A new
        // style has to go at the end, or the ones behind it move.
        for (size_t i = 0; i < std::size(bits); ++i)
            EXPECT_EQ(bits[i], 1u << i) << "bit " << i;

        Callout const callouts[] = { Callout::Note, Callout::Abstract, Callout::Info, Callout::Todo, Callout::Tip,
            Callout::Success, Callout::Question, Callout::Warning, Callout::Failure, Callout::Danger, Callout::Bug,
            Callout::Example, Callout::Quote };
        // The order of the array is the check: Note has to be 0 and Quote 12.
        for (size_t i = 0; i < std::size(callouts); ++i)
            EXPECT_EQ(static_cast<size_t>(callouts[i]), i);

        EXPECT_EQ(static_cast<int>(Fold::Open), 0);
        EXPECT_EQ(static_cast<int>(Fold::Closed), 1);
        EXPECT_EQ(static_cast<int>(Fold::Fixed), 2);
        EXPECT_EQ(static_cast<int>(TextAlign::None), 0);
        EXPECT_EQ(static_cast<int>(TextAlign::Left), 1);
        EXPECT_EQ(static_cast<int>(TextAlign::Center), 2);
        EXPECT_EQ(static_cast<int>(TextAlign::Right), 3);
        EXPECT_EQ(static_cast<int>(Target::Kind::Url), 0);
        EXPECT_EQ(static_cast<int>(Target::Kind::Note), 1);

        // The defaults are not all zero. The role is Body, which is 2, and the fold is Fixed, also
        // 2; a record filled with zeros would read as ColumnAuto and an open fold.
        LineInfo fresh;
        EXPECT_EQ(fresh.kind, LineKind::Plain);
        EXPECT_EQ(fresh.level, 0);
        EXPECT_EQ(fresh.role, (LineRole { RoleTag::Body, 0 }));
        EXPECT_EQ(fresh.quote, (QuoteInfo { false, Fold::Fixed, { 255, 255, 255, 255 }, 0 }));
        EXPECT_EQ(fresh.align, TextAlign::None);
    }

    /// A record told apart by its level and the one link it holds.
    LineInfo numbered(size_t n)
    {
        LineInfo record;
        // The remainder keeps the level within 0 to 6, so records 3 and 10 share level 3 and are
        // told apart by the link texts r3 and r10.
        record.level = static_cast<uint8_t>(n % 7);
        record.links.push_back(LinkSpan { Target::note("r" + std::to_string(n)), n, n + 1 });
        return record;
    }

    // Takes a view, so the same reading serves LineRecords, plain vectors and the first lines of a
    // view. A record without links gives a dash, which keeps front from being called on an empty
    // list.
    std::vector<std::string> names(RecordsView records)
    {
        std::vector<std::string> out;
        for (LineInfo const& record : records)
            out.push_back(record.links.empty() ? "-" : record.links.front().target.text);
        return out;
    }

    // Splices at places far apart and near one another, growing and
    // shrinking the list, must read as the same splices made in a plain
    // vector: the records a splice takes out, every line by index and by
    // iterator, and the first lines alone.
    TEST(LineRecords, SplicesAnywhereReadAsAVectorDoes)
    {
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            // A fixed seed and plain remainders give the same edits on each run and platform, so
            // the seed and step in a failure message are enough to repeat it.
            std::mt19937 random(seed);
            size_t made = 0;
            std::vector<LineInfo> model;
            for (; made < 40; ++made)
                model.push_back(numbered(made));
            LineRecords records(model);
            for (int step = 0; step < 200; ++step) {
                // One more than the size allows a start at the very end, and it keeps the divisor
                // above zero when the list has become empty.
                size_t const start = random() % (model.size() + 1);
                // Takes out at most three lines, cut off at the end of the list. When stop equals
                // start the splice only puts lines in.
                size_t const stop = std::min(model.size(), start + random() % 4);
                // Mostly a line or two in place of one, now and then many.
                size_t const count = random() % 8 == 0 ? random() % 70 : random() % 3;
                std::vector<LineInfo> put;
                for (size_t i = 0; i < count; ++i)
                    put.push_back(numbered(made++));
                // Copied before the erase below, which destroys these lines in the model.
                std::vector<LineInfo> const want_taken(model.begin() + static_cast<std::ptrdiff_t>(start),
                    model.begin() + static_cast<std::ptrdiff_t>(stop));
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(start),
                    model.begin() + static_cast<std::ptrdiff_t>(stop));
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(start), put.begin(), put.end());
                std::vector<LineInfo> taken;
                // Odd steps pass null, so the splice is also run without a list to hand the
                // removed lines to.
                records.splice(start, stop, put, step % 2 == 0 ? &taken : nullptr);
                ASSERT_EQ(names(records), names(model)) << "seed " << seed << " step " << step;
                if (step % 2 == 0) {
                    ASSERT_EQ(names(taken), names(want_taken)) << "seed " << seed << " step " << step;
                }
                ASSERT_EQ(records.size(), model.size());
                for (size_t i = 0; i < model.size(); ++i)
                    ASSERT_EQ(records[i].level, model[i].level) << "line " << i;
                // Can be one above the size: asking for more lines than there are must give them
                // all.
                size_t const head = random() % (model.size() + 2);
                std::vector<std::string> const all = names(model);
                std::vector<std::string> const want_first(
                    all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(head, all.size())));
                ASSERT_EQ(names(records.view().first(head)), want_first);
            }
            // A whole parse put in place reads as itself.
            records = std::vector<LineInfo> { numbered(1), numbered(2) };
            EXPECT_EQ(names(records), (std::vector<std::string> { "r1", "r2" }));
        }
    }

    // A whole parse leaves room for the lines an edit brings: the first line
    // put into a long note's records (a save's stamp in its front matter,
    // an Enter) moves none of them to new storage.
    TEST(LineRecords, AWholeParseLeavesRoomForTheFirstLinesAnEditBrings)
    {
        std::string text = "---\ntitle: A note\n---\n";
        for (int i = 0; i < 5000; ++i)
            text += "Line " + std::to_string(i) + " of a long note.\n\n";
        LineRecords records(parse::parse_with(text, syntax::SyntaxRegistry {}));
        // Both splices put their line behind record 0, so its address changes only if the records
        // move to other storage.
        LineInfo const* const first = &records[0];
        // Place 2 is the closing line of the front matter, so the new line lands just inside it.
        // Both places are worked out before the loop starts, the second from the size before the
        // first splice.
        for (size_t const at : { size_t { 2 }, records.size() - 1 }) {
            records.splice(at, at, { LineInfo {} });
            EXPECT_EQ(&records[0], first) << "a line put in at " << at;
        }
    }

} // namespace line_model_tests
} // namespace wendle_core::markdown
