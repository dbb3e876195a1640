// A plugin's web request: every hop judged by its gate, redirects followed
// here, each hop's addresses guarded and pinned, and the sites it used
// recorded under the plugin's rules.

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/oauth.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_script/net/agent.hpp"
#include "wendle_script/values.hpp"

namespace wendle_script::net {

namespace {

    using wendle_plugin::net::Target;

    // Works on a copy whose path is emptied. The query is part of path, so it goes too, and
    // joined() can append a path of its own.
    std::string origin(Target const& target)
    {
        Target bare = target;
        bare.path.clear();
        return bare.address();
    }

    // A clock set before 1970 gives 0; cast as it is, a negative count would wrap to a huge
    // unsigned number.
    std::uint64_t seconds_now()
    {
        auto const since = std::chrono::system_clock::now().time_since_epoch();
        return since.count() < 0 ? 0 : std::uint64_t(std::chrono::duration_cast<std::chrono::seconds>(since).count());
    }

    // The record is kept under the policy rule that matched, not under the host, so a target
    // without a rule leaves no record.
    void visited(wendle_plugin::grants::Gate const& gate, Target const& target, bool failed)
    {
        if (std::optional<std::string_view> const rule = gate.net_policy().rule_for(target))
            wendle_plugin::net::Sites::global().record(gate.id(), *rule, seconds_now(), failed);
    }

    using wendle_plugin::store::Value;

    // Compared after upper(), so a script may write "get" or "Get".
    constexpr std::string_view METHODS[] = { "GET", "PUT", "HEAD", "POST", "PATCH", "DELETE", "OPTIONS" };
    // from_value turns down a key that isn't listed here, so a misspelt field is an error instead
    // of being silently ignored.
    constexpr std::string_view FIELDS[] = { "url", "method", "headers", "body", "json", "form", "account" };
    // What the client or the connection decides, never a script.
    constexpr std::string_view RESERVED[] = { "te", "host", "upgrade", "trailer", "connection", "keep-alive",
        "content-length", "proxy-connection", "transfer-encoding", "proxy-authorization" };

    // Changes A to Z only, whatever the locale; bytes outside ASCII stay as they are. RESERVED and
    // has_type compare against lower-case names and rely on this.
    std::string lower(std::string_view text)
    {
        std::string out(text);
        std::ranges::transform(out, out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
        return out;
    }

    std::string upper(std::string_view text)
    {
        std::string out(text);
        std::ranges::transform(out, out.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
        return out;
    }

    /// Fixed digits, the fewest that read back the same, no ".0".
    std::string decimal(double value)
    {
        if (std::isnan(value))
            return "NaN";
        if (std::isinf(value))
            return value < 0 ? "-inf" : "inf";
        // Room for any finite double in fixed notation: the largest has 309 digits, the smallest
        // needs about 330 characters. For example 3.0 gives "3" and 0.25 gives "0.25".
        char out[400];
        auto const [end, error] = std::to_chars(out, out + sizeof out, value, std::chars_format::fixed);
        return error == std::errc {} ? std::string(out, end) : std::string();
    }

    // The exact type decides, so true becomes "true" and not "1". A kind without a plain text
    // form, such as a table, gives nullopt, which from_value reports with the field's name.
    std::optional<std::string> form_text(Value const& value)
    {
        return std::visit(
            [](auto const& held) -> std::optional<std::string> {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<T, bool>)
                    return held ? "true" : "false";
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    return std::to_string(held);
                else if constexpr (std::is_same_v<T, double>)
                    return decimal(held);
                else if constexpr (std::is_same_v<T, std::string>)
                    return held;
                else
                    return std::nullopt;
            },
            value.value);
    }

    // Matches the lower-case spelling only, which holds because from_value lowers each name before
    // it stores it.
    bool has_type(std::vector<std::pair<std::string, std::string>> const& headers)
    {
        return std::ranges::any_of(headers, [](auto const& header) { return header.first == "content-type"; });
    }

} // namespace

// The order matters: headers are read first so that json and form can see a content type the
// script set, and the body is settled before the method, whose default depends on it. The first
// problem found ends the parse with its text.
tl::expected<Request, std::string> Request::from_value(Value const& value)
{
    auto const no = [](std::string text) { return tl::unexpected(std::move(text)); };
    if (auto const* address = std::get_if<std::string>(&value.value))
        return Request { "GET", *address, {}, {}, {} };
    auto const* table = std::get_if<Value::Table>(&value.value);
    if (!table)
        return no("a request is an address, or an object with its url");
    for (auto const& [key, _] : *table)
        if (std::ranges::find(FIELDS, key) == std::end(FIELDS))
            return no(fmt::format("a request has no field \u201c{}\u201d", key));
    // Points into the caller's table, no copy; null means the key is absent.
    auto const field = [&](std::string_view key) -> Value const* {
        auto const at = table->find(std::string(key));
        return at == table->end() ? nullptr : &at->second;
    };
    // Three outcomes: an error when the field is there but isn't text, an empty optional when it
    // is absent, else the text. Callers therefore test twice, as with url: !url is the wrong type,
    // !*url is missing.
    auto const text_of = [&](std::string_view key) -> tl::expected<std::optional<std::string>, std::string> {
        Value const* held = field(key);
        if (!held)
            return std::nullopt;
        if (auto const* text = std::get_if<std::string>(&held->value))
            return *text;
        return tl::unexpected(fmt::format("a request's {} is text", key));
    };

    Request request;
    auto url = text_of("url");
    if (!url)
        return no(url.error());
    if (!*url)
        return no("a request needs its url");
    request.url = std::move(**url);

    if (Value const* headers = field("headers")) {
        auto const* entries = std::get_if<Value::Table>(&headers->value);
        if (!entries)
            return no("a request's headers are an object of text");
        for (auto const& [name, held] : *entries) {
            auto const* text = std::get_if<std::string>(&held.value);
            if (!text)
                return no(fmt::format("header \u201c{}\u201d is text", name));
            // Lowered before the check so that "Host" is caught as "host". The lowered name is
            // also what gets stored.
            std::string lowered = lower(name);
            if (std::ranges::find(RESERVED, lowered) != std::end(RESERVED))
                return no(fmt::format("header \u201c{}\u201d is wendle's to set", name));
            request.headers.emplace_back(std::move(lowered), *text);
        }
    }

    auto body = text_of("body");
    if (!body)
        return no(body.error());
    Value const* json = field("json");
    Value const* form_value = field("form");
    // Counts the fields that are present, whatever they hold: json and form together make 0 + 1 +
    // 1 = 2 and are refused, while none at all is fine.
    if (int(body->has_value()) + int(json != nullptr) + int(form_value != nullptr) > 1)
        return no("a request has one of body, json and form");
    request.body = std::move(*body);
    if (json) {
        auto converted = values::to_json_at(*json, 0);
        if (!converted)
            return no(converted.error());
        // A content type the script gave wins over the default.
        if (!has_type(request.headers))
            request.headers.emplace_back("content-type", "application/json");
        request.body = wendle_core::json::compact(*converted);
    }
    if (form_value) {
        auto const* entries = std::get_if<Value::Table>(&form_value->value);
        if (!entries)
            return no("a request's form is an object");
        if (!has_type(request.headers))
            request.headers.emplace_back("content-type", "application/x-www-form-urlencoded");
        std::vector<std::pair<std::string, std::string>> pairs;
        for (auto const& [key, held] : *entries) {
            std::optional<std::string> text = form_text(held);
            if (!text)
                return no(fmt::format("form field \u201c{}\u201d is text or a number", key));
            pairs.emplace_back(key, std::move(*text));
        }
        request.body = form(pairs);
    }
    // Measured after json and form were turned into text, so the limit applies to the bytes really
    // sent. A body of exactly ANSWER_CAP bytes passes.
    if (request.body && request.body->size() > ANSWER_CAP)
        return no(fmt::format("a request's body is at most {} MB", ANSWER_CAP / (1024 * 1024)));

    auto method = text_of("method");
    if (!method)
        return no(method.error());
    if (*method) {
        request.method = upper(**method);
        if (std::ranges::find(METHODS, request.method) == std::end(METHODS))
            return no(fmt::format("there's no method \u201c{}\u201d", request.method));
    } else {
        // Without a method, a request that has a body is a POST, even when that body is empty
        // text; one without is a GET.
        request.method = request.body ? "POST" : "GET";
    }

    auto account = text_of("account");
    if (!account)
        return no(account.error());
    // Only the name is kept. The header value made for the account reaches fetch() as an argument
    // of its own.
    request.account = std::move(*account);
    return request;
}

// Builds the table a script gets. ok is true for 200 to 299 only, so a 304 or a 404 still arrives
// as a response, with ok false.
Value Response::to_value() const
{
    Value::Table heads;
    for (auto const& [name, text] : headers)
        heads.emplace(name, Value(text));
    return Value(Value::Table {
        { "headers", Value(std::move(heads)) },
        { "ok", Value(status >= 200 && status <= 299) },
        { "status", Value(std::int64_t(status)) },
        { "text", Value(text) },
        { "url", Value(url) },
    });
}

// Turns a Location into a full address for the next hop. The result is only text: the caller has
// to parse and judge it before it connects.
std::string joined(Target const& target, std::string_view location)
{
    if (location.find("://") != std::string_view::npos)
        return std::string(location);
    if (location.starts_with("//"))
        return fmt::format("{}:{}", target.plain ? "http" : "https", location);
    if (location.starts_with('/'))
        return origin(target) + std::string(location);
    // A relative location replaces what follows the path's last slash. The query is cut first,
    // since a slash inside it would be taken for a folder: "/a/b?x=/c" becomes "/a/b", then "/a/",
    // and "d" leads to "/a/d". A path without a slash counts as "/".
    std::string_view rest = target.path;
    rest = rest.substr(0, rest.find('?'));
    std::size_t const slash = rest.rfind('/');
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(0, slash + 1);
    return origin(target) + std::string(rest) + std::string(location);
}

std::string form(std::span<std::pair<std::string, std::string> const> pairs)
{
    // Even an empty name with an empty value adds "=", so out is empty only before the first pair
    // and no separator gets lost.
    std::string out;
    for (auto const& [name, value] : pairs) {
        if (!out.empty())
            out += '&';
        out += wendle_plugin::oauth::encode(name) + "=" + wendle_plugin::oauth::encode(value);
    }
    return out;
}

// Each pass of the loop sends one hop and then returns or follows a redirect. method, url, headers
// and body are copies because a redirect may change them; the authorization stays apart from
// headers so that it is decided anew for each hop.
tl::expected<Response, std::string> fetch(wendle_plugin::grants::Gate const& gate, Request const& request,
    std::optional<std::string> const& authorization, Reach const& reach)
{
    // A refused first address returns here without a log line; a refusal after a redirect is
    // logged in the loop.
    auto const first = gate.check_url(request.url);
    if (!first)
        return tl::unexpected(first.error());
    std::string const& plugin = gate.id();
    std::string method = request.method;
    std::string url = request.url;
    std::vector<std::pair<std::string, std::string>> headers = request.headers;
    std::optional<std::string> body = request.body;

    for (int hop = 0;; ++hop) {
        // The first hop's address was judged just now.
        auto const target = hop == 0 ? first : gate.check_url(url);
        if (!target) {
            say(Level::Warn, fmt::format("{} refused: {}", method, target.error()), plugin);
            return tl::unexpected(target.error());
        }
        std::string_view const rest = target->path;
        // The query is left out of the label, so what it carries doesn't reach the log through it.
        std::string const label = fmt::format("{} {}{}", method, target->host, rest.substr(0, rest.find('?')));
        auto const started = std::chrono::steady_clock::now();
        // Ends a hop that failed before an answer came: logs it, records the site as failed and
        // words the error with this hop's host.
        auto const hop_failed = [&](std::string const& wording) {
            say(Level::Warn, fmt::format("{} failed: {}", label, wording), plugin);
            visited(gate, *target, true);
            return tl::unexpected(fmt::format("{}: {}", target->host, wording));
        };

        HopRequest sent;
        sent.method = method;
        // Points into this pass's target, which outlives the send below.
        sent.target = &*target;
        sent.headers = headers;
        sent.body = body;
        sent.reach = &reach;
        // The authorization goes only to the first address's host and port. It is added to this
        // hop's list alone, so a redirect from a.example to b.example is sent without it, and one
        // back to a.example carries it again.
        if (authorization && target->host == first->host && target->port == first->port)
            sent.headers.emplace_back("authorization", *authorization);
        // Runs after the authorization was added, so that value is checked as well.
        for (auto const& [name, value] : sent.headers)
            if (std::optional<std::string> const why = unsendable(name, value))
                return hop_failed(*why);
        // Looked up again for each hop, and the addresses judged here are the ones handed to
        // send() as pinned; a second look-up at connect time could give others.
        auto pinned = guarded(target->host, reach);
        if (!pinned)
            return hop_failed(failed(pinned.error()));
        sent.pinned = std::move(*pinned);

        auto answer = send(sent);
        if (!answer) {
            // A body that couldn't be read isn't logged: its status line was.
            if (answer.error().answered) {
                visited(gate, *target, true);
                return tl::unexpected(fmt::format("{}: {}", target->host, failed(answer.error().failure)));
            }
            return hop_failed(failed(answer.error().failure));
        }
        auto const location = answer->headers.find("location");
        // A redirect status without a Location isn't followed: it falls through and reaches the
        // script as an ordinary answer.
        if (is_redirect(answer->status) && location != answer->headers.end()) {
            say(Level::Debug, fmt::format("{}: {}, redirected", label, answer->status), plugin);
            visited(gate, *target, false);
            url = joined(*target, location->second);
            // A POST answered 301 or 302 goes on as a GET, and a 303 makes any method a GET. A PUT
            // answered 302, or anything answered 307 or 308, keeps its method and body.
            bool const to_get
                = answer->status == 303 || ((answer->status == 301 || answer->status == 302) && method == "POST");
            if (to_get) {
                method = "GET";
                body.reset();
                // The type described the body just dropped; the other headers go along.
                std::erase_if(headers, [](auto const& header) { return header.first == "content-type"; });
            }
            // hop counts from 0, so with a limit of 3 up to four requests are sent, and a redirect
            // from the fourth ends here. That hop has been recorded by now, and the error names
            // the host first asked for.
            if (hop == MOST_REDIRECTS)
                return tl::unexpected(
                    fmt::format("{}: it was sent somewhere else more than {} times", first->host, MOST_REDIRECTS));
            continue;
        }
        // An answer counts as a visit that worked whatever its status, a 500 included.
        visited(gate, *target, false);
        // Covers the last hop only, its address look-up included, as started is set anew in each
        // pass.
        auto const took
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        say(Level::Info, fmt::format("{}: {} in {} ms", label, answer->status, took.count()), plugin);
        // The address is that of the hop that answered, which differs from the request's url after
        // a redirect.
        return Response { target->address(), as_text(std::move(answer->body)), std::move(answer->headers),
            std::uint16_t(answer->status) };
    }
}

} // namespace wendle_script::net
