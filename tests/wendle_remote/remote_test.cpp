// Sign-up field rules and vault records on disk.

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"
#include "wendle_remote/proto.hpp"
#include "wendle_remote/remote.hpp"

namespace {

using namespace wendle_remote;
namespace fs = std::filesystem;

TEST(FieldRules, FirstProblemUnderTheRightLabel)
{
    using proto::Field;
    Field email { "E-mail", "you@example.com", "email", std::nullopt, std::nullopt, std::nullopt };
    Field longish { std::nullopt, std::nullopt, std::nullopt, 8, std::nullopt, std::nullopt };
    Field one { std::nullopt, std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt };
    Field shaped { std::nullopt, std::nullopt, std::nullopt, std::nullopt, "[a-z]+", "Lower-case letters only." };
    Field shaped_plain { std::nullopt, std::nullopt, std::nullopt, std::nullopt, "[a-z]+", std::nullopt };
    Field broken { std::nullopt, std::nullopt, std::nullopt, std::nullopt, "(", std::nullopt };
    struct Case {
        std::optional<Field> rule;
        std::string_view value;
        std::optional<std::string> problem;
    };
    Case const cases[] = {
        { std::nullopt, "", std::nullopt },
        { email, "ann@example.com", std::nullopt },
        { email, "ann.example.com", "E-mail doesn't look like an email address." },
        { email, "ann@example", "E-mail doesn't look like an email address." },
        { longish, "short", "Name needs at least 8 characters." },
        // Counted in characters, not bytes.
        { longish, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "Name needs at least 8 characters." },
        { longish, "long enough", std::nullopt },
        { one, "", "Name needs at least 1 character." },
        { shaped, "abc", std::nullopt },
        { shaped, "abc1", "Lower-case letters only." },
        { shaped_plain, "ABC", "Name isn't in the form this server wants." },
        { broken, "anything", std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.value));
        EXPECT_EQ(Field::check(c.rule, c.value, "Name"), c.problem);
    }
}

TEST(Records, PlaceRefusesIdsThatLeaveTheirFolder)
{
    fs::path const base = "/base/remote";
    struct Case {
        std::string_view server;
        std::string id;
        std::string_view name;
        std::optional<fs::path> place;
    };
    Case const cases[] = {
        { "https://notes.example.com:8443/x", "v1", "Team notes",
            base / "notes.example.com_8443/v1/Team notes.wremote" },
        { "https://h", "v1", "  a/b\\c:d  ", base / "h/v1/a_b_c_d.wremote" },
        { "https://h", "v1", "", base / "h/v1/Vault.wremote" },
        { "https://h", "v1", "   ", base / "h/v1/Vault.wremote" },
        { "https://h", "v1", " \t", base / "h/v1/_.wremote" },
        { "https://h", "v1", "Caf\xc3\xa9 & Co.", base / "h/v1/Caf\xc3\xa9 & Co..wremote" },
        { "https://..", "v1", "x", base / "__/v1/x.wremote" },
        { "https://h", "", "x", std::nullopt },
        { "https://h", ".", "x", std::nullopt },
        { "https://h", "..", "x", std::nullopt },
        { "https://h", "a/b", "x", std::nullopt },
        { "https://h", "/", "x", std::nullopt },
        { "https://h", "a\\b", "x", std::nullopt },
        { "https://h", std::string("a\0b", 3), "x", std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.id);
        auto placed = remote::Remote::place(base, c.server, c.id, c.name);
        if (c.place) {
            ASSERT_TRUE(placed) << placed.error().message();
            EXPECT_EQ(*placed, *c.place);
        } else {
            ASSERT_FALSE(placed);
            EXPECT_EQ(placed.error().message(), "the server named this vault with an id that can't be a folder name");
        }
    }
}

TEST(Records, WrittenIndentedAndReadBack)
{
    wendle_test::TempDir dir;
    remote::Remote const record { "https://notes.example.com", "v1", "Team", "" };
    fs::path const path = dir.path() / "remote/notes.example.com/v1/Team.wremote";
    ASSERT_TRUE(record.write(path));
    std::ifstream in(path);
    std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\n  \"server\": \"https://notes.example.com\""), std::string::npos);
    auto back = remote::Remote::read(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, record);

    struct Bad {
        std::string_view text;
        std::string_view problem;
    };
    Bad const bad[] = {
        { "[]", "it isn't a remote vault's record" },
        { "{\"vault\":\"v\"}", "this remote vault's record has no server" },
        { "{\"server\":\"s\",\"vault\":3}", "this remote vault's record has a vault that isn't text" },
        { "{\"server\":", "it isn't a remote vault's record" },
    };
    for (Bad const& b : bad) {
        fs::path const file = dir.write("bad.wremote", b.text);
        auto read = remote::Remote::read(file);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message(), b.problem);
    }
    EXPECT_FALSE(remote::Remote::read(dir.path() / "missing.wremote"));
}

} // namespace
