// A plugin signing its user in to an account and using it, in wendle's real
// window, tried as a new user would: a throwaway home holds the plugin
// acme.hub (written here, approved) whose commands sign in to its account
// "Hub", fetch a page naming the account, and sign out. The account's sites
// are web servers of the check's own on 127.0.0.1 (the script's network
// threads let loopback through for this check only, and trust the servers'
// certificate); the browser is a fake "xdg-open" first on PATH, which fetches
// the sign-in address and follows the server's redirect back to wendle's
// listener. After Ctrl+P and ">sign in to hub":
// - the notice "Finish signing in to Hub in your browser." shows;
// - the plugin's status item says it is signed in (`signed_in` is true) and
//   its token is in the keychain;
// - ">fetch from hub" carries "authorization: Bearer …" with that token to
//   the server (which records whether it did, never the token itself);
// - ">sign out of hub" drops the token and `signed_in` is false again.
//   wendle_app_checks plugin_sign_in OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_notice.png, _signed_in.png and _signed_out.png to look
// at. Takes a display of its own (Xvfb). Exits 77 (a skip for CTest)
// without a display, xdotool, curl, python3 or openssl, 1 when a check fails.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_script/fetch_fixture.hpp"
#include "wendle_script/script.hpp"
#include "window_checks.hpp"

namespace plugin_sign_in_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_PLUGIN_SIGN_IN_CHECK_OWN_DISPLAY";
constexpr char const* HUB = "acme.hub";
constexpr char const* ITEM = "acme.hub/hub";
constexpr char const* NOTE = "Welcome.md";
constexpr char const* NOTICE = "Finish signing in to Hub in your browser.";
/// The keychain entry the plugin's account tokens are kept in.
constexpr char const* KEPT = "acme.hub/account.hub";

fetch_fixture::Servers& servers()
{
    return fetch_fixture::servers();
}

std::string port()
{
    return std::to_string(servers().secure);
}

std::string site(std::string const& host, std::string const& path)
{
    return servers().secured(path, host);
}

/// The plugin's script: each command says in the status item what came of
/// it and whether the account is signed in now.
std::string script()
{
    return R"(use wendle::accounts;
use wendle::commands;
use wendle::net;
use wendle::status;

pub fn load() {
    commands::add("sign-in", "Sign in to Hub", sign_in);
    commands::add("fetch", "Fetch from Hub", fetch);
    commands::add("sign-out", "Sign out of Hub", sign_out);
    status::add("hub").set("Hub: not asked yet");
}

fn show(what) {
    let now = accounts::signed_in("hub");
    status::add("hub").set(`Hub: ${what}, signed in ${now}`);
}

fn sign_in(command) {
    accounts::sign_in("hub", signed);
    show("waiting");
}

fn signed(result) {
    match result { Ok(v) => show(`signed in as ${v.account}`), Err(e) => show(`failed: ${e}`) }
}

fn fetch(command) {
    net::fetch(#{ url: ")"
        + site("api.example", "/bearer") + R"(", account: "hub" }, fetched);
    show("fetching");
}

fn fetched(result) {
    match result { Ok(v) => show(`fetched ${v.status}`), Err(e) => show(`fetch failed: ${e}`) }
}

fn sign_out(command) {
    accounts::sign_out("hub");
    show("signed out");
}
)";
}

std::string manifest()
{
    return R"(id = "acme.hub"
name = "Hub"
version = "1.0.0"
author = "Acme"
license = "MIT"
description = "Your Hub account in wendle."
main = "main.rn"
permissions = ["ui", "commands", "accounts"]

[net]
hosts = ["hub.example:)"
        + port() + R"(", "api.example:)" + port() + R"("]

[[accounts]]
id = "hub"
name = "Hub"
authorize_url = ")"
        + site("hub.example", "/authorize") + R"("
token_url = ")"
        + site("hub.example", "/token/secret") + R"("
client_id = "the-client"
scopes = ["repo"]
hosts = ["api.example:)"
        + port() + R"("]
)";
}

std::string grants()
{
    return R"([plugins."acme.hub"]
version = "1.0.0"
enabled = true
permissions = ["ui", "commands", "accounts", "net"]
hosts = ["hub.example:)"
        + port() + R"(", "api.example:)" + port() + R"("]
)";
}

/// The fake browser: fetches the address it is given as a browser would,
/// following the sign-in page's redirect to wendle's listener, and says
/// nothing of what came back.
std::string opener(fs::path const& opened)
{
    return "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.string() + "'\nexec curl -s -L --max-time 60 --cacert '"
        + servers().certificate + "' --resolve hub.example:" + port() + ":127.0.0.1 -o /dev/null \"$1\"\n";
}

enum class Stage { Started, Restart, Ready, SignIn, Notice, SignedIn, Fetched, Done };

class Driver final : public Staged<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup,
        std::shared_ptr<wendle_plugin::secrets::MemoryKeychain> keychain, fs::path opened)
        : Staged(std::move(inner), window, std::move(setup))
        , m_keychain(std::move(keychain))
        , m_opened(std::move(opened))
    {
    }

private:
    bool running() const { return m_app->plugins().scripts->running.contains(HUB); }

    std::string status() const
    {
        for (auto const& item : m_app->registries().status.kept()) {
            if (item.id == ITEM)
                return item.text;
        }
        return {};
    }

    bool notice_shown(gui::Context& ctx) const
    {
        if (!m_app->notices())
            return false;
        for (wendle_ui::notices::Shown const& toast : m_app->notices()->shown()) {
            if (toast.notice.text == NOTICE && ctx.input().time >= toast.at + wendle_ui::notices::FADE_IN)
                return true;
        }
        return false;
    }

    bool token_kept() const
    {
        auto const got = m_keychain->get(KEPT);
        return got && got->has_value() && !(*got)->empty();
    }

    /// Runs the plugin's command titled `title` from the palette.
    void run_command(std::string const& typed)
    {
        m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette",
            "type --delay 40 '>" + typed + "'", "await listed >" + typed, "key Return", "sleep 0.3" });
    }

    /// Whether the server saw the token the sign-in handed out, as it
    /// recorded it.
    bool bearer_arrived() const
    {
        auto const gate = fetch_fixture::Servers::gate_for({ "127.0.0.1:" + std::to_string(servers().plain) });
        auto const got = wendle_script::net::fetch(gate, { "GET", servers().at("/seen"), {}, {}, {} }, std::nullopt);
        if (!got)
            return false;
        nlohmann::json const seen = nlohmann::json::parse(got->text, nullptr, false);
        return seen.is_object() && seen.value("bearer", false);
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Started:
            if (waiting_for(opened() && running()))
                return;
            check(running(), "the approved plugin runs from the launch");
            // The status bar shows with a note.
            m_app->open_looking(m_notes / NOTE, true);
            next(Stage::Restart);
            return;
        case Stage::Restart: {
            // Started again with the check's keychain and its servers in
            // reach: the desktop's own keychain is never touched.
            m_app->set_keychain(m_keychain);
            auto const reach = std::make_shared<wendle_script::net::Reach const>(servers().reach());
            m_app->plugins_mut().scripts->starter = [reach](wendle_script::Setup setup, std::function<void()> wake) {
                wendle_script::Seams seams;
                seams.reach = reach;
                return wendle_script::Script::start(std::move(setup), std::move(wake), std::move(seams));
            };
            wendle_plugin::installed::Installed const* const installed = m_app->plugins().find(HUB);
            check(installed && installed->manifest, "the plugin is installed");
            if (installed && installed->manifest)
                m_app->start_plugin(*installed->manifest);
            next(Stage::Ready);
            return;
        }
        case Stage::Ready: {
            bool const ready = running() && status() == "Hub: not asked yet" && labelled(ctx, "Hub: not asked yet");
            if (waiting_for(ready && waited(0.5)))
                return;
            check(ready, "the plugin's status item waits: " + status());
            run_command("sign in to hub");
            next(Stage::SignIn);
            return;
        }
        case Stage::SignIn:
            if (waiting_for(steady(notice_shown(ctx))))
                return;
            check(notice_shown(ctx), "the notice asks to finish signing in in the browser");
            screenshot(ctx, "notice");
            next(Stage::Notice);
            return;
        case Stage::Notice: {
            std::string const signed_in = "Hub: signed in as hub, signed in true";
            if (waiting_for(!m_hands.busy() && status() == signed_in && steady(labelled(ctx, signed_in).has_value())))
                return;
            check(status() == signed_in, "after the browser came back, signed_in answers true: " + status());
            check(token_kept(), "the account's token is in the keychain");
            std::ifstream said(m_opened);
            std::string address;
            std::getline(said, address);
            check(address.starts_with(site("hub.example", "/authorize?")),
                "the fake browser was given the account's sign-in page");
            run_command("fetch from hub");
            next(Stage::SignedIn);
            return;
        }
        case Stage::SignedIn: {
            std::string const fetched = "Hub: fetched 200, signed in true";
            if (waiting_for(!m_hands.busy() && status() == fetched && steady(labelled(ctx, fetched).has_value())))
                return;
            check(status() == fetched, "the fetch naming the account was answered: " + status());
            check(bearer_arrived(), "the fetch carried “authorization: Bearer …” with the account's token");
            screenshot(ctx, "signed_in");
            run_command("sign out of hub");
            next(Stage::Fetched);
            return;
        }
        case Stage::Fetched: {
            std::string const out = "Hub: signed out, signed in false";
            if (waiting_for(!m_hands.busy() && status() == out && steady(labelled(ctx, out).has_value())))
                return;
            check(status() == out, "after signing out, signed_in answers false: " + status());
            check(!token_kept(), "signing out took the token out of the keychain");
            screenshot(ctx, "signed_out");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::shared_ptr<wendle_plugin::secrets::MemoryKeychain> m_keychain;
    fs::path m_opened;
};

bool write(fs::path const& path, std::string const& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out.flush());
}

int run_check(Arguments const& args)
{
    if (std::system("command -v curl >/dev/null 2>&1") != 0) {
        std::puts("SKIP: curl isn't installed: the fake browser needs it");
        return SKIP;
    }
    if (!servers().up()) {
        std::puts("SKIP: the web servers didn't start (python3 and openssl are needed)");
        return SKIP;
    }
    std::string const look = args.get("--theme");
    fs::path const vault = args.get("--vault");
    Home const home(vault, "mode\t" + look + "\nwelcome_seen\ttrue\n");
    fs::path const config = home.dir.path() / ".config" / "wendle";
    fs::path const plugin = config / "plugins" / HUB;
    fs::create_directories(plugin);
    fs::path const bin = home.dir.path() / "bin";
    fs::create_directories(bin);
    fs::path const opened = home.dir.path() / "opened.txt";
    if (!write(plugin / "plugin.toml", manifest()) || !write(plugin / "main.rn", script())
        || !write(config / "plugins" / "grants.toml", grants()) || !write(bin / "xdg-open", opener(opened))
        || ::chmod((bin / "xdg-open").c_str(), 0755) != 0) {
        std::fprintf(stderr, "couldn't write the plugin or the fake browser into %s\n", home.dir.path().c_str());
        return 1;
    }
    // The application opens addresses with the first "xdg-open" on PATH.
    char const* const path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    // Never the desktop's own keychain from a check.
    auto const keychain = std::make_shared<wendle_plugin::secrets::MemoryKeychain>();
    int const code = run_checks(driven_by<Driver>(setup, keychain, opened), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_sign_in_checks

int wendle_check::plugin_sign_in_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_sign_in OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_sign_in_checks::OWN_DISPLAY,
            .needs = { "xdotool" } },
        plugin_sign_in_checks::run_check);
}
