// Remote vault servers from the application's side: the connect dialog's
// answers and results, the requests on workers, the keychain sign-ins are
// kept in, vault records under the configuration folder, and signing out.

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/vaults_steps.hpp"
#include "wendle_app/keychain.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_remote/remote.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace client = wendle_remote::client;
using remote::Connect;
using remote::Done;
using wendle_ui::notices::Kind;

namespace {

    // What a sign-in job takes along: overwritten when the job goes.
    struct Typed {
        std::string name;
        std::string password;
        std::string token;
        // Declaring a destructor takes the implicit move away, so building a shared `Typed` from a
        // temporary copies the strings; the temporary then wipes its own password and token as it
        // goes. The name isn't wiped.
        ~Typed()
        {
            remote::wipe(password);
            remote::wipe(token);
        }
    };

    std::string trimmed(std::string const& text)
    {
        return std::string(wendle_shared::utf8::trim(text));
    }

    std::optional<std::string> problem_of(Done const& done)
    {
        // Every kind of `Done` has an `outcome` that is either its result, at index 0, or a string
        // saying what went wrong. Reading the string here lets `finish_remote` deal with failure
        // once, before it looks at which kind came.
        return std::visit(
            [](auto const& d) -> std::optional<std::string> {
                if (auto const* text = std::get_if<std::string>(&d.outcome))
                    return *text;
                return std::nullopt;
            },
            done);
    }

} // namespace

/// Opens the "Connect to a server" dialog at its first step.
void WendleApp::connect()
{
    // When the open vault is itself a remote one, its server's address is filled in beforehand; a
    // record that can't be read just leaves the field empty.
    Connect state;
    if (m_vault_path && is_remote_record(*m_vault_path)) {
        if (auto record = wendle_remote::remote::Remote::read(*m_vault_path))
            state.typed = record->server;
    }
    // An answer still on its way belongs to an earlier dialog: without its receiver it can't reach
    // the new one.
    m_remotes.receiver.reset();
    set_pending(pending::Connect { std::move(state) });
    trace("connect");
}

/// Acts on the connect dialog's answer code.
void WendleApp::connect_answer(int answer)
{
    auto* pending = m_pending ? std::get_if<pending::Connect>(&*m_pending) : nullptr;
    if (!pending)
        return;
    Connect& c = pending->state;
    // Answer 2 closes the dialog at any step. Answer 1 closes it only at the first step; at `Who`
    // it goes back to `Where`, and at `Pick` it does nothing.
    if (answer == 2 || (answer == 1 && c.step == Connect::Step::Where)) {
        m_pending.reset();
        m_remotes.receiver.reset();
        trace("connect closed");
        return;
    }
    c.problem.reset();
    switch (c.step) {
    case Connect::Step::Where: {
        std::string const address = trimmed(c.typed);
        if (address.empty()) {
            c.problem = "Type the server's address, or paste an invite link.";
            return;
        }
        // Kept in the state because it decides the next step too: with an invite, `Who` joins with
        // a name and password whatever `c.way` says, and a kept sign-in isn't used to skip that
        // step.
        c.invite = client::invite_code(address);
        c.busy = true;
        ask_server(address, [](client::Client& server) { return remote::find(server); });
        return;
    }
    case Connect::Step::Who: {
        if (answer == 1) {
            c.step = Connect::Step::Where;
            return;
        }
        // Name and token lose the spaces around them, as pasted text often has some; the password
        // is taken exactly as typed. The jobs below share this one copy, which is wiped when the
        // last of them goes.
        auto typed = std::make_shared<Typed>(Typed { trimmed(c.name), c.password, trimmed(c.token) });
        std::optional<std::string> problem;
        if (c.invite) {
            if (typed->name.empty())
                problem = "Pick a name to go by.";
            else
                problem = c.problem_with(typed->name, typed->password, true);
        } else if (c.way == remote::Way::SetupCode) {
            if (typed->token.empty() || typed->name.empty() || typed->password.empty())
                problem = "The setup code, a name and a password, all three.";
            else
                problem = c.problem_with(typed->name, typed->password, true);
        } else if (c.way == remote::Way::Token) {
            if (typed->token.empty())
                problem = "Paste the token you were given.";
        } else {
            if (typed->name.empty() || typed->password.empty())
                problem = "Your name and password, both.";
            else
                problem = c.problem_with(typed->name, typed->password, false);
        }
        if (problem) {
            c.problem = std::move(problem);
            return;
        }
        wendle_remote::proto::Device const device = remote::device(m_device_id);
        c.busy = true;
        if (c.invite) {
            ask_server(c.server, [typed, device, code = *c.invite](client::Client& server) {
                return remote::join(server, code, typed->name, typed->password, device);
            });
        } else {
            ask_server(c.server, [typed, device, way = c.way](client::Client& server) {
                return remote::sign_in(server, way, typed->name, typed->password, typed->token, device);
            });
        }
        return;
    }
    case Connect::Step::Pick:
        // The range check also covers an empty list: with no vaults, `chosen` 0 is not below size
        // 0, so the answer opens nothing.
        if (answer == 0 && c.chosen < c.vaults.size()) {
            // Copied, not referenced: `c` lives inside `m_pending`, so the reset below destroys it
            // along with its vault list.
            std::string const server = c.server;
            wendle_remote::proto::VaultInfo const vault = c.vaults[c.chosen];
            m_pending.reset();
            open_server_vault(server, vault);
        }
        return;
    }
}

/// Applies the result of the server request in flight, when it came.
void WendleApp::take_remote()
{
    if (!m_remotes.receiver)
        return;
    // Polling has three ends: still waiting, an answer, or a sender that went without one. The
    // last falls through to the bottom.
    auto polled = m_remotes.receiver->poll();
    if (std::holds_alternative<Receiver<Done>::Waiting>(polled))
        return;
    if (auto* done = std::get_if<Done>(&polled)) {
        // The worker fills this slot before it sends, so it is read only once the answer is here.
        // It stays null when the client was already known or no worker started. Keeping the client
        // must come before `finish_remote`, which may ask the same server again: that request
        // looks the client up by address and puts a new slot in `m_remotes.made`.
        if (auto made = std::exchange(m_remotes.made, nullptr); made && *made)
            (void)m_remotes.servers.keep(std::move(*made));
        finish_remote(std::move(*done));
        return;
    }
    // The worker ended without an answer: stop waiting for one.
    m_remotes.receiver.reset();
    if (auto* pending = m_pending ? std::get_if<pending::Connect>(&*m_pending) : nullptr)
        pending->state.busy = false;
}

/// Applies one request's result to the connect dialog.
void WendleApp::finish_remote(Done done)
{
    // Dropped first, since a `Found` result below may start the next request, whose new receiver
    // must stay in place.
    m_remotes.receiver.reset();
    auto* pending = m_pending ? std::get_if<pending::Connect>(&*m_pending) : nullptr;
    if (!pending) {
        trace("remote result dropped");
        return;
    }
    Connect& c = pending->state;
    c.busy = false;
    if (auto problem = problem_of(done)) {
        c.problem = std::move(problem);
        // At `Where` with `info` set, the server was found but the listing that followed failed,
        // for example because the kept sign-in no longer works. The dialog moves on to `Who` to
        // ask for a sign-in, with the problem showing, and falls back to the first way offered if
        // the current one isn't among them.
        if (c.step == Connect::Step::Where && c.info) {
            c.step = Connect::Step::Who;
            std::vector<remote::Way> const ways = c.ways();
            if (std::ranges::find(ways, c.way) == ways.end())
                c.way = ways.front();
        }
        trace("connect problem " + *c.problem);
        return;
    }
    std::visit(
        [&](auto& d) {
            using D = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<D, remote::done::Found>) {
                auto& [address, info] = std::get<0>(d.outcome);
                c.server = address;
                c.info = std::move(info);
                // A server that already knows this computer needs no sign-in: the vaults are asked
                // for straight away. The step stays `Where` meanwhile, and `busy`, cleared above,
                // is set again.
                if (!c.invite && d.signed_in) {
                    c.busy = true;
                    ask_server(address, [](client::Client& server) { return remote::list(server); });
                    return;
                }
                c.step = Connect::Step::Who;
                c.way = c.ways().front();
            } else if constexpr (std::is_same_v<D, remote::done::Listed>) {
                auto& vaults = std::get<0>(d.outcome);
                c.forget_secrets();
                // A single vault leaves nothing to choose and opens at once; none or several lead
                // to the `Pick` step.
                if (vaults.size() == 1) {
                    std::string const server = c.server;
                    wendle_remote::proto::VaultInfo const vault = vaults.front();
                    m_pending.reset();
                    open_server_vault(server, vault);
                    return;
                }
                c.vaults = std::move(vaults);
                c.chosen = 0;
                c.step = Connect::Step::Pick;
            } else {
                // The visitor is compiled for each alternative of `Done`, so adding a fourth kind
                // fails to build here until it gets a branch of its own.
                static_assert(std::is_same_v<D, remote::done::Joined>);
                std::string const server = c.server;
                wendle_remote::proto::VaultInfo const vault = std::get<0>(d.outcome);
                m_pending.reset();
                open_server_vault(server, vault);
            }
        },
        done);
}

/// Runs `job` with the client of `address` on a worker; its result is
/// the one the dialog waits for.
void WendleApp::ask_server(std::string const& address, ServerJob job)
{
    // A new client reads its sign-in from the keychain, which may be locked
    // or slow to answer: the worker makes it, never the window.
    auto server = m_remotes.servers.known(address);
    auto made = std::make_shared<std::shared_ptr<client::Client>>();
    // Shared with the worker, which puts a client it had to make here; `take_remote` collects it
    // with the answer.
    m_remotes.made = made;
    auto [sender, receiver] = one_shot<Done>();
    m_remotes.receiver.emplace(std::move(receiver));
    auto work = [server, made, address = std::string(address), keychain = server_keychain(), instance = m_launch.multi,
                    job = std::move(job), repaint = m_repaint,
                    sender = std::make_shared<Sender<Done>>(std::move(sender))]() mutable {
        if (!server) {
            *made = remote::Servers::make(address, std::move(keychain), instance);
            server = *made;
        }
        Done done = job(*server);
        // The worker gives up its own reference before answering, so this variable no longer holds
        // the client once the window has the result.
        server.reset();
        (void)sender->send(std::move(done));
        if (repaint)
            repaint->request();
    };
    trace("ask " + client::tidy_address(address));
    if (spawn(std::move(work)))
        return;
    // Nothing will answer: the dialog shows why at once, as for a request
    // that failed.
    auto [failed, heard] = one_shot<Done>();
    (void)failed.send(remote::done::Listed { std::string("Couldn't reach the server: no worker could be started") });
    // An already answered pair takes the place of the receiver set above, so the failure arrives
    // through `take_remote` like any other. `Listed` is only its carrier: `finish_remote` reads
    // the string before it looks at the kind.
    m_remotes.receiver.emplace(std::move(heard));
}

/// The keychain of server sign-ins: a preview's own, else the system's.
std::shared_ptr<remote::Keychain> WendleApp::server_keychain()
{
    if (m_harness.preview) {
        // Made once and then shared, so what one request of the preview stores is there for the
        // next.
        if (!m_remotes.preview_keychain)
            m_remotes.preview_keychain = std::make_shared<wendle_plugin::secrets::MemoryKeychain>();
        return m_remotes.preview_keychain;
    }
    // A problem the keychain met earlier is told here, on the next use. This touches the window's
    // state, so `ask_server` calls it while building the job, not inside the worker.
    if (auto lazy = std::dynamic_pointer_cast<keychain::Lazy>(m_keychain)) {
        if (auto problem = lazy->take_problem())
            flash(*problem, m_now);
    }
    return m_keychain;
}

/// Keeps the listed vault as a record file and switches to it.
void WendleApp::open_server_vault(std::string const& server, wendle_remote::proto::VaultInfo const& vault)
{
    std::optional<fs::path> const base = m_harness.preview_data ? m_harness.preview_data : m_config_dir;
    if (!base) {
        flash("There's no config folder to keep a remote vault in", m_now);
        trace("flash There's no config folder to keep a remote vault in");
        return;
    }
    auto place = wendle_remote::remote::Remote::place(*base / "remote", server, vault.id, vault.name);
    if (!place) {
        VaultsSteps::post_notice(
            *this, Kind::Error, "That vault couldn't be kept on this computer", place.error().message());
        return;
    }
    std::error_code error;
    // A record already there is left as it is; only a missing one is written, with its last field
    // empty.
    if (!fs::is_regular_file(*place, error)) {
        wendle_remote::remote::Remote const record { server, vault.id, vault.name, {} };
        if (auto written = record.write(*place); !written) {
            VaultsSteps::post_notice(
                *this, Kind::Error, "That vault couldn't be kept on this computer", written.error().message());
            return;
        }
    }
    // Reached only with a record file in place, as the vault is opened through that path.
    set_vault(*place);
}

/// Signs out of the open remote vault's server.
void WendleApp::sign_out_remote()
{
    if (!m_vault_path || !is_remote_record(*m_vault_path))
        return;
    auto record = wendle_remote::remote::Remote::read(*m_vault_path);
    if (!record)
        return;
    auto server = m_remotes.servers.client(record->server, server_keychain(), m_launch.multi);
    // The server's answer changes nothing here: the kept sign-in goes either way.
    auto job = [server]() { (void)server->sign_out(); };
    // `job` is passed as a copy so that it can still be called here: without a worker the sign-out
    // runs on this thread, and the window waits for it.
    if (!spawn(job))
        job();
    // Set without waiting for the worker, so the message below may show before the sign-out has
    // finished.
    m_remotes.signed_out_of = client::host(record->server);
    std::string const toast = fmt::format("Signed out of {}", client::host(record->server));
    trace("flash " + toast);
    flash(toast, m_now);
}

} // namespace wendle_app::app
