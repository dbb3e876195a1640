/*
 * Turns a service's token answer into stored tokens and hands them out as Authorization values.
 * The tokens go through one chain: exchange posts the grant and reads the answer, to_text writes
 * it for the keychain, and parse reads it back for authorization. A fetch job asks authorization
 * for a header before it sends its request; a sign-in job waits for the code, exchanges it and
 * stores the result. Refreshes share a process-wide table of locks, one for each pair of plugin
 * and account. Both kinds of job end in an outcome sent to the script's inbox.
 */
#include "wendle_script/net/tokens.hpp"
#include "wendle_script/net/jobs.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <pthread.h>

#include <chrono>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/oauth.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_script/net/agent.hpp"
#include "wendle_script/script.hpp"

namespace wendle_script::net {

namespace {

    using Json = nlohmann::json;

    std::string dumped(Json const& value)
    {
        // A text that isn't UTF-8 is written with replacement characters
        // rather than thrown out of a pool thread.
        return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }

    /// "+" then digits only, within 64 bits.
    std::optional<std::uint64_t> lifetime(std::string_view text)
    {
        // The plus is optional: "+3600" and "3600" both give 3600, while "", "+", "-1" and "36.5"
        // give none.
        if (text.starts_with('+'))
            text.remove_prefix(1);
        if (text.empty())
            return std::nullopt;
        std::uint64_t value = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            std::uint64_t const digit = std::uint64_t(c - '0');
            // Checked before multiplying, as a wrapped result would look like a real one. After
            // 1844674407370955161 a 5 still fits, making the largest 64-bit value; a 6 is refused,
            // since the limit then drops to 1844674407370955160.
            if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
        return value;
    }

    // The sum, or the largest 64-bit value where it would wrap. A wrapped sum would turn a huge
    // lifetime into a time long past.
    std::uint64_t saturated(std::uint64_t a, std::uint64_t b)
    {
        return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
    }

    // Tokens without an end time don't expire here. With the margin of 60, at time 1000 a token
    // ending at 1060 counts as expired and one ending at 1061 doesn't.
    bool expired(Tokens const& tokens, std::uint64_t now)
    {
        return tokens.expires_at && saturated(now, EXPIRY_MARGIN) >= *tokens.expires_at;
    }

    // A lookup that yields no text and a text that parse refuses both come out as none, so callers
    // treat them alike, as not signed in.
    std::optional<Tokens> kept(wendle_plugin::secrets::Secrets const& secrets, std::string_view id)
    {
        auto const text = secrets.get(account_secret(id));
        if (!text || !*text)
            return std::nullopt;
        return Tokens::parse(**text);
    }

    /// One lock a plugin's account: a slow token address holds up only the
    /// requests that wait for its own refresh.
    std::shared_ptr<std::mutex> refreshing(std::string_view plugin, std::string_view account)
    {
        struct Locks {
            std::mutex lock;
            std::map<std::pair<std::string, std::string>, std::shared_ptr<std::mutex>> held;
        };
        // Never destroyed: pool threads may refresh while the process ends.
        static Locks* const locks = new Locks;
        // Guards the map for the lookup alone. The caller locks the returned mutex after this hold
        // has ended, so a slow refresh doesn't block lookups for other accounts.
        std::lock_guard hold(locks->lock);
        // A pair keeps ids apart that would run together as one string, like "ab" with "c" and "a"
        // with "bc". Entries stay once made, so callers asking for the same pair share one mutex.
        auto& slot = locks->held[{ std::string(plugin), std::string(account) }];
        if (!slot)
            slot = std::make_shared<std::mutex>();
        return slot;
    }

} // namespace

std::uint64_t system_seconds()
{
    auto const since = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 gives a negative count, which as an unsigned number would lie in the
    // far future and make tokens look expired.
    return since.count() < 0 ? 0 : std::uint64_t(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

std::string account_secret(std::string_view id)
{
    return fmt::format("account.{}", id);
}

std::optional<Tokens> Tokens::parse(std::string_view text)
{
    // With exceptions turned off, broken JSON comes back as a discarded value, which the object
    // test below refuses.
    Json const value = Json::parse(text, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    auto const access = value.find("access_token");
    if (access == value.end() || !access->is_string())
        return std::nullopt;
    Tokens tokens;
    tokens.access_token = access->get<std::string>();
    // A member that is missing or isn't a string reads as none, which is how the null that to_text
    // writes for an absent refresh token turns back into none.
    auto const text_of = [&](char const* key) -> std::optional<std::string> {
        auto const at = value.find(key);
        return at != value.end() && at->is_string() ? std::optional(at->get<std::string>()) : std::nullopt;
    };
    tokens.refresh_token = text_of("refresh_token");
    tokens.token_type = text_of("token_type").value_or("");
    tokens.scope = text_of("scope").value_or("");
    // Null, a negative number, a fraction or a string leaves the tokens without an end time, and
    // expired then lets them pass.
    if (auto const at = value.find("expires_at"); at != value.end() && at->is_number_unsigned())
        tokens.expires_at = at->get<std::uint64_t>();
    return tokens;
}

std::string Tokens::to_text() const
{
    // The object's keys come out sorted, which is the order kept.
    Json value = Json::object();
    value["access_token"] = access_token;
    value["expires_at"] = expires_at ? Json(*expires_at) : Json(nullptr);
    value["refresh_token"] = refresh_token ? Json(*refresh_token) : Json(nullptr);
    value["scope"] = scope;
    value["token_type"] = token_type;
    return dumped(value);
}

std::string Tokens::header() const
{
    // ASCII case doesn't count, so "bearer", "BEARER" and an empty type all give "Bearer". The
    // size is tested first because std::equal reads as many characters of the literal as the type
    // has.
    bool const bearer = token_type.empty()
        || (token_type.size() == 6 && std::equal(token_type.begin(), token_type.end(), "bearer", [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? char(a + 32) : a) == b;
           }));
    return fmt::format("{} {}", bearer ? "Bearer" : token_type, access_token);
}

std::map<std::string, std::string> Tokens::from_answer(std::string_view body)
{
    std::map<std::string, std::string> out;
    Json const value = Json::parse(body, nullptr, false);
    if (value.is_object()) {
        // Members that aren't strings are kept as their JSON text, so an expires_in of 3600 and
        // one of "3600" both give lifetime the same digits.
        for (auto const& [name, member] : value.items())
            out[name] = member.is_string() ? member.get<std::string>() : dumped(member);
        return out;
    }
    // Reads the body as a form, one piece up to each "&". "a=1&b&a=2" gives just a = 2: b has no
    // equals sign, and a later duplicate replaces an earlier one. A pair that can't be decoded is
    // skipped.
    while (!body.empty()) {
        std::size_t const amp = body.find('&');
        std::string_view const piece = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view {} : body.substr(amp + 1);
        std::size_t const equals = piece.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::optional<std::string> name = wendle_plugin::oauth::decode(piece.substr(0, equals));
        std::optional<std::string> text = wendle_plugin::oauth::decode(piece.substr(equals + 1));
        if (name && text)
            out[std::move(*name)] = std::move(*text);
    }
    return out;
}

// Serves both grants, as the pairs decide which one is asked for. The error fields are read before
// the status, because OAuth services send them along with a status such as 400 and they say more
// than the number.
tl::expected<Tokens, std::string> exchange(wendle_plugin::grants::Gate const& gate,
    wendle_plugin::manifest::AccountSpec const& account, std::span<std::pair<std::string, std::string> const> pairs,
    std::optional<std::string> keep, Reach const& reach, Clock const& clock)
{
    Request request;
    request.method = "POST";
    request.url = account.token_url;
    request.headers = { { "content-type", "application/x-www-form-urlencoded" }, { "accept", "application/json" } };
    request.body = form(pairs);
    auto answer = fetch(gate, request, std::nullopt, reach);
    if (!answer)
        return tl::unexpected(std::move(answer.error()));
    std::map<std::string, std::string> const fields = Tokens::from_answer(answer->text);
    auto const field = [&](char const* name) -> std::optional<std::string> {
        auto const at = fields.find(name);
        return at == fields.end() ? std::nullopt : std::optional(at->second);
    };
    auto const no
        = [&](std::string_view message) { return tl::unexpected(fmt::format("{}: {}", account.name, message)); };
    if (fields.empty())
        return no("the service sent back no token");
    if (std::optional<std::string> const error = field("error")) {
        std::optional<std::string> const description = field("error_description");
        return no(fmt::format(
            "the service said no: {}{}", *error, description ? fmt::format(" ({})", *description) : std::string()));
    }
    std::optional<std::string> access = field("access_token");
    if (!access || access->empty())
        return no("the service sent back no token");
    Tokens tokens;
    tokens.access_token = std::move(*access);
    std::optional<std::string> refresh = field("refresh_token");
    // A service may answer a refresh without a new refresh token, and the old one then stays in
    // use. Losing it here would end the sign-in at the next expiry.
    tokens.refresh_token = refresh ? std::move(refresh) : std::move(keep);
    tokens.token_type = field("token_type").value_or("");
    tokens.scope = field("scope").value_or("");
    // The lifetime is relative, so it is added to the clock as read after the answer came. At 1000
    // with "3600" the tokens end at 4600 and authorization refreshes them from 4540 on.
    if (std::optional<std::string> const in = field("expires_in"))
        if (std::optional<std::uint64_t> const seconds = lifetime(*in))
            tokens.expires_at = saturated(clock(), *seconds);
    // Reached when the body held a token and no error field; a status outside 200 to 299 still
    // refuses it.
    if (answer->status < 200 || answer->status > 299)
        return tl::unexpected(fmt::format("{} said no ({})", account.name, answer->status));
    return tokens;
}

bool signed_in(
    std::string_view plugin, std::shared_ptr<wendle_plugin::secrets::Keychain> keychain, std::string_view account)
{
    auto id = wendle_plugin::manifest::PluginId::parse(plugin);
    if (!id || !keychain)
        return false;
    wendle_plugin::secrets::Secrets const secrets(std::move(*id), std::move(keychain));
    // Asks whether stored tokens can be read, not whether they are current: expired ones count as
    // signed in too.
    return kept(secrets, account).has_value();
}

tl::expected<std::string, std::string> authorization(wendle_plugin::grants::Gate const& gate,
    wendle_plugin::secrets::Secrets const& secrets, wendle_plugin::manifest::AccountSpec const& account,
    Reach const& reach, Clock const& clock)
{
    std::string const not_in = fmt::format("it isn't signed in to {}", account.name);
    std::optional<Tokens> tokens = kept(secrets, account.id);
    if (!tokens)
        return tl::unexpected(not_in);
    // Tested once without the lock, so requests with current tokens don't wait for a refresh.
    if (!expired(*tokens, clock()))
        return tokens->header();

    std::shared_ptr<std::mutex> const lock = refreshing(gate.id(), account.id);
    // Held over the exchange and the write. A waiter let in earlier would read the old tokens and
    // send a refresh token the service may have replaced already.
    std::lock_guard hold(*lock);
    // Whoever held the lock before may have refreshed them meanwhile.
    tokens = kept(secrets, account.id);
    if (!tokens)
        return tl::unexpected(not_in);
    if (!expired(*tokens, clock()))
        return tokens->header();
    if (!tokens->refresh_token)
        return tl::unexpected(fmt::format("its sign-in to {} has run out: sign in again", account.name));
    std::pair<std::string, std::string> const pairs[] = {
        { "grant_type", "refresh_token" },
        { "refresh_token", *tokens->refresh_token },
        { "client_id", account.client_id },
    };
    auto fresh = exchange(gate, account, pairs, tokens->refresh_token, reach, clock);
    if (!fresh)
        return tl::unexpected(std::move(fresh.error()));
    // Stored before the header is given out: a failed write fails the call, so no request goes out
    // with tokens the keychain doesn't hold.
    if (auto stored = secrets.replace(account_secret(account.id), fresh->to_text()); !stored)
        return tl::unexpected(stored.error().message());
    say(Level::Info, fmt::format("Refreshed its {} token", account.name), gate.id());
    return fresh->header();
}

} // namespace wendle_script::net

// The background halves of a script's request and sign-in, here beside the
// tokens they read and keep.

namespace wendle_script::net {

namespace {

    using wendle_plugin::store::Value;

    /// A failure text that may end on a pool thread's edge: never empty,
    /// and no exception's detail, which could carry what the request held.
    std::string thrown(std::exception_ptr const& error)
    {
        try {
            std::rethrow_exception(error);
        } catch (std::bad_alloc const&) {
            return "it ran out of memory";
        } catch (...) {
        }
        return "something went wrong on wendle's side";
    }

    /// What a job's work came to, whatever it threw: the script's callback
    /// is called exactly once, so no throw may leave it waiting.
    template<typename Work> Outcome outcome_of(Work&& work)
    {
        try {
            auto got = work();
            if (got)
                return Outcome(std::move(*got));
            return wendle_script::Failure { std::move(got.error()) };
        } catch (...) {
            return wendle_script::Failure { thrown(std::current_exception()) };
        }
    }

    void answer(wendle_shared::channel::Sender<ToScript>& inbox, std::uint64_t id, Outcome outcome)
    {
        // A stopped script's channel refuses it, which drops the answer.
        (void)inbox.send(ToScript(to_script::Finished { std::move(outcome), id }));
    }

    tl::expected<Value, std::string> fetched(FetchJob const& job)
    {
        Reach const reach = job.reach ? *job.reach : Reach {};
        std::optional<std::string> bearer;
        if (job.account) {
            auto plugin = wendle_plugin::manifest::PluginId::parse(job.gate.id());
            if (!plugin)
                return tl::unexpected(plugin.error().message());
            wendle_plugin::secrets::Secrets const secrets(std::move(*plugin), job.keychain);
            // Comes before the script's own request, which isn't sent when the account has no
            // tokens or their refresh fails.
            auto header = authorization(job.gate, secrets, *job.account, reach);
            if (!header)
                return tl::unexpected(std::move(header.error()));
            bearer = std::move(*header);
        }
        auto response = fetch(job.gate, job.request, bearer, reach);
        if (!response)
            return tl::unexpected(std::move(response.error()));
        return response->to_value();
    }

    Value signed_in_value(std::string const& account, Tokens const& tokens)
    {
        Value::Table out { { "account", Value(account) }, { "scope", Value(tokens.scope) } };
        // Cut to the signed range before the cast: 18446744073709551615, which saturated can
        // produce, would otherwise become -1. It becomes 9223372036854775807.
        if (tokens.expires_at)
            out.emplace("expires_at",
                Value(std::int64_t(
                    std::min<std::uint64_t>(*tokens.expires_at, std::numeric_limits<std::int64_t>::max()))));
        return Value(std::move(out));
    }

    tl::expected<Value, std::string> signed_in_with(SignInJob& job)
    {
        // Both are copied out first, because the flow is moved into wait and the exchange needs
        // them afterwards.
        std::string const redirect = job.flow.redirect();
        std::string const verifier = job.flow.verifier();
        auto code = wendle_plugin::oauth::Flow::wait(std::move(job.flow), job.wait);
        if (!code)
            return tl::unexpected(code.error().message());
        // The service compares the redirect address with the one the sign-in began with, and the
        // verifier with the challenge sent then, so both must come from this same flow.
        std::pair<std::string, std::string> const pairs[] = {
            { "grant_type", "authorization_code" },
            { "code", *code },
            { "redirect_uri", redirect },
            { "client_id", job.account.client_id },
            { "code_verifier", verifier },
        };
        Reach const reach = job.reach ? *job.reach : Reach {};
        auto tokens = exchange(job.gate, job.account, pairs, std::nullopt, reach, job.clock);
        if (!tokens)
            return tl::unexpected(std::move(tokens.error()));

        auto plugin = wendle_plugin::manifest::PluginId::parse(job.gate.id());
        if (!plugin)
            return tl::unexpected(plugin.error().message());
        wendle_plugin::secrets::Secrets const secrets(std::move(*plugin), job.keychain);
        std::string const name = account_secret(job.account.id);
        // The data folder stands for the plugin being there. With the error code passed in, a
        // folder that can't be examined counts as gone instead of throwing.
        auto const gone = [&] {
            std::error_code error;
            if (std::filesystem::is_directory(job.data_folder, error))
                return false;
            say(Level::Info, fmt::format("Dropped its {} tokens: the plugin's data is gone", job.account.name),
                job.gate.id());
            return true;
        };
        if (gone())
            return tl::unexpected(std::string("the plugin was removed meanwhile, so its sign-in wasn't kept"));
        if (auto kept = secrets.replace(name, tokens->to_text()); !kept)
            return tl::unexpected(kept.error().message());
        // Removed while the keychain was written: nothing lists the entry
        // any more, so it would stay for good.
        if (gone()) {
            wendle_plugin::store::Store scratch;
            (void)secrets.remove(scratch, name);
            return tl::unexpected(std::string("the plugin was removed meanwhile, so its sign-in wasn't kept"));
        }
        return signed_in_value(job.account.id, *tokens);
    }

} // namespace

void run(FetchJob job) noexcept
{
    // An exception leaving a noexcept function ends the process, so the work and the sending each
    // have their own catch.
    Outcome outcome = outcome_of([&] { return fetched(job); });
    try {
        answer(job.inbox, job.id, std::move(outcome));
    } catch (...) {
        // Nothing is left to tell.
    }
}

void run(SignInJob job) noexcept
{
    std::string const plugin = job.gate.id();
    Outcome outcome = outcome_of([&] { return signed_in_with(job); });
    try {
        // The log line comes before the answer, since `failed` points into the outcome that the
        // answer moves away.
        if (auto const* failed = std::get_if<wendle_script::Failure>(&outcome)) {
            say(Level::Warn, fmt::format("Signing in to {} didn't finish: {}", job.account.name, failed->text), plugin);
        } else {
            say(Level::Info, fmt::format("Signed in to {}", job.account.name), plugin);
        }
        answer(job.inbox, job.id, std::move(outcome));
    } catch (...) {
    }
}

std::optional<std::string> start_sign_in(SignInJob job)
{
    std::string const name = fmt::format("plugin {} sign-in", job.gate.id());
    try {
        // The lambda owns the job, so the thread uses nothing of this call after it returns. It is
        // mutable so that the job can be moved on into run.
        std::thread thread([held = std::move(job)]() mutable { run(std::move(held)); });
        (void)pthread_setname_np(thread.native_handle(), thread_name(name).c_str());
        // Detached after the naming, as the thread object gives up its handle here.
        thread.detach();
        return std::nullopt;
    } catch (std::system_error const& error) {
        // The thread didn't start, so run sends no answer for this job and the returned text is
        // the report of the failure.
        return std::string(error.what());
    }
}

} // namespace wendle_script::net
