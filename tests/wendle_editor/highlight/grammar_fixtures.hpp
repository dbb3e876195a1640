/*
 * Keeps one table of sample texts, each paired with pieces of itself and the colour wanted where
 * the piece begins. A caller walks the table through fixtures(), colours a text, searches it for
 * each piece and compares the colour at the first byte found. Because the search stops at the
 * first occurrence, the spelling of a piece decides which place is checked. An empty colour is a
 * check in its own right: it demands that the byte stays plain.
 */
#pragma once
// A short text in each built-in language, with the colour a reader expects at
// chosen pieces of it: checked by the grammar tests, drawn by the grammar
// gallery.

#include "wendle_editor/highlight/lang.hpp"
#include "wendle_ui/theme/token.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace grammar_fixtures {

using wendle_editor::highlight::Lang;
using wendle_ui::theme::Token;

/// A short text per language and the colour expected at the first byte
/// of chosen pieces of it.
struct Fixture {
    // Picks the grammar and the queries the text is coloured with, so text and language must be
    // changed together.
    Lang lang;
    // A view, not a copy: it must point at characters that outlive the table, as the string
    // literals below do.
    std::string_view text;
    // Pieces are looked up with find(), so each needs enough of its surroundings to hit the right
    // place first. In the Python text a bare "area" would be found at byte 2, inside the comment,
    // while "area(" is found at byte 11, the function's name. Only the colour at the first byte is
    // compared, so a piece may run on into text of another colour, as "int add" does to reach the
    // type.
    std::vector<std::pair<std::string_view, std::optional<Token>>> expected;
};

// Being inline with a local static, this gives every source file that includes it the same table.
// The table is built on the first call and lives until the program ends, so references into it
// stay valid.
inline std::vector<Fixture> const& fixtures()
{
    using T = Token;
    // Adjacent literals join into one text, and offsets count the characters after C++ escapes are
    // resolved. In the JSON entry "\\n" is two characters, a backslash and an n, so the piece
    // finds the escape sequence inside the string and not a line break; it expects Number, while
    // the string around it expects String. Expectations follow each language's own queries, so the
    // same name may differ between entries: MAX_SIZE is Number in C and plain in Zig.
    static std::vector<Fixture> const all {
        { Lang::Rust,
            "// sum\n"
            "fn add(a: i32) -> Counter {\n"
            "    let s = \"hi\";\n"
            "    println!(\"{}\", 42);\n"
            "    Counter::new(a + 1)\n"
            "}\n",
            { { "// sum", T::Comment }, { "fn", T::Keyword }, { "add", T::Function }, { "i32", T::Type },
                { "Counter {", T::Type }, { "let", T::Keyword }, { "\"hi\"", T::String }, { "println", T::Function },
                { "42", T::Number }, { "new", T::Function } } },
        { Lang::Python,
            "# area\n"
            "def area(r):\n"
            "    return 3.14 * r * r\n"
            "class Shape:\n"
            "    name = \"circle\"\n"
            "MAX_SIZE = None\n",
            { { "# area", T::Comment }, { "def", T::Keyword }, { "area(", T::Function }, { "3.14", T::Number },
                { "Shape", T::Type }, { "\"circle\"", T::String }, { "MAX_SIZE", T::Number }, { "None", T::Number } } },
        { Lang::JavaScript,
            "// greet\n"
            "function greet(name) {\n"
            "  const MAX_SIZE = 10;\n"
            "  return `hi ${name}`;\n"
            "}\n"
            "const el = <div id=\"x\">{greet(\"a\")}</div>;\n",
            { { "// greet", T::Comment }, { "function", T::Keyword }, { "greet(name", T::Function },
                { "MAX_SIZE", T::Number }, { "10", T::Number }, { "`hi", T::String },
                // The JSX patterns come first in the joined query, so
                // reversed they lose to the later "(identifier) @variable".
                { "div", std::nullopt }, { "id=", T::Property }, { "\"a\"", T::String } } },
        { Lang::TypeScript,
            "// point\n"
            "interface Point { x: number }\n"
            "function len(p: Point): number {\n"
            "  return 1;\n"
            "}\n",
            { { "// point", T::Comment }, { "interface", T::Keyword }, { "Point", T::Type }, { "number", T::Type },
                { "function", T::Keyword }, { "len", T::Function }, { "1;", T::Number } } },
        { Lang::Tsx,
            "// box\n"
            "const b: string = \"s\";\n"
            "const view = <div>{b}</div>;\n"
            "function show(n: number) { return 2; }\n",
            { { "// box", T::Comment }, { "const", T::Keyword }, { "string", T::Type }, { "\"s\"", T::String },
                { "div", std::nullopt }, { "show", T::Function }, { "2;", T::Number } } },
        { Lang::Json, "{\"key\": 1.5, \"ok\": true, \"s\": \"a\\nb\"}",
            { { "\"key\"", T::String }, { "1.5", T::Number }, { "true", T::Number }, { "\\n", T::Number },
                { "\"a", T::String }, { ":", std::nullopt } } },
        { Lang::Toml,
            "# config\n"
            "[server]\n"
            "port = 8080\n"
            "name = \"web\"\n"
            "debug = false\n",
            { { "# config", T::Comment }, { "port", T::Type }, { "8080", T::Number }, { "\"web\"", T::String },
                { "false", T::Number }, { "=", T::Punctuation } } },
        { Lang::Bash,
            "# run\n"
            "greet() {\n"
            "  echo \"hi $1\"\n"
            "}\n"
            "if [ -n \"$X\" ]; then ls -la; fi\n",
            { { "# run", T::Comment }, { "greet()", T::Function }, { "echo", T::Function }, { "\"hi", T::String },
                { "if", T::Keyword }, { "then", T::Keyword },
                // The last pattern of the file, reversed to the front.
                { "-la", T::Number } } },
        { Lang::C,
            "/* sum */\n"
            "#include <stdio.h>\n"
            "int add(int a) { return a + 1; }\n"
            "char const* s = \"x\";\n"
            "enum { MAX_SIZE = 4 };\n",
            { { "/* sum", T::Comment }, { "#include", T::Keyword }, { "int add", T::Type }, { "add", T::Function },
                { "return", T::Keyword }, { "1;", T::Number }, { "\"x\"", T::String }, { "MAX_SIZE", T::Number } } },
        { Lang::Cpp,
            "// sum\n"
            "namespace geo { class Point {}; }\n"
            "template <typename T>\n"
            "T twice(T v) { return v * 2; }\n"
            "auto s = \"x\";\n",
            { { "// sum", T::Comment }, { "namespace", T::Keyword }, { "class", T::Keyword }, { "Point", T::Type },
                { "template", T::Keyword }, { "twice", T::Function }, { "2;", T::Number }, { "\"x\"", T::String },
                { "return", T::Keyword } } },
        { Lang::Go,
            "// sum\n"
            "package main\n"
            "func add(a int) int {\n"
            "\treturn len(\"ab\") + a + 7\n"
            "}\n",
            { { "// sum", T::Comment }, { "package", T::Keyword }, { "func", T::Keyword },
                // "(identifier) @variable" follows the function patterns in
                // the file: reversed, it wins and names stay plain.
                { "add", std::nullopt }, { "len", std::nullopt }, { "int)", T::Type }, { "\"ab\"", T::String },
                { "7", T::Number } } },
        { Lang::Zig,
            "// sum\n"
            "const std = @import(\"std\");\n"
            "const MAX_SIZE = 4;\n"
            "fn add(a: u32) u32 {\n"
            "    return a + MAX_SIZE;\n"
            "}\n",
            // Not reversed: the first pattern, "(identifier) @variable",
            // takes every name; "@function.builtin" comes before
            // "@keyword.import".
            { { "// sum", T::Comment }, { "const", T::Keyword }, { "@import", T::Function }, { "\"std\"", T::String },
                { "MAX_SIZE = ", std::nullopt }, { "4;", T::Number }, { "fn", T::Keyword }, { "add", std::nullopt },
                { "u32", T::Type } } },
        { Lang::Yaml,
            "# app\n"
            "name: web\n"
            "port: 8080\n"
            "debug: true\n"
            "tags: [a, \"b\"]\n",
            // Not reversed: "@string" precedes the key patterns.
            { { "# app", T::Comment }, { "name", T::String }, { "8080", T::Number }, { "true", T::Number },
                { "\"b\"", T::String }, { "[", T::Punctuation } } },
    };
    // Hands out the table itself, not a copy; const keeps one test from changing what another one
    // reads.
    return all;
}

} // namespace grammar_fixtures
