/*
 * Checks how plugin values are turned into the tree of nodes that makes up a view, and how those
 * nodes copy and compare. Most tests build a table with kind, pass it through read_root and take
 * the result apart with as, or with error_of where a message is expected. Faulty input doesn't
 * throw in these tests: it comes back as an error node in the place of the part, or is dropped,
 * clamped or given a default, depending on the key. Depth and the number of parts are handed
 * through the reading calls, so tests of those limits call read with a depth and count of their
 * own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "wendle_plugin/view.hpp"

namespace view_tests {

using namespace wendle_plugin::view;
using wendle_plugin::animation::Ease;
using wendle_plugin::store::Value;
using List = Value::List;
using Table = Value::Table;

// The word is set after rest is filled in, so it replaces any kind that rest already holds.
Value kind(std::string word, Table rest = {})
{
    rest["kind"] = Value(std::move(word));
    return Value(std::move(rest));
}

// Starts at depth 0 with a new count, so parts read in one call don't use up the limit of the
// next.
Node read_root(Value const& value)
{
    std::uint64_t count = 0;
    return read(value, 0, count);
}

std::string error_of(Node const& node)
{
    // A node that isn't an error gives its kind's index as text instead of throwing, so a failed
    // comparison shows what came back.
    auto const* error = std::get_if<node::Error>(&node.kind);
    return error ? error->text : "(not an error, kind " + std::to_string(node.kind.index()) + ")";
}

// The reference points into the node. Callers that pass the temporary from read_root have to copy
// the result, as auto const does, or use it within the same expression; auto const& would be left
// dangling. A node of another kind throws, which fails that test and no other.
template<typename T> T const& as(Node const& node)
{
    auto const* found = std::get_if<T>(&node.kind);
    if (!found)
        throw std::runtime_error("node of kind " + std::to_string(node.kind.index()));
    return *found;
}

TEST(ViewModel, KindsKeepTheirFixedNumbers)
{
    // A kind's number is its position in the variant, so a new alternative in the middle would
    // shift those after it. Error comes last, at 32, and ListMessages relies on that number too.
    EXPECT_EQ(std::variant_size_v<Node::Kind>, 33u);
    EXPECT_EQ(Node::column({}).kind.index(), 0u);
    EXPECT_EQ(Node { node::Columns {} }.kind.index(), 1u);
    EXPECT_EQ(Node::caption("").kind.index(), 2u);
    EXPECT_EQ(Node::note("").kind.index(), 3u);
    EXPECT_EQ(Node::divider().kind.index(), 13u);
    EXPECT_EQ(Node { node::Select {} }.kind.index(), 18u);
    EXPECT_EQ(Node { node::Segmented {} }.kind.index(), 19u);
    EXPECT_EQ(Node { node::Code {} }.kind.index(), 28u);
    Node const page { node::Page { {}, "", {}, true, {}, Box<Node>(Node::divider()) } };
    EXPECT_EQ(page.kind.index(), 30u);
    Node const entering { node::Entering { Box<Node>(Node::divider()), {} } };
    EXPECT_EQ(entering.kind.index(), 31u);
    EXPECT_EQ(Node::error("").kind.index(), 32u);
}

TEST(ViewModel, CopiesAreDeepAndOutliveTheOriginal)
{
    std::vector<Node> notes;
    for (int i = 0; i < 1999; ++i)
        notes.push_back(Node { node::Note { "note " + std::to_string(i), "red", std::nullopt } });
    // Held by pointer so that it can be destroyed further down, before the copy is read.
    auto original = std::make_unique<Node>(Node { node::Page { "star", "Title", "msg", true, 5.0f,
        Box<Node>(Node { node::Entering { Box<Node>(Node::column(std::move(notes))), Enter { Way::Pop } } }) } });
    Node const copy = original->clone();
    EXPECT_EQ(copy, *original);
    // A changed leaf deep inside tells the two apart, so equality looks all the way down.
    Node changed = copy;
    auto& entering = std::get<node::Entering>(std::get<node::Page>(changed.kind).view->kind);
    std::get<node::Note>(std::get<node::Column>(entering.node->kind).items[1998].kind).text = "other";
    EXPECT_NE(changed, copy);
    // From here on the copy stands alone: had it shared any part with the original, the reads
    // below would go to freed memory.
    original.reset();
    auto const& page = as<node::Page>(copy);
    auto const& column = as<node::Column>(*as<node::Entering>(*page.view).node);
    ASSERT_EQ(column.items.size(), 1999u);
    EXPECT_EQ(as<node::Note>(column.items[1998]).text, "note 1998");

    auto suggestion = std::make_unique<Suggestion>(Suggestion { "a", std::nullopt, "icon",
        Value(Table { { "id", Value(std::int64_t { 7 }) }, { "tags", Value(List { "x" }) } }),
        Box<Node>(Node::caption("c")) });
    Suggestion const kept = *suggestion;
    EXPECT_EQ(kept, *suggestion);
    // The two views compare equal but live at different addresses. The first star opens the
    // optional and the second the Box.
    EXPECT_NE(&**kept.view, &**suggestion->view);
    suggestion.reset();
    EXPECT_EQ(as<node::Caption>(**kept.view).text, "c");
    EXPECT_EQ(kept.value.at("tags")->value, Value(List { "x" }).value);
}

TEST(ViewRead, PartCountAndDepthLimits)
{
    // The column counts as part 1, so 1999 texts fit under the limit of 2000, at indexes 0 to
    // 1998. The rest aren't cut off: each becomes an error in its own place.
    List texts(2500, Value("t"));
    Node const root = read_root(Value(texts));
    auto const& items = as<node::Column>(root).items;
    ASSERT_EQ(items.size(), 2500u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i < 1999)
            ASSERT_EQ(as<node::Note>(items[i]).text, "t") << i;
        else
            ASSERT_EQ(error_of(items[i]), "a view has at most 2000 parts") << i;
    }

    // Wraps a text in the given number of lists. A bare list reads as a column and a bare text as
    // a note, so levels is also the depth at which the text is read.
    auto nested = [](int levels) {
        Value v("deep");
        for (int i = 0; i < levels; ++i)
            v = Value(List { v });
        return v;
    };
    // The result points into the node passed in, so the calls below use it before the end of the
    // expression, while the temporary tree still exists.
    auto innermost = [](Node const& node) {
        Node const* at = &node;
        while (auto const* column = std::get_if<node::Column>(&at->kind))
            at = &column->items.at(0);
        return at;
    };
    // With 16 lists the columns take depths 0 to 15 and the text is read at 16, which is still
    // allowed; one more list puts it at 17.
    EXPECT_EQ(as<node::Note>(*innermost(read_root(nested(16)))).text, "deep");
    EXPECT_EQ(error_of(*innermost(read_root(nested(17)))), "a view nests at most 16 deep");

    // A page without its title fails before its view is read: nothing inside counts.
    std::uint64_t count = 0;
    read(kind("page", { { "view", Value(List(50, Value("x"))) } }), 0, count);
    EXPECT_EQ(count, 1u);
    // A part whose entrance fails was read whole, and its parts stay counted.
    count = 0;
    Node const failed
        = read(kind("column", { { "items", Value(List(5, Value("x"))) }, { "enter", "spin" } }), 0, count);
    // The column and its five texts make six, even though the result is a single error node.
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(error_of(failed), "there's no way in called \u201Cspin\u201D: fade, rise, slide or pop");
}

TEST(ViewRead, WalkMessages)
{
    // Shared by three cases: no kind, a kind that isn't text, and the latter with a bad enter as
    // well, which shows that the kind is checked before the entrance.
    std::string const no_kind = "a part of a view needs its kind, like #{ kind: \"row\", \u2026 }";
    struct Case {
        Value value;
        std::string message;
    } const cases[] = {
        { Value(true), "true or false isn't part of a view" },
        { Value(std::int64_t { 7 }), "a number isn't part of a view" },
        { Value(2.5), "a number isn't part of a view" },
        { Value(Table {}), no_kind },
        { Value(Table { { "kind", Value(std::int64_t { 7 }) } }), no_kind },
        { Value(Table { { "kind", Value(std::int64_t { 7 }) }, { "enter", "spin" } }), no_kind },
        { kind("Button"), "there's no part of a view called \u201CButton\u201D" },
        { kind("button"), "a button needs its label" },
        { kind("button", { { "label", Value(List {}) } }), "a button needs its label" },
        { kind("empty"), "a empty needs its title" },
    };
    // Kinds are matched by exact case, so Button is unknown while button is known and lacks its
    // label. A list as label counts as missing, since a list has no display text.
    for (auto const& c : cases)
        EXPECT_EQ(error_of(read_root(c.value)), c.message) << c.message;
}

TEST(ViewRead, Entrances)
{
    // Returns a copy: as gives a reference into the temporary node, which is gone once the lambda
    // returns.
    auto entering = [](Value const& v) { return as<node::Entering>(read_root(v)); };

    auto const pop = entering(kind("divider", { { "enter", "pop" } }));
    EXPECT_EQ(*pop.node, Node::divider());
    // The fields are the way, delay, span, ease and stagger. Pop brings the ease Back by default,
    // where the other ways below get Out.
    EXPECT_EQ(pop.enter, (Enter { Way::Pop, 0.0f, 0.3f, Ease::Back, 0.0f }));

    auto const staggered = entering(kind("divider", { { "stagger", Value(std::int64_t { 2 }) } }));
    // stagger alone is enough to wrap the part, with rise as the way; 2 is held to the highest
    // value, 1.
    EXPECT_EQ(staggered.enter, (Enter { Way::Rise, 0.0f, 0.3f, Ease::Out, 1.0f }));

    Table slide { { "kind", "slide" }, { "delay", Value(std::int64_t { 9 }) }, { "span", Value(std::int64_t { 0 }) } };
    auto const slid = entering(kind("divider", { { "enter", Value(slide) } }));
    // The delay of 9 is held to 5 and the span of 0 raised to 0.05.
    EXPECT_EQ(slid.enter, (Enter { Way::Slide, 5.0f, 0.05f, Ease::Out, 0.0f }));

    // NaN passes a clamp; the key's default takes its place so layout never sees it.
    Table nan { { "delay", Value(NAN) }, { "span", Value(NAN) }, { "ease", "spring" } };
    auto const odd = entering(kind("divider", { { "enter", Value(nan) }, { "stagger", Value(NAN) } }));
    // The NaN span ends at 0.05, the shortest span, and not at the 0.3 that a missing one gets;
    // delay and stagger end at 0. A table without a kind rises.
    EXPECT_EQ(odd.enter, (Enter { Way::Rise, 0.0f, 0.05f, Ease::Spring, 0.0f }));

    // The ease is a number and so has no name to quote, which is why the message shows an empty
    // one.
    slide["ease"] = Value(std::int64_t { 3 });
    EXPECT_EQ(error_of(read_root(kind("divider", { { "enter", Value(slide) } }))),
        "there's no ease called \u201C\u201D: linear, in, out, in_out, smooth, back, spring, step");

    // An unknown part keeps its entrance, and the error sits inside it. The other way round, as
    // below, a bad entrance replaces the whole part with an error.
    auto const around_error = entering(kind("zebra", { { "enter", "fade" } }));
    EXPECT_EQ(error_of(*around_error.node), "there's no part of a view called \u201Czebra\u201D");
    EXPECT_EQ(around_error.enter.kind, Way::Fade);

    EXPECT_EQ(error_of(read_root(kind("divider", { { "enter", "spin" } }))),
        "there's no way in called \u201Cspin\u201D: fade, rise, slide or pop");
    EXPECT_EQ(error_of(read_root(kind("divider", { { "enter", Value(std::int64_t { 5 }) } }))),
        "a part's enter is how it comes in: \"fade\", \"rise\", \"slide\" or \"pop\", or #{ kind, delay, span, ease }");
    // With neither enter nor stagger there is no Entering around the part.
    EXPECT_EQ(read_root(kind("divider")), Node::divider());
}

TEST(ViewRead, DisplayText)
{
    // Floats are written out in full, without an exponent or a trailing .0: 1.5e-7 gives
    // 0.00000015 and -4.0 gives -4. Lists and tables have no text at all, which readers of labels
    // and titles take as a missing value.
    struct Case {
        Value value;
        std::optional<std::string> text;
    } const cases[] = {
        { Value(2.5), "2.5" },
        { Value(-4.0), "-4" },
        { Value(1e15), "1000000000000000" },
        { Value(1e20), "1" + std::string(20, '0') },
        { Value(0.1), "0.1" },
        { Value(-0.0), "-0" },
        { Value(1.5e-7), "0.00000015" },
        { Value(std::numeric_limits<double>::quiet_NaN()), "NaN" },
        { Value(-INFINITY), "-inf" },
        { Value(true), "yes" },
        { Value(false), "no" },
        { Value(std::int64_t { -12 }), "-12" },
        { Value("text"), "text" },
        { Value(List {}), std::nullopt },
        { Value(Table {}), std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(shown(c.value), c.text) << c.text.value_or("none");
}

TEST(ViewKinds, EdgeCases)
{
    auto n = [](std::int64_t x) { return Value(x); };
    // The third option has neither a value nor a label and is dropped, so two remain and the
    // highest index is 1.
    Value const options(List { "a", "b", Value(Table { { "icon", "x" } }) });
    auto selected = [&](Value chosen) {
        return as<node::Select>(read_root(kind("select", { { "options", options }, { "selected", chosen } })));
    };
    EXPECT_EQ(selected("b").options.size(), 2u);
    EXPECT_EQ(selected("b").selected, 1u);
    // A number is taken as an index and held to the options there are: 7.9 gives 1 and -3 gives 0.
    // 1e300 and NaN have to be dealt with before the conversion, because casting a double that the
    // integer type can't hold is undefined in C++.
    EXPECT_EQ(selected(Value(7.9)).selected, 1u);
    EXPECT_EQ(selected(n(-3)).selected, 0u);
    EXPECT_EQ(selected(Value(true)).selected, 0u);
    EXPECT_EQ(selected(Value(1e300)).selected, 1u);
    EXPECT_EQ(selected(Value(NAN)).selected, 0u);
    // Values are searched before labels.
    Value const swapped(List {
        Value(Table { { "value", "x" }, { "label", "y" } }), Value(Table { { "value", "y" }, { "label", "x" } }) });
    // x is the value of option 0 and the label of option 1, so searching labels first would give
    // 1.
    EXPECT_EQ(
        as<node::Select>(read_root(kind("select", { { "options", swapped }, { "selected", "x" } }))).selected, 0u);

    Value const six(List { "1", "2", "3", "4", "5", "6" });
    EXPECT_EQ(error_of(read_root(kind("segmented", { { "options", six } }))),
        "a segmented choice has at most 5 options; a select holds more");
    EXPECT_EQ(as<node::Select>(read_root(kind("select", { { "options", six } }))).options.size(), 6u);

    auto const range = as<node::Range>(read_root(
        kind("range", { { "low", n(10) }, { "high", n(2) }, { "label", "r" }, { "min", n(5) }, { "max", n(50) } })));
    // low and high come swapped and are put in order, 2 and 10. min was 5, above the low end, and
    // is moved down to 2 so that the scale covers the range; max, at 50, already does.
    EXPECT_EQ(range.low, 2);
    EXPECT_EQ(range.high, 10);
    EXPECT_EQ(range.min, 2);
    EXPECT_EQ(range.max, 50);

    auto const columns = as<node::Columns>(read_root(kind("columns",
        { { "items", Value(List {}) }, { "gap", n(100) }, { "min", n(10) }, { "max", n(10) },
            { "weights", Value(List { n(0), "wide", n(1000) }) } })));
    EXPECT_EQ(columns.gap, 64.0f);
    EXPECT_EQ(columns.min, 40.0f);
    EXPECT_EQ(columns.max, 80.0f);
    // 0 is raised to 0.1 and 1000 held to 100. The text becomes 1 instead of being dropped, so the
    // weights after it still belong to the same columns.
    EXPECT_EQ(columns.weights, (std::vector<float> { 0.1f, 1.0f, 100.0f }));

    auto language = [](Value written) {
        return as<node::Code>(read_root(kind("code", { { "text", "x" }, { "language", written } }))).language;
    };
    EXPECT_EQ(language("  TOML  "), "toml");
    // Trimming covers Unicode white space, here a no-break space, an ideographic space and a
    // paragraph separator.
    EXPECT_EQ(language("\u00A0\u3000Rust\u2029"), "rust");
    EXPECT_EQ(language(" \t\u2003 "), std::nullopt);
    // Lowering touches ASCII letters and nothing else: T becomes t while both accented capitals
    // stay.
    EXPECT_EQ(language("\u00C9T\u00C9"), "\u00C9t\u00C9");
    // 262144 is 256 times 1024. That size is still accepted, and one byte more is refused, not
    // cut.
    std::string const most(262144, 'x');
    EXPECT_EQ(as<node::Code>(read_root(kind("code", { { "text", most } }))).text.size(), most.size());
    EXPECT_EQ(error_of(read_root(kind("code", { { "text", most + "x" } }))), "code in a view is at most 256 KB");

    // A max of zero or less counts as not given.
    for (std::int64_t max : { 0, -5 })
        EXPECT_EQ(as<node::Bars>(read_root(kind("bars", { { "values", Value(List {}) }, { "max", n(max) } }))).max,
            std::nullopt);
    // Entries that aren't numbers are left out, unlike the weights of columns, which keep their
    // places.
    EXPECT_EQ(
        as<node::Bars>(read_root(kind("bars", { { "values", Value(List { n(1), "x", Value(2.5), Value(List {}) }) } })))
            .values,
        (std::vector<double> { 1, 2.5 }));
    List many(500, n(1));
    EXPECT_EQ(as<node::Bars>(read_root(kind("bars", { { "values", Value(many) } }))).values.size(), 400u);
    many.resize(2500, n(2));
    EXPECT_EQ(as<node::Sparkline>(read_root(kind("sparkline", { { "values", Value(many) } }))).values.size(), 2000u);

    List tiles;
    tiles.push_back(Value(Table { { "label", "no value" } }));
    for (int i = 0; i < 60; ++i)
        tiles.push_back(Value(Table { { "value", Value(std::int64_t { i }) } }));
    auto const kept = as<node::Tiles>(read_root(kind("tiles", { { "items", Value(tiles) } }))).items;
    ASSERT_EQ(kept.size(), 48u);
    // The tile without a value is dropped before the limit of 48 is counted. Had it used up a
    // place, the last tile kept would be 46.
    EXPECT_EQ(kept.front().value, "0");
    EXPECT_EQ(kept.back().value, "47");

    auto const lanes = as<node::Lanes>(read_root(kind("lanes", { { "lanes", Value(List { "x" }) } }))).lanes;
    // A lane that isn't a table still takes its place, as an empty lane.
    EXPECT_EQ(lanes, (std::vector<Lane> { Lane {} }));
    // The text no isn't a boolean, so the default, open, stands.
    EXPECT_TRUE(as<node::Fold>(read_root(kind("fold", { { "title", "f" }, { "open", "no" } }))).open);

    auto const both
        = as<node::Input>(read_root(kind("input", { { "suggest", Value(true) }, { "secret", Value(true) } })));
    // A secret input gets no suggestions even when asked for them. Below, secret is the text yes,
    // which doesn't count as true, so suggest is kept.
    EXPECT_FALSE(both.suggest);
    EXPECT_TRUE(both.secret);
    auto const yes = as<node::Input>(read_root(kind("input", { { "suggest", Value(true) }, { "secret", "yes" } })));
    EXPECT_TRUE(yes.suggest);
    EXPECT_FALSE(yes.secret);

    auto const page = as<node::Page>(read_root(kind("page", { { "title", "t" } })));
    EXPECT_EQ(*page.view, Node::column({}));
}

TEST(ViewKinds, EveryListMessage)
{
    std::string const e = "\u2026";
    struct Case {
        std::string kind;
        std::string message;
    } const cases[] = {
        { "columns", "columns need their items: [part, part, " + e + "]" },
        { "stats", "stats need their items: [[value, label], " + e + "]" },
        { "tiles", "tiles need their items: [#{ label, icon, value, detail }, " + e + "]" },
        { "metrics", "metrics need their items: [#{ label, icon, value, detail }, " + e + "]" },
        { "sparkline", "a sparkline needs its values: [1, 2, 3, " + e + "]" },
        { "bars", "bars need their values: [1, 2, 3, " + e + "]" },
        { "select", "a select needs its options" },
        { "segmented", "a segmented needs its options" },
        { "range", "a range needs its low" },
    };
    for (auto const& c : cases) {
        // With no keys but kind, the message has to name the missing list or value and show the
        // shape it takes.
        EXPECT_EQ(error_of(read_root(kind(c.kind))), c.message);
        // The wrong kind of value fails the same way; an empty list never does.
        EXPECT_EQ(
            error_of(read_root(kind(c.kind, { { "items", "x" }, { "values", "x" }, { "options", "x" } }))), c.message);
    }
    // An empty list is accepted where a missing one isn't. Both keys are set because some of these
    // kinds read items and others values; 32 is the index of Error.
    for (char const* word : { "columns", "stats", "tiles", "metrics", "sparkline", "bars" })
        EXPECT_NE(
            read_root(kind(word, { { "items", Value(List {}) }, { "values", Value(List {}) } })).kind.index(), 32u)
            << word;
    // A number written as text isn't read as one, and an infinite end is refused like a missing
    // one.
    EXPECT_EQ(error_of(read_root(kind("range", { { "low", "1" }, { "high", Value(2.0) } }))), "a range needs its low");
    EXPECT_EQ(error_of(read_root(kind("range", { { "low", Value(1.0) }, { "high", Value(INFINITY) } }))),
        "a range needs its high");
    // The one option can't be read, and a select left without options fails as if none had been
    // given.
    EXPECT_EQ(error_of(read_root(kind("select", { { "options", Value(List { Value(List {}) }) } }))),
        "a select needs its options");
}

TEST(ViewKinds, RecordsAndDefaults)
{
    auto const row = as<node::Row>(read_root(kind("row",
        { { "text", "r" },
            { "actions",
                Value(List { Value(Table { { "icon", "a" } }), Value(Table { { "icon", "b" }, { "target", "t" } }),
                    Value(Table { { "icon", "c" }, { "target", "t" }, { "lit", Value(true) } }), "x",
                    Value(Table { { "icon", "d" }, { "target", "t" } }),
                    Value(Table { { "icon", "e" }, { "target", "t" } }),
                    Value(Table { { "icon", "f" }, { "target", "t" } }) }) } })));
    EXPECT_EQ(row.icon, "file");
    // The action without a target and the bare text are dropped, and b, c, d and e fill the four
    // places. f is readable but comes too late.
    ASSERT_EQ(row.actions.size(), 4u);
    EXPECT_EQ(row.actions[0].icon, "b");
    EXPECT_TRUE(row.actions[1].lit);
    EXPECT_EQ(row.actions[3].icon, "e");

    auto const stats = as<node::Stats>(read_root(kind("stats",
        { { "items",
            Value(List { Value(List { Value(std::int64_t { 3 }), "notes" }), Value(List { "only one" }),
                Value(Table { { "value", Value(1.5) }, { "label", "x" } }), Value(Table { { "value", "v" } }) }) } })));
    using Pair = std::pair<std::string, std::string>;
    // A stat is a list of value and label or a table with both. The one-element list and the table
    // without a label are dropped, and numbers arrive as display text.
    EXPECT_EQ(stats.items, (std::vector<Pair> { { "3", "notes" }, { "1.5", "x" } }));

    auto const header = as<node::Header>(read_root(kind("header", { { "title", "h" } })));
    EXPECT_EQ(header.icon, "plugin");
    EXPECT_EQ(as<node::Button>(read_root(kind("button", { { "label", Value(std::int64_t { 3 }) } }))).tone, "plain");
    // NaN gets a usable number here too: 8 for a space and 0 for progress, whose values above 1
    // are held to 1.
    EXPECT_EQ(as<node::Space>(read_root(kind("space", { { "size", Value(NAN) } }))).size, 8.0f);
    EXPECT_EQ(as<node::Progress>(read_root(kind("progress", { { "value", Value(NAN) } }))).value, 0.0);
    EXPECT_EQ(as<node::Progress>(read_root(kind("progress", { { "value", Value(std::int64_t { 3 }) } }))).value, 1.0);
    EXPECT_TRUE(as<node::Code>(read_root(kind("code", { { "text", "" } }))).numbers);
    EXPECT_EQ(error_of(read_root(kind("error", { { "text", "oops" } }))), "oops");
    // 0.5 is raised to 1, the shortest interval, while a negative one leaves the page without any.
    EXPECT_EQ(as<node::Page>(read_root(kind("page", { { "title", "t" }, { "auto", Value(0.5) } }))).every, 1.0f);
    EXPECT_EQ(
        as<node::Page>(read_root(kind("page", { { "title", "t" }, { "auto", Value(-1.0) } }))).every, std::nullopt);

    List cards(600, Value(Table { { "text", "c" }, { "done", Value(true) } }));
    Lane const lane_read = lane(Value(Table { { "title", "Todo" }, { "cards", Value(cards) } }));
    EXPECT_EQ(lane_read.title, "Todo");
    // Cards beyond 500 are cut off without an error, as are lanes beyond 12 further down.
    ASSERT_EQ(lane_read.cards.size(), 500u);
    EXPECT_EQ(lane_read.cards[0], (LaneCard { "c", std::nullopt, true }));
    EXPECT_EQ(card(Value("x")), LaneCard {});
    EXPECT_EQ(
        as<node::Lanes>(read_root(kind("lanes", { { "lanes", Value(List(20, Value("x"))) } }))).lanes.size(), 12u);

    // Value and label stand in for each other when one is missing, and a bare value is used as
    // both.
    EXPECT_EQ(item(Value(Table { { "value", "v" } })), (Item { "v", "v", {}, {}, {} }));
    EXPECT_EQ(item(Value(Table { { "label", "l" } })), (Item { "l", "l", {}, {}, {} }));
    EXPECT_EQ(item(Value(true)), (Item { "yes", "yes", {}, {}, {} }));
    EXPECT_EQ(item(Value(List {})), std::nullopt);
    // Missing texts give an empty list, but missing numbers give none, which lets a reader tell a
    // missing list from an empty one.
    EXPECT_EQ(strings(nullptr), std::vector<std::string> {});
    EXPECT_EQ(numbers(nullptr), std::nullopt);

    // Children are read with the part's depth plus one and the shared count.
    std::uint64_t count = 0;
    Node const fold
        = read(kind("fold", { { "title", "f" }, { "items", Value(List { "a", Value(true) }) } }), 15, count);
    // The fold and its two children make three; the child that turned into an error is counted
    // too. Read at 15, the fold puts its children at 16, the deepest level allowed.
    EXPECT_EQ(count, 3u);
    auto const& items = as<node::Fold>(fold).items;
    EXPECT_EQ(as<node::Note>(items[0]).text, "a");
    EXPECT_EQ(error_of(items[1]), "true or false isn't part of a view");
    Node const too_deep = read(kind("column", { { "items", Value(List { "a" }) } }), 16, count);
    // The column itself is at 16 and is read, but its child would be at 17.
    EXPECT_EQ(error_of(as<node::Column>(too_deep).items[0]), "a view nests at most 16 deep");
}

TEST(ViewRead, Suggestions)
{
    auto const got = suggestions(Value(List { "a", Value(std::int64_t { 1 }),
        Value(Table { { "text", "b" }, { "detail", "d" } }), Value(Table { { "detail", "x" } }) }));
    // The number is skipped, and so is the table with a detail but neither text nor view. Where no
    // value is given, the text serves as the value.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (Suggestion { "a", std::nullopt, std::nullopt, Value("a"), std::nullopt }));
    EXPECT_EQ(got[1], (Suggestion { "b", "d", std::nullopt, Value("b"), std::nullopt }));

    EXPECT_EQ(suggestions(Value(List(60, Value("t")))).size(), 50u);
    List numbers_first(50, Value(std::int64_t { 1 }));
    numbers_first.push_back("late");
    // The limit applies to the first 50 entries, readable or not, so the text in place 51 isn't
    // reached. Tiles count the other way, after dropping.
    EXPECT_TRUE(suggestions(Value(numbers_first)).empty());
    EXPECT_TRUE(suggestions(Value("a")).empty());

    // Views share one count and are read one level down.
    List viewed;
    viewed.push_back(
        Value(Table { { "view", Value(List(1500, Value("x"))) }, { "value", Value(std::int64_t { 9 }) } }));
    viewed.push_back(Value(Table { { "view", Value(List(600, Value("y"))) } }));
    auto const views = suggestions(Value(viewed));
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].value, Value(std::int64_t { 9 }));
    EXPECT_EQ(views[0].text, "");
    auto const& second = as<node::Column>(**views[1].view).items;
    // The first view takes 1501 parts, its column and 1500 texts, and the second column is part
    // 1502. That leaves 498 of the 2000, so items 0 to 497 are read and 498 is the first error.
    EXPECT_EQ(as<node::Note>(second[497]).text, "y");
    EXPECT_EQ(error_of(second[498]), "a view has at most 2000 parts");

    Value deep("deep");
    for (int i = 0; i < 16; ++i)
        deep = Value(List { deep });
    auto const deep_views = suggestions(Value(List { Value(Table { { "view", deep } }) }));
    Node const* at = &**deep_views[0].view;
    while (auto const* column = std::get_if<node::Column>(&at->kind))
        at = &column->items.at(0);
    // Sixteen lists pass when read from depth 0, as tested above. Here the view starts at depth 1,
    // which puts the innermost text at 17.
    EXPECT_EQ(error_of(*at), "a view nests at most 16 deep");
}

} // namespace view_tests
