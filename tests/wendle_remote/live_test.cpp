// The live socket: its messages and edit frames, where an address leads,
// opening it against the stand-in service (plain and TLS), and the
// service's live endpoint seen through two sockets.

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "support/eventually.hpp"
#include "support/remote_server/remote_server.hpp"
#include "support/remote_server/service.hpp"
#include "wendle_remote/client.hpp"
#include "wendle_remote/live.hpp"
#include "wendle_remote/page.hpp"
#include "wendle_remote/proto.hpp"
#include "wendle_shared/hex.hpp"

namespace live_tests {

namespace proto = wendle_remote::proto;
namespace live = wendle_remote::live;
using wendle_remote::client::Client;

// A Keep that loads nothing and drops whatever it is told to store, so a session lives only in the
// client that adopted it and no two clients here share one.
struct NoKeep : wendle_remote::client::Keep {
    std::optional<std::string> load() override { return std::nullopt; }
    void store(std::optional<std::string>) override { }
};

// The access token goes in through adopt with no sign-in, so a test can hand over a real token, an
// unknown one or a malformed one. The session's other two fields stay empty.
std::shared_ptr<Client> client_for(
    std::string const& address, std::string const& access, wendle_remote::client::Options options = {})
{
    auto client = std::make_shared<Client>(address, std::make_shared<NoKeep>(), std::move(options));
    client->adopt(proto::Session { access, std::nullopt, std::nullopt });
    return client;
}

TEST(LiveMessages, UpKeepsItsKeyOrder)
{
    // The whole text is compared, so key order and the lack of spaces count as well as the values.
    // The version is hex on the wire: bytes 01 02 become "0102". The caret's anchor and head
    // further down are passed in as hex already.
    EXPECT_EQ(proto::write(proto::Up(proto::up::Join { "P", wendle_shared::hex::encode(std::string("\x01\x02")) })),
        R"({"t":"join","page":"P","version":"0102"})");
    EXPECT_EQ(proto::write(proto::Up(proto::up::Leave { "P" })), R"({"t":"leave","page":"P"})");
    EXPECT_EQ(proto::write(proto::Up(proto::up::Caret { "P", "0a", "0b" })),
        R"({"t":"caret","page":"P","anchor":"0a","head":"0b"})");
}

TEST(LiveMessages, DownReadsExactlyTheFiveMessages)
{
    // The "t" key comes last and an unknown key holds an array: neither the order of the keys nor
    // extra ones may stop a message from being read.
    auto caret = proto::read_down(
        R"({"page":"P","device":"d","name":"Bea","color":"#f00","anchor":"01","head":"0203","junk":[1],"t":"caret"})");
    ASSERT_TRUE(caret) << caret.error().message();
    auto const& c = std::get<proto::down::Caret>(*caret);
    EXPECT_EQ(c.page, "P");
    // The positions arrive as hex and are handed on as raw bytes: "01" is one byte, "0203" is two.
    EXPECT_EQ(c.anchor, "\x01");
    EXPECT_EQ(c.head, "\x02\x03");
    // These two keys may be absent, and then read as the empty string and false. The next message
    // gives both, to show that they are taken when present.
    EXPECT_EQ(c.device_name, "");
    EXPECT_FALSE(c.mine);

    // An empty anchor and head are fine as long as the keys are there. In the list of bad messages
    // below, a caret without its head key is refused.
    auto full = proto::read_down(R"({"t":"caret","page":"P","device":"d","name":"Bea","color":"c","anchor":"",)"
                                 R"("head":"","device_name":"Laptop","mine":true})");
    ASSERT_TRUE(full);
    EXPECT_EQ(std::get<proto::down::Caret>(*full).device_name, "Laptop");
    EXPECT_TRUE(std::get<proto::down::Caret>(*full).mine);

    auto refused = proto::read_down(R"({"t":"refused","page":"","error":"No."})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(std::get<proto::down::Refused>(*refused).error, "No.");
    EXPECT_TRUE(
        std::holds_alternative<proto::down::Left>(*proto::read_down(R"({"t":"left","page":"P","device":"d"})")));
    EXPECT_TRUE(std::holds_alternative<proto::down::Behind>(*proto::read_down(R"({"t":"behind","page":"P"})")));

    // In order: an unknown type, a missing key, "t" twice, another key twice, a number where text
    // belongs, a left without its device, no type at all, an array instead of an object, and text
    // that is cut off.
    for (char const* bad : {
             R"({"t":"hello","page":"P"})",
             R"({"t":"caret","page":"P","device":"d","name":"n","color":"c","anchor":""})",
             R"({"t":"joined","t":"joined","page":"P","version":""})",
             R"({"t":"joined","page":"P","page":"Q","version":""})",
             R"({"t":"joined","page":7,"version":""})",
             R"({"t":"left","page":"P"})",
             R"({"page":"P"})",
             R"(["joined","P",""])",
             R"({"t":"joined")",
         })
        EXPECT_FALSE(proto::read_down(bad)) << bad;
}

TEST(LiveMessages, BadHexInAJoinedIsTheEmptyVersion)
{
    // An even count of valid digits, standing for 32,769 bytes, so nothing but its length can make
    // it unacceptable. The other two fail for an odd count of digits and for letters that aren't
    // hex.
    std::string const long_hex(65'538, 'a');
    for (std::string const& version : { std::string("abc"), std::string("zz"), long_hex }) {
        auto joined = proto::read_down(fmt::format(R"({{"t":"joined","page":"P","version":"{}"}})", version));
        ASSERT_TRUE(joined);
        // The message itself still reads; only the version falls back to empty, which in a join
        // stands for knowing nothing yet. On failure the size is printed, to keep 65,538 digits
        // out of the log.
        EXPECT_EQ(std::get<proto::down::Joined>(*joined).version, "") << version.size();
    }
    // Upper and lower case digits may be mixed.
    auto good = proto::read_down(R"({"t":"joined","page":"P","version":"0AfF"})");
    EXPECT_EQ(std::get<proto::down::Joined>(*good).version, "\x0a\xff");
}

TEST(LiveMessages, EditFramesAreMadeAndSplit)
{
    std::string const id(24, 'a');
    // A frame is one byte with the id's length, then the id, then the update. Here that is 1 + 24
    // + 100 = 125 bytes, and the first byte is 24.
    auto frame = proto::edit_frame(id, std::string(100, '\x07'));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), 125u);
    EXPECT_EQ((*frame)[0], 24);
    auto split = proto::split_frame(*frame);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->first, id);
    EXPECT_EQ(split->second, std::string(100, '\x07'));
    // The length has to fit in one byte, so 255 is the longest id a frame can be made with.
    // Splitting is stricter and stops at 64, as the end of this test shows.
    EXPECT_FALSE(proto::edit_frame(std::string(256, 'a'), "x"));
    EXPECT_TRUE(proto::edit_frame(std::string(255, 'a'), "x"));

    // The id alone: an empty update, still used.
    std::string const alone("\x02p1");
    auto bare = proto::split_frame(alone);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->first, "p1");
    EXPECT_EQ(bare->second, "");

    // In order: no length byte; a length of zero (the size 4 is given because the text would
    // otherwise end at its leading zero byte); a length of 5 with two bytes following; a slash in
    // the id; an id of 65 bytes (0x41); and an id ending in the first half of a two-byte UTF-8
    // character.
    for (std::string const& bad : { std::string(), std::string("\x00xyz", 4), std::string("\x05p1"),
             std::string("\x03p/1u"), std::string("\x41") + std::string(65, 'a'), std::string("\x02p\xc3") })
        EXPECT_FALSE(proto::split_frame(bad)) << bad.size();
    // 0x40 is 64, the longest id that is accepted.
    EXPECT_TRUE(proto::split_frame(std::string("\x40") + std::string(64, 'a')));
}

TEST(LiveAddress, WhereAnAddressLeads)
{
    // host is the bare name, without brackets even for IPv6. connect is the host and port joined
    // for looking up, with brackets put round any host that has a colon in it.
    struct Case {
        char const* address;
        bool tls;
        char const* host;
        uint16_t port;
        char const* connect;
    };
    // What follows the colon is a port only if it reads as a number up to 65535, with one leading
    // plus allowed. Otherwise it stays part of the host and the scheme's port is used: 70000 is
    // too large, so "h:70000" becomes the host, the port is 80, and connect is "[h:70000]:80".
    for (Case const& c : {
             Case { "wss://h/wendle/v1/vaults/v/live", true, "h", 443, "h:443" },
             Case { "ws://h:8080/wendle/v1/vaults/v/live", false, "h", 8080, "h:8080" },
             Case { "ws://[::1]:9000/x", false, "::1", 9000, "[::1]:9000" },
             Case { "wss://[::1]/x", true, "::1", 443, "[::1]:443" },
             Case { "ws://h:+8080/x", false, "h", 8080, "h:8080" },
             Case { "ws://h:++1/x", false, "h:++1", 80, "[h:++1]:80" },
             Case { "ws://h:/x", false, "h:", 80, "[h:]:80" },
             Case { "ws://h:70000", false, "h:70000", 80, "[h:70000]:80" },
             Case { "ws://h:65535", false, "h", 65535, "h:65535" },
         }) {
        auto target = live::target_of(c.address);
        ASSERT_TRUE(target) << c.address;
        EXPECT_EQ(target->tls, c.tls) << c.address;
        EXPECT_EQ(target->host, c.host) << c.address;
        EXPECT_EQ(target->port, c.port) << c.address;
        EXPECT_EQ(target->connect, c.connect) << c.address;
    }
    // Without a scheme there is no telling TLS from plain, so this is an error that quotes the
    // address, not a guess.
    auto bad = live::target_of("h/wendle/v1/vaults/v/live");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "h/wendle/v1/vaults/v/live isn't an address");

    // The client makes the address from the server's.
    Client https("https://h", std::make_shared<NoKeep>());
    // https turns into wss, and the /wendle/v1 prefix is put before the path.
    EXPECT_EQ(https.socket_url("/vaults/v/live"), "wss://h/wendle/v1/vaults/v/live");
}

// The service with one person in one vault, and a socket opener.
struct Service {
    // This has to stay the first member: the vault and the people below are made by calling it,
    // and members are initialised in the order they are declared.
    wendle_test::RemoteService service;
    std::string vault = service.add_vault("Team", "", "editor");
    std::string bea = service.add_person("bea", "pw");
    std::string cal = service.add_person("cal", "pw");

    // Each call signs in anew. The device name given here is what others later see as device_name
    // in this person's carets.
    std::shared_ptr<Client> as(std::string const& person, std::string const& device = "test device")
    {
        return client_for(service.address(), service.sign_in_as(person, device).access);
    }

    // A failed connect is recorded as a test failure with its reason and gives a null pointer, so
    // callers must assert on the result before using it.
    std::unique_ptr<live::Socket> open(Client& client)
    {
        auto made = live::connect(client, vault);
        if (auto* why = std::get_if<std::string>(&made)) {
            ADD_FAILURE() << *why;
            return nullptr;
        }
        return std::move(std::get<std::unique_ptr<live::Socket>>(made));
    }

    // A page node on the server holding `text`; its id.
    std::string page(std::string const& text)
    {
        auto token = service.sign_in_as(bea).access;
        // The ids run p1, p2 and so on within one Service, so a test can make several pages
        // without a clash.
        std::string const id = "p" + std::to_string(++m_pages);
        auto written = service.call(token, "PUT", fmt::format("/vaults/{}/nodes/{}", vault, id),
            R"({"name":")" + id + R"(.md","kind":"page","size":0})");
        EXPECT_EQ(written.status, 200) << written.body;
        wendle_remote::page::Page doc;
        doc.set_text(text);
        // since("") gives every edit from the empty version on, which is the whole page.
        auto posted = service.call(token, "POST", fmt::format("/vaults/{}/pages/{}", vault, id), doc.since(""));
        EXPECT_EQ(posted.status, 200) << posted.body;
        return id;
    }

    /// The next message that isn't nothing, waiting for it.
    static live::Incoming next(live::Socket& socket)
    {
        // One read gives up after a short wait and returns Nothing, so reading is repeated until
        // something comes. If time runs out, the failure is recorded but the test goes on with a
        // message of kind Nothing.
        live::Incoming got;
        EXPECT_TRUE(wendle_test::eventually([&] {
            got = socket.read();
            return got.kind != live::Incoming::Kind::Nothing;
        }));
        return got;
    }

private:
    size_t m_pages = 0;
};

TEST(LiveConnect, HandshakeCarriesTheTokenAndRefusalsAreReported)
{
    Service s;
    auto client = s.as(s.bea);
    auto socket = s.open(*client);
    ASSERT_TRUE(socket);
    // The server logs other requests too, so upgrades are picked out by their target. Counting
    // them also guards the checks inside the loop, which would pass unnoticed if no request
    // matched.
    size_t upgrades = 0;
    for (auto const& request : s.service.server().requests()) {
        if (request.target == fmt::format("/wendle/v1/vaults/{}/live", s.vault)) {
            ++upgrades;
            EXPECT_EQ(request.header("authorization"), "Bearer " + client->access().value());
            EXPECT_EQ(request.header("upgrade"), "websocket");
        }
    }
    EXPECT_EQ(upgrades, 1u);

    // Nothing coming: each read gives up after its short wait.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(socket->read().kind, live::Incoming::Kind::Nothing);

    // An unknown token: the status, and no renewal asked.
    auto stranger = client_for(s.service.address(), "not-a-token");
    auto refused = live::connect(*stranger, s.vault);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_EQ(std::get<std::string>(refused), "the server answered 401 Unauthorized");
    EXPECT_EQ(s.service.server().count("POST", "/wendle/v1/session/refresh"), 0u);

    // A line feed in the token never reaches the wire.
    size_t const before = s.service.server().requests().size();
    auto broken = client_for(s.service.address(), "abc\nX-Evil: 1");
    auto header = live::connect(*broken, s.vault);
    ASSERT_TRUE(std::holds_alternative<std::string>(header));
    EXPECT_EQ(std::get<std::string>(header), "invalid HTTP header value");
    EXPECT_EQ(s.service.server().requests().size(), before);
}

// This process's TCP sockets whose other end listens on `port`, by
// descriptor: the client's side of connections to the service in this
// process.
std::set<int> sockets_to(uint16_t port)
{
    std::set<int> out;
    // On Linux each entry is named after an open descriptor of this process, hence the stoi.
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int const fd = std::stoi(entry.path().filename().string());
        sockaddr_storage peer {};
        socklen_t length = sizeof peer;
        // This fails for files, pipes and listening sockets, and for the descriptor the directory
        // walk itself has open; all of these are skipped.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            continue;
        // Stays 0 for other families, such as Unix sockets, so they match no real port.
        uint16_t other = 0;
        if (peer.ss_family == AF_INET)
            other = ntohs(reinterpret_cast<sockaddr_in const*>(&peer)->sin_port);
        else if (peer.ss_family == AF_INET6)
            other = ntohs(reinterpret_cast<sockaddr_in6 const*>(&peer)->sin6_port);
        // The service's end of the same connection is in this process too, but its peer is the
        // client's own port, so only the client's end is taken.
        if (other == port)
            out.insert(fd);
    }
    return out;
}

// Carets and one-character frames are small: waiting to fill a segment
// (Nagle) would hold each for the other side's acknowledgement.
TEST(LiveConnect, TheSocketSendsSmallMessagesAtOnce)
{
    Service s;
    auto client = s.as(s.bea);
    // Connections already open to the service are noted first, so that the live socket can be told
    // apart as the new one.
    std::set<int> const before = sockets_to(s.service.port());
    auto socket = s.open(*client);
    ASSERT_TRUE(socket);
    std::vector<int> opened;
    for (int fd : sockets_to(s.service.port()))
        if (!before.contains(fd))
            opened.push_back(fd);
    ASSERT_EQ(opened.size(), 1u);
    // Starts at 0, so a 1 can only have come from getsockopt.
    int no_delay = 0;
    socklen_t length = sizeof no_delay;
    ASSERT_EQ(getsockopt(opened[0], IPPROTO_TCP, TCP_NODELAY, &no_delay, &length), 0);
    EXPECT_EQ(no_delay, 1);
}

TEST(LiveConnect, TriesEachAddressInTurn)
{
    Service s;
    auto client = s.as(s.bea);
    // A port nobody listens on: bound and closed again.
    uint16_t closed = 0;
    {
        // The server takes a port and gives it up again at the closing brace, so a connection to
        // it is refused.
        wendle_test::RemoteServer gone(nullptr);
        closed = gone.port();
    }
    uint16_t const open = s.service.port();
    // Replaces the name lookup with a fixed list of endpoints. The lookup is still checked to be
    // asked for the service's host and port; rfind from position 0 tests for a prefix.
    auto with = [&](std::vector<live::Endpoint> endpoints) {
        return live::connect(*client, s.vault, [endpoints](std::string const& connect) {
            EXPECT_EQ(connect.rfind("127.0.0.1:", 0), 0u) << connect;
            return std::variant<std::vector<live::Endpoint>, std::string>(endpoints);
        });
    };
    EXPECT_TRUE((std::holds_alternative<std::unique_ptr<live::Socket>>(
        with({ { "127.0.0.1", closed }, { "127.0.0.1", open } }))));
    // Both fail, and the error reported is that of the last one tried, not that of the text that
    // isn't an address.
    auto both = with({ { "not an address", open }, { "127.0.0.1", closed } });
    ASSERT_TRUE(std::holds_alternative<std::string>(both));
    EXPECT_EQ(std::get<std::string>(both), "Connection refused");
    auto none = with({});
    EXPECT_EQ(std::get<std::string>(none), "nowhere to connect");
    // A failed lookup hands its own message through unchanged, whereas an empty list gets a
    // message from connect.
    auto unresolved = live::connect(*client, s.vault, [](std::string const&) {
        return std::variant<std::vector<live::Endpoint>, std::string>(std::string("Host not found"));
    });
    EXPECT_EQ(std::get<std::string>(unresolved), "Host not found");
}

TEST(LiveConnect, TlsIsCheckedAgainstTheClientsRoots)
{
    auto const certificate = wendle_test::self_signed();
    wendle_test::RemoteServer server(nullptr, certificate);
    // An empty optional from open lets the upgrade through, so the made-up token and vault below
    // will do: only TLS is being tried.
    server.set_live({ .open = [](auto const&, auto const&) { return std::optional<wendle_test::RemoteReply>(); },
        .message = {},
        .closed = {} });
    wendle_remote::client::Options options;
    // The certificate is self-signed, so it serves as its own root.
    options.roots = certificate.certificate;
    auto trusting = client_for(server.address(), "t", options);
    // Only the difference counts, as earlier tests in the same process may have raised the number.
    // Two connections by one client must add just one: the configuration is built once and used
    // again.
    size_t const before = live::tls_configurations();
    for (int i = 0; i < 2; ++i) {
        auto made = live::connect(*trusting, "v");
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<live::Socket>>(made)) << std::get<std::string>(made);
    }
    EXPECT_EQ(live::tls_configurations(), before + 1);

    // The same server, but this client has default options and so doesn't know the certificate's
    // root. Only part of the message is compared.
    auto stranger = client_for(server.address(), "t");
    auto refused = live::connect(*stranger, "v");
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_NE(std::get<std::string>(refused).find("certificate verify failed"), std::string::npos)
        << std::get<std::string>(refused);
}

TEST(LiveEndpoint, RoomsMergeRelayAndTellWhoLeft)
{
    Service s;
    std::string const page = s.page("ab");
    auto bea_client = s.as(s.bea, "Laptop");
    auto cal_client = s.as(s.cal, "Desk");
    auto bea = s.open(*bea_client);
    auto cal = s.open(*cal_client);
    ASSERT_TRUE(bea && cal);

    // Bea knows nothing yet: joined, then a frame with the whole page.
    ASSERT_FALSE(bea->send_text(proto::write(proto::Up(proto::up::Join { page, "" }))));
    // The order matters: the joined text comes first, then the binary frame with the edits.
    auto joined = Service::next(*bea);
    ASSERT_EQ(joined.kind, live::Incoming::Kind::Text);
    auto down = proto::read_down(joined.bytes);
    ASSERT_TRUE(down) << joined.bytes;
    ASSERT_TRUE(std::holds_alternative<proto::down::Joined>(*down));
    auto first = Service::next(*bea);
    ASSERT_EQ(first.kind, live::Incoming::Kind::Binary);
    auto split = proto::split_frame(first.bytes);
    ASSERT_TRUE(split);
    auto mine = wendle_remote::page::Page::from_bytes(split->second);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->text(), "ab");

    // Cal holds everything: joined alone.
    ASSERT_FALSE(
        cal->send_text(proto::write(proto::Up(proto::up::Join { page, wendle_shared::hex::encode(mine->version()) }))));
    EXPECT_TRUE(std::holds_alternative<proto::down::Joined>(*proto::read_down(Service::next(*cal).bytes)));
    // Starts from the same bytes as Bea's copy, so it holds everything her next edit builds on and
    // can import it.
    auto cal_page = wendle_remote::page::Page::from_bytes(split->second);

    // Bea's edit reaches the stored page and Cal, never back to Bea.
    auto token = s.service.sign_in_as(s.cal).access;
    std::string const feed_at = fmt::format("/vaults/{}/changes?since=0&wait=0", s.vault);
    std::string const feed_before = s.service.call(token, "GET", feed_at).body;
    // Taken before the text changes, so that since(version) holds just the new edit and not the
    // whole page.
    std::string const version = mine->version();
    mine->set_text("xab");
    ASSERT_FALSE(bea->send_binary(*proto::edit_frame(page, mine->since(version))));
    // Waiting for the relay also orders the checks that follow: sending gets no answer, so the
    // test counts on the edit being stored by the time it reaches Cal.
    auto relayed = Service::next(*cal);
    ASSERT_EQ(relayed.kind, live::Incoming::Kind::Binary);
    ASSERT_TRUE(cal_page->import(proto::split_frame(relayed.bytes)->second));
    EXPECT_EQ(cal_page->text(), "xab");
    auto stored = s.service.call(token, "GET", fmt::format("/vaults/{}/pages/{}", s.vault, page));
    EXPECT_EQ(wendle_remote::page::Page::from_bytes(stored.body)->text(), "xab");
    // An edit made over the socket has to show in the vault's feed of changes as well.
    EXPECT_NE(s.service.call(token, "GET", feed_at).body, feed_before);

    // Carets go to the others with who sent them.
    ASSERT_FALSE(bea->send_text(proto::write(proto::Up(proto::up::Caret { page, "01", "02" }))));
    auto caret = proto::read_down(Service::next(*cal).bytes);
    ASSERT_TRUE(caret);
    // Bea sent only the page and two positions; the name, device and colour were added by the
    // service from her sign-in.
    auto const& told = std::get<proto::down::Caret>(*caret);
    EXPECT_EQ(told.name, "bea");
    EXPECT_EQ(told.device_name, "Laptop");
    EXPECT_FALSE(told.mine);
    EXPECT_FALSE(told.color.empty());
    EXPECT_EQ(told.head, "\x02");

    // Edits built on what the service lacks: behind.
    wendle_remote::page::Page stray;
    stray.set_text("zz");
    std::string const stray_start = stray.version();
    stray.set_text("zzz");
    ASSERT_FALSE(bea->send_binary(*proto::edit_frame(page, stray.since(stray_start))));
    // This is also the first message Bea gets since she joined: had her own edit or caret been
    // sent back to her, it would turn up here instead.
    EXPECT_TRUE(std::holds_alternative<proto::down::Behind>(*proto::read_down(Service::next(*bea).bytes)));

    // Refusals, for a page and for the connection.
    ASSERT_FALSE(bea->send_text(proto::write(proto::Up(proto::up::Join { "nothing", "" }))));
    auto no_page = proto::read_down(Service::next(*bea).bytes);
    // A refusal about a page names it. One about the connection, as for the text that isn't a
    // message, leaves the page empty, and the socket stays usable, since Bea goes on to leave and
    // join with it.
    EXPECT_EQ(std::get<proto::down::Refused>(*no_page).page, "nothing");
    ASSERT_FALSE(bea->send_text("not json"));
    auto no_message = proto::read_down(Service::next(*bea).bytes);
    EXPECT_EQ(std::get<proto::down::Refused>(*no_message).page, "");

    // Leaving, and a socket that goes, are told.
    ASSERT_FALSE(bea->send_text(proto::write(proto::Up(proto::up::Leave { page }))));
    auto left = proto::read_down(Service::next(*cal).bytes);
    EXPECT_TRUE(std::holds_alternative<proto::down::Left>(*left));
    // She joins again so that there is a room to drop out of, and her answer is awaited so that
    // the service has handled the join before the socket goes.
    ASSERT_FALSE(bea->send_text(proto::write(proto::Up(proto::up::Join { page, "" }))));
    (void)Service::next(*bea);
    // Destroying the socket without a leave message has to look the same to Cal as leaving did.
    bea.reset();
    auto gone = proto::read_down(Service::next(*cal).bytes);
    ASSERT_TRUE(gone);
    EXPECT_TRUE(std::holds_alternative<proto::down::Left>(*gone));

    // Cut from the server's side: the socket reads as closed.
    s.service.drop_live(s.vault);
    EXPECT_EQ(Service::next(*cal).kind, live::Incoming::Kind::Closed);
}

} // namespace live_tests
