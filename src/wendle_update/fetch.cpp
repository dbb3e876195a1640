/*
 * Performs one HTTPS GET with libcurl and hands the body on in pieces. `transfer::run` sets up a
 * handle, lets libcurl call `on_header` and `on_body` while the transfer runs, and turns the
 * outcome into a `Failure` or nothing. Both callbacks share a `TransferState` on its stack, which
 * records whether the body had begun and whether the receiver stopped it. `get` builds on `run` to
 * collect a small body in memory and picks its error from those two flags.
 */
#include "wendle_update/fetch.hpp"

#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "update_build.hpp"

namespace wendle_update {

using wendle_shared::ErrorKind;
using wendle_shared::Result;

namespace {

    // What the C callbacks need, passed as their `user` pointer. It belongs to one `run` call, and
    // `receive` points at the caller's function, which must last as long as the call.
    struct TransferState {
        CURL* handle = nullptr;
        std::function<bool(std::span<char const>)> const* receive = nullptr;
        bool body_begun = false;
        bool stopped = false;
    };

    void curl_ready()
    {
        // Once for the process and never cleaned up: a worker may be in a
        // transfer whenever the process ends.
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    std::mutex& trust_lock()
    {
        static std::mutex lock;
        return lock;
    }

    // Shared by the whole process. The reference may only be used while `trust_lock` is held.
    std::optional<std::filesystem::path>& trusted_file()
    {
        static std::optional<std::filesystem::path> file;
        return file;
    }

    // libcurl calls this for each header line, those of redirects included. After a 302 and then a
    // 200, the first blank line leaves `body_begun` false and the second sets it, so a connection
    // lost before the first body byte still counts as lost in the body.
    size_t on_header(char* data, size_t size, size_t count, void* user)
    {
        auto& state = *static_cast<TransferState*>(user);
        std::string_view const line(data, size * count);
        // The blank line that ends a response's headers: the body that follows
        // is the one asked for only when the final status is a success.
        if (line == "\r\n" || line == "\n") {
            long status = 0;
            curl_easy_getinfo(state.handle, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 200 && status < 300)
                state.body_begun = true;
        }
        return size * count;
    }

    size_t on_body(char* data, size_t size, size_t count, void* user)
    {
        auto& state = *static_cast<TransferState*>(user);
        state.body_begun = true;
        if (!(*state.receive)(std::span<char const>(data, size * count))) {
            state.stopped = true;
            // Short of what was handed over: libcurl ends the transfer.
            return 0;
        }
        return size * count;
    }

} // namespace

#ifdef WENDLE_UPDATE_TEST_SEAMS
void testing::trust(std::optional<std::filesystem::path> ca_file)
{
    std::lock_guard const hold(trust_lock());
    trusted_file() = std::move(ca_file);
}
#endif

std::optional<transfer::Failure> transfer::run(
    std::string_view address, Limits const& limits, std::function<bool(std::span<char const>)> const& receive)
{
    curl_ready();
    std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle)
        return Failure { false, false, "the HTTP client couldn't start" };
    CURL* const h = handle.get();
    TransferState state;
    state.handle = h;
    state.receive = &receive;
    char error[CURL_ERROR_SIZE] = {};
    std::string const url(address);
    static std::string const agent = "wendle/" + std::string(build::VERSION);

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // Set for the first request and for redirects separately, so a redirect to plain http fails
    // instead of being followed.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // Makes a status of 400 or more an error, so an error page isn't handed to `receive` as the
    // body.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    // Covers the connection time too. libcurl reads 0 as no limit.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.whole.count()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    // Keeps libcurl from using signals for its timeouts, which would reach the whole process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 65'536L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
    std::string ca_file;
    {
        // The path is copied and the lock released before the transfer, so a long download doesn't
        // hold up `trust` or other requests.
        std::lock_guard const hold(trust_lock());
        if (trusted_file())
            ca_file = trusted_file()->string();
    }
    if (!ca_file.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, ca_file.c_str());
        // Without this the system's certificate folder could still be consulted beside the given
        // file.
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }

    CURLcode const code = curl_easy_perform(h);
    if (code == CURLE_OK)
        return std::nullopt;
    Failure failure;
    failure.stopped = state.stopped;
    failure.in_body = state.body_begun;
    // The buffer starts out empty, and stays so when libcurl has no details; the general text for
    // the code serves then.
    failure.description = error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(code));
    return failure;
}

Result<std::string> get(std::string_view address, std::size_t cap, Limits limits)
{
    std::string body;
    auto const failure = transfer::run(address, limits, [&](std::span<char const> piece) {
        // Refused as soon as the body reaches the cap, before it is kept.
        if (piece.size() >= cap - body.size())
            return false;
        body.append(piece.data(), piece.size());
        return true;
    });
    if (!failure)
        return body;
    // Tested first, because a transfer stopped by the callback also has `in_body` set.
    if (failure->stopped)
        return wendle_shared::fail(
            ErrorKind::FileTooLarge, fmt::format("couldn't read {}: it reached the limit of {} bytes", address, cap));
    if (failure->in_body)
        return wendle_shared::fail(
            ErrorKind::UnexpectedEof, fmt::format("couldn't read {}: {}", address, failure->description));
    return wendle_shared::fail(
        ErrorKind::NotConnected, fmt::format("couldn't reach {}: {}", address, failure->description));
}

} // namespace wendle_update
