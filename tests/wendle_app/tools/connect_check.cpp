// Signing in to a remote vault server from wendle's real window, by keys and
// clicks the window system synthesizes (xdotool), against the stand-in
// service program started here, in a throwaway home:
// - "Connect to a server" from the palette, the server's address typed;
// - "Setup code" picked, the code the server printed typed, with a name too
//   short for the server's rule: the form says so and sends nothing;
// - a good name: the list shows the server's two vaults with their roles;
// - "Open" keeps the vault's record under the config folder and opens it;
//   the server holds its first answer of the vault's changes, and the vault
//   switcher says "Connecting" until it is let go;
// - a second person writes a note and a picture on the server: both show in
//   the sidebar within two seconds, the note opens with their text, and the
//   history panel names them as its author.
//   wendle_app_checks connect OUT-PREFIX --theme dark|light --vault FIXTURE --server PROGRAM
// - a note saved here reaches the server with its text, and the vault
//   switcher says "Up to date";
// - Bea, on a live socket of her own, types at the start of her note's
//   body: the window shows it (how soon is printed, half a second the aim);
//   then she types on while the window types at the end: she has its
//   sentence (how soon printed too), her caret is shown where she typed, and
//   the texts end equal;
//   the server then cuts every live socket, the window types on, and nothing
//   is lost once both are back;
// - the server goes down and a note is saved: the vault switcher says
//   "Offline · … kept"; the server comes back on its port with what it kept:
//   the switcher says "Up to date" and the note is on the server.
// Leaves OUT-PREFIX_signin.png, OUT-PREFIX_vaults.png,
// OUT-PREFIX_connecting.png, OUT-PREFIX_pulled.png, OUT-PREFIX_history.png,
// OUT-PREFIX_sent.png, OUT-PREFIX_live.png, OUT-PREFIX_cut.png,
// OUT-PREFIX_offline.png and OUT-PREFIX_back.png to look at. Takes a
// display of its own (Xvfb). Exits 77 (a skip for CTest) without a
// display or xdotool, 1 when a check fails.

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gui/context.hpp"
#include "gui/id.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_remote/client.hpp"
#include "wendle_remote/live.hpp"
#include "wendle_remote/page.hpp"
#include "wendle_remote/proto.hpp"
#include "wendle_shared/hex.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/sidebar/switcher.hpp"
#include "window_checks.hpp"

extern char** environ;

namespace connect_checks {

using namespace wendle_check;
namespace fs = std::filesystem;
using Step = wendle_app::remote::Connect::Step;

constexpr char const* OWN_DISPLAY = "WENDLE_CONNECT_CHECK_OWN_DISPLAY";

// The service program, running until this ends.
class ServerProgram {
public:
    // Keeps what it holds in `state` (a folder), so that a restart on the
    // same port finds the people, vaults and sign-ins again.
    ServerProgram(std::string program, std::filesystem::path state)
        : m_program(std::move(program))
        , m_state(std::move(state))
    {
        start({});
    }
    ~ServerProgram() { stop(); }
    /// The program ends, as a server going down does.
    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
    }
    /// Started again on the port it had.
    void restart()
    {
        stop();
        start({ "--port", m_address.substr(m_address.rfind(':') + 1) });
    }
    ServerProgram(ServerProgram const&) = delete;
    ServerProgram& operator=(ServerProgram const&) = delete;

    std::string const& address() const { return m_address; }
    std::string const& code() const { return m_code; }

private:
    void start(std::vector<std::string> more)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args { m_program, "--name", "Team server", "--auth", "password", "--fields",
            R"({"user":{"min":2}})", "--vault", "Handbook=reader", "--vault", "Team notes=editor", "--idle-minutes",
            "5", "--state", m_state.string() };
        args.insert(args.end(), more.begin(), more.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        bool const started = posix_spawn(&m_pid, m_program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (!started) {
            m_pid = 0;
            close(out[0]);
            return;
        }
        FILE* said = fdopen(out[0], "r");
        char line[256];
        std::string address;
        std::string code;
        while (said && std::fgets(line, sizeof line, said)) {
            std::string const text(line);
            if (text.starts_with("listening on "))
                address = "http://" + text.substr(13, text.find_last_not_of("\r\n") - 12);
            else if (text.starts_with("set-up code: "))
                code = text.substr(13, text.find_last_not_of("\r\n") - 12);
            if (!address.empty() && !code.empty())
                break;
        }
        if (said)
            std::fclose(said);
        m_address = address;
        m_code = code;
    }

    std::string m_program;
    std::filesystem::path m_state;
    pid_t m_pid = 0;
    std::string m_address;
    std::string m_code;
};

enum class Stage {
    Opening,
    Asked,
    Typed,
    Found,
    Picked,
    Short,
    Fixed,
    Listed,
    Opened,
    Connecting,
    Released,
    Written,
    Arrived,
    Read,
    History,
    Sent,
    Switcher,
    LiveJoined,
    LiveBea,
    LiveTyped,
    Cut,
    Offline,
    Back,
    Done
};

struct NoKeep : wendle_remote::client::Keep {
    std::optional<std::string> load() override { return std::nullopt; }
    void store(std::optional<std::string>) override { }
};

constexpr char const* BEA_TEXT = "# From Bea\n\nWritten on the server by someone else.\n";
// A picture of one pixel.
constexpr char const* BEA_PICTURE = "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d49444154"
                                    "78da636460f85f0f0002870180eb47ba920000000049454e44ae426082";

constexpr char const* HERE_TEXT = "# From here\n\nWritten in this window.\n";
constexpr char const* OFFLINE_TEXT = "# While offline\n\nSaved while the server was down.\n";

// Whether the server holds "From here.md" with its text, asked as Bea. Each
// ask after the first is held by the server until something newer comes (or
// two seconds pass): the check waits on the push itself, up to the bound of a
// hung run.
bool server_holds_ours(std::string const& address, std::string const& vault, std::string const& token,
    std::string_view name = "From here.md", std::string_view text = HERE_TEXT)
{
    wendle_remote::client::Client bea(address, std::make_shared<NoKeep>());
    if (!bea.use_token(token))
        return false;
    Clock::time_point const start = Clock::now();
    std::optional<std::string> ours;
    std::uint64_t since = 0;
    for (bool first = true; first || seconds_since(start) < PATIENT; first = false) {
        auto listing = bea.changes(vault, since, std::chrono::seconds(first ? 0 : 2));
        if (!listing)
            return false;
        since = listing->seq;
        for (auto const& node : listing->nodes)
            if (node.name == name)
                ours = node.deleted ? std::nullopt : std::optional<std::string>(node.id);
        // A page's text may change without the note being listed again: read
        // it after every answer.
        if (ours) {
            auto bytes = bea.page(vault, *ours, std::nullopt);
            wendle_remote::page::Page page;
            if (bytes && page.import(*bytes) && page.text() == text)
                return true;
        }
    }
    return false;
}

// A request of the server's "/_test/" API; its JSON answer, or null.
nlohmann::json ask_the_server(std::string const& address, std::string const& what, nlohmann::json const& body)
{
    wendle_remote::client::Client raw(address, std::make_shared<NoKeep>());
    // The client asks under "/wendle/v1"; the test API lies beside it.
    auto answer = raw.raw("POST", "/../../_test/" + what, wendle_remote::client::Body::json(body.dump()), std::nullopt);
    if (!answer || answer->status != 200)
        return nullptr;
    return nlohmann::json::parse(answer->body, nullptr, false);
}

// A second person on the server, asked for through its "/_test/" API, writes
// a note and a picture into the vault the window has open, as their own
// computer's push would.
bool write_as_someone_else(std::string const& address, std::string const& vault, std::string& token)
{
    namespace proto = wendle_remote::proto;
    nlohmann::json const made = ask_the_server(address, "person", { { "name", "Bea" }, { "password", "pw" } });
    std::optional<std::string> answer;
    if (made.is_object() && made.contains("access") && made["access"].is_string())
        answer = made["access"].get<std::string>();
    if (!answer)
        return false;
    token = *answer;
    wendle_remote::client::Client bea(address, std::make_shared<NoKeep>());
    if (!bea.use_token(*answer))
        return false;
    std::string const note = "bea0000000000000000note";
    if (!bea.write_node(vault, note, { {}, "From Bea.md", proto::Kind::Page, {}, 0, {}, {}, {} }))
        return false;
    wendle_remote::page::Page text;
    text.set_text(BEA_TEXT);
    if (!bea.page_edits(vault, note, text.since("")))
        return false;
    auto bytes = wendle_shared::hex::decode(BEA_PICTURE);
    std::string const picture(bytes->begin(), bytes->end());
    std::string const hash = proto::hash(picture);
    if (!bea.put_file(vault, hash, picture))
        return false;
    return bea
        .write_node(vault, "bea0000000000000picture",
            { {}, "Bea.png", proto::Kind::File, hash, picture.size(), {}, uint32_t { 1 }, uint32_t { 1 } })
        .has_value();
}

constexpr char const* BEA_NOTE = "bea0000000000000000note";
constexpr char const* BEA_TYPES = "Bea was here. ";
constexpr char const* BEA_MORE = "She types on. ";
// Where Bea types: at the start of her note's body, under its heading.
constexpr size_t BODY_AT = std::string_view("# From Bea\n\n").size();
constexpr char const* HERE_TYPES = " Typed in the window.";
constexpr char const* AFTER_CUT = " After the cut.";

// Bea on her own computer, editing her note live over a socket of her own:
// her copy of the page, what arrives merged into it, what she types sent as
// frames with her caret after it. The socket is the thread's alone.
class LivePeer {
public:
    LivePeer(std::string address, std::string vault, std::string token)
        : m_address(std::move(address))
        , m_vault(std::move(vault))
        , m_token(std::move(token))
        , m_thread([this] { run(); })
    {
    }
    ~LivePeer()
    {
        m_stop = true;
        m_thread.join();
    }
    LivePeer(LivePeer const&) = delete;
    LivePeer& operator=(LivePeer const&) = delete;

    bool joined() const { return m_joined; }
    /// Sockets opened so far.
    int connections() const { return m_connections; }
    /// Carets from the window since the last connection.
    int carets() const { return m_carets; }
    std::string text() const
    {
        std::lock_guard held(m_lock);
        return m_page.text();
    }
    /// When the text first held `needle` since it was asked for (the thread
    /// notes the moment it merges it).
    void watch(std::string needle)
    {
        std::lock_guard held(m_lock);
        m_needle = std::move(needle);
        m_seen.reset();
    }
    std::optional<Clock::time_point> seen() const
    {
        std::lock_guard held(m_lock);
        return m_seen;
    }
    /// Types `words` at the start of the note's body.
    void type(std::string words)
    {
        std::lock_guard held(m_lock);
        m_typing.push_back(std::move(words));
    }

private:
    void run()
    {
        namespace proto = wendle_remote::proto;
        wendle_remote::client::Client client(m_address, std::make_shared<NoKeep>());
        if (!client.use_token(m_token))
            return;
        std::unique_ptr<wendle_remote::live::Socket> socket;
        while (!m_stop) {
            if (!socket) {
                m_joined = false;
                auto made = wendle_remote::live::connect(client, m_vault);
                if (auto* open = std::get_if<std::unique_ptr<wendle_remote::live::Socket>>(&made)) {
                    socket = std::move(*open);
                    ++m_connections;
                    m_carets = 0;
                    std::string version;
                    {
                        std::lock_guard held(m_lock);
                        version = m_page.version();
                    }
                    if (socket->send_text(
                            proto::write(proto::Up(proto::up::Join { BEA_NOTE, wendle_shared::hex::encode(version) }))))
                        socket.reset();
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                continue;
            }
            std::vector<std::string> sending;
            {
                std::lock_guard held(m_lock);
                for (std::string const& words : m_typing) {
                    std::string const before = m_page.version();
                    std::string text = m_page.text();
                    size_t const body = BODY_AT + words.size();
                    text.insert(BODY_AT, words);
                    m_page.set_text(text);
                    auto frame = proto::edit_frame(BEA_NOTE, m_page.since(before));
                    sending.push_back(*frame);
                    std::string const at = m_page.anchor(body);
                    sending.push_back(proto::write(proto::Up(proto::up::Caret {
                        BEA_NOTE, wendle_shared::hex::encode(at), wendle_shared::hex::encode(at) })));
                }
                m_typing.clear();
            }
            for (std::string const& out : sending) {
                bool const binary = !out.starts_with('{');
                if (binary ? socket->send_binary(out) : socket->send_text(out))
                    socket.reset();
                if (!socket)
                    break;
            }
            if (!socket)
                continue;
            auto got = socket->read();
            using Kind = wendle_remote::live::Incoming::Kind;
            if (got.kind == Kind::Closed) {
                socket.reset();
            } else if (got.kind == Kind::Binary) {
                if (auto frame = proto::split_frame(got.bytes); frame && frame->first == BEA_NOTE) {
                    std::lock_guard held(m_lock);
                    (void)m_page.import(frame->second);
                    if (!m_seen && !m_needle.empty() && m_page.text().find(m_needle) != std::string::npos)
                        m_seen = Clock::now();
                }
            } else if (got.kind == Kind::Text) {
                auto down = proto::read_down(got.bytes);
                if (down && std::holds_alternative<proto::down::Joined>(*down))
                    m_joined = true;
                if (down && std::holds_alternative<proto::down::Caret>(*down))
                    ++m_carets;
            }
        }
    }

    std::string m_address;
    std::string m_vault;
    std::string m_token;
    mutable std::mutex m_lock;
    wendle_remote::page::Page m_page;
    std::vector<std::string> m_typing;
    std::string m_needle;
    std::optional<Clock::time_point> m_seen;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_joined { false };
    std::atomic<int> m_connections { 0 };
    std::atomic<int> m_carets { 0 };
    std::thread m_thread;
};

class Driver final : public Staged<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup, ServerProgram* server)
        : Staged(std::move(inner), window, std::move(setup))
        , m_server(server)
    {
    }

private:
    wendle_app::remote::Connect const* dialog() const
    {
        auto const& pending = m_app->pending();
        auto const* c = pending ? std::get_if<wendle_app::app::pending::Connect>(&*pending) : nullptr;
        return c ? &c->state : nullptr;
    }

    gui::Id who(std::string_view part) const
    {
        std::string const host = m_server->address().substr(7);
        return gui::id::child(gui::id::make("connect-who" + host), part);
    }

    // Clicks the middle of what `id` is drawn as; false when it isn't drawn.
    bool click(gui::Context& ctx, gui::Id id, std::vector<std::string> then = {})
    {
        auto rect = drawn_at(ctx, id);
        if (!rect)
            return false;
        std::vector<std::string> hands { focus(), at(rect->center()), "click 1", "sleep 0.3" };
        hands.insert(hands.end(), then.begin(), then.end());
        m_hands.run(std::move(hands));
        return true;
    }

    fs::path record() const
    {
        std::string const folder = "127.0.0.1_" + m_server->address().substr(m_server->address().rfind(':') + 1);
        return m_notes.parent_path() / ".config/wendle/remote" / folder / m_team_id / "Team notes.wremote";
    }

    void step(gui::Context& ctx) override
    {
        auto const* c = dialog();
        switch (m_stage) {
        case Stage::Opening:
            if (!opened(10))
                return;
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette",
                "type --delay 40 '>Connect to a server'", "await listed >Connect to a server", "key Return",
                "sleep 0.5" });
            next(Stage::Asked);
            return;
        case Stage::Asked:
            if (!c && !waited(PATIENT))
                return;
            check(c != nullptr, "the palette opens \"Connect to a server\"");
            if (!c) {
                next(Stage::Done);
                return;
            }
            m_hands.run({ "type --delay 30 '" + m_server->address() + "'", "sleep 0.2", "key Return", "sleep 0.3" });
            next(Stage::Typed);
            return;
        case Stage::Typed:
            if (c && c->step == Step::Where && !waited(PATIENT))
                return;
            check(c && c->step == Step::Who, "the server answers and the dialog asks who signs in");
            if (!c || c->step != Step::Who || !c->info) {
                next(Stage::Done);
                return;
            }
            check(c->info->name == "Team server", "with the server's own name");
            next(Stage::Found);
            return;
        case Stage::Found:
            // Password is offered first; the second segment is the setup code.
            if (!click(ctx, gui::id::child(who("way"), 1)) && !waited(PATIENT))
                return;
            next(Stage::Picked);
            return;
        case Stage::Picked:
            if (c && c->way != wendle_app::remote::Way::SetupCode && !waited(PATIENT))
                return;
            check(c && c->way == wendle_app::remote::Way::SetupCode, "a click picks \"Setup code\"");
            m_hands.run({ "sleep 0.3", "type --delay 30 '" + m_server->code() + "'", "key Tab", "type 'a'", "key Tab",
                "type --delay 30 'a good password'", "key Return", "sleep 0.5" });
            next(Stage::Short);
            return;
        case Stage::Short:
            if (c && !c->problem && !waited(PATIENT))
                return;
            check(c && c->problem == "Name needs at least 2 characters.",
                "a name shorter than the server's rule is refused in its words");
            check(c && c->step == Step::Who && !c->busy, "and nothing is sent");
            screenshot(ctx, "signin");
            next(Stage::Fixed);
            return;
        case Stage::Fixed:
            if (!click(ctx, who("name"), { "key ctrl+a", "type 'Ann'", "key Return", "sleep 0.5" }) && !waited(PATIENT))
                return;
            next(Stage::Listed);
            return;
        case Stage::Listed:
            if (c && c->step != Step::Pick && !waited(PATIENT))
                return;
            check(c && c->step == Step::Pick, "signing up lists the vaults");
            if (!c || c->step != Step::Pick) {
                next(Stage::Done);
                return;
            }
            check(c->vaults.size() == 2, "both of the server's vaults");
            for (auto const& v : c->vaults) {
                if (v.name == "Team notes") {
                    m_team_id = v.id;
                    check(wendle_app::remote::vault_detail(v).starts_with("Editor"), "Team notes: Editor");
                } else {
                    check(wendle_app::remote::vault_detail(v).starts_with("Only to read"), "Handbook: only to read");
                }
            }
            screenshot(ctx, "vaults");
            // The vault's first look at its changes is held, so the window
            // stays connecting until the check has seen it.
            check(ask_the_server(m_server->address(), "fault",
                      { { "method", "GET" }, { "path", "/vaults/" + m_team_id + "/changes" }, { "hold", true } })
                      .is_object(),
                "the server is asked to hold the vault's first changes");
            next(Stage::Opened);
            return;
        case Stage::Opened: {
            // The row, then the button, as a person clicks them.
            if (m_picking < 2) {
                auto target = labelled(ctx, m_picking == 0 ? "Team notes" : "Open");
                if (!target && !waited(PATIENT))
                    return;
                ++m_picking;
                if (target)
                    m_hands.run({ focus(), at(target->center()), "click 1", "sleep 0.4" });
                began();
                return;
            }
            bool const kept = fs::is_regular_file(record());
            if (!kept && !waited(PATIENT))
                return;
            check(kept, "\"Open\" keeps the record at " + record().string());
            if (!kept)
                std::fprintf(stderr, "the dialog is %s; the window shows %s\n", c ? "still open" : "closed",
                    m_app->vault_path() ? m_app->vault_path()->c_str() : "no vault");
            if (kept)
                check(read_file(record()).find("\"vault\": \"" + m_team_id + "\"") != std::string::npos,
                    "naming the vault picked");
            if (!kept) {
                next(Stage::Done);
                return;
            }
            next(Stage::Connecting);
            return;
        }
        case Stage::Connecting: {
            wendle_fs::Synced* synced = m_app->storage() ? m_app->storage()->as_synced() : nullptr;
            bool const connecting = synced && m_app->vault_path() == record()
                && synced->state() == wendle_fs::SyncState(wendle_fs::sync_state::Connecting {});
            bool const open = drawn_at(ctx, gui::id::make(wendle_ui::sidebar::VAULT_POPOVER)).has_value();
            if (connecting && !c && !open && !m_switcher_asked) {
                m_switcher_asked = click(ctx, gui::id::make("sb-vault"));
                return;
            }
            if (waiting_for(connecting && open && !m_hands.busy()))
                return;
            check(connecting, "the vault opens connecting while the server holds its first answer");
            check(open, "the vault switcher opens");
            std::string const words = synced ? wendle_ui::sidebar::sync_words(synced->state(), synced->kept()) : "";
            check(words == "Connecting", "and says \"Connecting\": " + words);
            screenshot(ctx, "connecting");
            m_switcher_asked = false;
            next(Stage::Released);
            return;
        }
        case Stage::Released: {
            // Let go only once the vault asked: a fault left waiting would
            // hold a later request instead.
            nlohmann::json const held = ask_the_server(m_server->address(), "held", nlohmann::json::object());
            bool const asked = held.is_object() && held.value("held", 0) == 1;
            if (waiting_for(asked))
                return;
            check(asked, "the vault's first look at its changes is what the server holds");
            nlohmann::json const released = ask_the_server(m_server->address(), "release", nlohmann::json::object());
            check(released.is_object() && released.value("released", 0) == 1, "the server lets it go");
            m_hands.run({ focus(), "key Escape", "sleep 0.3" });
            next(Stage::Written);
            return;
        }
        case Stage::Written:
            if (waiting_for(m_app->vault_path() == record() && !m_hands.busy()
                    && !drawn_at(ctx, gui::id::make(wendle_ui::sidebar::VAULT_POPOVER))))
                return;
            if (!m_writer.joinable()) {
                check(m_app->vault_path() == record(), "the vault opens in the window");
                m_writer = std::thread(
                    [this] { m_wrote = write_as_someone_else(m_server->address(), m_team_id, m_bea) ? 1 : -1; });
                return;
            }
            if (waiting_for(m_wrote != 0))
                return;
            check(m_wrote == 1, "a second person writes a note and a picture on the server");
            m_writer.join();
            m_wrote_at = Clock::now();
            next(m_wrote == 1 ? Stage::Arrived : Stage::Done);
            return;
        case Stage::Arrived: {
            bool const both = labelled(ctx, "From Bea") && labelled(ctx, "Bea.png");
            if (waiting_for(both))
                return;
            double const took = seconds_since(m_wrote_at);
            check(both, "the sidebar shows the note and the picture written on the server");
            // How soon is a figure for the reader, not a check: a loaded machine
            // may take longer and the pull is still right.
            std::printf("arrived %.2f s after it was written\n", took);
            screenshot(ctx, "pulled");
            if (auto row = labelled(ctx, "From Bea"))
                m_hands.run({ focus(), at(row->center()), "click 1", "sleep 0.4" });
            next(Stage::Read);
            return;
        }
        case Stage::Read: {
            bool const shown = m_app->front_text() == BEA_TEXT;
            if (waiting_for(shown))
                return;
            check(shown, "the note opens with the text written on the server");
            m_hands.run({ focus(), "key ctrl+p", "await palette", "type --delay 40 '>Toggle history'",
                "await listed >Toggle history", "key Return", "sleep 0.5" });
            next(Stage::History);
            return;
        }
        case Stage::History: {
            bool listed = false;
            if (wendle_fs::Synced* synced = m_app->storage() ? m_app->storage()->as_synced() : nullptr) {
                auto versions = synced->versions(*wendle_fs::path::VPath::parse("From Bea.md"));
                listed = versions && std::ranges::any_of(*versions, [](auto const& v) { return v.author == "Bea"; });
            }
            bool const shown = m_app->shown_panel() == "history";
            // The panel's first row: the version the server sent.
            bool const drawn = drawn_at(ctx, gui::id::child(gui::id::make("history-version"), 0)).has_value();
            if (waiting_for(listed && shown && drawn))
                return;
            check(shown, "\"Toggle history\" opens the history panel");
            check(listed, "the note's versions are listed with their author, Bea");
            check(drawn, "and the panel shows the version");
            screenshot(ctx, "history");
            // A note saved here goes to the server by itself.
            check(
                m_app->storage() && m_app->storage()->write(*wendle_fs::path::VPath::parse("From here.md"), HERE_TEXT),
                "a note is saved in the remote vault");
            m_checker
                = std::thread([this] { m_sent = server_holds_ours(m_server->address(), m_team_id, m_bea) ? 1 : -1; });
            next(Stage::Sent);
            return;
        }
        case Stage::Sent: {
            if (waiting_for(m_sent != 0))
                return;
            m_checker.join();
            check(m_sent == 1, "the note written here reaches the server with its text");
            check(click(ctx, gui::id::make("sb-vault")), "the vault button is drawn");
            next(Stage::Switcher);
            return;
        }
        case Stage::Switcher: {
            wendle_fs::Synced* synced = m_app->storage() ? m_app->storage()->as_synced() : nullptr;
            bool const up = synced && synced->state() == wendle_fs::SyncState(wendle_fs::sync_state::UpToDate {});
            bool const open = drawn_at(ctx, gui::id::make(wendle_ui::sidebar::VAULT_POPOVER)).has_value();
            if (waiting_for(up && open))
                return;
            check(open, "the vault switcher opens");
            check(up, "and says the vault is up to date");
            screenshot(ctx, "sent");
            m_peer.emplace(m_server->address(), m_team_id, m_bea);
            m_hands.run({ focus(), "key Escape", "sleep 0.3" });
            next(Stage::LiveJoined);
            return;
        }
        case Stage::LiveJoined: {
            // Her note is the window's front tab since it was read.
            bool const ready = m_peer->joined() && m_peer->text() == BEA_TEXT && m_app->front_text() == BEA_TEXT
                && !drawn_at(ctx, gui::id::make(wendle_ui::sidebar::VAULT_POPOVER));
            if (waiting_for(ready))
                return;
            check(ready, "Bea joins her note live, holding what the window holds");
            auto column = labelled(ctx, "Written on the server by someone else.");
            gui::Pos2 const into = column ? column->center() : gui::Pos2 { 700.0f, 300.0f };
            m_hands.run({ focus(), at(into), "click 1", "sleep 0.3", "key ctrl+End", "sleep 0.2" });
            next(Stage::LiveBea);
            return;
        }
        case Stage::LiveBea: {
            // Looked at every frame while the hands rest: when her words
            // show is measured here.
            if (!m_typed_at) {
                m_peer->type(BEA_TYPES);
                m_typed_at = Clock::now();
                return;
            }
            bool const theirs_here = m_app->front_text().value_or("").find(BEA_TYPES) == BODY_AT;
            if (waiting_for(theirs_here))
                return;
            double const took = seconds_since(*m_typed_at);
            check(theirs_here, "the window shows what Bea typed");
            // How soon is a figure for the reader (half a second is the aim),
            // not a check: a loaded machine may take longer and the edit is
            // still right.
            std::printf("Bea's words showed %.3f s after she typed them\n", took);
            // Both type at once: the window at the end, Bea at the start.
            m_peer->watch(HERE_TYPES);
            m_hands.run({ focus(), std::string("type --delay 15 '") + HERE_TYPES + "'" });
            m_peer->type(BEA_MORE);
            next(Stage::LiveTyped);
            return;
        }
        case Stage::LiveTyped: {
            std::string const here = m_app->front_text().value_or("");
            std::string const theirs = m_peer->text();
            if (!m_typing_done)
                m_typing_done = Clock::now();
            std::optional<std::size_t> caret;
            if (wendle_app::app::Tab const* tab = m_app->front_tab(); tab && tab->editor) {
                for (wendle_editor::Peer const& peer : tab->editor->peers) {
                    if (peer.name == "Bea")
                        caret = peer.head;
                }
            }
            std::string const start = std::string(BEA_MORE) + BEA_TYPES;
            std::size_t const after = BODY_AT + std::string_view(BEA_MORE).size();
            bool const started = here.find(start) == BODY_AT;
            bool const ours_there = theirs.find(HERE_TYPES) != std::string::npos;
            bool const done = started && ours_there && caret == after && here == theirs;
            if (waiting_for(done))
                return;
            // The hands rest from the frame after the last key: Bea may
            // have it already.
            auto const seen = m_peer->seen();
            double const took
                = seen ? std::chrono::duration<double>(*seen - *m_typing_done).count() : seconds_since(*m_typing_done);
            check(started, "the window shows what Bea typed meanwhile");
            check(ours_there, "Bea sees what the window typed");
            std::printf("Bea had the window's words %.3f s after the last key\n", took);
            check(caret == after, "Bea's caret stands where she typed");
            check(here == theirs, "and the two texts are equal");
            screenshot(ctx, "live");
            // The server cuts every live socket; the window types on.
            m_connections = m_peer->connections();
            check(ask_the_server(m_server->address(), "live_drop", { { "vault", m_team_id } }).is_object(),
                "the server cuts the live sockets");
            m_hands.run({ focus(), std::string("type --delay 15 '") + AFTER_CUT + "'" });
            next(Stage::Cut);
            return;
        }
        case Stage::Cut: {
            std::string const here = m_app->front_text().value_or("");
            std::string const theirs = m_peer->text();
            bool const back = m_peer->connections() > m_connections && m_peer->carets() > 0;
            bool const kept = here.find(AFTER_CUT) != std::string::npos && here == theirs;
            if (waiting_for(back && kept && !m_hands.busy()))
                return;
            check(back, "both come back on new sockets, the window's caret reaching Bea again");
            check(kept, "nothing typed during the cut is lost: both hold the same text");
            screenshot(ctx, "cut");
            // The server goes down; a note is saved meanwhile.
            m_server->stop();
            check(m_app->storage()
                    && m_app->storage()->write(*wendle_fs::path::VPath::parse("While offline.md"), OFFLINE_TEXT),
                "a note is saved while the server is down");
            next(Stage::Offline);
            return;
        }
        case Stage::Offline: {
            wendle_fs::Synced* synced = m_app->storage() ? m_app->storage()->as_synced() : nullptr;
            bool const offline
                = synced && std::holds_alternative<wendle_fs::sync_state::Offline>(synced->state()) && !m_hands.busy();
            bool const open = drawn_at(ctx, gui::id::make(wendle_ui::sidebar::VAULT_POPOVER)).has_value();
            if (offline && !open && !m_switcher_asked) {
                m_switcher_asked = click(ctx, gui::id::make("sb-vault"));
                return;
            }
            if (waiting_for(offline && open))
                return;
            check(offline, "the vault goes offline");
            std::string const words = synced ? wendle_ui::sidebar::sync_words(synced->state(), synced->kept()) : "";
            check(words.starts_with("Offline") && words.ends_with(" kept"),
                "the switcher says so with the pages kept: " + words);
            screenshot(ctx, "offline");
            m_server->restart();
            next(Stage::Back);
            return;
        }
        case Stage::Back: {
            wendle_fs::Synced* synced = m_app->storage() ? m_app->storage()->as_synced() : nullptr;
            bool const up = synced && synced->state() == wendle_fs::SyncState(wendle_fs::sync_state::UpToDate {});
            bool const open = drawn_at(ctx, gui::id::make(wendle_ui::sidebar::VAULT_POPOVER)).has_value();
            if (!m_checker.joinable() && up) {
                m_sent = 0;
                m_checker = std::thread([this] {
                    m_sent = server_holds_ours(m_server->address(), m_team_id, m_bea, "While offline.md", OFFLINE_TEXT)
                        ? 1
                        : -1;
                });
            }
            if (waiting_for(up && open && m_sent != 0))
                return;
            check(up, "the server back, the switcher says the vault is up to date");
            if (m_checker.joinable())
                m_checker.join();
            check(m_sent == 1, "and the note saved while it was down is on the server");
            screenshot(ctx, "back");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    ServerProgram* m_server;
    std::string m_team_id;
    bool m_switcher_asked = false;
    int m_picking = 0;
    std::thread m_writer;
    std::atomic<int> m_wrote { 0 };
    Clock::time_point m_wrote_at;
    std::string m_bea;
    std::thread m_checker;
    std::atomic<int> m_sent { 0 };
    std::optional<LivePeer> m_peer;
    std::optional<Clock::time_point> m_typed_at;
    std::optional<Clock::time_point> m_typing_done;
    int m_connections = 0;

public:
    ~Driver() override
    {
        if (m_writer.joinable())
            m_writer.join();
        if (m_checker.joinable())
            m_checker.join();
    }
};

int run_check(Arguments const& args)
{
    wendle_test::TempDir const kept;
    ServerProgram server(args.get("--server"), kept.path());
    check(!server.address().empty() && !server.code().empty(), "the test server says where it listens and its code");
    if (server.address().empty())
        return outcome();
    Home const home(args.get("--vault"), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    return run_checks(
        driven_by<Driver>(
            Stepped::Setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true }, &server),
        TOP_LEFT);
}

} // namespace connect_checks

int wendle_check::connect_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks connect OUT-PREFIX --theme dark|light --vault FIXTURE --server PROGRAM",
            .own_display = connect_checks::OWN_DISPLAY },
        connect_checks::run_check);
}
