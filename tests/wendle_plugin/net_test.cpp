/*
 * Checks how addresses and host entries are read, how a policy judges one against the other, and
 * how visits are logged. Target::parse settles host, port and path; NetPolicy::check reports an
 * address it can't read as InvalidInput and a readable one that it turns down as PermissionDenied.
 * For an accepted target, rule_for gives the text of the matching rule, and the site log counts
 * visits under a plugin and such a text. The last test holds the reading of addresses against
 * libcurl's, because a rule means something only when both take the same host from an address.
 */
#include "wendle_plugin/net.hpp"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/result_matchers.hpp"
#include "wendle_shared/ascii.hpp"

namespace net_tests {

using wendle_plugin::net::HostRule;
using wendle_plugin::net::NetPolicy;
using wendle_plugin::net::Seen;
using wendle_plugin::net::Sites;
using wendle_plugin::net::Target;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;
using Entries = std::vector<std::string>;

// Wraps text in the curly quotes that messages put around addresses and entries, so expected
// messages can be built from the raw input.
std::string curly(std::string_view text)
{
    return "\u201c" + std::string(text) + "\u201d";
}

// Parses entries that are meant to be good. A function that returns a value can't use ASSERT, so a
// fault is recorded, the test goes on, and the caller gets an empty policy, which allows no site.
NetPolicy policy_of(Entries const& entries)
{
    auto policy = NetPolicy::parse(entries);
    EXPECT_TRUE(policy) << (policy ? "" : policy.error().front());
    return policy ? *policy : NetPolicy {};
}

TEST(Net, LocalHosts)
{
    std::pair<char const*, bool> const cases[] = {
        { "localhost", true },
        { "app.localhost", true },
        { "dev.localhost", true },
        { "printer.local", true },
        { ".local", true },
        { "10.0.0.1", true },
        { "10.1.2.3", true },
        { "127.0.0.1", true },
        { "169.254.9.9", true },
        { "172.16.0.1", true },
        { "172.31.255.255", true },
        { "192.168.0.1", true },
        // On Linux 0.0.0.0 reaches this computer's own services.
        { "0.0.0.0", true },
        { "0.1.2.3", true },
        { "172.32.0.1", false },
        { "172.15.0.1", false },
        { "169.253.0.1", false },
        { "192.169.0.1", false },
        { "8.8.8.8", false },
        { "example.com", false },
        { "local", false },
        { "localhost.b.c", false },
        { "LOCALHOST", false },
        { "010.0.0.1", false },
        { "10.0.0", false },
        { "10.0.0.256", false },
        { "10.0.0.1.", false },
        { "::1", false },
        { "", false },
    };
    for (auto const& [host, local] : cases)
        EXPECT_EQ(wendle_plugin::net::is_local(host), local) << host;
}

TEST(Net, HostNamesPortsAndAddresses)
{
    for (std::string_view host : { "1.2.3.4", "a.b.4x", "a", "a-b.c", "x.y.z.com" })
        EXPECT_TRUE(wendle_plugin::net::valid_host(host)) << host;
    // One over the 63 characters that DNS allows in a label.
    std::string const long_label(64, 'a');
    // Each label is within its limit, but with the three dots the name comes to 63 * 3 + 62 + 3 =
    // 254 characters, one more than a host name may have.
    std::string const too_long
        = std::string(63, 'a') + "." + std::string(63, 'a') + "." + std::string(63, 'a') + "." + std::string(62, 'a');
    std::string_view const invalid[]
        = { "1.2.3.999", "", "a..b", "-a.b", "a-.b", "A.b", "a_b.c", long_label, "1.2.3", too_long };
    for (std::string_view host : invalid)
        EXPECT_FALSE(wendle_plugin::net::valid_host(host)) << host;
    EXPECT_EQ(too_long.size(), 254u);
    // Without its first letter the same name has 253 characters and is just short enough, so the
    // refusal above came from the length alone.
    EXPECT_TRUE(wendle_plugin::net::valid_host(std::string_view(too_long).substr(1)));

    // Leading zeros are fine, so "00080" is 80, but a sign or a space isn't. The twenty-digit
    // number must be refused rather than wrap round into the valid range.
    std::pair<std::string_view, std::optional<std::uint16_t>> const ports[] = { { "1", 1 }, { "00080", 80 },
        { "65535", 65535 }, { "0", std::nullopt }, { "65536", std::nullopt }, { "", std::nullopt },
        { "+80", std::nullopt }, { "8 0", std::nullopt }, { "99999999999999999999", std::nullopt } };
    for (auto const& [text, port] : ports)
        EXPECT_EQ(wendle_plugin::net::port_of(text), port) << text;
}

TEST(Net, TargetsReadFromAddresses)
{
    struct Case {
        char const* address;
        // Holds either the rebuilt address, a space and the port, or the reason for the refusal.
        // An address that is wrongly accepted fails too, as its text can't equal a reason.
        std::string want;
    };
    Case const cases[] = {
        { "HTTPS://A.B.C/x?q=1#top", "https://a.b.c/x?q=1 443" },
        { "https://a.b.c", "https://a.b.c/ 443" },
        { "https://a.b.c#top", "https://a.b.c/ 443" },
        { "https://a.b.c?q=1", "https://a.b.c/?q=1 443" },
        { "HTTP://example.com", "http://example.com/ 80" },
        { "http://example.com:8080?x", "http://example.com:8080/?x 8080" },
        { "https://example.com:443/", "https://example.com/ 443" },
        { "https://example.com:0/", "its port isn't a number from 1 to 65535" },
        { "https://example.com:70000/", "its port isn't a number from 1 to 65535" },
        { "https://u@a.b.c/", "its host is written in a way that could be read more than one way" },
        { "https://[::1]/", "its host is written in a way that could be read more than one way" },
        { "https://a%2eb.c/", "its host is written in a way that could be read more than one way" },
        { "https://a.b\\c/", "its host is written in a way that could be read more than one way" },
        { "https://exa_mple.com/", "its host isn't a plain name" },
        { "https://10.0.0/", "its host isn't a plain name" },
        { "https:///x", "its host isn't a plain name" },
        { "https://a.b.c/x\\y", "it has a backslash" },
        { "https://a.b.c/x y", "it has spaces or characters beyond plain ASCII (encode them)" },
        { "https://ex\xc3\xa9.com/", "it has spaces or characters beyond plain ASCII (encode them)" },
        { "ftp://a.b.c/", "it isn't an https:// address" },
        { "a.b.c", "it isn't an https:// address" },
    };
    for (Case const& c : cases) {
        auto const got = Target::parse(c.address);
        if (got) {
            EXPECT_EQ(got->address() + " " + std::to_string(got->port), c.want) << c.address;
            continue;
        }
        // The message quotes the address as it was given, not in its lowercased form.
        EXPECT_THAT(got, FailedWith(ErrorKind::InvalidInput, curly(c.address) + " can't be fetched: " + c.want))
            << c.address;
    }
}

TEST(Net, PolicyReadsItsRules)
{
    // The plain auto return type hands back a value, which matters because the policy is a
    // temporary that is gone once the lambda returns.
    auto rules_of = [](Entries const& entries) { return policy_of(entries).rules(); };
    // Four spellings come down to one rule: entries are lowercased, trimmed (a no-break space and
    // a tab count as blanks) and then freed of duplicates.
    EXPECT_EQ(rules_of({ "A.B.C", " a.b.c ", "a.b.c", "\u00a0a.b.c\t" }),
        (std::vector<HostRule> { { "a.b.c", "a.b.c", std::nullopt, false } }));
    // Duplicates are judged by text, not by meaning, so the entry with the https port written out
    // stays beside the one without.
    EXPECT_EQ(policy_of({ "a.b.c", "a.b.c:443" }).hosts(), (Entries { "a.b.c", "a.b.c:443" }));
    // The rule's text keeps the zeros as written, while its port is the number 80.
    EXPECT_EQ(rules_of({ "a.b.c:00080" }), (std::vector<HostRule> { { "a.b.c:00080", "a.b.c", 80, false } }));
    // The host is stored without its "*.", and the last field says that the rule covers
    // subdomains.
    EXPECT_EQ(rules_of({ "*.B.c:8080" }), (std::vector<HostRule> { { "*.b.c:8080", "b.c", 8080, true } }));
    EXPECT_EQ(rules_of({ "1.2.3.4", "localhost" }).size(), 2u);
    EXPECT_TRUE(policy_of({}).empty());

    std::string const port = "its port isn't a number from 1 to 65535";
    std::string const star = "a * covers the subdomains of a site's own name, like *.example.com";
    std::string const plain = "it isn't a plain host name, like www.example.com or *.example.com";
    std::string const label(64, 'a');
    // The port is looked at before the host: ":65536" has no host at all, yet the complaint is
    // about its port. A star in front of a local name or an IPv4 address gets its own reason,
    // while a star with nothing after it, in the middle or doubled is simply not a plain host
    // name.
    std::pair<std::string, std::string> const failing[] = {
        { "a.b.c:0", port },
        { "a.b.c:65536", port },
        { "a.b.c:", port },
        { "a.b.c:+80", port },
        { ":65536", port },
        { ":", port },
        { ":+80", port },
        { "*.local", star },
        { "*.1.2.3.4", star },
        { "*.localhost", star },
        { "*", plain },
        { "*.", plain },
        { "a.*.c", plain },
        { "a_b.c", plain },
        { "-a.b", plain },
        { "", plain },
        { label + ".com", plain },
        { "1.2.3.999", plain },
        { "*.*.b.c", plain },
    };
    for (auto const& [entry, why] : failing) {
        auto const parsed = NetPolicy::parse(Entries { entry });
        ASSERT_FALSE(parsed) << entry;
        EXPECT_EQ(parsed.error(), Entries { "host " + curly(entry) + " in [net]: " + why });
    }

    // Every failing entry is told, as written, and the good ones make no policy.
    auto const mixed = NetPolicy::parse(Entries { "Good.Example", " A_B.c ", "ok.example:443", "*.LOCAL" });
    ASSERT_FALSE(mixed);
    // Entries are quoted untouched, with the spaces of " A_B.c " and the capitals of "*.LOCAL", so
    // the author can find them in the manifest.
    EXPECT_EQ(mixed.error(),
        (Entries { "host \u201c A_B.c \u201d in [net]: " + plain, "host \u201c*.LOCAL\u201d in [net]: " + star }));
}

TEST(Net, PolicyJudgesAddresses)
{
    NetPolicy const policy = policy_of({ "*.b.c", "a.b.c", "localhost:3000", "192.168.1.20", "x.y:8443" });
    struct Case {
        std::string_view address;
        std::optional<std::string_view> rule;
        std::string refused = {};
    };
    // "*.b.c" covers a.b.c and x.a.b.c, but neither b.c itself nor ab.c, which merely ends in the
    // same letters. A rule without a port covers the scheme's default one, so a.b.c on 8443 is
    // refused, and a rule with a port covers that port alone, so x.y on 443 is refused.
    Case const cases[] = {
        { "https://a.b.c/", "*.b.c" },
        { "https://x.a.b.c/", "*.b.c" },
        { "https://b.c/", std::nullopt, "b.c:443 isn't one of the sites it names" },
        { "https://ab.c/", std::nullopt, "ab.c:443 isn't one of the sites it names" },
        { "https://a.b.c:443/x", "*.b.c" },
        { "https://a.b.c:8443/x", std::nullopt, "a.b.c:8443 isn't one of the sites it names" },
        { "http://localhost:3000/", "localhost:3000" },
        { "http://localhost/", std::nullopt, "localhost:80 isn't one of the sites it names" },
        { "http://192.168.1.20/", "192.168.1.20" },
        { "https://x.y:8443/", "x.y:8443" },
        { "https://x.y/", std::nullopt, "x.y:443 isn't one of the sites it names" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.address);
        auto const checked = policy.check(c.address);
        if (c.rule) {
            // Has to stop the test on a refusal, because the next line reads the target out of the
            // result.
            ASSERT_THAT(checked, wendle_test::IsOk());
            EXPECT_EQ(policy.rule_for(*checked), c.rule);
        } else {
            EXPECT_THAT(checked, FailedWith(ErrorKind::PermissionDenied, c.refused));
        }
    }

    // Plain http beyond this computer is refused whatever the rules say, and
    // before them; only `check` asks, not `rule_for`.
    NetPolicy const open = policy_of({ "a.b.c", "a.b.c:80" });
    EXPECT_THAT(open.check("http://a.b.c/"),
        FailedWith(ErrorKind::PermissionDenied,
            "\u201chttp://a.b.c/\u201d isn't https: plain http is only for this computer and the local network"));
    // The first entry names no port and still matches here, since 80 is the default for http.
    EXPECT_EQ(open.rule_for(*Target::parse("http://a.b.c/")), "a.b.c");
    EXPECT_THAT(open.check("ftp://a.b.c/"),
        FailedWith(ErrorKind::InvalidInput, "\u201cftp://a.b.c/\u201d can't be fetched: it isn't an https:// address"));
    // A policy without rules refuses everything readable instead of allowing it.
    EXPECT_THAT(NetPolicy {}.check("https://a.b.c/"),
        FailedWith(ErrorKind::PermissionDenied, "a.b.c:443 isn't one of the sites it names"));
}

TEST(Net, PolicyNarrowedToApprovedTexts)
{
    NetPolicy const policy = policy_of({ "a.b.c", "*.d.e:8080", "x.y" });
    // The approved texts pick from the policy's own rules, keep the policy's order and add
    // nothing: "gone.example" doesn't appear. They are compared exactly, so "*.D.E:8080" doesn't
    // keep "*.d.e:8080".
    NetPolicy const narrowed = policy.only(Entries { "x.y", "a.b.c", "gone.example", "*.D.E:8080" });
    EXPECT_EQ(narrowed.hosts(), (Entries { "a.b.c", "x.y" }));
    EXPECT_TRUE(policy.only({}).empty());
}

TEST(Net, SiteLogCountsPerPluginAndRule)
{
    Sites sites;
    sites.record("a.one", "*.b.c", 100, false);
    sites.record("a.one", "*.b.c", 250, true);
    sites.record("a.two", "*.b.c", 7, false);
    // Two visits are counted, while the 250 comes from the second one and isn't a sum. Nothing
    // from a.two is mixed in, although it used the same rule.
    EXPECT_EQ(sites.get("a.one", "*.b.c"), (Seen { 2, 250, true }));
    EXPECT_EQ(sites.get("a.one", "x.y"), std::nullopt);
    // Drops what is logged for one plugin; the same rule under a.two has to survive.
    sites.forget("a.one");
    EXPECT_EQ(sites.get("a.one", "*.b.c"), std::nullopt);
    EXPECT_EQ(sites.get("a.two", "*.b.c"), (Seen { 1, 7, false }));
    EXPECT_EQ(&Sites::global(), &Sites::global());

    // Visits from many fetch threads at once are all counted.
    constexpr int THREADS = 8;
    constexpr int VISITS = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // `t` is captured by value because the loop goes on changing it, while `sites` is shared
        // by reference.
        threads.emplace_back([&sites, t] {
            for (int i = 0; i < VISITS; ++i) {
                // Each thread makes 250 visits under either name, so eight of them make 2000 for
                // each. The read that follows runs while other threads write.
                sites.record("a.many", i % 2 == 0 ? "even" : "odd", static_cast<std::uint64_t>(t), false);
                (void)sites.get("a.many", "even");
            }
        });
    }
    // The counts are final only after the joins, and a thread destroyed without being joined would
    // end the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(sites.get("a.many", "even")->times, std::uint64_t(THREADS * VISITS / 2));
    EXPECT_EQ(sites.get("a.many", "odd")->times, std::uint64_t(THREADS * VISITS / 2));
}

// libcurl's own reading of an address, as a second opinion on how one that
// we accept splits into host, port, path and query.
struct CurlParts {
    std::string host;
    long port = 0;
    std::string path;
    std::optional<std::string> query;
};

std::optional<CurlParts> curl_parts(std::string const& address)
{
    // The deleter frees the handle on the early return as well.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    // CURLU_PATH_AS_IS keeps libcurl from resolving "." and ".." segments, which random paths can
    // contain and which would make its path differ.
    if (curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_PATH_AS_IS | CURLU_NON_SUPPORT_SCHEME)
        != CURLUE_OK)
        return std::nullopt;
    auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
        char* text = nullptr;
        // A part that the address doesn't have comes back as an error code, and so as nullopt.
        if (curl_url_get(url.get(), which, &text, flags) != CURLUE_OK)
            return std::nullopt;
        // libcurl allocates the text and leaves it to the caller to release with curl_free, so it
        // is copied first.
        std::string copy(text);
        curl_free(text);
        return copy;
    };
    CurlParts parts;
    parts.host = part(CURLUPART_HOST, 0).value_or("");
    // CURLU_DEFAULT_PORT fills in the scheme's port when the address names none, to match Target,
    // whose port is filled in the same way.
    parts.port = std::stol(part(CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("0"));
    parts.path = part(CURLUPART_PATH, 0).value_or("");
    parts.query = part(CURLUPART_QUERY, 0);
    return parts;
}

TEST(Net, AddressesSplitAsLibcurlSplitsThem)
{
    std::vector<std::string> const schemes = { "https", "http", "HTTPS", "HtTp" };
    std::vector<std::string> const hosts
        = { "a.b.c", "Example.COM", "localhost", "1.2.3.4", "x-y.z9", "10.0.0.1", "a", "www.a-1.b-2.c" };
    std::vector<std::string> const ports = { "", ":80", ":443", ":00080", ":8080", ":65535", ":1" };
    std::string const path_bytes = "abcXYZ019-._~!$&'()*+,;=:@/?%";
    // A fixed seed, so a failing address turns up again on the next run.
    std::mt19937 random(176);
    std::size_t accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string address = schemes[random() % schemes.size()] + "://" + hosts[random() % hosts.size()]
            + ports[random() % ports.size()];
        std::size_t const length = random() % 12;
        // About one time in three no slash is put in front, so the random bytes run straight on
        // from the host or port. Many such addresses are malformed.
        std::string rest = length > 0 && random() % 3 != 0 ? "/" : "";
        for (std::size_t i = 0; i < length; ++i)
            rest += path_bytes[random() % path_bytes.size()];
        // The fragment holds a "?" or a "/", which mustn't be taken for the start of a query or
        // path.
        if (random() % 4 == 0)
            rest += "#frag" + std::string(random() % 2 ? "?x" : "/y");
        address += rest;

        auto const target = Target::parse(address);
        // A refusal is fine here, even of something that libcurl would accept; what counts is that
        // the accepted ones are split alike.
        if (!target)
            continue;
        ++accepted;
        SCOPED_TRACE(address);
        std::optional<CurlParts> const curl = curl_parts(address);
        ASSERT_TRUE(curl) << "libcurl refuses it";
        EXPECT_EQ(target->host, wendle_shared::ascii::lower(curl->host));
        EXPECT_EQ(target->port, curl->port);
        // Target keeps path and query in one string, so libcurl's two parts are put together
        // again.
        EXPECT_EQ(target->path, curl->path + (curl->query ? "?" + *curl->query : ""));
    }
    // Most generated addresses are plain enough to read.
    EXPECT_GT(accepted, 2000u);
}

} // namespace net_tests
