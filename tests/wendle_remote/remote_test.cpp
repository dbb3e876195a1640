// The remote client's small rules, its kept sign-in, and vault records on
// disk.

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"
#include "wendle_remote/client.hpp"
#include "wendle_remote/proto.hpp"
#include "wendle_remote/remote.hpp"

namespace {

using namespace wendle_remote;
namespace fs = std::filesystem;

TEST(Addresses, TidiedInviteCodesAndHosts)
{
    struct Case {
        std::string_view typed;
        std::string_view tidy;
        std::optional<std::string> code;
        std::string_view host;
    };
    Case const cases[] = {
        { "notes.example.com", "https://notes.example.com", std::nullopt, "notes.example.com" },
        { "  http://10.0.0.2:8080/ \n", "http://10.0.0.2:8080", std::nullopt, "10.0.0.2:8080" },
        { "https://notes.example.com/invite/AbC-12", "https://notes.example.com", "AbC-12", "notes.example.com" },
        { "notes.example.com/invite/xyz?from=mail", "https://notes.example.com", "xyz", "notes.example.com" },
        { "https://notes.example.com/invite/", "https://notes.example.com", std::nullopt, "notes.example.com" },
        { "https://h.example/base#frag", "https://h.example/base#frag", std::nullopt, "h.example" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(client::tidy_address(c.typed), c.tidy);
        EXPECT_EQ(client::invite_code(c.typed), c.code);
        EXPECT_EQ(client::host(client::tidy_address(c.typed)), c.host);
    }
    EXPECT_EQ(client::host("plain.host/path?q"), "plain.host");
}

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

struct MemoryKeep final : client::Keep {
    std::shared_ptr<std::optional<std::string>> kept = std::make_shared<std::optional<std::string>>();
    std::optional<std::string> load() override { return *kept; }
    void store(std::optional<std::string> text) override { *kept = std::move(text); }
};

// A server that signs anyone in and refuses a session once told to.
struct Answering final : client::Server {
    bool refuse = false;
    client::Result<proto::Info> info(std::string const&) override { return proto::Info { "Team", { "password" }, {} }; }
    client::Result<std::vector<proto::VaultInfo>> vaults(std::string const&, client::Session const&) override
    {
        if (refuse)
            return wendle_shared::fail(wendle_shared::ErrorKind::PermissionDenied, "Your session ended.");
        return std::vector<proto::VaultInfo> { { "v1", "One", "editor", std::nullopt, std::nullopt } };
    }
    client::Result<client::Session> sign_in(
        std::string const&, std::string_view, std::string_view, proto::Device const&) override
    {
        return client::Session { "acc", "ref" };
    }
    client::Result<std::string> user(std::string const&, client::Session const&) override { return "ann"; }
    client::Result<client::Session> set_up(
        std::string const&, std::string_view, std::string_view, std::string_view, proto::Device const&) override
    {
        return client::Session { "a2", "r2" };
    }
    client::Result<Joined> redeem(std::string const&, std::string_view, std::string_view,
        std::optional<std::string_view>, proto::Device const&) override
    {
        return Joined { { "a3", "r3" }, { "v9", "Joined", "reader", 3, std::nullopt } };
    }
    client::Result<void> sign_out(std::string const&, client::Session const&) override
    {
        return wendle_shared::fail(wendle_shared::ErrorKind::Other, "Couldn't reach the server: gone");
    }
};

TEST(Client, KeepsItsSignInThroughKeep)
{
    auto keep = std::make_unique<MemoryKeep>();
    auto kept = keep->kept;
    auto server = std::make_shared<Answering>();
    client::Client signed_out("notes.example.com", std::move(keep), server);
    EXPECT_EQ(signed_out.address(), "https://notes.example.com");
    EXPECT_FALSE(signed_out.signed_in());
    ASSERT_TRUE(signed_out.sign_in("ann", "pw", { "d", "desk" }));
    EXPECT_TRUE(signed_out.signed_in());
    ASSERT_TRUE(kept->has_value());
    EXPECT_EQ(client::Session::from_json(**kept), (client::Session { "acc", "ref" }));

    // A later run reads it back at once; a refused session is forgotten.
    auto again = std::make_unique<MemoryKeep>();
    again->kept = kept;
    client::Client later("https://notes.example.com", std::move(again), server);
    EXPECT_TRUE(later.signed_in());
    server->refuse = true;
    auto listed = later.vaults();
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().message(), "Your session ended.");
    EXPECT_FALSE(later.signed_in());
    EXPECT_FALSE(kept->has_value());

    // Signing out deletes the kept sign-in even when the server can't be told.
    ASSERT_TRUE(later.redeem("code", "ann", std::nullopt, { "d", "desk" }));
    EXPECT_TRUE(kept->has_value());
    EXPECT_FALSE(later.sign_out());
    EXPECT_FALSE(later.signed_in());
    EXPECT_FALSE(kept->has_value());
}

TEST(Client, SeamFailsEveryRequestButKeepsTheSession)
{
    for (std::string_view stored : { std::string_view("{\"refresh\":\"r\",\"access\":\"a\"}"),
             std::string_view("not json"), std::string_view("{\"refresh\":1}") }) {
        auto keep = std::make_unique<MemoryKeep>();
        *keep->kept = std::string(stored);
        auto kept = keep->kept;
        client::Client seam("notes.example.com", std::move(keep));
        EXPECT_EQ(seam.signed_in(), stored.starts_with("{\"refresh\":\"r\""));
        auto info = seam.info();
        ASSERT_FALSE(info);
        EXPECT_EQ(info.error().message(), client::UNAVAILABLE);
        EXPECT_FALSE(seam.sign_in("a", "b", {}));
        EXPECT_FALSE(seam.use_token("t"));
        EXPECT_FALSE(seam.set_up("c", "n", "p", {}));
        EXPECT_FALSE(seam.redeem("c", "n", "p", {}));
        (void)seam.sign_out();
        EXPECT_FALSE(kept->has_value());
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
