/*
 * Speaks HTTP through libcurl and looks after the tokens that its requests carry. A signed-in call
 * checks the ids it puts in the path, then goes through authed, which gets a token from access,
 * sends with raw and, when the token has expired, renews it with refresh_after and sends once
 * more. Calls that open a session go to raw without a token and hand the session they receive to
 * adopt, which writes to the Keep and then to memory. The tokens in memory sit behind
 * m_tokens_lock; m_refreshing admits one renewal at a time and is taken before that lock, not
 * inside it.
 */
#include "wendle_remote/client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "wendle_remote/json.hpp"
#include "wendle_remote/roots.hpp"
#include "wendle_shared/hex.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_remote::client {

namespace {

    // Shared by tidy_address and invite_code, so a pasted invitation splits at one spot: what
    // stands before it is the server, what follows is the code.
    constexpr std::string_view INVITE = "/invite/";
    constexpr std::string_view PREFIX = "/wendle/v1";
    constexpr auto OVERALL = std::chrono::seconds(120);
    constexpr auto CONNECT = std::chrono::seconds(10);
    // Added to the wait a caller asks for, so the server can hold a request for the full wait and
    // still has time to answer.
    constexpr auto WAIT_MARGIN = std::chrono::seconds(20);
    // Idle handles kept for reuse (each keeps its connections open).
    constexpr size_t IDLE_HANDLES = 8;
    // A lifetime longer than this is renewed as if it were this long, so the
    // renewal instant can't overflow.
    constexpr uint64_t LONGEST_LIFETIME = uint64_t { 1 } << 32;

    // T has no effect on what is built: the unexpected value converts to whichever Result the
    // caller returns.
    template<typename T> tl::unexpected<Error> failed(Error error)
    {
        return tl::unexpected<Error>(std::move(error));
    }

    bool success(uint16_t status)
    {
        return status >= 200 && status <= 299;
    }

    // Where the answer's bytes go, up to the cap.
    struct Sink {
        std::string body;
        size_t cap = 0;
        bool over = false;
    };

    // libcurl's write callback, which may run many times for one answer. Returning less than it
    // was given makes the transfer fail, and that is how the cap ends it. With a cap of 10 and 8
    // bytes held, 2 more are taken, but 3 more set the flag and nothing of them is kept.
    size_t take_bytes(char* data, size_t size, size_t count, void* to)
    {
        auto* sink = static_cast<Sink*>(to);
        size_t const length = size * count;
        if (sink->body.size() + length > sink->cap) {
            sink->over = true;
            return 0;
        }
        sink->body.append(data, length);
        return length;
    }

    // libcurl's global setup has to come before the first handle. Threads that arrive together
    // wait here until the one running it is done.
    void start_curl()
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    // Gives the offset of the first byte that doesn't decode, or nothing when the whole text does.
    std::optional<std::string> bad_utf8(std::string_view text)
    {
        size_t at = 0;
        while (at < text.size()) {
            auto const decoded = wendle_shared::utf8::decode(text, at);
            // The decoder reports bad bytes as the replacement character, which may also stand in
            // the text legitimately. Comparing the source bytes with that character's own encoding
            // tells the two apart.
            if (decoded.code_point == wendle_shared::utf8::REPLACEMENT
                && text.substr(at, decoded.length) != "\xef\xbf\xbd")
                return fmt::format("the text isn't UTF-8 at byte {}", at);
            // At least one byte forward, so a decoded length of 0 couldn't loop for ever.
            at += std::max<size_t>(decoded.length, 1);
        }
        return std::nullopt;
    }

    // Ids and hashes from the server go into request paths as they are, so
    // only those that can't change the request's meaning are sent.
    Result<void> safe(std::string_view what, std::string_view text)
    {
        if (path_safe(text))
            return {};
        return failed<void>(Error::unrecognised(fmt::format("a {} that can't be part of a request", what)));
    }

} // namespace

Error Error::unreachable(std::string detail)
{
    return { Kind::Unreachable, std::move(detail), 0, std::nullopt };
}

Error Error::signed_out(std::string text)
{
    return { Kind::SignedOut, std::move(text), 0, std::nullopt };
}

Error Error::server(uint16_t status, std::string message, std::optional<std::string> code)
{
    return { Kind::Server, std::move(message), status, std::move(code) };
}

Error Error::unrecognised(std::string what)
{
    return { Kind::Unrecognised, std::move(what), 0, std::nullopt };
}

// SignedOut and Server errors already carry a full sentence, so they leave the switch and return
// the detail unadorned; the other two kinds wrap theirs.
std::string Error::message() const
{
    switch (kind) {
    case Kind::Unreachable:
        return fmt::format("Couldn't reach the server: {}", detail);
    case Kind::SignedOut:
    case Kind::Server:
        break;
    case Kind::Unrecognised:
        return fmt::format("That doesn't look like a wendle server ({}).", detail);
    }
    return detail;
}

std::string Kept::write() const
{
    json::Writer w;
    w.open_object();
    if (refresh)
        w.key("refresh").string(*refresh);
    if (access)
        w.key("access").string(*access);
    return w.close_object().take();
}

// Strict about the two keys it knows and lenient about the rest: an unknown key is skipped, while
// a repeated one or a value that is neither string nor null rejects the whole text. An object with
// neither key is still accepted, so callers must check which token they got.
std::optional<Kept> Kept::read(std::string_view text)
{
    auto tree = json::parse(text);
    if (!tree || tree->type != json::Value::Type::Object)
        return std::nullopt;
    Kept out;
    bool seen_refresh = false;
    bool seen_access = false;
    for (auto const& [key, value] : tree->members) {
        bool* seen = key == "refresh" ? &seen_refresh : key == "access" ? &seen_access : nullptr;
        if (!seen)
            continue;
        if (*seen)
            return std::nullopt;
        *seen = true;
        // A null leaves the field unset but has already counted as seen, so a second key of the
        // same name is still refused.
        if (value.type == json::Value::Type::Null)
            continue;
        if (value.type != json::Value::Type::String)
            return std::nullopt;
        (key == "refresh" ? out.refresh : out.access) = value.text;
    }
    return out;
}

// Blanks go first, then everything from the invite part on, then a missing scheme is filled in.
// Typed as " host/invite/ab ", the text shrinks to "host" and gets https in front. A scheme that
// was typed, such as http, stays.
std::string tidy_address(std::string_view typed)
{
    std::string_view text = wendle_shared::utf8::trim(typed);
    if (size_t const invite = text.find(INVITE); invite != std::string_view::npos)
        text = text.substr(0, invite);
    std::string out = text.find("://") == std::string_view::npos ? "https://" + std::string(text) : std::string(text);
    // PREFIX begins with a slash, so one left here would be doubled in each request's URL.
    while (!out.empty() && out.back() == '/')
        out.pop_back();
    return out;
}

// The code runs up to the next slash, question mark or hash: "host/invite/ab12?x=1" gives "ab12".
// Text without the invite part, or with nothing after it, gives none.
std::optional<std::string> invite_code(std::string_view text)
{
    text = wendle_shared::utf8::trim(text);
    size_t const at = text.find(INVITE);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view code = text.substr(at + INVITE.size());
    code = wendle_shared::utf8::trim(code.substr(0, code.find_first_of("/?#")));
    if (code.empty())
        return std::nullopt;
    return std::string(code);
}

// Keeps a port if there is one, since the cut is made at a slash, question mark or hash and not at
// a colon.
std::string host(std::string_view address)
{
    size_t const scheme = address.find("://");
    std::string_view rest = scheme == std::string_view::npos ? address : address.substr(scheme + 3);
    return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

bool path_safe(std::string_view text)
{
    // Both dot names pass the character test below, yet in a path they mean "here" and "one level
    // up", so they would make the request name something else.
    if (text.empty() || text == "." || text == "..")
        return false;
    return std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.' || c == '~';
    });
}

// The HTTP agent: a few easy handles, each used by one request at a time
// (libcurl's handles aren't safe to share between threads).
struct Client::Agent {
    std::mutex lock;
    std::vector<CURL*> idle;

    // Frees the idle handles alone; one that is still out belongs to its request and has to be
    // given back before this runs.
    ~Agent()
    {
        for (CURL* handle : idle)
            curl_easy_cleanup(handle);
    }
    // Hands out the handle returned last, or a new one when none is idle. The lock is dropped
    // before libcurl is called, so making a handle holds up no other thread. The result is null
    // when libcurl can't make one, which raw checks.
    CURL* take()
    {
        {
            std::lock_guard held(lock);
            if (!idle.empty()) {
                CURL* handle = idle.back();
                idle.pop_back();
                return handle;
            }
        }
        start_curl();
        return curl_easy_init();
    }
    void give(CURL* handle)
    {
        // The options point at locals of the finished request, such as its error buffer and sink,
        // so they are cleared before another request can take the handle. Open connections survive
        // a reset.
        curl_easy_reset(handle);
        std::lock_guard held(lock);
        if (idle.size() < IDLE_HANDLES)
            idle.push_back(handle);
        else
            curl_easy_cleanup(handle);
    }
};

Client::Client(std::string_view address, std::shared_ptr<Keep> keep, Options options)
    : m_base(tidy_address(address))
    , m_agent(std::make_unique<Agent>())
    , m_keep(std::move(keep))
    , m_options(std::move(options))
{
    if (!m_options.now)
        m_options.now = [] { return Clock::now(); };
    if (!m_keep)
        return;
    // Only a kept access token can be used at once. When a refresh token was kept instead, the
    // access token stays empty and the first call to access fetches one.
    if (auto text = m_keep->load()) {
        if (auto kept = Kept::read(*text); kept && kept->access)
            m_tokens.access = kept->access;
    }
}

// Defined here because destroying the unique_ptr needs the full definition of Agent, which the
// header can't see.
Client::~Client() = default;

// Asks no server: a token in memory or any stored text counts, so a true result doesn't promise
// that the next request will be accepted.
bool Client::signed_in() const
{
    {
        std::lock_guard held(m_tokens_lock);
        if (m_tokens.access)
            return true;
    }
    return m_keep && m_keep->load().has_value();
}

// Gives a copy of the current token, renewing first when there is none or its renewal instant has
// come. The lock isn't held across refresh_after, which takes it again itself.
Result<std::string> Client::access()
{
    std::optional<std::string> token;
    bool due = false;
    {
        std::lock_guard held(m_tokens_lock);
        token = m_tokens.access;
        due = m_tokens.renew_at && m_options.now() >= *m_tokens.renew_at;
    }
    if (token && !due)
        return std::move(*token);
    if (auto renewed = refresh_after(token.value_or(std::string())); !renewed)
        return failed<std::string>(renewed.error());
    std::lock_guard held(m_tokens_lock);
    // Between the renewal and this lock another thread may have called forget, so a successful
    // renewal doesn't prove that a token is there.
    if (!m_tokens.access)
        return failed<std::string>(Error::signed_out(std::string(SIGN_IN_AGAIN)));
    return *m_tokens.access;
}

// Keeps one token, not both: the refresh token if the session has one, since it can fetch a new
// access token after a restart, and otherwise the access token itself.
void Client::adopt(proto::Session const& session)
{
    Kept kept;
    if (session.refresh)
        kept.refresh = session.refresh;
    else
        kept.access = session.access;
    if (m_keep)
        m_keep->store(kept.write());
    std::optional<Clock::time_point> renew_at;
    if (session.expires_in) {
        uint64_t const seconds = std::min(*session.expires_in, LONGEST_LIFETIME);
        // 800 milliseconds for each second of lifetime puts the renewal at 80 percent of it: a
        // token good for 3600 seconds is renewed after 2880. Without a lifetime no instant is set,
        // and renewal waits for the server to report the token expired.
        renew_at = m_options.now() + std::chrono::milliseconds(seconds * 800);
    }
    std::lock_guard held(m_tokens_lock);
    m_tokens.access = session.access;
    m_tokens.renew_at = renew_at;
}

void Client::forget()
{
    if (m_keep)
        m_keep->store(std::nullopt);
    std::lock_guard held(m_tokens_lock);
    m_tokens = {};
}

// Renews unless the token in memory is already a newer one than the caller used. If two threads
// are refused with token A, the first fetches B while the second waits on m_refreshing; the second
// then finds B, differs from A, and returns without a request. A caller with no token passes an
// empty string.
Result<void> Client::refresh_after(std::string const& used)
{
    std::lock_guard renewing(m_refreshing);
    {
        std::lock_guard held(m_tokens_lock);
        // Someone else renewed while this caller queued.
        if (m_tokens.access && *m_tokens.access != used && (!m_tokens.renew_at || m_options.now() < *m_tokens.renew_at))
            return {};
    }
    // Loaded after the queue, not before it, so this sees the refresh token that an earlier
    // renewal may just have stored.
    std::optional<std::string> text = m_keep ? m_keep->load() : std::nullopt;
    std::optional<Kept> const kept = text ? Kept::read(*text) : std::nullopt;
    if (!kept)
        return failed<void>(Error::signed_out(std::string(SIGN_IN_AGAIN)));
    // With no refresh token there is nothing to ask the server for; the kept access token is put
    // back in memory and tried as it is.
    if (!kept->refresh) {
        if (!kept->access)
            return failed<void>(Error::signed_out(std::string(SIGN_IN_AGAIN)));
        std::lock_guard held(m_tokens_lock);
        m_tokens.access = kept->access;
        return {};
    }
    // Sent with raw because authed could come back into this method, which already holds
    // m_refreshing.
    auto answer = raw("POST", "/session/refresh", Body::json(proto::write(proto::Refresh { *kept->refresh })),
        std::nullopt, std::nullopt);
    if (!answer)
        return failed<void>(answer.error());
    // Only these two statuses mean the refresh token itself was refused. After any other failure,
    // such as a 500 or a lost connection, the stored token stays and a later call can try again.
    if (answer->status == 401 || answer->status == 403) {
        forget();
        return failed<void>(Error::signed_out(std::string(SIGNED_OUT)));
    }
    if (!success(answer->status))
        return failed<void>(problem(answer->status, answer->body));
    auto session = json<proto::Session>(answer->body);
    if (!session)
        return failed<void>(session.error());
    adopt(*session);
    return {};
}

// Makes one exchange, with no renewal and no retry. Any HTTP status comes back as an Answer,
// redirects included since they aren't followed, so callers must judge the status; an error means
// no complete answer arrived.
Result<Answer> Client::raw(std::string_view method, std::string_view path, Body const& body,
    std::optional<std::string_view> token, std::optional<std::chrono::duration<double>> wait)
{
    CURL* handle = m_agent->take();
    if (!handle)
        return failed<Answer>(Error::unreachable("the HTTP client couldn't start"));
    // Returns the handle and frees the header list on each way out, including the early returns
    // below.
    struct Given {
        Agent& agent;
        CURL* handle;
        curl_slist* headers = nullptr;
        ~Given()
        {
            curl_slist_free_all(headers);
            agent.give(handle);
        }
    } given { *m_agent, handle };

    std::string const url = m_base + std::string(PREFIX) + std::string(path);
    // A literal: a vault's detached threads may still ask while static
    // destructors run at exit.
    static constexpr char const* agent = "wendle/" WENDLE_VERSION;
    char problem_text[CURL_ERROR_SIZE] = {};
    std::chrono::milliseconds timeout = OVERALL;
    // A wait replaces the overall limit instead of adding to it: 30 seconds gives a timeout of 50,
    // and a negative wait counts as 0 and gives 20.
    if (wait) {
        auto const whole
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::max(*wait, std::chrono::duration<double> {}));
        timeout = whole + WAIT_MARGIN;
    }
    if (m_options.on_timeout)
        m_options.on_timeout(timeout);

    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, problem_text);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, agent);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(CONNECT.count() * 1000));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // The blob is passed without a copy, so the text behind this view has to outlive the transfer.
    // The this-> is needed because the local hides the method of the same name.
    std::string_view const roots = this->roots();
    curl_blob blob { const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY };
    curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
    // Clears the certificate directory libcurl may have been built with, so that it adds no roots
    // to those in the blob.
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);

    auto header = [&](std::string const& line) { given.headers = curl_slist_append(given.headers, line.c_str()); };
    // libcurl would add a form type to a POST and wait for a go-ahead
    // before a large body; the service wants neither.
    header("Expect:");
    if (token)
        header(fmt::format("Authorization: Bearer {}", *token));
    bool const get = method == "GET";
    bool const sends = !get && body.type != Body::Type::None;
    if (sends)
        header(body.type == Body::Type::Json ? "Content-Type: application/json"
                                             : "Content-Type: application/octet-stream");
    else
        header("Content-Type:");
    if (get) {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else if (method == "PUT" || method == "DELETE") {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method == "PUT" ? "PUT" : "DELETE");
        // Setting post fields makes libcurl send a body, while the custom request above supplies
        // the method's name. A PUT without a body still sends a length of 0; a DELETE without one
        // sets no fields at all.
        if (sends || method == "PUT") {
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, sends ? body.bytes.data() : "");
            curl_easy_setopt(
                handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sends ? body.bytes.size() : 0));
        }
    } else {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // libcurl keeps this pointer and doesn't copy the bytes, so the body must stay alive until
        // perform returns. The size is given separately because the bytes may contain zeros.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, sends ? body.bytes.data() : "");
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sends ? body.bytes.size() : 0));
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, given.headers);

    Sink sink;
    sink.cap = m_options.body_cap;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, take_bytes);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);

    CURLcode const done = curl_easy_perform(handle);
    // Tested before the curl code, since a transfer stopped by the cap also ends in a write error,
    // whose text wouldn't say why.
    if (sink.over)
        return failed<Answer>(Error::unreachable(fmt::format("the answer is longer than {} bytes", sink.cap)));
    // libcurl may fail without filling the buffer; the general text for the code then stands in.
    if (done != CURLE_OK)
        return failed<Answer>(
            Error::unreachable(problem_text[0] ? std::string(problem_text) : curl_easy_strerror(done)));
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return Answer { static_cast<uint16_t>(std::clamp<long>(status, 0, 65535)), std::move(sink.body) };
}

// Returns the body of a 2xx answer. A 401 coded "expired" earns one renewal and one repeat with
// the same body; other statuses are reported without touching the tokens.
Result<std::string> Client::authed(
    std::string_view method, std::string_view path, Body const& body, std::optional<std::chrono::duration<double>> wait)
{
    auto token = access();
    if (!token)
        return failed<std::string>(token.error());
    auto answer = raw(method, path, body, *token, wait);
    if (!answer)
        return failed<std::string>(answer.error());
    if (success(answer->status))
        return std::move(answer->body);
    if (answer->status != 401)
        return failed<std::string>(problem(answer->status, answer->body));
    Error refused = problem(401, answer->body);
    if (refused.code == "expired") {
        if (auto renewed = refresh_after(*token); !renewed)
            return failed<std::string>(renewed.error());
        auto again = access();
        if (!again)
            return failed<std::string>(again.error());
        auto repeated = raw(method, path, body, *again, wait);
        if (!repeated)
            return failed<std::string>(repeated.error());
        if (success(repeated->status))
            return std::move(repeated->body);
        if (repeated->status != 401)
            return failed<std::string>(problem(repeated->status, repeated->body));
        refused = problem(401, repeated->body);
    }
    // Reached by a 401 for another reason, or by a second 401 after renewing. Both drop the stored
    // tokens too, so the user has to sign in again.
    forget();
    return failed<std::string>(Error::signed_out(std::move(refused.detail)));
}

// Falls back to a sentence with the bare status when the body isn't the service's own problem
// format, as with an error page from a proxy.
Error Client::problem(uint16_t status, std::string_view body)
{
    auto read = proto::read<proto::Problem>(body);
    if (!read)
        return Error::server(status, fmt::format("The server answered {}.", status), std::nullopt);
    return Error::server(status, std::move(read->error), std::move(read->code));
}

// Shared by sign_in and set_up, which have no token to send yet. The session is returned without
// being adopted; that is left to the caller.
Result<proto::Session> Client::open(std::string_view path, std::string body)
{
    auto answer = raw("POST", path, Body::json(std::move(body)), std::nullopt, std::nullopt);
    if (!answer)
        return failed<proto::Session>(answer.error());
    if (!success(answer->status))
        return failed<proto::Session>(problem(answer->status, answer->body));
    return json<proto::Session>(answer->body);
}

Result<proto::Info> Client::info()
{
    auto answer = raw("GET", "/info", Body::none(), std::nullopt);
    if (!answer)
        return failed<proto::Info>(answer.error());
    if (!success(answer->status))
        return failed<proto::Info>(problem(answer->status, answer->body));
    return json<proto::Info>(answer->body);
}

Result<void> Client::sign_in(std::string_view user, std::string_view password, proto::Device const& device)
{
    auto session = open("/session", proto::write(proto::SignIn { std::string(user), std::string(password), device }));
    if (!session)
        return failed<void>(session.error());
    adopt(*session);
    return {};
}

Result<void> Client::set_up(
    std::string_view code, std::string_view name, std::string_view password, proto::Device const& device)
{
    auto session = open(
        "/setup", proto::write(proto::SetUp { std::string(code), device, std::string(name), std::string(password) }));
    if (!session)
        return failed<void>(session.error());
    adopt(*session);
    return {};
}

Result<proto::VaultInfo> Client::redeem(
    std::string_view code, std::string_view name, std::optional<std::string_view> password, proto::Device const& device)
{
    proto::Redeem body { std::string(code), std::string(name), std::nullopt, device };
    if (password)
        body.password = std::string(*password);
    auto answer = raw("POST", "/invite/redeem", Body::json(proto::write(body)), std::nullopt);
    if (!answer)
        return failed<proto::VaultInfo>(answer.error());
    if (!success(answer->status))
        return failed<proto::VaultInfo>(problem(answer->status, answer->body));
    auto redeemed = json<proto::Redeemed>(answer->body);
    if (!redeemed)
        return failed<proto::VaultInfo>(redeemed.error());
    // Redeeming also signs this client in, replacing any session it had, before the vault is
    // handed back.
    adopt(redeemed->session);
    return std::move(redeemed->vault);
}

// The request's result is ignored on purpose, so signing out works locally even when the server
// can't be reached.
void Client::sign_out()
{
    (void)authed("DELETE", "/session", Body::none());
    forget();
}

// The token is adopted before it is tested, as a session with no refresh token and no lifetime. If
// the server refuses it with a 401, authed forgets it again; if the server can't be reached, it
// stays kept.
Result<proto::Me> Client::use_token(std::string_view token)
{
    adopt(proto::Session { std::string(wendle_shared::utf8::trim(token)), std::nullopt, std::nullopt });
    return me();
}

Result<proto::Me> Client::me()
{
    auto body = authed("GET", "/me", Body::none());
    if (!body)
        return failed<proto::Me>(body.error());
    return json<proto::Me>(*body);
}

Result<std::vector<proto::VaultInfo>> Client::vaults()
{
    auto body = authed("GET", "/vaults", Body::none());
    if (!body)
        return failed<std::vector<proto::VaultInfo>>(body.error());
    return json<std::vector<proto::VaultInfo>>(*body);
}

Result<proto::Changes> Client::changes(std::string_view vault, uint64_t since, std::chrono::duration<double> wait)
{
    if (auto checked = safe("vault id", vault); !checked)
        return failed<proto::Changes>(checked.error());
    double const seconds = std::max(0.0, wait.count());
    // The server is told whole seconds while the transfer's limit keeps the fraction: a wait of
    // 12.7 asks for 12 and times out after 32.7, so rounding can't make the client give up first.
    auto const whole = static_cast<uint64_t>(std::floor(seconds));
    auto body = authed("GET", fmt::format("/vaults/{}/changes?since={}&wait={}", vault, since, whole), Body::none(),
        std::chrono::duration<double>(seconds));
    if (!body)
        return failed<proto::Changes>(body.error());
    return json<proto::Changes>(*body);
}

Result<proto::Written> Client::write_node(std::string_view vault, std::string_view node, proto::NodeWrite const& write)
{
    if (auto checked = safe("vault id", vault); !checked)
        return failed<proto::Written>(checked.error());
    if (auto checked = safe("node id", node); !checked)
        return failed<proto::Written>(checked.error());
    // The parent travels in the JSON body, not the path, yet has to pass the same test as the
    // other ids.
    if (write.parent) {
        if (auto checked = safe("node id", *write.parent); !checked)
            return failed<proto::Written>(checked.error());
    }
    auto body = authed("PUT", fmt::format("/vaults/{}/nodes/{}", vault, node), Body::json(proto::write(write)));
    if (!body)
        return failed<proto::Written>(body.error());
    return json<proto::Written>(*body);
}

Result<void> Client::delete_node(std::string_view vault, std::string_view node, proto::Deleting const& deleting)
{
    if (auto checked = safe("vault id", vault); !checked)
        return checked;
    if (auto checked = safe("node id", node); !checked)
        return checked;
    auto body = authed("DELETE", fmt::format("/vaults/{}/nodes/{}", vault, node), Body::json(proto::write(deleting)));
    if (!body)
        return failed<void>(body.error());
    return {};
}

Result<std::string> Client::file(std::string_view vault, std::string_view hash)
{
    if (auto checked = safe("vault id", vault); !checked)
        return failed<std::string>(checked.error());
    if (auto checked = safe("file hash", hash); !checked)
        return failed<std::string>(checked.error());
    return authed("GET", fmt::format("/vaults/{}/files/{}", vault, hash), Body::none());
}

Result<void> Client::put_file(std::string_view vault, std::string_view hash, std::string bytes)
{
    if (auto checked = safe("vault id", vault); !checked)
        return checked;
    if (auto checked = safe("file hash", hash); !checked)
        return checked;
    auto body = authed("PUT", fmt::format("/vaults/{}/files/{}", vault, hash), Body::raw(std::move(bytes)));
    if (!body)
        return failed<void>(body.error());
    return {};
}

Result<std::string> Client::page(std::string_view vault, std::string_view page, std::optional<std::string_view> since)
{
    if (auto checked = safe("vault id", vault); !checked)
        return failed<std::string>(checked.error());
    if (auto checked = safe("page id", page); !checked)
        return failed<std::string>(checked.error());
    // Hex makes arbitrary version bytes fit in a query, where some of them would otherwise end the
    // value or the URL.
    std::string const version = since ? wendle_shared::hex::encode(*since) : std::string();
    return authed("GET", fmt::format("/vaults/{}/pages/{}?since={}", vault, page, version), Body::none());
}

Result<proto::Written> Client::page_edits(std::string_view vault, std::string_view page, std::string edits)
{
    if (auto checked = safe("vault id", vault); !checked)
        return failed<proto::Written>(checked.error());
    if (auto checked = safe("page id", page); !checked)
        return failed<proto::Written>(checked.error());
    auto body = authed("POST", fmt::format("/vaults/{}/pages/{}", vault, page), Body::raw(std::move(edits)));
    if (!body)
        return failed<proto::Written>(body.error());
    return json<proto::Written>(*body);
}

Result<std::vector<proto::Version>> Client::versions(std::string_view vault, std::string_view page)
{
    if (auto checked = safe("vault id", vault); !checked)
        return failed<std::vector<proto::Version>>(checked.error());
    if (auto checked = safe("page id", page); !checked)
        return failed<std::vector<proto::Version>>(checked.error());
    auto body = authed("GET", fmt::format("/vaults/{}/pages/{}/versions", vault, page), Body::none());
    if (!body)
        return failed<std::vector<proto::Version>>(body.error());
    return json<std::vector<proto::Version>>(*body);
}

Result<std::string> Client::version_text(std::string_view vault, std::string_view page, uint64_t n)
{
    if (auto checked = safe("vault id", vault); !checked)
        return failed<std::string>(checked.error());
    if (auto checked = safe("page id", page); !checked)
        return failed<std::string>(checked.error());
    auto body = authed("GET", fmt::format("/vaults/{}/pages/{}/versions/{}", vault, page, n), Body::none());
    if (!body)
        return body;
    // The answer is handed on as text, so bytes that aren't UTF-8 turn into an error here and
    // don't reach the caller.
    if (auto problem = bad_utf8(*body))
        return failed<std::string>(Error::unrecognised(std::move(*problem)));
    return body;
}

std::string Client::socket_url(std::string_view path) const
{
    std::string const joined = m_base + std::string(PREFIX) + std::string(path);
    size_t const scheme = joined.find("://");
    if (scheme == std::string::npos)
        return joined;
    std::string_view const before = std::string_view(joined).substr(0, scheme);
    // An https base becomes wss and any other scheme becomes ws, so the socket is encrypted just
    // when the requests are. The 3 skips the "://" that the new scheme brings along.
    return (before == "https" ? "wss://" : "ws://") + joined.substr(scheme + 3);
}

// Roots given in the options replace the public ones and aren't added to them. The result is a
// view, so it lasts no longer than the text it points into.
std::string_view Client::roots() const
{
    return m_options.roots.empty() ? public_roots() : std::string_view(m_options.roots);
}

} // namespace wendle_remote::client
