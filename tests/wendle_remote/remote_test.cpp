// Sign-up field rules and vault records on disk.

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"
#include "wendle_remote/proto.hpp"
#include "wendle_remote/remote.hpp"
#include "wendle_shared/utf8.hpp"

namespace remote_tests {

using namespace wendle_remote;
namespace fs = std::filesystem;

// `Field::check` returns the first problem as text, or nullopt when the value passes. It takes the
// rule, the value and a fallback label that is used when the rule has no label of its own.
TEST(FieldRules, FirstProblemUnderTheRightLabel)
{
    using proto::Field;
    // Builds a Field from the parts these cases vary; its second member stays nullopt throughout.
    auto rule = [](std::optional<std::string> label, std::optional<std::string> kind, std::optional<uint32_t> min,
                    std::optional<std::string> pattern, std::optional<std::string> invalid = std::nullopt) {
        return Field { std::move(label), std::nullopt, std::move(kind), min, std::move(pattern), std::move(invalid) };
    };
    // A nullopt `rule` means the server set none, and a nullopt `problem` means the value is
    // accepted. An empty `problem` is still a refusal, just one with no words.
    struct Case {
        std::optional<Field> rule;
        std::string_view value;
        std::optional<std::string> problem;
    };
    // The three accented letters take six bytes, so a minimum of 3 passes and 4 fails. A pattern
    // must match the whole value: "ab|cd" takes "cd" but refuses "abx". A pattern that doesn't
    // compile, such as "(", refuses nothing. The kind is compared exactly, so "Email" brings no
    // e-mail test.
    Case const cases[] = {
        { std::nullopt, "", std::nullopt },
        { rule(std::nullopt, std::nullopt, 1, std::nullopt), "", "Name needs at least 1 character." },
        { rule(std::nullopt, std::nullopt, 2, std::nullopt), "a", "Name needs at least 2 characters." },
        { rule(std::nullopt, std::nullopt, 0, std::nullopt), "", std::nullopt },
        // Counted in characters, not bytes.
        { rule(std::nullopt, std::nullopt, 3, std::nullopt), "\xc3\xa9\xc3\xbc\xc3\x9f", std::nullopt },
        { rule(std::nullopt, std::nullopt, 4, std::nullopt), "\xc3\xa9\xc3\xbc\xc3\x9f",
            "Name needs at least 4 characters." },
        { rule("E-mail", "email", std::nullopt, std::nullopt), "bob", "E-mail doesn't look like an email address." },
        { rule(std::nullopt, "email", std::nullopt, std::nullopt), "bob", "Name doesn't look like an email address." },
        { rule(std::nullopt, "email", std::nullopt, std::nullopt), "bob@example.org", std::nullopt },
        { rule(std::nullopt, "Email", std::nullopt, std::nullopt), "bob", std::nullopt },
        { rule(std::nullopt, std::nullopt, std::nullopt, "[a-z]+"), "abc", std::nullopt },
        { rule(std::nullopt, std::nullopt, std::nullopt, "[a-z]+"), "abc1",
            "Name isn't in the form this server wants." },
        { rule(std::nullopt, std::nullopt, std::nullopt, "ab|cd"), "abx", "Name isn't in the form this server wants." },
        { rule(std::nullopt, std::nullopt, std::nullopt, "ab|cd"), "cd", std::nullopt },
        { rule(std::nullopt, std::nullopt, std::nullopt, "("), "anything", std::nullopt },
        // Escaping a wrapping group doesn't compile, so it checks nothing
        // rather than matching part of the value.
        { rule(std::nullopt, std::nullopt, std::nullopt, "a)|(?:b"), "xb", std::nullopt },
        { rule(std::nullopt, std::nullopt, std::nullopt, "\\p{L}+"), "\xc3\xa9t\xc3\xa9", std::nullopt },
        // The server's own words stand for every failing test, empty ones too.
        { rule(std::nullopt, std::nullopt, 8, std::nullopt, ""), "short", "" },
        { rule(std::nullopt, "email", std::nullopt, std::nullopt, "Use your work address."), "bob",
            "Use your work address." },
        { rule(std::nullopt, std::nullopt, std::nullopt, "[a-z]+", "Lower-case letters only."), "abc1",
            "Lower-case letters only." },
        { rule(std::nullopt, std::nullopt, std::nullopt, "[a-z]+", "Lower-case letters only."), "abc", std::nullopt },
        // Length comes before the e-mail test.
        { rule(std::nullopt, "email", 5, std::nullopt), "bob", "Name needs at least 5 characters." },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.value));
        // "Name" is only the fallback: the rule labelled "E-mail" reports under its own label.
        EXPECT_EQ(Field::check(c.rule, c.value, "Name"), c.problem);
    }
    // A second fallback label shows that the wording follows the caller's argument.
    EXPECT_EQ(Field::check(rule(std::nullopt, std::nullopt, 8, std::nullopt), "pw", "Password"),
        "Password needs at least 8 characters.");
}

TEST(FieldRules, WhatLooksLikeAnEmailAddress)
{
    for (std::string_view good : { "a@b.c", "a@b@c.d", "first.last@sub.example.org" })
        EXPECT_TRUE(proto::looks_like_email(good)) << good;
    for (std::string_view bad : { "ab.c", "@b.c", "a@b", "a@b.", "a@.b", "a@b..c", "a@", "" })
        EXPECT_FALSE(proto::looks_like_email(bad)) << bad;
    // Every White_Space character, wherever it stands, refuses the address.
    char32_t const spaces[] = { 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
        0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000 };
    // Unicode gives White_Space to 25 characters; the count stops the build if an entry is dropped
    // from the table.
    static_assert(std::size(spaces) == 25);
    for (char32_t space : spaces) {
        std::string encoded;
        wendle_shared::utf8::append(encoded, space);
        for (size_t at : { size_t { 0 }, size_t { 1 }, size_t { 3 }, size_t { 5 } }) {
            // Built afresh for each offset because `insert` changes it.
            std::string address = "a@b.cd";
            address.insert(at, encoded);
            // The cast prints the code point as a number in the failure message.
            EXPECT_FALSE(proto::looks_like_email(address)) << static_cast<uint32_t>(space) << " at " << at;
        }
    }
}

// The path is base, host, id, then name plus ".wremote". Host and name are repaired to fit a file
// name, while an unfit id is refused outright.
TEST(Records, PlaceKeepsEveryPartAPlainName)
{
    fs::path const base = "/base/remote";
    struct Case {
        std::string_view server;
        // An owned string, because some ids are built as temporaries that a string_view would
        // outlive. It also carries the id with a NUL in its middle.
        std::string id;
        std::string_view name;
        // nullopt means that `place` must fail.
        std::optional<fs::path> place;
    };
    // The host loses scheme and path, and its port colon becomes "_"; an empty, "." or ".." host
    // becomes "_" so it can't step out of its folder. Names lose outer spaces, then unfit
    // characters turn into "_": "  a/b\c:d  " gives "a_b_c_d". Only spaces are trimmed, so " \t"
    // gives "_" while "   " falls back to "Vault". Ids of 64 characters pass and 65 fail. Some
    // literals are split because a hex escape would swallow a following "c" or "b" as another
    // digit.
    Case const cases[] = {
        { "https://notes.example.com:8443/x", "v1", "Team notes",
            base / "notes.example.com_8443/v1/Team notes.wremote" },
        { "https://h:8443", "v1", "x", base / "h_8443/v1/x.wremote" },
        { "https://h", "v1",
            "  \xc3\x9cn\xc3\xaf"
            "code/notes \xf0\x9f\x98\x80 ",
            base
                / "h/v1/\xc3\x9cn\xc3\xaf"
                  "code_notes _.wremote" },
        { "https://h", "v1", "  a/b\\c:d  ", base / "h/v1/a_b_c_d.wremote" },
        { "https://h", "v1", "", base / "h/v1/Vault.wremote" },
        { "https://h", "v1", "   ", base / "h/v1/Vault.wremote" },
        { "https://h", "v1", " \t", base / "h/v1/_.wremote" },
        // Other scripts' letters and numbers stay; bytes that aren't UTF-8 don't.
        { "https://h", "v1", "\xe6\x97\xa5\xe8\xa8\x98 \xe2\x85\xa0 \xc2\xbd",
            base / "h/v1/\xe6\x97\xa5\xe8\xa8\x98 \xe2\x85\xa0 \xc2\xbd.wremote" },
        { "https://h", "v1",
            "a\xff"
            "b",
            base / "h/v1/a_b.wremote" },
        { "https://h", "v1", "Caf\xc3\xa9 & Co.", base / "h/v1/Caf\xc3\xa9 & Co..wremote" },
        { "https://..", "v1", "x", base / "_/v1/x.wremote" },
        { "https://", "v1", "x", base / "_/v1/x.wremote" },
        { "https://./p", "v1", "x", base / "_/v1/x.wremote" },
        { "https://h", "A-z_09", "x", base / "h/A-z_09/x.wremote" },
        { "https://h", std::string(64, 'a'), "x", base / "h" / std::string(64, 'a') / "x.wremote" },
        { "https://h", std::string(65, 'a'), "x", std::nullopt },
        { "https://h", "", "x", std::nullopt },
        { "https://h", ".", "x", std::nullopt },
        { "https://h", "..", "x", std::nullopt },
        { "https://h", "a.b", "x", std::nullopt },
        { "https://h", "a/b", "x", std::nullopt },
        { "https://h", "a b", "x", std::nullopt },
        { "https://h", "a\\b", "x", std::nullopt },
        { "https://h", std::string("a\0b", 3), "x", std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.id + " " + std::string(c.server) + " " + std::string(c.name));
        auto placed = remote::Remote::place(base, c.server, c.id, c.name);
        if (c.place) {
            // Stops here on failure, since the next line dereferences the result.
            ASSERT_TRUE(placed) << placed.error().message();
            EXPECT_EQ(*placed, *c.place);
        } else {
            ASSERT_FALSE(placed);
            // Every refused id gets this one message, whatever is wrong with it.
            EXPECT_EQ(placed.error().message(), "that remote vault's id can't be right");
        }
    }
}

// Fixes the file's exact bytes first, then what `read` accepts: a change of format that still
// reads back would fail the first half.
TEST(Records, WrittenExactlyAndReadBack)
{
    wendle_test::TempDir dir;
    remote::Remote const record { "https://h", "v1", "Caf\xc3\xa9", "" };
    // None of these folders exist yet, so `write` has to create them. The file name has a plain
    // "e" where the record's name has an accent, so the name read back must come from the
    // contents.
    fs::path const path = dir.path() / "remote/h/v1/Cafe.wremote";
    ASSERT_TRUE(record.write(path));
    // Binary mode keeps line endings from being translated before the byte comparison.
    std::ifstream in(path, std::ios::binary);
    // The inner parentheses stop this from being parsed as a function declaration.
    std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Keys keep this order, the accented letter is written as raw UTF-8, an empty user is still
    // written, and no newline follows the closing brace.
    EXPECT_EQ(text,
        "{\n  \"server\": \"https://h\",\n  \"vault\": \"v1\",\n  \"name\": \"Caf\xc3\xa9\",\n  \"user\": \"\"\n}");
    auto back = remote::Remote::read(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, record);

    // `record` is set when the text must be read, and `problem` is the part of the message to look
    // for when it must fail.
    struct Read {
        std::string_view text;
        std::optional<remote::Remote> record;
        std::string_view problem;
    };
    // Key order is free, unknown keys are ignored and a missing `user` reads as empty. A missing
    // `vault`, a value that isn't text, a repeated key, a top-level array and cut-off JSON are all
    // refused.
    Read const cases[] = {
        { R"({"user":"u","extra":[1],"name":"N","vault":"v","server":"s"})", remote::Remote { "s", "v", "N", "u" },
            "" },
        { R"({"server":"s","vault":"v","name":"N"})", remote::Remote { "s", "v", "N", "" }, "" },
        { R"({"server":"s","name":"N"})", std::nullopt, "missing field `vault`" },
        { R"({"server":"s","vault":"v","name":3})", std::nullopt, "the record's `name` isn't text" },
        { R"({"server":"s","vault":"v","name":"a","name":"b"})", std::nullopt, "duplicate field `name`" },
        { "[]", std::nullopt, "it isn't a remote vault's record" },
        { "{\"server\":", std::nullopt, "parse error" },
    };
    for (Read const& c : cases) {
        SCOPED_TRACE(c.text);
        fs::path const file = dir.write("case.wremote", c.text);
        auto read = remote::Remote::read(file);
        if (c.record) {
            ASSERT_TRUE(read) << read.error().message();
            EXPECT_EQ(*read, *c.record);
            continue;
        }
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind(), wendle_shared::ErrorKind::InvalidData);
        // Searches for a part of the message, since it may hold more, such as where a parse
        // stopped.
        EXPECT_NE(read.error().message().find(c.problem), std::string::npos) << read.error().message();
    }
    // An absent file is told apart by kind: NotFound here, InvalidData for a file whose contents
    // are wrong.
    auto missing = remote::Remote::read(dir.path() / "missing.wremote");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), wendle_shared::ErrorKind::NotFound);
}

} // namespace remote_tests
