// The service's messages as read and written, the content hash and the kind
// a vault path gets on the server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "support/temp_dir.hpp"
#include "wendle_remote/json.hpp"
#include "wendle_remote/proto.hpp"

namespace proto_tests {

using namespace wendle_remote;
using proto::read;
using testing::HasSubstr;

// The refusal of reading `body` as T, or "" when it reads.
template<typename T> std::string refusal(std::string_view body)
{
    // Flattening the error to its message gives readers of different types one signature, so the
    // table below can hold them as plain function pointers.
    auto got = read<T>(body);
    // An empty string means the body was read. The table leans on that: a refusal without any
    // message would pass for a success.
    return got ? std::string() : got.error().message();
}

TEST(Reader, RefusesWhatIsWrongAndSkipsWhatIsUnknown)
{
    using Refusal = std::string (*)(std::string_view);
    struct Case {
        std::string_view body;
        Refusal reader;
        std::string_view problem; // empty: reads
    };
    // These are a node's keys without the braces, so a case can append one more key before closing
    // the object. The three are enough for a Node to read, so a refusal comes from the key that
    // was added.
    constexpr std::string_view node = R"("id":"n","name":"a.md","kind":"page")";
    std::string const n = std::string(node);
    // The cases hold views into these strings, so the array must stay alive and unchanged while
    // they run. They refer to it by index: a body put in the middle shifts the index of each one
    // after it.
    std::string const bodies[] = {
        // 0: unknown keys at the top and inside a node, of every shape.
        R"({"seq":3,"x":{"y":[1,{"z":null}]},"nodes":[{)" + n + R"(,"extra":[true]}],"role":"editor","w":-1.5})",
        R"({)" + n + R"(,"name":"b.md"})",
        R"({"seq":1,"nodes":[],"whole":true})",
        R"({)" + n + R"(,"parent":null})",
        R"({)" + n + R"(,"deleted":null})",
        R"({)" + n + R"(,"size":null})",
        R"({"id":"n","name":"a","kind":"Page"})",
        R"({)" + n + R"(,"size":-1})",
        R"({)" + n + R"(,"size":-0})",
        R"({)" + n + R"(,"size":1.5})",
        R"({)" + n + R"(,"size":18446744073709551616})",
        R"({)" + n + R"(,"size":18446744073709551615})",
        R"({)" + n + R"(,"width":4294967296})",
        R"({)" + n + R"(,"width":4294967295})",
        R"({"name":"S","auth":[],"fields":{"user":{"min":-1}}})",
        R"({"name":"S","auth":["password"],"auth":["token"]})",
        R"({"access":"a","expires_in":"3600"})",
        R"({"access":"a"} trailing)",
        R"({"Access":"a"})",
        R"([{"id":"v","name":"V","role":"owner"}])",
        R"({"error":"e","code":null})",
    };
    // The number cases sit on both sides of a limit: 18446744073709551615 still fits u64 and one
    // more is refused, as 4294967295 and 4294967296 are for u32. The sign alone is enough to
    // refuse `-0`. A null is taken for `parent` and `code` but not for `deleted` or `size`.
    Case const cases[] = {
        { bodies[0], refusal<proto::Changes>, "" },
        { bodies[1], refusal<proto::Node>, "duplicate field `name`" },
        { bodies[2], refusal<proto::Changes>, "missing field `role`" },
        { bodies[3], refusal<proto::Node>, "" },
        { bodies[4], refusal<proto::Node>, "invalid type: null, expected a boolean" },
        { bodies[5], refusal<proto::Node>, "invalid type: null, expected u64" },
        { bodies[6], refusal<proto::Node>, "unknown variant `Page`, expected one of `folder`, `page`, `file`" },
        { bodies[7], refusal<proto::Node>, "expected u64" },
        { bodies[8], refusal<proto::Node>, "expected u64" },
        { bodies[9], refusal<proto::Node>, "expected u64" },
        { bodies[10], refusal<proto::Node>, "expected u64" },
        { bodies[11], refusal<proto::Node>, "" },
        { bodies[12], refusal<proto::Node>, "expected u32" },
        { bodies[13], refusal<proto::Node>, "" },
        { bodies[14], refusal<proto::Info>, "expected u32" },
        { bodies[15], refusal<proto::Info>, "duplicate field `auth`" },
        { bodies[16], refusal<proto::Session>, "expected u64" },
        { bodies[17], refusal<proto::Session>, "line 1" },
        { bodies[18], refusal<proto::Session>, "missing field `access`" },
        { bodies[19], refusal<std::vector<proto::VaultInfo>>,
            "unknown variant `owner`, expected one of `reader`, `commenter`, `editor`, `admin`" },
        { bodies[20], refusal<proto::Problem>, "" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.body);
        std::string const got = c.reader(c.body);
        // A body that should read is compared with the empty string, so its unexpected refusal is
        // printed. The others are matched in part, since a message also carries the place of the
        // problem.
        if (c.problem.empty())
            EXPECT_EQ(got, "");
        else
            EXPECT_THAT(got, HasSubstr(std::string(c.problem)));
    }
    // A refusal says where, in lines and columns.
    EXPECT_THAT(refusal<proto::Changes>("{\"seq\":1,\n\"nodes\":[],\n\"whole\":true}"), HasSubstr("at line 1 column"));
    EXPECT_THAT(
        refusal<proto::Node>("{\"id\":\"n\",\n \"name\":\"a\",\n \"kind\":\"Page\"}"), HasSubstr("at line 3 column"));
}

TEST(Reader, DefaultsAndOptionalKeys)
{
    auto node = read<proto::Node>(R"({"id":"n1","name":"a.md","kind":"page","extra":{"deep":[1]}})");
    ASSERT_TRUE(node) << node.error().message();
    // The whole node is compared with one that had only three fields set, so each key left out has
    // to read as the struct's own default, and the unknown `extra` must leave no trace.
    proto::Node bare;
    bare.id = "n1";
    bare.name = "a.md";
    bare.kind = proto::Kind::Page;
    EXPECT_EQ(*node, bare);

    // The size is the largest u64 on purpose: a reader going through a double would round it to
    // the next power of two and miss `UINT64_MAX`.
    auto full = read<proto::Node>(
        R"({"id":"f","parent":"p","name":"x.png","kind":"file","hash":"h","size":18446744073709551615,
        "modified":5,"deleted":true,"width":4294967295,"height":2,"seq":9,"created_by":"u","created":4,"changed_by":"w"})");
    ASSERT_TRUE(full) << full.error().message();
    EXPECT_EQ(full->parent, "p");
    EXPECT_EQ(full->size, UINT64_MAX);
    EXPECT_EQ(full->width, UINT32_MAX);
    EXPECT_EQ(full->height, 2u);
    EXPECT_TRUE(full->deleted);
    EXPECT_EQ(full->changed_by, "w");

    // `whole` may be left out and then reads as false, unlike `role`, whose absence refuses the
    // message in the test above.
    auto changes = read<proto::Changes>(R"({"seq":7,"nodes":[],"role":"admin"})");
    ASSERT_TRUE(changes);
    EXPECT_FALSE(changes->whole);
    EXPECT_EQ(changes->role, proto::Role::Admin);

    // An unknown way to sign in doesn't refuse the message, as an unknown kind or role does.
    // `ways()` leaves out `sso` and keeps the others in their order, with the repeated `password`
    // still there twice.
    auto info = read<proto::Info>(R"({"name":"S","auth":["password","sso","token","password"]})");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fields, proto::Fields {});
    EXPECT_EQ(info->ways(), (std::vector { proto::Auth::Password, proto::Auth::Token, proto::Auth::Password }));

    auto session = read<proto::Session>(R"({"access":"a\u00e9\n"})");
    ASSERT_TRUE(session);
    EXPECT_EQ(*session, (proto::Session { "a\xc3\xa9\n", std::nullopt, std::nullopt }));

    auto redeemed = read<proto::Redeemed>(
        R"({"session":{"access":"a","expires_in":60,"refresh":"r"},"vault":{"id":"v","name":"V","role":"reader","pages":3}})");
    ASSERT_TRUE(redeemed);
    EXPECT_EQ(redeemed->session.expires_in, 60u);
    EXPECT_EQ(redeemed->vault.pages, 3u);

    auto versions = read<std::vector<proto::Version>>(
        R"([{"n":1,"started":10,"ended":20,"author":{"id":"u","name":"Ann","color":"#fff"}}])");
    ASSERT_TRUE(versions);
    ASSERT_EQ(versions->size(), 1u);
    EXPECT_EQ(versions->front().author.name, "Ann");
}

// python3's own reader takes each body, and ours reads it back to the same
// keys in the same order.
TEST(Writer, BodiesAreExactAndReadEverywhere)
{
    // The quotes in the name make each body that carries the device check the escaping too.
    proto::Device const device { "d1", "Desk \"one\"" };
    proto::NodeWrite picture { "p", "a.png", proto::Kind::File, "h", 12, "b", 3, 4 };
    // Only the height is taken away, yet the expected body lacks the width as well: the two are
    // written together or not at all.
    proto::NodeWrite half = picture;
    half.height.reset();
    // With nothing but a name set, the kind and a size of 0 are still written, while the unset
    // optional fields are left out rather than written as null.
    proto::NodeWrite top;
    top.name = "Notes";
    proto::Deleting deleting;
    // The ids go in as b, a, C and come out as C, a, b: they are written in byte order, capitals
    // first, so the body doesn't depend on the order of insertion. A folder is the bare word, a
    // file without a hash is null, and a page's three version bytes become the hex digits
    // `010106`.
    deleting.seen.emplace("b", proto::seen::Folder {});
    deleting.seen.emplace("a", proto::seen::File {});
    deleting.seen.emplace("C", proto::seen::Page { std::string("\x01\x01\x06", 3) });
    struct Case {
        std::string written;
        std::string_view expected;
    };
    Case const cases[] = {
        { proto::write(top), R"({"name":"Notes","kind":"folder","size":0})" },
        { proto::write(picture),
            R"({"parent":"p","name":"a.png","kind":"file","hash":"h","size":12,"base":"b","width":3,"height":4})" },
        { proto::write(half), R"({"parent":"p","name":"a.png","kind":"file","hash":"h","size":12,"base":"b"})" },
        { proto::write(proto::Redeem { "c", "Ann", std::nullopt, device }),
            R"({"code":"c","name":"Ann","device":{"id":"d1","name":"Desk \"one\""}})" },
        { proto::write(proto::Redeem { "c", "Ann", "pw", device }),
            R"({"code":"c","name":"Ann","password":"pw","device":{"id":"d1","name":"Desk \"one\""}})" },
        { proto::write(proto::SetUp { "", device, "Ann", "pw" }),
            R"({"code":"","device":{"id":"d1","name":"Desk \"one\""},"name":"Ann","password":"pw"})" },
        { proto::write(proto::SignIn { "ann", "p\\w\n", device }),
            R"({"user":"ann","password":"p\\w\n","device":{"id":"d1","name":"Desk \"one\""}})" },
        { proto::write(proto::Refresh { "r" }), R"({"refresh":"r"})" },
        { proto::write(deleting), R"({"seen":{"C":{"page":"010106"},"a":{"file":null},"b":"folder"}})" },
        { proto::write(proto::Seen { proto::seen::File { "h" } }), R"({"file":"h"})" },
        { proto::write(proto::Seen { proto::seen::Folder {} }), R"("folder")" },
        { proto::write(device), R"({"id":"d1","name":"Desk \"one\""})" },
    };
    wendle_test::TempDir dir;
    // One body per line works because a newline inside a value is written as an escape, as in the
    // SignIn case. A raw one would split that body in two for python.
    std::string lines;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.written, c.expected);
        auto tree = json::parse(c.written);
        ASSERT_TRUE(tree) << tree.error().message();
        lines += c.written + "\n";
    }
    // Ours, dumped again, against python's reading of the same bytes.
    std::ofstream(dir.path() / "bodies.jsonl", std::ios::binary) << lines;
    // The compact separators and `ensure_ascii=False` make python print in the form our writer
    // uses, so the two outputs can be compared byte for byte. The script stands in single quotes
    // for the shell and so may use only double quotes itself.
    std::string const command = "python3 -c 'import json,sys\nfor l in open(sys.argv[1]):\n"
                                " print(json.dumps(json.loads(l), separators=(\",\",\":\"), ensure_ascii=False))' '"
        + (dir.path() / "bodies.jsonl").string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    // The output is read to its end before `pclose`, so python can't be left waiting on a full
    // pipe.
    while (size_t const got = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, got);
    // A body python can't read raises there and ends it with a status other than 0, which is told
    // apart here from a mere difference in the text.
    ASSERT_EQ(pclose(pipe), 0) << "python3 couldn't read the bodies";
    EXPECT_EQ(out, lines);

    // Text that isn't UTF-8 never reaches a body as such.
    std::string const odd = proto::write(proto::Refresh { "a\xff"
                                                          "b" });
    // The byte ff comes out as U+FFFD, in UTF-8 ef bf bd. The literals are split before `b`
    // because that letter is a hex digit too and would be taken into the escape.
    EXPECT_EQ(odd,
        "{\"refresh\":\"a\xef\xbf\xbd"
        "b\"}");
}

// Gives an empty string when the tool can't be started or prints nothing. That never equals a hash
// of 64 digits, so a missing tool fails the comparison instead of passing it.
std::string b3sum(std::filesystem::path const& file)
{
    std::string const command = "b3sum --no-names '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    char buffer[128] = {};
    // `fread` goes on until the buffer is full or the output ends, so one call takes the whole
    // line: 64 digits and a newline fit well within 127 bytes.
    size_t const got = fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    std::string out(buffer, got);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

TEST(Hash, MatchesTheReferenceTool)
{
    // These two values need no outside tool, so they still tell a wrong hash from a computer
    // without `b3sum`.
    EXPECT_EQ(proto::hash(""), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
    EXPECT_EQ(proto::hash("abc"), "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
    wendle_test::TempDir dir;
    // The fixed seed gives the same 5242880 bytes on each run, so a failure can be repeated.
    std::mt19937_64 random(158);
    std::string big(5 << 20, '\0');
    for (char& c : big)
        c = static_cast<char>(random());
    struct Case {
        std::string name;
        std::string bytes;
    };
    // The zeros show that the length counts, not the first zero byte, and the large input that
    // long content agrees with the tool as well.
    Case const cases[] = { { "zeros", std::string(3000, '\0') }, { "random", big } };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path const file = dir.path() / c.name;
        std::ofstream(file, std::ios::binary) << c.bytes;
        std::string const ours = proto::hash(c.bytes);
        EXPECT_EQ(ours, b3sum(file));
        EXPECT_EQ(ours.size(), 64u);
        EXPECT_EQ(ours.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
}

TEST(Kinds, WhatTheServerKeeps)
{
    struct Case {
        std::string_view path;
        std::optional<proto::Kind> kind;
    };
    // Upper and lower case in an extension make no difference, and the extension has to match
    // whole: `.excalidrawlib` isn't kept although it begins like `.excalidraw`. An empty kind
    // means the file stays on this computer only.
    Case const cases[] = {
        { "a.md", proto::Kind::Page },
        { "dir/b.TXT", proto::Kind::Page },
        { "P.PNG", proto::Kind::File },
        { "x.excalidraw", proto::Kind::File },
        { "b.canvas", proto::Kind::File },
        { "d.pdf", std::nullopt },
        { "e.excalidrawlib", std::nullopt },
        { "noext", std::nullopt },
        // A name that can't travel as JSON text is not kept.
        { "bad\xff.md", std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(proto::kind_of(std::filesystem::path(std::string(c.path))), c.kind);
    }
}

} // namespace proto_tests
