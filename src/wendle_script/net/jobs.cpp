/*
 * Carries out a script's web request or account sign-in apart from the script and posts the result
 * to its channel as a Finished with the job's id. For both kinds a worker function returns a value
 * or a failure text, and run() turns that, or an exception, into the Outcome that answer() sends.
 * A sign-in goes through fixed steps: wait for the code, exchange it for tokens, check that the
 * plugin's data folder is there, write the keychain, check again. start_sign_in only moves the job
 * to a detached thread; when that fails, its caller gets the text and no Finished is sent.
 */
#include "wendle_script/net/jobs.hpp"

#include <fmt/format.h>
#include <pthread.h>

#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include "wendle_script/script.hpp"

namespace wendle_script::net {

namespace {

    using wendle_plugin::store::Value;

    /// A failure text that may end on a pool thread's edge: never empty,
    /// and no exception's detail, which could carry what the request held.
    std::string thrown(std::exception_ptr const& error)
    {
        // Throwing it again is the way to learn its type. The pointer must hold an exception, as
        // it does inside a catch block.
        try {
            std::rethrow_exception(error);
        } catch (std::bad_alloc const&) {
            return "it ran out of memory";
        } catch (...) {
        }
        return "something went wrong on wendle's side";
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
        // Without an account the keychain isn't touched and the request goes out with no bearer.
        if (job.account) {
            auto plugin = wendle_plugin::manifest::PluginId::parse(job.gate.id());
            if (!plugin)
                return tl::unexpected(plugin.error().message());
            wendle_plugin::secrets::Secrets const secrets(std::move(*plugin), job.keychain);
            // A failure here ends the job before the script's request is sent.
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

    // The script learns the account, the scope and perhaps the expiry, never the tokens. An expiry
    // above the signed 64-bit maximum is held at it, since the cast would turn 2^63 negative;
    // without one the key is left out.
    Value signed_in_value(std::string const& account, Tokens const& tokens)
    {
        Value::Table out { { "account", Value(account) }, { "scope", Value(tokens.scope) } };
        if (tokens.expires_at)
            out.emplace("expires_at",
                Value(std::int64_t(
                    std::min<std::uint64_t>(*tokens.expires_at, std::numeric_limits<std::int64_t>::max()))));
        return Value(std::move(out));
    }

    tl::expected<Value, std::string> signed_in_with(SignInJob& job)
    {
        // Both are read before the flow is moved into wait(). The exchange has to repeat the
        // redirect address and present the verifier that belong to this flow.
        std::string const redirect = job.flow.redirect();
        std::string const verifier = job.flow.verifier();
        auto code = wendle_plugin::oauth::Flow::wait(std::move(job.flow), job.wait);
        if (!code)
            return tl::unexpected(code.error().message());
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
        // True when the folder isn't there or can't be looked at: with an error code given,
        // is_directory returns false instead of throwing.
        auto const gone = [&] {
            std::error_code error;
            if (std::filesystem::is_directory(job.data_folder, error))
                return false;
            say(Level::Info, fmt::format("Dropped its {} tokens: the plugin's data is gone", job.account.name),
                job.gate.id());
            return true;
        };
        // Checked before the write, so a plugin removed during the wait normally gets no entry at
        // all.
        if (gone())
            return tl::unexpected(std::string("the plugin was removed meanwhile, so its sign-in wasn't kept"));
        if (auto kept = secrets.replace(name, tokens->to_text()); !kept)
            return tl::unexpected(kept.error().message());
        // Removed while the keychain was written: nothing lists the entry
        // any more, so it would stay for good.
        if (gone()) {
            // remove() takes a store too, and an empty one serves here. Its result is ignored
            // because the sign-in fails either way.
            wendle_plugin::store::Store scratch;
            (void)secrets.remove(scratch, name);
            return tl::unexpected(std::string("the plugin was removed meanwhile, so its sign-in wasn't kept"));
        }
        return signed_in_value(job.account.id, *tokens);
    }

} // namespace

// The work and the sending have a try each: the first turns an exception into a failure text that
// can still be sent, the second keeps one from leaving a noexcept function, which would end the
// process.
void run(FetchJob job) noexcept
{
    Outcome outcome = wendle_script::Failure { "something went wrong on wendle's side" };
    try {
        auto got = fetched(job);
        if (got)
            outcome = std::move(*got);
        else
            outcome = wendle_script::Failure { std::move(got.error()) };
    } catch (...) {
        outcome = wendle_script::Failure { thrown(std::current_exception()) };
    }
    try {
        answer(job.inbox, job.id, std::move(outcome));
    } catch (...) {
        // Nothing is left to tell.
    }
}

void run(SignInJob job) noexcept
{
    std::string const plugin = job.gate.id();
    Outcome outcome = wendle_script::Failure { "something went wrong on wendle's side" };
    try {
        // Takes the job by reference and moves only its flow away, so account, inbox and id are
        // still good below.
        auto got = signed_in_with(job);
        if (got)
            outcome = std::move(*got);
        else
            outcome = wendle_script::Failure { std::move(got.error()) };
    } catch (...) {
        outcome = wendle_script::Failure { thrown(std::current_exception()) };
    }
    try {
        // Logged before answer(), which moves the outcome that failed points into.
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
        // The lambda is mutable so that run() can take the job by move.
        std::thread thread([held = std::move(job)]() mutable { run(std::move(held)); });
        (void)pthread_setname_np(thread.native_handle(), thread_name(name).c_str());
        // Destroying a std::thread that is still joinable would end the process.
        thread.detach();
        return std::nullopt;
    } catch (std::system_error const& error) {
        return std::string(error.what());
    }
}

} // namespace wendle_script::net
