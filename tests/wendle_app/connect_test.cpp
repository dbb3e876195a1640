// Signing in to remote vault servers: the connect dialog over a fake server,
// kept sign-ins, vault records, signing out, and how the dialog looks.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <map>

#include "fake_keychain.hpp"
#include "gui/headless.hpp"
#include "gui/png.hpp"
#include "home.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/remote/servers.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_remote/remote.hpp"

namespace {

using namespace wendle_app;
using app::WendleApp;
using remote::Connect;
using wendle_test::Home;
using wendle_test::TempDir;
namespace fs = std::filesystem;
namespace proto = wendle_remote::proto;
namespace client = wendle_remote::client;
using Step = Connect::Step;

proto::VaultInfo vault(std::string id, std::string name)
{
    return { std::move(id), std::move(name), "editor", std::nullopt, std::nullopt };
}

// A server answering from what the test set; it records what it was asked.
struct FakeServer final : client::Server {
    std::optional<proto::Info> info_answer = proto::Info { "Team", { "password", "token" }, {} };
    std::vector<proto::VaultInfo> listed;
    bool refuse_session = false;
    std::vector<std::string> asked;

    client::Result<proto::Info> info(std::string const& address) override
    {
        asked.push_back("info " + address);
        if (!info_answer)
            return wendle_shared::fail(wendle_shared::ErrorKind::Other, "Couldn't reach the server: refused");
        return *info_answer;
    }
    client::Result<std::vector<proto::VaultInfo>> vaults(std::string const& address, client::Session const&) override
    {
        asked.push_back("vaults " + address);
        if (refuse_session)
            return wendle_shared::fail(wendle_shared::ErrorKind::PermissionDenied, "Your session has ended.");
        return listed;
    }
    client::Result<client::Session> sign_in(
        std::string const&, std::string_view user, std::string_view password, proto::Device const& device) override
    {
        asked.push_back(fmt::format("sign_in {} {} {}", user, password, device.name.empty() ? "?" : "device"));
        refuse_session = false;
        return client::Session { "a", "r" };
    }
    client::Result<std::string> user(std::string const&, client::Session const& session) override
    {
        asked.push_back("token " + session.access);
        return std::string("ann");
    }
    client::Result<client::Session> set_up(std::string const&, std::string_view code, std::string_view name,
        std::string_view, proto::Device const&) override
    {
        asked.push_back(fmt::format("set_up {} {}", code, name));
        return client::Session { "a", "r" };
    }
    client::Result<Joined> redeem(std::string const&, std::string_view code, std::string_view name,
        std::optional<std::string_view> password, proto::Device const&) override
    {
        asked.push_back(fmt::format("redeem {} {} {}", code, name, password.value_or("-")));
        return Joined { { "a", "r" }, vault("j1", "Joined") };
    }
    client::Result<void> sign_out(std::string const& address, client::Session const&) override
    {
        asked.push_back("sign_out " + address);
        return wendle_shared::ok();
    }
};

struct Connecting {
    Home home;
    TempDir dir;
    gui::headless::Headless headless { { 1000, 700 } };
    std::unique_ptr<WendleApp> app;
    std::vector<std::string> heard;
    std::vector<std::function<void()>> jobs;
    std::shared_ptr<wendle_test::FakeKeychain> chain = std::make_shared<wendle_test::FakeKeychain>();
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    fs::path config = dir.path() / "config";

    explicit Connecting(bool seam = false)
    {
        fs::create_directories(dir.path() / "Notes");
        app = WendleApp::new_in(headless.ctx(), {}, false, false);
        // The tour that opens by itself for a new user would cover the window.
        app->settings_mut().welcome_seen = true;
        app->set_trace([this](std::string_view what) { heard.emplace_back(what); });
        app->set_keychain(chain);
        app->set_config_dir(config);
        if (!seam)
            app->remotes().servers.set_server(server);
        app::Clocks clocks;
        clocks.spawn = [this](std::function<void()> job) {
            jobs.push_back(std::move(job));
            return true;
        };
        app->set_clocks(std::move(clocks));
        app->switch_vault(dir.path() / "Notes");
        heard.clear();
        jobs.clear();
    }
    // Switching to a record was asked for; the synced vault itself can't
    // open yet.
    bool switched_to(fs::path const& place) const
    {
        return std::ranges::find(heard, "set_vault " + place.string()) != heard.end() && fs::is_regular_file(place);
    }

    Connect* state()
    {
        app::Pending* pending = app->pending_mut();
        auto* connect = pending ? std::get_if<app::pending::Connect>(pending) : nullptr;
        return connect ? &connect->state : nullptr;
    }
    // Runs the waiting requests and takes what they sent, as frames do.
    void work()
    {
        while (!jobs.empty()) {
            auto now = std::move(jobs);
            jobs.clear();
            for (auto& job : now)
                job();
            app->take_remote();
        }
    }
    void answer(int code)
    {
        app->resolve_pending(static_cast<std::size_t>(code), headless.ctx(), 0.0);
        work();
    }
};

TEST(Connect, StepsFollowTheServersAnswers)
{
    struct Case {
        std::string_view name;
        std::string typed;
        std::optional<std::string> kept_session;
        std::vector<proto::VaultInfo> listed;
        bool refuse_session = false;
        bool server_down = false;
        Step step;
        std::optional<std::string> problem;
        bool opened = false;
    };
    std::string const kept = R"({"refresh":"r","access":"a"})";
    Case const cases[] = {
        { "no session: who", "notes.example.com", std::nullopt, {}, false, false, Step::Who, std::nullopt },
        { "session, several vaults: pick", "notes.example.com", kept, { vault("1", "A"), vault("2", "B") }, false,
            false, Step::Pick, std::nullopt },
        { "session, no vaults: pick", "notes.example.com", kept, {}, false, false, Step::Pick, std::nullopt },
        { "session, one vault: opened", "notes.example.com", kept, { vault("1", "A") }, false, false, Step::Where,
            std::nullopt, true },
        { "refused kept session: who with its message", "notes.example.com", kept, { vault("1", "A") }, true, false,
            Step::Who, "Your session has ended." },
        { "unreachable: where with the problem", "notes.example.com", std::nullopt, {}, false, true, Step::Where,
            "Couldn't reach the server: refused" },
        { "nothing typed", "  ", std::nullopt, {}, false, false, Step::Where,
            "Type the server's address, or paste an invite link." },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Connecting t;
        if (c.kept_session)
            t.chain->entries["server/https://notes.example.com"] = *c.kept_session;
        t.server->listed = c.listed;
        t.server->refuse_session = c.refuse_session;
        if (c.server_down)
            t.server->info_answer.reset();
        t.app->connect();
        ASSERT_TRUE(t.state());
        EXPECT_EQ(t.state()->step, Step::Where);
        t.state()->typed = c.typed;
        t.app->resolve_pending(0, t.headless.ctx(), 0.0);
        EXPECT_EQ(t.state()->busy, !c.typed.starts_with(' ')) << "busy while the server is asked";
        t.work();
        if (c.opened) {
            EXPECT_FALSE(t.state()) << "the dialog closed";
            EXPECT_TRUE(t.switched_to(t.config / "remote/notes.example.com/1/A.wremote"));
            continue;
        }
        ASSERT_TRUE(t.state());
        EXPECT_FALSE(t.state()->busy);
        EXPECT_EQ(t.state()->step, c.step);
        EXPECT_EQ(t.state()->problem, c.problem);
        if (c.step != Step::Where || c.server_down) {
            EXPECT_EQ(t.state()->server, c.server_down ? "" : "https://notes.example.com");
        }
        if (c.step == Step::Who && !c.problem) {
            EXPECT_EQ(t.state()->way, remote::Way::Password) << "the first way offered";
        }
    }
}

TEST(Connect, WhoStepChecksThenSignsInOrJoins)
{
    proto::Field const email { "Email", "you@example.com", "email", std::nullopt, std::nullopt, std::nullopt };
    proto::Field const longish { std::nullopt, std::nullopt, std::nullopt, 8, std::nullopt, std::nullopt };
    struct Case {
        std::string_view name;
        std::string typed;
        remote::Way way;
        std::string user;
        std::string password;
        std::string token;
        std::optional<std::string> problem;
        std::optional<std::string> asked;
    };
    Case const cases[] = {
        { "password, both needed", "notes.example.com", remote::Way::Password, "ann@example.com", "", "",
            "Your name and password, both.", std::nullopt },
        { "password, name rule", "notes.example.com", remote::Way::Password, "ann", "pw", "",
            "Email doesn't look like an email address.", std::nullopt },
        { "password, password rule not checked", "notes.example.com", remote::Way::Password, " ann@example.com ", "pw",
            "", std::nullopt, "sign_in ann@example.com pw device" },
        { "token needed", "notes.example.com", remote::Way::Token, "", "", " ", "Paste the token you were given.",
            std::nullopt },
        { "token", "notes.example.com", remote::Way::Token, "", "", " tok ", std::nullopt, "token tok" },
        { "setup, all three", "notes.example.com", remote::Way::SetupCode, "ann@example.com", "", "code",
            "The setup code, a name and a password, all three.", std::nullopt },
        { "setup, password rule", "notes.example.com", remote::Way::SetupCode, "ann@example.com", "short", "code",
            "Password needs at least 8 characters.", std::nullopt },
        { "setup", "notes.example.com", remote::Way::SetupCode, "ann@example.com", "long enough", "code", std::nullopt,
            "set_up code ann@example.com" },
        { "invite needs a name", "https://notes.example.com/invite/abc", remote::Way::Password, " ", "", "",
            "Pick a name to go by.", std::nullopt },
        { "invite, no password", "https://notes.example.com/invite/abc", remote::Way::Password, "ann@example.com", "",
            "", std::nullopt, "redeem abc ann@example.com -" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Connecting t;
        t.server->info_answer->fields = { email, longish };
        t.server->listed = { vault("1", "A"), vault("2", "B") };
        t.app->connect();
        t.state()->typed = c.typed;
        t.answer(0);
        ASSERT_EQ(t.state()->step, Step::Who);
        EXPECT_EQ(t.state()->invite.has_value(), c.typed.find("/invite/") != std::string::npos);
        t.state()->way = c.way;
        t.state()->name = c.user;
        t.state()->password = c.password;
        t.state()->token = c.token;
        t.server->asked.clear();
        t.answer(0);
        if (c.problem) {
            ASSERT_TRUE(t.state());
            EXPECT_EQ(t.state()->problem, c.problem);
            EXPECT_TRUE(t.server->asked.empty()) << "nothing sent";
            continue;
        }
        ASSERT_FALSE(t.server->asked.empty());
        EXPECT_EQ(t.server->asked.front(), c.asked);
        if (c.typed.find("/invite/") != std::string::npos) {
            EXPECT_FALSE(t.state()) << "joined: the vault opens";
            EXPECT_TRUE(t.switched_to(t.config / "remote/notes.example.com/j1/Joined.wremote"));
            continue;
        }
        ASSERT_TRUE(t.state());
        EXPECT_EQ(t.state()->step, Step::Pick);
        EXPECT_TRUE(t.state()->password.empty() && t.state()->token.empty()) << "secrets emptied after a listing";
        EXPECT_TRUE(t.chain->entries.contains("server/https://notes.example.com")) << "the sign-in is kept";
    }
}

TEST(Connect, CancelBackAndStrayResults)
{
    Connecting t;
    t.app->connect();
    t.state()->typed = "notes.example.com";
    t.app->resolve_pending(0, t.headless.ctx(), 0.0);
    ASSERT_EQ(t.jobs.size(), 1u);
    t.app->resolve_pending(1, t.headless.ctx(), 0.0);
    EXPECT_FALSE(t.state()) << "Cancel on where closes";
    t.work();
    EXPECT_FALSE(t.state()) << "the dropped request's answer goes nowhere";

    t.app->connect();
    t.state()->typed = "notes.example.com";
    t.answer(0);
    ASSERT_EQ(t.state()->step, Step::Who);
    t.answer(1);
    EXPECT_EQ(t.state()->step, Step::Where) << "Back";

    // An answer that comes while another dialog waits is dropped.
    t.app->resolve_pending(0, t.headless.ctx(), 0.0);
    t.app->set_pending(app::pending::Opening { "/x.wvault" });
    t.heard.clear();
    t.work();
    EXPECT_EQ(*t.app->pending(), app::Pending(app::pending::Opening { "/x.wvault" }));
    EXPECT_TRUE(std::ranges::find(t.heard, "remote result dropped") != t.heard.end());

    // Pick: Open opens the chosen row.
    t.chain->entries["server/https://other.example.com"] = R"({"refresh":"r","access":"a"})";
    t.server->listed = { vault("1", "A"), vault("2", "B") };
    t.app->connect();
    t.state()->typed = "https://other.example.com/";
    t.answer(0);
    ASSERT_EQ(t.state()->step, Step::Pick);
    t.state()->chosen = 1;
    t.answer(0);
    EXPECT_FALSE(t.state());
    EXPECT_TRUE(t.switched_to(t.config / "remote/other.example.com/2/B.wremote"));
}

TEST(Connect, SeamClientAndOpeningARecordWithoutASession)
{
    Connecting t(true);
    t.app->connect();
    t.state()->typed = "notes.example.com";
    t.answer(0);
    ASSERT_TRUE(t.state());
    EXPECT_EQ(t.state()->problem, "remote vaults aren't available yet");
    EXPECT_EQ(t.state()->step, Step::Where);

    fs::path const record = t.dir.path() / "Team.wremote";
    ASSERT_TRUE((wendle_remote::remote::Remote { "https://n.example", "v1", "Team", "" }.write(record)));
    t.app->set_pending(app::pending::Opening { "/elsewhere" });
    t.app->switch_vault(record);
    ASSERT_TRUE(t.state());
    EXPECT_TRUE(t.state()->busy);
    EXPECT_EQ(t.state()->typed, "https://n.example");
    EXPECT_EQ(t.state()->server, "");
    t.work();
    EXPECT_EQ(t.state()->problem, "remote vaults aren't available yet");
    EXPECT_EQ(t.app->vault_path(), t.dir.path() / "Notes") << "the open vault stays";
}

TEST(RemoteRecords, KeptOnceOpenedAndSignedOutOf)
{
    Connecting t;
    t.chain->entries["server/https://notes.example.com"] = R"({"refresh":"r","access":"a"})";
    proto::VaultInfo const listed { "v7", "", "reader", 2, std::nullopt };
    t.app->open_server_vault("https://notes.example.com", listed);
    fs::path const place = t.config / "remote/notes.example.com/v7/Vault.wremote";
    ASSERT_TRUE(fs::is_regular_file(place));
    auto record = wendle_remote::remote::Remote::read(place);
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, (wendle_remote::remote::Remote { "https://notes.example.com", "v7", "", "" }));

    // Opening it again leaves the record as it is.
    {
        std::ofstream(place) << R"({"server":"https://notes.example.com","vault":"v7","name":"","user":"ann"})";
    }
    t.app->open_server_vault("https://notes.example.com", listed);
    EXPECT_EQ(wendle_remote::remote::Remote::read(place)->user, "ann");

    // An id that would leave its folder is refused; nothing is written.
    t.heard.clear();
    t.app->open_server_vault("https://notes.example.com", { "..", "Up", "reader", std::nullopt, std::nullopt });
    EXPECT_TRUE(std::ranges::find(t.heard,
                    "notice That vault couldn't be kept on this computer: the server named this vault with an id "
                    "that can't be a folder name")
        != t.heard.end());
    EXPECT_FALSE(fs::exists(t.config / "remote/Up.wremote"));

    // Signing out works only on a readable record and keeps the vault open.
    t.app->switch_vault(t.dir.path() / "Notes");
    t.heard.clear();
    t.jobs.clear();
    t.app->sign_out_remote();
    EXPECT_TRUE(t.heard.empty() && t.jobs.empty()) << "a folder vault: nothing";
    // As the synced vault will open: its mirror beside the record.
    fs::create_directories(place.parent_path() / "vault");
    t.app->open_vault(place, std::make_shared<wendle_fs::disk::DiskFs>(place.parent_path() / "vault"));
    t.heard.clear();
    t.jobs.clear();
    t.app->sign_out_remote();
    EXPECT_TRUE(std::ranges::find(t.heard, "flash Signed out of notes.example.com") != t.heard.end());
    EXPECT_EQ(t.app->vault_path(), place) << "the vault stays open";
    for (auto& job : t.jobs)
        job();
    EXPECT_FALSE(t.chain->entries.contains("server/https://notes.example.com"));
    EXPECT_EQ(t.server->asked, (std::vector<std::string> { "sign_out https://notes.example.com" }));

    // Without a config folder there's nowhere to keep it.
    t.app->set_config_dir(std::nullopt);
    t.heard.clear();
    t.app->open_server_vault("https://notes.example.com", listed);
    EXPECT_TRUE(
        std::ranges::find(t.heard, "flash There's no config folder to keep a remote vault in") != t.heard.end());
}

TEST(RemoteServers, ClientsAccountsAndDevice)
{
    auto chain = std::make_shared<wendle_test::FakeKeychain>();
    remote::Servers servers;
    auto one = servers.client("notes.example.com", chain, std::nullopt);
    auto same = servers.client(" https://notes.example.com/ ", chain, std::nullopt);
    EXPECT_EQ(one, same);
    EXPECT_EQ(servers.size(), 1u);
    EXPECT_EQ(remote::account_for("https://h", std::nullopt), "server/https://h");
    EXPECT_EQ(remote::account_for("https://h", "work"), "multi/work/server/https://h");

    chain->refuse = true;
    remote::KeychainKeep keep("server/https://h", chain);
    keep.store(std::string("{}"));
    EXPECT_TRUE(chain->entries.empty()) << "a refusing keychain keeps nothing and stops nothing";

    TempDir dir;
    fs::path const hostname = dir.write("hostname", "  box-7 \n");
    struct Case {
        std::map<std::string, std::string> env;
        fs::path file;
        std::string id;
        proto::Device device;
    };
    Case const cases[] = {
        { { { "HOSTNAME", "desk" }, { "COMPUTERNAME", "pc" } }, hostname, "abc", { "abc", "desk" } },
        { { { "HOSTNAME", "  " }, { "COMPUTERNAME", "pc" } }, hostname, "abc", { "abc", "pc" } },
        { { { "HOSTNAME", "\xff" } }, hostname, "", { "box-7", "box-7" } },
        { {}, dir.path() / "missing", "", { "wendle on linux", "wendle on linux" } },
    };
    for (Case const& c : cases) {
        remote::DeviceSources sources;
        sources.env = [&](char const* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        sources.hostname = c.file;
        EXPECT_EQ(remote::device(c.id, sources), c.device);
    }
}

TEST(RemoteServers, PreviewSignInsStayInMemory)
{
    Home home;
    gui::headless::Headless headless { { 1000, 700 } };
    Launch launch;
    Preview preview;
    preview.kind = Preview::Kind::Connect;
    preview.flag = true;
    launch.preview = preview;
    auto app = WendleApp::new_in(headless.ctx(), launch, false, false);
    auto chain = std::make_shared<wendle_test::FakeKeychain>();
    app->set_keychain(chain);
    auto kept = app->server_keychain();
    EXPECT_TRUE(std::dynamic_pointer_cast<wendle_plugin::secrets::MemoryKeychain>(kept));
    EXPECT_EQ(app->server_keychain(), kept);
    ASSERT_TRUE(app->pending());
    auto const& state = std::get<app::pending::Connect>(*app->pending()).state;
    EXPECT_EQ(state.step, Step::Pick);
    std::vector<std::string> names;
    for (auto const& v : state.vaults)
        names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string> { "Engineering", "Handbook", "People" }));
    EXPECT_EQ(remote::vault_detail(state.vaults[0]), "Editor  \u00b7  1,284 pages  \u00b7  Specs and runbooks");
    EXPECT_EQ(remote::vault_detail({ "x", "X", "reader", 1, std::nullopt }), "Only to read  \u00b7  1 page");
    EXPECT_FLOAT_EQ(remote::busy_fill(0.0), 0.0f);
    EXPECT_NEAR(remote::busy_fill(3.14159265 / 1.6), 1.0f, 1e-5);
}

} // namespace

namespace {

// Every screen of the passphrase and connect dialogs, drawn in both looks at
// 1x and 2x; with WENDLE_SHOTS set they are kept there as PNGs to look at.
TEST(DialogLooks, DrawnWithoutAnswering)
{
    Connect who = remote::sample(false);
    Connect where;
    where.typed = "notes.example.com/invite/";
    where.problem = "remote vaults aren't available yet";
    Connect busy = where;
    busy.problem.reset();
    busy.busy = true;
    struct Screen {
        std::string_view name;
        app::Pending pending;
    };
    Screen const screens[] = {
        { "unlock_refused", app::pending::Unlock { "/vaults/Secrets.wvault", "", true, true } },
        { "connect_where", app::pending::Connect { where } },
        { "connect_where_busy", app::pending::Connect { busy } },
        { "connect_who", app::pending::Connect { who } },
        { "connect_pick", app::pending::Connect { remote::sample(true) } },
        { "new_vault",
            app::pending::NewVault { "/vaults/Team.wvault", "a", "b", false, "Those two aren't the same." } },
        { "change_passphrase", app::pending::ChangePassphrase { std::nullopt, "lantern", "lamp" } },
        { "change_passphrase_same", app::pending::ChangePassphrase { std::nullopt, "lantern", "lantern" } },
        { "working", app::pending::Opening { "/vaults/Secrets.wvault" } },
    };
    for (bool dark : { true, false }) {
        for (float scale : { 1.0f, 2.0f }) {
            Home home;
            gui::headless::Headless headless({ 1000, 700 }, scale);
            auto app = WendleApp::new_in(headless.ctx(), {}, false, false);
            if (!dark)
                app->set_theme(wendle_ui::theme::Theme::light());
            double clock = 1.0;
            for (Screen const& screen : screens) {
                SCOPED_TRACE(fmt::format("{} dark {} scale {}", screen.name, dark, scale));
                app->set_pending(screen.pending);
                for (int i = 0; i < 4; ++i) {
                    gui::input::RawInput raw;
                    raw.time = clock += 0.3;
                    headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
                }
                ASSERT_TRUE(app->pending()) << "shown, not answered";
                EXPECT_EQ(*app->pending(), screen.pending);
                if (char const* shots = std::getenv("WENDLE_SHOTS")) {
                    auto image = headless.render(app->theme().bg);
                    (void)gui::png::write(fs::path(shots)
                            / fmt::format(
                                "{}_{}_{}x.png", screen.name, dark ? "dark" : "light", static_cast<int>(scale)),
                        image);
                }
            }
        }
    }
}

} // namespace
