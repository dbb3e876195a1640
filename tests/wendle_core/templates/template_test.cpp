/*
 * Parses templates and checks the parts found, the role of each call and the handling of the front
 * matter that names a folder. The describe functions write parsed parts as short strings, so the
 * tables can compare text with text. Random templates are checked in two ways: the raw parts put
 * together must give the input back, and the parser must agree with a slower second reading built
 * here from small helpers. That second reading finds tag limits and trims blank space by itself,
 * but hands the inside of each tag to the parser.
 */
#include "wendle_core/templates/front_matter.hpp"
#include "wendle_core/templates/template.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace template_tests {

namespace templates = wendle_core::templates;
using templates::Arg;
using templates::Ask;
using templates::Call;
using templates::CallTag;
using templates::Field;
using templates::Literal;
using templates::Part;
using templates::Role;

// Each kind of value is marked differently, so that the text '7' and the number 7 cannot pass for
// one another. Text is not escaped, which is why an expected string may hold a bare quote, as in
// 'it's'. Lists call this function again for their items, so the recursion goes as deep as the
// lists are nested.
std::string describe(Arg const& arg)
{
    if (auto const* text = std::get_if<std::string>(&arg.value))
        return "'" + *text + "'";
    if (auto const* list = std::get_if<Arg::List>(&arg.value)) {
        std::string out = "[";
        for (size_t i = 0; i < list->size(); ++i)
            out += (i > 0 ? ", " : "") + describe((*list)[i]);
        return out + "]";
    }
    if (std::holds_alternative<bool>(arg.value))
        return "bool " + arg.text();
    return "num " + arg.text();
}

std::string describe(Call const& call)
{
    std::string out;
    for (size_t i = 0; i < call.path.size(); ++i)
        out += (i > 0 ? "." : "") + call.path[i];
    // A call without parentheses has no argument list, which is not the same as an empty one: tp.x
    // is written without brackets and tp.x() with them.
    if (!call.args)
        return out;
    out += "(";
    for (size_t i = 0; i < call.args->size(); ++i)
        out += (i > 0 ? ", " : "") + describe((*call.args)[i]);
    return out + ")";
}

// A compact form of the parts: "text" for literal text, {name} or
// {name|format} for fields and <call> for calls.
std::string describe(std::string_view text)
{
    std::string out;
    // The loop reads a data member of the temporary parse result, and that keeps the whole result
    // alive until the loop ends.
    for (Part const& part : templates::parse(text).parts) {
        // The last branch takes whatever is neither literal nor field to be a call; std::get
        // throws if a part ever holds some other type.
        if (auto const* literal = std::get_if<Literal>(&part))
            out += "\"" + literal->text + "\"";
        else if (auto const* field = std::get_if<Field>(&part))
            out += "{" + field->name + (field->format ? "|" + *field->format : "") + "}";
        else
            out += "<" + describe(std::get<CallTag>(part).call) + ">";
    }
    return out;
}

// Every part's source text in order: the input itself whenever no
// whitespace mark removed anything.
std::string joined(templates::Template const& parsed)
{
    std::string out;
    for (Part const& part : parsed.parts) {
        if (auto const* literal = std::get_if<Literal>(&part))
            out += literal->text;
        else if (auto const* field = std::get_if<Field>(&part))
            out += field->raw;
        else
            out += std::get<CallTag>(part).raw;
    }
    return out;
}

struct ParseCase {
    char const* text;
    char const* expected;
};

TEST(TemplateParse, FieldsAndUnclosedBraces)
{
    // The first colon ends the name and the rest is the format, further colons and leading spaces
    // included, while spaces around the name are dropped. An empty format, written {date|},
    // differs from none at all. A field ends at the first "}}", so "{{{x}}}" is a field named "{x"
    // followed by a literal "}".
    std::vector<ParseCase> const cases = {
        { "", "" },
        { "plain text", "\"plain text\"" },
        { "a {{x}} b", "\"a \"{x}\" b\"" },
        { "{{ title }}", "{title}" },
        { "{{date:YYYY-MM-DD}}", "{date|YYYY-MM-DD}" },
        { "{{date: YYYY}}", "{date| YYYY}" },
        { "{{ date : YYYY }}", "{date| YYYY}" },
        { "{{date:}}", "{date|}" },
        { "{{}}", "{}" },
        { "{{a:b:c}}", "{a|b:c}" },
        { "x {{ open", "\"x {{ open\"" },
        { "{{a}} {{b", "{a}\" {{b\"" },
        { "{{{x}}}", "{{x}\"}\"" },
    };
    for (ParseCase const& c : cases)
        EXPECT_EQ(describe(c.text), c.expected) << c.text;
}

// What a call may hold is narrow: quoted text, plain decimal numbers, lists, true, false, null and
// undefined, the last two read as empty text. A trailing comma is accepted, but 1e5, +1, a bare
// name or a sum makes the whole tag literal.
TEST(TemplateParse, CallsArgumentsAndWhatStaysLiteral)
{
    // A "%>" inside quotes does not close the tag. When a tag fails, the search goes on right
    // behind its "<%" and not behind its "%>", so "<% tp.a <% tp.b %>" still gives the call to
    // tp.b. Between a field and a call the one that opens first wins, and so the field around tp.a
    // takes the call as part of its name.
    std::vector<ParseCase> const cases = {
        { "<% tp.file.title %>", "<tp.file.title>" },
        { "<%tp.file.title()%>", "<tp.file.title()>" },
        { "<% tp . date . now ( \"YYYY\" ) ; %>", "<tp.date.now('YYYY')>" },
        { "<% tp.date.now; %>", "<tp.date.now>" },
        { "<% tp.system.prompt('a %> b', \"c %> d\", `e %> f`) %>",
            "<tp.system.prompt('a %> b', 'c %> d', 'e %> f')>" },
        { "<% tp.x.y('a\\tb', -2.5, [1, 'x'], true, null, undefined, false) %>",
            "<tp.x.y('a\tb', num -2.5, [num 1, 'x'], bool true, '', '', bool false)>" },
        { "<% tp.x.y('it\\'s', \"\\\\\", 'n\\n', [[]], 7,) %>", "<tp.x.y('it's', '\\', 'n\n', [[]], num 7)>" },
        { "<% tp.my_plugin.run([1, 2], true) %>", "<tp.my_plugin.run([num 1, num 2], bool true)>" },
        { "<% tp.x.y(-.5, 5.) %>", "<tp.x.y(num -0.5, num 5)>" },
        // A failed tag stays as written and a later call is still found.
        { "<% tp.x(foo) %> <% tp.ok %>", "\"<% tp.x(foo) %> \"<tp.ok>" },
        { "<% title %><% tp.2x %><%* tp.a %><% tp.a + 1 %>|<% tp.ok %>",
            "\"<% title %><% tp.2x %><%* tp.a %><% tp.a + 1 %>|\"<tp.ok>" },
        { "<% tp.a <% tp.b %>", "\"<% tp.a \"<tp.b>" },
        { "<% tp.a('<% tp.b %>') %>", "<tp.a('<% tp.b %>')>" },
        { "<% TP.a %>", "\"<% TP.a %>\"" },
        { "<% tp.a.b(1e5) %>", "\"<% tp.a.b(1e5) %>\"" },
        { "<% tp.a.b(-) %><% tp.a.b(1..2) %><% tp.a.b(+1) %>",
            "\"<% tp.a.b(-) %><% tp.a.b(1..2) %><% tp.a.b(+1) %>\"" },
        { "<% tp.a.b(,) %><% tp.a.b(1 2) %><% tp.a.b('x) %>", "\"<% tp.a.b(,) %><% tp.a.b(1 2) %><% tp.a.b('x) %>\"" },
        { "<% tp.a.b('\xff') %>", "\"<% tp.a.b('\xff') %>\"" },
        { "<% tp.a. %><% tp.a( %><% %><%", "\"<% tp.a. %><% tp.a( %><% %><%\"" },
        { "{{ <% tp.a %> }}", "{<% tp.a %>}" },
        { "<% tp.a('{{') %>}}", "<tp.a('{{')>\"}}\"" },
    };
    for (ParseCase const& c : cases)
        EXPECT_EQ(describe(c.text), c.expected) << c.text;
}

TEST(TemplateParse, WhitespaceMarksRemoveLineEndsOrAllBlankSpace)
{
    // A dash removes one line end, and only if it touches the tag: with two line ends one is left,
    // and a space in between protects the line end. An underscore removes all blank space on its
    // side, including the wide space U+3000.
    std::vector<ParseCase> const cases = {
        { "a\n<%- tp.file.title -%>\nb", "\"a\"<tp.file.title>\"b\"" },
        { "a\r\n<%- tp.file.title -%>\r\nb", "\"a\"<tp.file.title>\"b\"" },
        { "a\n\n<%- tp.file.title -%>\n\nb", "\"a\n\"<tp.file.title>\"\nb\"" },
        { "a \n\n <%_ tp.file.title _%> \n\n\u3000b", "\"a\"<tp.file.title>\"b\"" },
        { "a \n<%- tp.x %> \nb", "\"a \"<tp.x>\" \nb\"" },
        { "<%_ tp.x _%>", "<tp.x>" },
        // An empty call text holds no right mark.
        { "<%-%>", "\"<%-%>\"" },
        { "<%--%>", "\"<%--%>\"" },
    };
    for (ParseCase const& c : cases)
        EXPECT_EQ(describe(c.text), c.expected) << c.text;

    auto const parsed = templates::parse("a\n<%- tp.x(1); -%>\nb");
    ASSERT_EQ(parsed.parts.size(), 3U);
    // The raw text keeps the marks and the semicolon, so the tag can be put back exactly as
    // written.
    EXPECT_EQ(std::get<CallTag>(parsed.parts[1]).raw, "<%- tp.x(1); -%>");
    // The semicolon is not part of the call, so both forms compare equal.
    EXPECT_EQ(templates::parse("<% tp.x %>").calls(), templates::parse("<% tp.x; %>").calls());
}

TEST(TemplateParse, LiteralsAndRawTagsGiveBackTheInput)
{
    // No piece holds a dash or an underscore, so no whitespace mark can arise. With one, text
    // around a tag would be removed and the parts would no longer add up to the input.
    std::vector<std::string> const pieces = { "{{", "}}", "<%", "%>", "'", "\"", "`", "\\", "tp", ".", "a", "(", ")",
        "[", "]", ",", "1", " ", "\n", ":", "*", "é", "x" };
    // The fixed seed makes each run with the same standard library try the same texts, so a
    // failure can be repeated.
    std::mt19937 random(29);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += pieces[pick(random)];
        auto const parsed = templates::parse(text);
        ASSERT_EQ(joined(parsed), text);
        // Starts at 1 because each part is compared with the one before it; templates with no
        // parts or just one pass through.
        for (size_t p = 1; p < parsed.parts.size(); ++p) {
            ASSERT_FALSE(std::holds_alternative<Literal>(parsed.parts[p - 1])
                && std::holds_alternative<Literal>(parsed.parts[p]))
                << "literal text is one part: " << text;
        }
    }
}

// The closing "%>" of a call starting at `from`, found by scanning as
// plainly as possible.
std::optional<size_t> plain_closing(std::string_view text, size_t from)
{
    // For the text 'a %> b' %> read from 0, the quote at 0 skips ahead to the one at 7, so the
    // "%>" at 3 is passed over and 9 is returned.
    for (size_t at = from; at < text.size(); ++at) {
        char const c = text[at];
        if (c == '"' || c == '\'' || c == '`') {
            ++at;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // text. That step can go past the end, which the check after the loop treats as a
            // quote that is never closed.
            while (at < text.size() && text[at] != c)
                at += text[at] == '\\' ? 2 : 1;
            if (at >= text.size())
                return std::nullopt;
            // The position is still on the closing quote here, and the loop's own step moves past
            // it. Without this the quote would be tested as an opening one.
            continue;
        }
        if (text.substr(at, 2) == "%>")
            return at;
    }
    return std::nullopt;
}

// Where the "<%" tag at `open` is a call: its parts as `describe` writes them
// and where scanning goes on. Whitespace marks are left to the caller.
std::optional<std::pair<std::string, size_t>> plain_call(std::string_view text, size_t open, char& left, char& right)
{
    // Both output characters are whatever stands at that place, mark or not, so the caller has to
    // compare them with '-' and '_'. They mean something only when a call is returned.
    size_t start = open + 2;
    left = start < text.size() ? text[start] : 0;
    if (left == '*')
        return std::nullopt;
    if (left == '-' || left == '_')
        ++start;
    auto const close = plain_closing(text, start);
    if (!close)
        return std::nullopt;
    // For "<%- tp.x -%>" the start is 3 and the close 10, so this is " tp.x -"; the dash then goes
    // to the right mark and " tp.x " is left. In "<%-%>" the only dash is already used on the
    // left, the text is empty and the right mark is 0.
    std::string_view call_text = text.substr(start, *close - start);
    right = call_text.empty() ? 0 : call_text.back();
    if (right == '-' || right == '_')
        call_text.remove_suffix(1);
    // The spaces keep the call text's own first and last characters from
    // reading as whitespace marks.
    auto const alone = templates::parse("<% " + std::string(call_text) + " %>");
    // Anything but a single call means the text did not parse as one. A failed tag comes back as
    // literal text, and several parts mean that something else was found inside it.
    if (alone.parts.size() != 1 || !std::holds_alternative<CallTag>(alone.parts[0]))
        return std::nullopt;
    // The second value is the position just behind the closing "%>".
    return std::pair { "<" + describe(std::get<CallTag>(alone.parts[0]).call) + ">", *close + 2 };
}

// The template's parts as `describe` writes them, by a plain reading that
// searches every tag afresh from where it stands.
std::string plain_describe(std::string_view text)
{
    std::string out;
    // Literal text waits here until a field, a call or the end of the input. Failed tags are added
    // to it, so neighbouring literals come out as one part, and a left mark can still trim text
    // that has not been written.
    std::string buffer;
    // An empty buffer writes nothing, so tags that touch have no empty literal between them. The
    // exchange also clears the buffer for the next stretch.
    auto const flush = [&] {
        if (!buffer.empty())
            out += "\"" + std::exchange(buffer, {}) + "\"";
    };
    size_t at = 0;
    while (at < text.size()) {
        // npos is the largest size_t, so the minimum is the nearer opening, or npos only when
        // neither is found.
        size_t const tag = std::min(text.find("{{", at), text.find("<%", at));
        if (tag == std::string_view::npos) {
            buffer += text.substr(at);
            break;
        }
        buffer += text.substr(at, tag - at);
        if (text.substr(tag, 2) == "{{") {
            // With no "}}" left, everything from here on is literal, even a call further along:
            // "{{b <% tp.a %>" is one literal.
            if (text.find("}}", tag + 2) == std::string_view::npos) {
                buffer += text.substr(tag);
                break;
            }
            size_t const close = text.find("}}", tag + 2);
            std::string const field = describe(text.substr(tag, close + 2 - tag));
            flush();
            out += field;
            at = close + 2;
            continue;
        }
        char left = 0;
        char right = 0;
        auto const call = plain_call(text, tag, left, right);
        // Only the two characters of the opening are taken as text, so that a call starting inside
        // the failed tag is still found.
        if (!call) {
            buffer += "<%";
            at = tag + 2;
            continue;
        }
        // The buffer holds just the text since the last tag, so a left mark cannot reach back over
        // an earlier one. The carriage return goes only together with its line feed.
        if (left == '-' && buffer.ends_with('\n')) {
            buffer.pop_back();
            if (buffer.ends_with('\r'))
                buffer.pop_back();
        } else if (left == '_') {
            // These four characters are enough because the random pieces contain no other blank
            // ones; the parser itself removes more.
            while (!buffer.empty() && std::string_view(" \t\n\r").find(buffer.back()) != std::string_view::npos)
                buffer.pop_back();
        }
        // Must come after the trimming, since text already written to the result can no longer be
        // shortened.
        flush();
        out += call->first;
        at = call->second;
        std::string_view const rest = text.substr(at);
        // The two-character line end is tried first. Text skipped here does not get into the
        // buffer, so the next literal starts behind it.
        if (right == '-' && rest.starts_with("\r\n"))
            at += 2;
        else if (right == '-' && rest.starts_with('\n'))
            at += 1;
        else if (right == '_')
            at = text.find_first_not_of(" \t\n\r", at) == std::string_view::npos
                ? text.size()
                : text.find_first_not_of(" \t\n\r", at);
    }
    flush();
    return out;
}

TEST(TemplateParse, AgreesWithAPlainReadingOnRandomText)
{
    // Whole tags and half-finished ones are mixed with single characters, because single
    // characters alone would seldom form a call. A piece with a wide space would break the
    // comparison, as the plain reading does not trim it.
    std::vector<std::string> const pieces = { "{{", "}}", "<%", "%>", "<%-", "-%>", "<%_", "_%>", "<%*", "'", "\"", "`",
        "\\", "tp", ".", "a", "(", ")", "[", "]", ",", "1", " ", "\n", "\r\n", ":", ";", "x", "<% tp.a %>",
        "<%- tp.b('x') -%>", "<%_tp.c_%>", " tp.d(", "'%>'", "\"%>\"", "<% tp.e" };
    std::mt19937 random(2929);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 60);
    int with_calls = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += pieces[pick(random)];
        // Stops at the first text on which the two readings differ and prints it.
        ASSERT_EQ(describe(text), plain_describe(text)) << text;
        with_calls += templates::parse(text).calls().empty() ? 0 : 1;
    }
    // The comparison means little unless calls are found often enough.
    EXPECT_GT(with_calls, 1000);
}

TEST(TemplateParse, HostileInputStaysLiteralWithoutExhaustingTheStack)
{
    // Sixty-three nested lists are accepted and sixty-four are not; one level too many makes the
    // whole tag literal.
    std::string const deep_ok = "<% tp.a(" + std::string(63, '[') + std::string(63, ']') + ") %>";
    EXPECT_EQ(templates::parse(deep_ok).calls().size(), 1U);
    std::string const too_deep = "<% tp.a(" + std::string(64, '[') + std::string(64, ']') + ") %>";
    EXPECT_TRUE(templates::parse(too_deep).calls().empty());
    // The brackets are never closed, so a parser that recursed once for each of them would need
    // 200000 levels before it failed. The call behind the failed tag must still be found, and the
    // raw parts must still add up to the input.
    std::string const hostile = "<% tp.a(" + std::string(200000, '[') + ") %> <% tp.b %>";
    auto const parsed = templates::parse(hostile);
    ASSERT_EQ(parsed.calls().size(), 1U);
    EXPECT_EQ(parsed.calls()[0].path.back(), "b");
    EXPECT_EQ(joined(parsed), hostile);
}

TEST(TemplateArg, TextForms)
{
    struct Case {
        Arg arg;
        char const* expected;
    };
    // Numbers are written without an exponent, however large or small, and with just the digits
    // needed to tell them apart: 0.1 stays short, while 0.1 + 0.2 needs seventeen digits. Negative
    // zero loses its sign. Nested lists are flattened, so 1, 'x' and [false] give "1, x, false".
    std::vector<Case> const cases = {
        { Arg { 3.0 }, "3" },
        { Arg { -12.0 }, "-12" },
        { Arg { -0.0 }, "0" },
        { Arg { 1.5 }, "1.5" },
        { Arg { 0.1 }, "0.1" },
        { Arg { 0.1 + 0.2 }, "0.30000000000000004" },
        { Arg { 999999999999999.0 }, "999999999999999" },
        { Arg { 1e15 }, "1000000000000000" },
        { Arg { 1e21 }, "1000000000000000000000" },
        { Arg { 1e-7 }, "0.0000001" },
        { Arg { true }, "true" },
        { Arg { std::string("a\tb") }, "a\tb" },
        { Arg { Arg::List { Arg { 1.0 }, Arg { std::string("x") }, Arg { Arg::List { Arg { false } } } } },
            "1, x, false" },
        { Arg { Arg::List {} }, "" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.arg.text(), c.expected);
    Arg const list { Arg::List { Arg { 1.0 }, Arg { std::string("x") } } };
    // A list gives one text for each item, and a single value gives a list of one.
    EXPECT_EQ(list.texts(), (std::vector<std::string> { "1", "x" }));
    EXPECT_EQ(Arg { 2.5 }.texts(), (std::vector<std::string> { "2.5" }));
}

Role role_of(std::string const& call_text)
{
    auto const calls = templates::parse("<% " + call_text + " %>").calls();
    EXPECT_EQ(calls.size(), 1U) << call_text;
    // The check above does not end the function, so an empty result has to be caught here before
    // the first call is read.
    return calls.empty() ? Role { templates::Other {} } : templates::role(calls[0]);
}

TEST(TemplateRoles, ByTheCallsPath)
{
    using templates::Prompt;
    using templates::Suggester;
    using Texts = std::vector<std::string>;
    struct Case {
        char const* call;
        Role expected;
    };
    // The second part of the path decides, and case counts: tp.File is a plugin while tp.file is
    // built in. A plugin call needs exactly three parts. A prompt's title has to be text, so 7
    // gives an empty one, whereas its default may be a number and becomes "42". A suggester
    // without a second list uses its labels as values too, and its title is the fourth argument.
    std::vector<Case> const cases = {
        { "tp.system.prompt('Name', 42)", Ask { Prompt { "Name", "42" } } },
        { "tp.system.prompt(7, 'x', 'ignored')", Ask { Prompt { "", "x" } } },
        { "tp.system.prompt", Ask { Prompt {} } },
        { "tp.system.suggester(['Low', 'High'], [1, 2])",
            Ask { Suggester { "", Texts { "Low", "High" }, Texts { "1", "2" } } } },
        { "tp.system.suggester(['Low', 'High'])",
            Ask { Suggester { "", Texts { "Low", "High" }, Texts { "Low", "High" } } } },
        { "tp.system.suggester('One', 'one', true, 'Pick')",
            Ask { Suggester { "Pick", Texts { "One" }, Texts { "one" } } } },
        { "tp.system.suggester()", Ask { Suggester {} } },
        { "tp.system.clipboard", templates::BuiltIn {} },
        { "tp.file.cursor", templates::Cursor {} },
        { "tp.file.cursor(1)", templates::Cursor {} },
        { "tp.file.title", templates::BuiltIn {} },
        { "tp.file.anything", templates::BuiltIn {} },
        { "tp.date.anything", templates::BuiltIn {} },
        { "tp.File.cursor", templates::PluginCall { "File", "cursor", {} } },
        { "tp.myplugin.make(3)", templates::PluginCall { "myplugin", "make", { Arg { 3.0 } } } },
        { "tp.myplugin.make", templates::PluginCall { "myplugin", "make", {} } },
        { "tp.file", templates::Other {} },
        { "tp", templates::Other {} },
        { "tp.a.b.c", templates::Other {} },
    };
    for (Case const& c : cases)
        EXPECT_TRUE(role_of(c.call) == c.expected) << c.call;

    // The default is the first value and not the first label, so "Low" does not appear here.
    EXPECT_EQ((Ask { Suggester { "", Texts { "Low" }, Texts { "1", "2" } } }).default_answer(), "1");
    EXPECT_EQ((Ask { Suggester {} }).default_answer(), "");
    EXPECT_EQ((Ask { Prompt { "Name", "42" } }).default_answer(), "42");

    // Questions and plugin calls are gathered separately, each in template order. The field and
    // the call to tp.file.title belong to neither list, which leaves two of each.
    auto const parsed = templates::parse("{{title}} <% tp.system.prompt('A') %> <% tp.p.f %> <% tp.file.title %> "
                                         "<% tp.system.suggester(['x']) %> <% tp.q.g(1) %>");
    ASSERT_EQ(parsed.asks().size(), 2U);
    EXPECT_TRUE(parsed.asks()[0] == (Ask { Prompt { "A", "" } }));
    EXPECT_EQ(parsed.asks()[1].default_answer(), "x");
    auto const plugins = parsed.plugin_calls();
    ASSERT_EQ(plugins.size(), 2U);
    EXPECT_EQ(plugins[0].plugin, "p");
    EXPECT_EQ(plugins[1].function, "g");
}

TEST(TemplateFrontMatter, TemplateForAndItsRemoval)
{
    struct Case {
        char const* text;
        std::optional<std::string> folder;
        char const* without;
    };
    // Quotes, slashes and spaces around the folder are dropped. The first template-for line
    // decides even if nothing is left of it, yet all such lines are removed; an indented one does
    // not count. A block left with no other lines goes too, unless the body then opens with a
    // complete block of its own, in which case an empty block stays in front. Kept lines keep
    // their line ends, while the block's own marks are written as "---" and a line feed.
    std::vector<Case> const cases = {
        { "---\ntemplate-for: \"Projects\"/\n---\nBody", "Projects", "Body" },
        { "---\ntemplate-for: '/Projects/Alpha/'  \n---\n", "Projects/Alpha", "" },
        { "---\ntemplate-for:\"'/\"\ntemplate-for: Later\n---\nBody", std::nullopt, "Body" },
        { "---\ntemplate-for:\n---\nBody", std::nullopt, "Body" },
        { "---\n  template-for: Projects\n---\nBody", std::nullopt, "---\n  template-for: Projects\n---\nBody" },
        { "---\ntags: [a]\ntemplate-for: Projects\n---\nBody", "Projects", "---\ntags: [a]\n---\nBody" },
        { "---\r\ntemplate-for: Projects\r\ntags: a\r\n---  \r\nBody", "Projects", "---\ntags: a\r\n---\nBody" },
        { "---\ntemplate-for: Projects\n\n \n---\nBody", "Projects", "Body" },
        { "---\ntemplate-for: Projects\nBody", std::nullopt, "---\ntemplate-for: Projects\nBody" },
        { "--- \ntemplate-for: Projects\n---\nBody", std::nullopt, "--- \ntemplate-for: Projects\n---\nBody" },
        { "Body\n---\ntemplate-for: Projects\n---\n", std::nullopt, "Body\n---\ntemplate-for: Projects\n---\n" },
        { "---\ntemplate-for: Projects\n---", "Projects", "" },
        // A template file's byte-order mark is passed over and left out.
        { "\xEF\xBB\xBF---\ntemplate-for: Projects\n---\nBody", "Projects", "Body" },
        { "\xEF\xBB\xBF---\ntags: [a]\n---\nBody", std::nullopt, "---\ntags: [a]\n---\nBody" },
        { "\xEF\xBB\xBF"
          "Body",
            std::nullopt, "Body" },
        // However many marks there are.
        { "\xEF\xBB\xBF\xEF\xBB\xBF---\ntemplate-for: Projects\n---\nBody", "Projects", "Body" },
        { "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF"
          "Body",
            std::nullopt, "Body" },
        // Only the template's own block goes: a body that opens with a block
        // of its own keeps it as body, never as the note's properties.
        { "---\ntemplate-for: /a\n---\n---\nx: 1\ntemplate-for: /b\n---\n", "a",
            "---\n---\n---\nx: 1\ntemplate-for: /b\n---\n" },
        { "---\ntemplate-for: /a\n---\n---\nA line after a break\n---\nmore\n", "a",
            "---\n---\n---\nA line after a break\n---\nmore\n" },
        { "---\ntemplate-for: /a\n---\n\xEF\xBB\xBF---\ntemplate-for: /b\n---\n", "a",
            "---\n---\n---\ntemplate-for: /b\n---\n" },
        { "---\ntemplate-for: /a\n---\n```\n---\ntemplate-for: /b\n---\n```\n", "a",
            "```\n---\ntemplate-for: /b\n---\n```\n" },
        { "---\ntemplate-for: /a\n---\n---\nno end", "a", "---\nno end" },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(templates::template_for(c.text), c.folder) << c.text;
        EXPECT_EQ(templates::without_template_for(c.text), c.without) << c.text;
        // A second removal must change nothing. This is what the empty block is for: without it a
        // body that starts with its own block, such as the one naming /b, would lose lines the
        // second time and name a folder in the note.
        EXPECT_EQ(templates::without_template_for(c.without), c.without) << "again: " << c.text;
        EXPECT_EQ(templates::template_for(c.without), std::nullopt) << "a note made from it: " << c.text;
    }
    auto const block = templates::front_matter("---\r\na: 1\n---\r\nrest");
    ASSERT_TRUE(block);
    // The length covers both marks and their line ends, five bytes for each of the three lines.
    EXPECT_EQ(block->length, 15U);
    EXPECT_EQ(block->lines, (std::vector<std::string> { "a: 1\n" }));
    // A block that is never closed is no front matter.
    EXPECT_FALSE(templates::front_matter("---\na: 1\n"));
}

} // namespace template_tests
