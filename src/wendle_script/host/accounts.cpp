/*
 * Turns a script's fetch or sign-in into a job for another thread, and answers at once what needs
 * no waiting. What a job needs is taken out of the Host through `with`, so nothing goes back to
 * the Host's fields while the job runs. Fetching and signing in both end in `start`, which takes
 * the callback and gives the id that the job carries. `Host::signing_in` is the state that
 * sign-ins share: while it is set, another one is refused, whichever account it names.
 */
#include "wendle_script/host/accounts.hpp"

#include "wendle_script/host/data.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/net/jobs.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace wendle_script::host {

namespace {

    using wendle_plugin::manifest::AccountSpec;
    using wendle_plugin::permission::Permission;

    std::string no_account(std::string_view id)
    {
        return fmt::format("its manifest has no account \u201c{}\u201d", id);
    }

    std::optional<AccountSpec> account_of(std::string_view id)
    {
        return with([&](Host& host) -> std::optional<AccountSpec> {
            // Ids match exactly. The spec is returned by value, so callers can go on using it
            // after `with` has ended.
            auto const found = std::ranges::find(host.accounts, id, &AccountSpec::id);
            return found == host.accounts.end() ? std::nullopt : std::optional(*found);
        });
    }

    std::string joined(std::vector<std::string> const& sites)
    {
        std::string out;
        // The comma goes before each site but the first: {"a", "b"} gives "a, b", and an empty
        // list gives an empty text.
        for (std::string const& site : sites)
            out += (out.empty() ? "" : ", ") + site;
        return out;
    }

    /// The gate's refusal of `url` without its query and fragment, which
    /// decide nothing there and may carry what the script means to keep to
    /// itself: the refusal reaches the plugin's log.
    std::string refusal(wendle_plugin::grants::Gate const& gate, std::string const& url, std::string why)
    {
        // An address ending in "/x?k=1#p" is cut at the "?", and one without either sign keeps the
        // refusal it came with.
        std::size_t const cut = url.find_first_of("?#");
        if (cut == std::string::npos)
            return why;
        // The gate words its refusal from the address it is given, so it is asked again with the
        // short one. Should the short one pass, the first reason stands.
        auto const bare = gate.check_url(url.substr(0, cut));
        return bare ? why : bare.error();
    }

} // namespace

rune::Result<void, std::string> net_fetch(rune::Value const& value, rune::Value callback)
{
    auto plain = values::from_rune_at(value, 0);
    if (!plain)
        return fail(std::move(plain).error());
    auto request = net::Request::from_value(*plain);
    if (!request)
        return fail(std::move(request.error()));

    // The request, account and id start out empty and are filled in below as each is settled. The
    // checks ask the job's own gate, so they and the job go by the same one.
    net::FetchJob job = with([](Host& host) {
        return net::FetchJob { host.inbox.clone(), host.gate, host.keychain, {}, std::nullopt, 0, host.reach };
    });
    auto const target = job.gate.check_url(request->url);
    if (!target)
        return fail(refusal(job.gate, request->url, target.error()));
    // A fetch that names no account skips this block. The permission is asked for before the
    // account is looked up, so a plugin without it hears about the permission, even for an id that
    // doesn't exist.
    if (request->account) {
        std::string const& id = *request->account;
        if (std::optional<std::string> refused = job.gate.check(Permission::Accounts))
            return fail(std::move(*refused));
        job.account = account_of(id);
        if (!job.account)
            return fail(no_account(id));
        if (!job.account->sends_token_to(*target))
            return fail(fmt::format("account \u201c{}\u201d's token goes only to {}: name {} in the account's hosts",
                id, joined(job.account->token_sites()), target->host));
    }
    // The last step that can refuse the call: no early return follows, so a request that got an id
    // goes on to the pool.
    auto id = start(std::move(callback));
    if (!id)
        return fail(std::move(id).error());
    job.id = *id;
    job.request = std::move(*request);
    // The pool keeps copies of its jobs; the channel's sender is one of a
    // kind, so the job travels behind one pointer.
    auto held = std::make_shared<net::FetchJob>(std::move(job));
    // Copies of the closure share the one job, and running it moves the job out, so it can be run
    // only once.
    net::spawn([held] { net::run(std::move(*held)); });
    return {};
}

rune::Result<void, std::string> accounts_sign_in(std::string_view id, rune::Value callback)
{
    std::optional<AccountSpec> account = account_of(id);
    if (!account)
        return fail(no_account(id));
    // Both are read in one visit to the Host, but a running sign-in is reported only after the
    // permission and the addresses have passed.
    auto [gate, busy] = with([](Host& host) { return std::pair(host.gate, host.signing_in.has_value()); });
    if (std::optional<std::string> refused = gate.check(Permission::Accounts))
        return fail(std::move(*refused));
    for (std::string const* address : { &account->authorize_url, &account->token_url })
        if (auto const checked = gate.check_url(*address); !checked)
            return fail(checked.error());
    if (busy)
        return fail("it's signing in already: the browser is waiting");

    auto flow = wendle_plugin::oauth::Flow::start();
    if (!flow)
        return fail(flow.error().message());
    wendle_plugin::oauth::Request asked { account->authorize_url, account->client_id, account->scopes, {} };
    for (auto const& [name, value] : account->params)
        asked.params.emplace_back(name, value);
    // Built here because the flow is moved into the job further down, while the address is sent
    // only at the very end.
    std::string const address = flow->authorize_url(asked);

    // Listed before the browser opens, so removing the plugin finds the
    // entry whatever happens to the sign-in later.
    std::string const secret = net::account_secret(account->id);
    if (auto listed = save([&](wendle_plugin::store::Store& store) -> wendle_shared::Result<void> {
            store.secrets.insert(secret);
            return wendle_shared::ok();
        });
        !listed)
        return listed;

    auto request = start(std::move(callback));
    if (!request)
        return fail(std::move(request).error());

    auto [job, starter] = with([&](Host& host) {
        return std::pair(net::SignInJob { host.inbox.clone(), gate, *account, std::move(*flow), host.keychain,
                             host.store_path.parent_path(), *request, host.reach,
                             host.sign_in_wait.value_or(net::SIGN_IN_WAIT), net::system_seconds },
            host.sign_in_thread);
    });
    // The thread comes first: a sign-in that can't wait for its answer
    // opens no browser.
    std::optional<std::string> const why = starter ? starter(std::move(job)) : net::start_sign_in(std::move(job));
    if (why) {
        (void)finished(*request);
        return fail(fmt::format("couldn't start signing in: {}", *why));
    }
    // Set only once the thread has started, so a failed start doesn't make the next attempt look
    // busy.
    with([&](Host& host) { host.signing_in = *request; });
    send(from_script::SignIn { account->name, address });
    return {};
}

bool accounts_signed_in(std::string_view account)
{
    auto [plugin, keychain] = with([](Host& host) { return std::pair(host.plugin.text(), host.keychain); });
    return net::signed_in(plugin, std::move(keychain), account);
}

rune::Result<void, std::string> accounts_sign_out(std::string_view id)
{
    std::optional<AccountSpec> const account = account_of(id);
    if (!account)
        return fail(no_account(id));
    wendle_plugin::secrets::Secrets const secrets
        = with([](Host& host) { return wendle_plugin::secrets::Secrets(host.plugin, host.keychain); });
    std::string const secret = net::account_secret(account->id);
    // The removal runs as the store's change: when it fails, `save` fails with it, and the Host's
    // copy of the store isn't replaced.
    return save([&](wendle_plugin::store::Store& store) { return secrets.remove(store, secret); });
}

} // namespace wendle_script::host
