#pragma once

// The updater's HTTP client: one GET per call over HTTPS only (redirects
// included), at most ten redirects, 400 to 599 as failures, peer and host
// checked against the system's authorities, and every body read under a
// byte cap enforced while it arrives. Each call makes its own connection:
// nothing is cached or retried.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "wendle_shared/result.hpp"

namespace wendle_update {

/// The time limits of one request.
struct Limits {
    /// Until the connection (TLS included) stands.
    std::chrono::milliseconds connect { 15'000 };
    /// From the request to the body's last byte.
    std::chrono::milliseconds whole { 900'000 };
};

/// The body at `address`, which must stay under `cap` bytes (a body of cap
/// bytes or more fails). Errors: "couldn't reach {address}: {why}" when the
/// request fails, "couldn't read {address}: {why}" when the body does.
wendle_shared::Result<std::string> get(std::string_view address, std::size_t cap, Limits limits = {});

#ifdef WENDLE_UPDATE_TEST_SEAMS
namespace testing {
    /// Test builds only: trust the certificate authorities in `ca_file` in
    /// place of the system's (none: the system's again). Nothing in a release
    /// build, settings or environment reaches this.
    void trust(std::optional<std::filesystem::path> ca_file);
} // namespace testing
#endif

namespace transfer {

    /// How a request ended when it failed.
    struct Failure {
        /// False: the request itself failed (no connection, a refused scheme
        /// or status, too many redirects); true: the body, once it had begun.
        bool in_body = false;
        /// The `receive` callback stopped it.
        bool stopped = false;
        std::string description;
    };

    /// Requests `address` and hands each piece of the body to `receive`, which
    /// returns false to stop the transfer at once.
    std::optional<Failure> run(
        std::string_view address, Limits const& limits, std::function<bool(std::span<char const>)> const& receive);

} // namespace transfer

} // namespace wendle_update
