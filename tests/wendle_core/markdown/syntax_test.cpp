/*
 * Tests how syntaxes find matches and how the registry turns those into marks. Delimited is run
 * alone, so its own rules for delimiters and edges show without any filtering. For scanning, the
 * registry is fed by Canned, which reports fixed offsets whatever the line says; scan() has to
 * drop the bad ones, set styles and taken flags, and keep the mark list in order.
 */
#include "wendle_core/markdown/syntax.hpp"

#include "wendle_core/markdown/rule_support.hpp"

#include <gtest/gtest.h>

namespace wendle_core::markdown::syntax {
namespace syntax_tests {

    using testing::picture;

    // Gives the raw result of find(), before any registry has checked bounds, overlaps or taken
    // bytes.
    std::vector<Found> find_all(Syntax const& syntax, std::string_view line)
    {
        std::vector<Found> found;
        syntax.find(line, found);
        return found;
    }

    // A syntax that reports whatever it is told, to test the registry's filter.
    class Canned final : public Syntax {
    public:
        Canned(std::string id, std::vector<Found> found)
            : m_id(std::move(id))
            , m_found(std::move(found))
        {
        }
        std::string id() const override { return m_id; }
        Look look() const override
        {
            Look look;
            // The id doubles as the colour, so a test can tell from a mark's look which syntax it
            // came from.
            look.color = m_id;
            return look;
        }
        void find(std::string_view, std::vector<Found>& out) const override
        {
            out.insert(out.end(), m_found.begin(), m_found.end());
        }

    private:
        std::string m_id;
        std::vector<Found> m_found;
    };

    Look bold_look()
    {
        Look look;
        look.bold = true;
        return look;
    }

    Look italic_look()
    {
        Look look;
        look.italic = true;
        return look;
    }

    // Takes the offsets in the order they stand in the line, while Found wants the outer pair
    // first: at(3, 4, 5, 6) gives start 3, end 6 and inner text [4, 5).
    Found at(size_t start, size_t inner_start, size_t inner_end, size_t end)
    {
        return Found { std::nullopt, start, end, inner_start, inner_end };
    }

    TEST(Delimited, FindsTextBetweenDelimiters)
    {
        struct Case {
            char const* name;
            std::string_view open;
            std::string_view close;
            std::string_view line;
            std::vector<std::pair<size_t, size_t>> matches; // start, end
        };
        // In "@[ x] @[y]" the first opener is followed by a space and refused; the next one, at 6,
        // gives [6, 10). In "{ {a}" the search goes on inside the refused text and finds the
        // opener at 2. The multibyte line is written as two literals because a is a hex digit and
        // would otherwise be read as part of the escape before it.
        Case const cases[] = {
            { "space after open refuses, later match found", "@[", "]", "@[ x] @[y]", { { 6, 10 } } },
            { "two matches", "++", "++", "++a++ ++b++", { { 0, 5 }, { 6, 11 } } },
            { "empty inner", "<<", ">>", "<<>>", {} },
            { "space before close refuses", "{", "}", "{a }", {} },
            { "opener inside refused text restarts", "{", "}", "{ {a}", { { 2, 5 } } },
            { "no close", "{", "}", "{a", {} },
            { "empty open", "", "]", "a]", {} },
            { "empty close", "[", "", "[a", {} },
            { "multibyte delimiters", "\xC2\xAB", "\xC2\xBB",
                "\xC2\xAB"
                "a\xC2\xBB",
                { { 0, 5 } } },
            { "unicode space inside edge", "{", "}", "{\xC2\xA0x}", {} },
        };
        for (auto const& c : cases) {
            Delimited syntax("t/x", std::string(c.open), std::string(c.close), Look {});
            std::vector<std::pair<size_t, size_t>> got;
            for (Found const& f : find_all(syntax, c.line)) {
                got.emplace_back(f.start, f.end);
                // The inner range follows from the outer one by the delimiters' byte lengths, so
                // the cases list just start and end.
                EXPECT_EQ(f.inner_start, f.start + c.open.size()) << c.name;
                EXPECT_EQ(f.inner_end, f.end - c.close.size()) << c.name;
                EXPECT_FALSE(f.replacement) << c.name;
            }
            EXPECT_EQ(got, c.matches) << c.name;
        }
    }

    TEST(SyntaxRegistry, RevisionCountsEveryChange)
    {
        SyntaxRegistry registry;
        EXPECT_EQ(registry.revision, 0u);
        EXPECT_TRUE(registry.draw_math);
        EXPECT_TRUE(registry.math_single_dollar);

        registry.register_syntax(std::make_shared<Delimited>("p/a", "{", "}", bold_look()));
        registry.register_syntax(std::make_shared<Delimited>("p/b", "<", ">", Look {}));
        EXPECT_EQ(registry.revision, 2u);

        // The same id replaces the entry where it stands.
        registry.register_syntax(std::make_shared<Delimited>("p/a", "[", "]", italic_look()));
        EXPECT_EQ(registry.revision, 3u);
        ASSERT_EQ(registry.entries.size(), 2u);
        EXPECT_EQ(*registry.entries[0].id, "p/a");
        EXPECT_TRUE(registry.entries[0].look->italic);
        EXPECT_EQ(*registry.entries[1].id, "p/b");

        // No id matches, so nothing is removed and the revision stays at 3.
        registry.unregister_where([](std::string_view id) { return id == "nothing"; });
        EXPECT_EQ(registry.revision, 3u);
        // Both entries go in this call, yet the revision rises by one: it counts calls that change
        // something, not entries.
        registry.unregister_where([](std::string_view id) { return id.find('/') != std::string_view::npos; });
        EXPECT_EQ(registry.revision, 4u);
        EXPECT_TRUE(registry.entries.empty());
    }

    TEST(SyntaxRegistry, ScanFiltersAndKeepsMarksSorted)
    {
        // "aé{x}y": é is two bytes at [1, 3).
        std::string_view line = "a\xC3\xA9{x}y {z}";
        // The line is 11 bytes long, with {x} at [3, 6) and {z} at [8, 11). Of the five matches
        // that "first" reports, one is well formed and survives.
        SyntaxRegistry registry;
        registry.register_syntax(std::make_shared<Canned>("first",
            std::vector<Found> {
                at(3, 4, 5, 6), // {x}
                at(2, 3, 4, 4), // starts inside é: off a boundary
                at(9, 10, 10, 11), // empty inner text
                at(9, 10, 11, 12), // past the line's end
                at(5, 4, 5, 6), // start after inner_start
            }));
        // Overlaps the first entry's match: dropped. The second is free.
        registry.register_syntax(
            std::make_shared<Canned>("second", std::vector<Found> { at(4, 5, 6, 7), at(8, 9, 10, 11) }));

        std::vector<Style> styles(line.size());
        std::vector<uint8_t> taken(line.size(), 0);
        std::vector<Mark> marks;
        // A mark already on the line (an entity, say) at the same start as a new one.
        Mark old;
        // Its byte is not flagged in taken, so this mark does not keep the new match at 8 out; the
        // two just share the list.
        old.id = std::make_shared<std::string const>("old");
        old.start = 8;
        old.end = 9;
        marks.push_back(old);
        registry.scan(line, styles, taken, marks);

        ASSERT_EQ(marks.size(), 3u);
        EXPECT_EQ(*marks[0].id, "first");
        EXPECT_EQ(marks[0].start, 3u);
        EXPECT_EQ(marks[0].end, 6u);
        EXPECT_EQ(marks[0].look, registry.entries[0].look) << "looks are shared, not copied";
        // This mark and the next both start at 8; the one that was there before stays ahead of the
        // new one.
        EXPECT_EQ(*marks[1].id, "old");
        EXPECT_EQ(*marks[2].id, "second");
        // Delimiters at 3, 5, 8 and 10 become MARKUP and the text between them, at 4 and 9, gets
        // LOOK; the taken flags cover both.
        EXPECT_EQ(picture(styles, Style::MARKUP), "   ^ ^  ^ ^");
        EXPECT_EQ(picture(styles, Style::LOOK), "    ^    ^");
        EXPECT_EQ(picture(taken), "   ^^^  ^^^");

        // Marks outlive the registry that made them.
        registry.unregister_where([](std::string_view) { return true; });
        // The mark holds its id and look through shared pointers, so they live on after the entry
        // is gone.
        EXPECT_EQ(*marks[0].id, "first");
        EXPECT_EQ(marks[0].look->color, "first");
    }

    TEST(SyntaxRegistry, ScanRespectsTakenBytesAndKeepsReplacement)
    {
        std::string_view line = "{a} {b}";
        SyntaxRegistry registry;
        Found with_text = at(4, 5, 6, 7);
        with_text.replacement = "B";
        registry.register_syntax(std::make_shared<Canned>("r", std::vector<Found> { at(0, 1, 2, 3), with_text }));
        std::vector<Style> styles(line.size());
        // Byte 1, inside {a}, is taken: although both braces are free, the whole match is dropped.
        std::vector<uint8_t> taken { 0, 1, 0, 0, 0, 0, 0 };
        std::vector<Mark> marks;
        registry.scan(line, styles, taken, marks);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].start, 4u);
        ASSERT_TRUE(marks[0].replacement);
        EXPECT_EQ(*marks[0].replacement, "B");
    }

} // namespace syntax_tests
} // namespace wendle_core::markdown::syntax
