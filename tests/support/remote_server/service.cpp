/*
 * Plays a vault server in memory for tests: the people, sessions, vaults, nodes, pages and files
 * sit in the maps of one `Inner`, behind one lock. An HTTP request enters through handle(), which
 * looks for a planned fault first and then lets service() route it, with in_vault() taking the
 * paths below a vault. A WebSocket goes through live_open(), live_message() and live_closed()
 * instead. A change raises the vault's sequence number, and wake() then answers the change feeds
 * that were waiting for it. The public methods at the end work on the same state under the same
 * lock. With a state directory set, save() writes the lasting part out, and load() reads it back
 * before the server starts.
 */
#include "support/remote_server/service.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include "wendle_remote/page.hpp"
#include "wendle_remote/proto.hpp"
#include "wendle_shared/hex.hpp"

namespace wendle_test {

namespace {

    using Json = nlohmann::ordered_json;
    namespace page = wendle_remote::page;

    // Cut off before routing, so the routes and the paths of faults start after it:
    // "/wendle/v1/me" is matched as "/me".
    constexpr std::string_view PREFIX = "/wendle/v1";
    // The position is the rank: reader 0, commenter 1, editor 2, admin 3. Members, invites and the
    // state file keep the number, and the write checks compare it with 2, so a new role in the
    // middle would shift all of them.
    constexpr std::array<std::string_view, 4> ROLES { "reader", "commenter", "editor", "admin" };
    constexpr std::array<std::string_view, 6> COLOURS { "#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f",
        "#edc948" };
    // A poll never holds longer than this, whatever it asks.
    constexpr uint64_t LONGEST_WAIT_S = 60;

    // Turns a role's name into its index in ROLES, "editor" into 2; the match is exact, so
    // "Editor" gives none.
    std::optional<int> role_rank(std::string_view name)
    {
        auto it = std::ranges::find(ROLES, name);
        if (it == ROLES.end())
            return std::nullopt;
        return static_cast<int>(it - ROLES.begin());
    }

    std::string random_hex(size_t bytes)
    {
        std::string raw(bytes, '\0');
        // RAND_bytes reports success with 1 and nothing else, so any other result stops here
        // rather than handing out a token of zero bytes.
        if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
            throw std::runtime_error("no randomness for the test server");
        return wendle_shared::hex::encode(raw);
    }

    std::string dump(Json const& json)
    {
        // The replace handler puts a replacement character where a string isn't valid UTF-8; the
        // default handler would throw, and names and error texts come from requests.
        return json.dump(-1, ' ', false, Json::error_handler_t::replace);
    }

    // Builds the error answer the routes share: "error" is text for a person, and "code", left out
    // when there is none, is the short word that tells refusals of one status apart, such as
    // "signed-out" and "expired", both 401.
    RemoteReply problem(uint16_t status, std::string_view message, std::optional<std::string_view> code = {})
    {
        Json body { { "error", message } };
        if (code)
            body["code"] = *code;
        return { status, dump(body) };
    }

    RemoteReply json_reply(Json const& body, uint16_t status = 200)
    {
        return { status, dump(body) };
    }

    RemoteReply bytes_reply(std::string bytes, std::string type = "application/octet-stream")
    {
        RemoteReply reply { 200, std::move(bytes) };
        reply.content_type = std::move(type);
        return reply;
    }

    std::string lower(std::string text)
    {
        // The parameter is an unsigned char because std::tolower is undefined for negative values,
        // which a plain char can hold for bytes above 127.
        std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }

    // Reads a decimal number that must fill the whole text: "12" gives 12, while "", "-1", "12x"
    // and a value too large for 64 bits give none.
    std::optional<uint64_t> number(std::string_view text)
    {
        uint64_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || text.empty())
            return std::nullopt;
        return value;
    }

    // A text member of a JSON object, or none.
    std::optional<std::string> text_of(Json const& object, char const* key)
    {
        // Checking is_object first makes this usable on whatever was parsed: null, an array or a
        // discarded parse gives none, so routes can read fields before they know the body is
        // sound.
        if (!object.is_object() || !object.contains(key) || !object[key].is_string())
            return std::nullopt;
        return object[key].get<std::string>();
    }

    // Takes only what the parser stored as an unsigned integer: 5 is read, while -1, 1.5 and "5"
    // give none.
    std::optional<uint64_t> unsigned_of(Json const& object, char const* key)
    {
        if (!object.is_object() || !object.contains(key) || !object[key].is_number_unsigned())
            return std::nullopt;
        return object[key].get<uint64_t>();
    }

    // Filled by position in make_person() and load(), so the order of the fields matters.
    struct Person {
        std::string id {};
        std::string name {};
        // The hash of the password as make_person() computes it, not the password itself; the
        // state file keeps the same hash.
        std::string password {};
        std::string colour {};
    };

    // One signed-in device, kept under its access token. Filled by position in new_session(),
    // live_frame() and load(), so new fields belong at the end.
    struct Session {
        std::string person {};
        std::string device_id {};
        std::string device_name {};
        // The refresh token given out with the access token. Signing out needs it to find the
        // entry to remove from `refreshes`.
        std::string refresh {};
        // 0: never.
        uint64_t expires = 0;
    };

    // An entry of a vault's tree: a folder, a page or a file. A deleted one stays in the map with
    // `deleted` set, so that the change feed can tell clients about the deletion.
    struct Node {
        std::string id {};
        // None at the top level; otherwise the id of a folder in the same vault.
        std::optional<std::string> parent {};
        std::string name {};
        std::string kind {};
        std::optional<std::string> hash {};
        uint64_t size = 0;
        uint64_t modified = 0;
        bool deleted = false;
        std::optional<uint32_t> width {};
        std::optional<uint32_t> height {};
        // The vault's sequence number at this node's latest change. The feed compares it with the
        // client's `since`.
        uint64_t seq = 0;
        std::string created_by {};
        uint64_t created = 0;
        std::string changed_by {};

        // The form clients receive and also the form state_json() stores, so a key renamed here
        // must be renamed in load() too. Optional values are left out when absent, not written as
        // null.
        Json json() const
        {
            Json out { { "id", id } };
            if (parent)
                out["parent"] = *parent;
            out["name"] = name;
            out["kind"] = kind;
            if (hash)
                out["hash"] = *hash;
            out["size"] = size;
            out["modified"] = modified;
            out["deleted"] = deleted;
            if (width)
                out["width"] = *width;
            if (height)
                out["height"] = *height;
            out["seq"] = seq;
            out["created_by"] = created_by;
            out["created"] = created;
            out["changed_by"] = changed_by;
            return out;
        }
    };

    // A stretch of edits by one author, with the page's text as it stood after the last of them.
    // Times are milliseconds from now().
    struct Version {
        uint64_t n = 0;
        uint64_t started = 0;
        uint64_t ended = 0;
        std::string author {};
        std::string text {};
    };

    struct Page {
        page::Page document {};
        std::vector<Version> versions {};
    };

    // The first four fields are filled by position in load(), and the first three in add_vault()
    // and testing().
    struct Vault {
        std::string id {};
        std::string name {};
        std::string about {};
        bool deleted = false;
        // The role of whoever isn't in `members`; none means the vault is closed to them.
        std::optional<int> everyone {};
        std::map<std::string, int> members {};
        // Counts the changes of nodes; changed() raises it by one and stamps the node with the
        // result, so no two changes in a vault share a number.
        uint64_t seq = 0;
        std::map<std::string, Node> nodes {};
        std::map<std::string, Page> pages {};
        // Bytes by their hash, apart from the nodes: two file nodes with the same content share
        // one entry.
        std::map<std::string, std::string> files {};

        // A person's own entry wins over `everyone`, even when it is lower: with everyone an
        // editor (2) and the person a reader (0), the result is 0.
        std::optional<int> role_of(std::string const& person) const
        {
            auto it = members.find(person);
            if (it != members.end())
                return it->second;
            return everyone;
        }
    };

    struct Invite {
        std::string vault {};
        int role = 0;
        bool used = false;
    };

    // A change feed request held open. Its reply is made once, by wake() or by end_poll(), and the
    // entry is erased right after.
    struct Poll {
        std::string vault {};
        std::string person {};
        uint64_t since = 0;
        RemoteServer::Reply reply {};
    };

    // A request split into what the routes look at.
    struct Asked {
        std::string method;
        std::vector<std::string> parts;
        std::map<std::string, std::string> query;
        // Points into the request, which has to outlive this; asked_of() sets it, so the routes
        // may dereference it.
        std::string const* body = nullptr;
        std::optional<std::string> token;
    };

    // Empty pieces are dropped, so "/vaults//v1/" and "vaults/v1" both give "vaults" and "v1".
    // Nothing is percent-decoded.
    std::vector<std::string> split_path(std::string_view path)
    {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= path.size()) {
            size_t const end = std::min(path.find('/', start), path.size());
            if (end > start)
                parts.emplace_back(path.substr(start, end - start));
            start = end + 1;
        }
        return parts;
    }

    // "since=5&wait" gives since "5" and wait "". The split is at the first equals sign, so a
    // value may contain others, and of a repeated key the last one stays.
    std::map<std::string, std::string> split_query(std::string_view query)
    {
        std::map<std::string, std::string> out;
        size_t start = 0;
        while (start < query.size()) {
            size_t const end = std::min(query.find('&', start), query.size());
            std::string_view const pair = query.substr(start, end - start);
            size_t const equals = pair.find('=');
            if (equals == std::string_view::npos)
                out[std::string(pair)] = "";
            else
                out[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
            start = end + 1;
        }
        return out;
    }

} // namespace

struct RemoteService::Inner {
    ServiceOptions options;
    // Not recursive. handle(), live_open(), live_message(), live_closed() and end_poll() take it
    // themselves, as do the public methods that touch the state; the other members expect it to be
    // held, and calling one of the five from them would deadlock.
    mutable std::mutex lock;
    std::string setup_code;
    std::string name = "Test server";
    std::vector<std::string> auth { "password", "token", "invite" };
    Json fields = Json::object();
    std::optional<std::chrono::seconds> lifetime = std::chrono::hours(1);
    // 64 MiB, 67108864 bytes; a file of exactly this size is still accepted.
    size_t file_cap = size_t { 64 } << 20;
    // An author's pause that closes a version in post_page(): the next edit after it begins a new
    // one.
    std::chrono::milliseconds quiet_gap { 60'000 };
    std::set<std::string> refused_extensions;
    // Milliseconds added to now(), raised by the advance calls. Sessions, node times and versions
    // follow it; the wait of a held poll runs on the server's own timer and does not.
    uint64_t clock_offset = 0;
    std::map<std::string, Person> people;
    std::map<std::string, Session> sessions;
    // Refresh token to access token of its session.
    std::map<std::string, std::string> refreshes;
    std::map<std::string, Vault> vaults;
    std::map<std::string, Invite> invites;
    std::vector<Fault> faults;
    // Requests a `hold` fault keeps, with their answers to make.
    struct Held {
        RemoteRequest request {};
        RemoteServer::Reply reply {};
    };
    std::vector<Held> holding;
    // Held change feeds by a number that only counts up. A timer that fires after its poll was
    // answered finds nothing, because the number isn't given out again.
    std::map<uint64_t, Poll> polls;
    uint64_t next_poll = 1;
    // Live sockets, by their link.
    struct LiveConn {
        std::shared_ptr<LiveLink> link {};
        std::string vault {};
        std::string person {};
        std::string device {};
        std::string device_name {};
        std::set<std::string> pages {};
    };
    // The shared pointer inside each entry keeps its link alive until live_closed() or the
    // destructor removes the entry.
    std::map<LiveLink*, LiveConn> links;
    // Read by idle(). It uses the steady clock, so advancing the test's clock doesn't change it.
    std::chrono::steady_clock::time_point last_request = std::chrono::steady_clock::now();
    // Last: stopped first, before what its pending answers refer to.
    std::unique_ptr<RemoteServer> server;

    // Milliseconds, since the Unix epoch unless the options bring their own clock. Whatever stores
    // or compares a time goes through here, so that one advance moves all of it.
    uint64_t now() const
    {
        uint64_t base = options.now ? options.now()
                                    : static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                                                .count());
        return base + clock_offset;
    }

    // ---- Sessions ----

    Json new_session(std::string const& person, std::string device_id, std::string device_name)
    {
        // The pair must stay linked both ways: `sessions` holds the session under the access
        // token, `refreshes` leads from the refresh token to the access token. Code that drops one
        // entry has to drop the other.
        std::string const access = random_hex(16);
        std::string const refresh = random_hex(16);
        Session session { person, std::move(device_id), std::move(device_name), refresh, 0 };
        // The lifetime is in seconds and the clock in milliseconds: one hour adds 3600000 to
        // now(), while the client is told an "expires_in" of 3600. Without a lifetime `expires`
        // stays 0 and the client gets no "expires_in".
        if (lifetime)
            session.expires = now() + static_cast<uint64_t>(lifetime->count()) * 1000;
        sessions[access] = session;
        refreshes[refresh] = access;
        Json out { { "access", access } };
        if (lifetime)
            out["expires_in"] = static_cast<uint64_t>(lifetime->count());
        out["refresh"] = refresh;
        return out;
    }

    std::string make_person(std::string name, std::string password)
    {
        std::string const id = "p" + random_hex(6);
        // Colours go round by the number of people so far: the first person gets entry 0, and the
        // seventh, with six already there, gets entry 0 again.
        std::string colour(COLOURS[people.size() % COLOURS.size()]);
        people[id] = Person { id, std::move(name), wendle_remote::proto::hash(password), std::move(colour) };
        return id;
    }

    // Compares names exactly and returns a pointer into `people`, or null; the pointer holds as
    // long as that entry does. If two people share a name, the one with the lower id is found.
    Person const* person_named(std::string_view name) const
    {
        for (auto const& [id, person] : people)
            if (person.name == name)
                return &person;
        return nullptr;
    }

    // A person's id from an id or a name.
    std::optional<std::string> person_id(std::string const& who) const
    {
        // Ids are tried before names, so a person whose name equals another's id isn't found by
        // that name.
        if (people.contains(who))
            return who;
        if (Person const* named = person_named(who))
            return named->id;
        return std::nullopt;
    }

    // The id and name from the body's "device" object. None unless both are strings, which the
    // callers turn into a 400.
    static std::optional<std::pair<std::string, std::string>> device_of(Json const& body)
    {
        if (!body.is_object() || !body.contains("device"))
            return std::nullopt;
        auto id = text_of(body["device"], "id");
        auto name = text_of(body["device"], "name");
        if (!id || !name)
            return std::nullopt;
        return std::pair { *id, *name };
    }

    // The session a bearer token stands for, or the 401 that refuses it.
    std::variant<Session const*, RemoteReply> signed_in(Asked const& asked) const
    {
        if (!asked.token)
            return problem(401, "Sign in first.", "signed-out");
        auto it = sessions.find(*asked.token);
        if (it == sessions.end())
            return problem(401, "This computer has been signed out.", "signed-out");
        // At the exact moment of expiry the token is already refused. The session stays in the
        // maps, so its refresh token can still renew it, and the code "expired" tells the client
        // that this is worth trying.
        if (it->second.expires != 0 && now() >= it->second.expires)
            return problem(401, "Your sign-in has expired.", "expired");
        // A pointer into `sessions`: it becomes invalid once that entry is erased, which
        // sign_out() has to mind.
        return &it->second;
    }

    // Shows a vault as one person sees it. `role` indexes ROLES, so it must be from 0 to 3;
    // deleted pages aren't counted.
    Json vault_info(Vault const& vault, int role) const
    {
        uint64_t pages = 0;
        for (auto const& [id, node] : vault.nodes)
            pages += node.kind == "page" && !node.deleted;
        Json out { { "id", vault.id }, { "name", vault.name }, { "role", ROLES[static_cast<size_t>(role)] },
            { "pages", pages } };
        if (!vault.about.empty())
            out["about"] = vault.about;
        return out;
    }

    RemoteReply info() const { return json_reply(Json { { "name", name }, { "auth", auth }, { "fields", fields } }); }

    RemoteReply set_up(Json const& body)
    {
        // Set-up works while there are no people at all. A person added by a test closes it just
        // as a finished set-up does.
        if (!people.empty())
            return problem(403, "This server is set up already.", "set-up");
        auto code = text_of(body, "code");
        auto person = text_of(body, "name");
        auto password = text_of(body, "password");
        auto device = device_of(body);
        if (!code || !person || !password || !device)
            return problem(400, "That isn't a set-up request.", "body");
        if (*code != setup_code)
            return problem(403, "That set-up code isn't right.", "code");
        if (person->empty())
            return problem(400, "A name is needed.", "name");
        std::string const id = make_person(*person, *password);
        return json_reply(new_session(id, device->first, device->second));
    }

    RemoteReply sign_in(Json const& body)
    {
        auto user = text_of(body, "user");
        auto password = text_of(body, "password");
        auto device = device_of(body);
        if (!user || !password || !device)
            return problem(400, "That isn't a sign-in request.", "body");
        Person const* person = person_named(*user);
        // An unknown name and a wrong password get the same answer. The sent password is hashed
        // before the comparison, since only the hash is kept.
        if (!person || person->password != wendle_remote::proto::hash(*password))
            return problem(401, "That name and password don't match.", "password");
        return json_reply(new_session(person->id, device->first, device->second));
    }

    RemoteReply refresh(Json const& body)
    {
        auto token = text_of(body, "refresh");
        if (!token)
            return problem(400, "That isn't a renewal.", "body");
        auto it = refreshes.find(*token);
        if (it == refreshes.end())
            return problem(401, "This computer has been signed out.", "refresh");
        // A copy, because the next step erases the entry and the new session still needs its
        // person and device.
        Session const old = sessions.at(it->second);
        // Refresh tokens rotate: the one used is spent, and its access token
        // goes with it.
        sessions.erase(it->second);
        refreshes.erase(it);
        return json_reply(new_session(old.person, old.device_id, old.device_name));
    }

    RemoteReply sign_out(Asked const& asked)
    {
        auto held = signed_in(asked);
        if (auto* refused = std::get_if<RemoteReply>(&held))
            return *refused;
        Session const* session = std::get<Session const*>(held);
        // The refresh entry goes first: `session` points into `sessions`, and its refresh token is
        // gone once the session is erased.
        refreshes.erase(session->refresh);
        sessions.erase(*asked.token);
        return json_reply(Json::object());
    }

    // Creates a person and signs them in with an invite's code, giving them the invite's role in
    // its vault. The refusals come before the invite is marked as used, so a taken or empty name
    // leaves the code good for another try.
    RemoteReply redeem(Json const& body)
    {
        auto code = text_of(body, "code");
        auto person = text_of(body, "name");
        auto device = device_of(body);
        // A password may be missing, but one that isn't a string is refused, rather than quietly
        // replaced by a random one below.
        if (!code || !person || !device || (body.contains("password") && !text_of(body, "password")))
            return problem(400, "That isn't an invite redemption.", "body");
        auto it = invites.find(*code);
        if (it == invites.end())
            return problem(404, "That invite isn't known here.", "invite");
        if (it->second.used)
            return problem(410, "That invite has been used.", "invite");
        Vault const& vault = vaults.at(it->second.vault);
        if (vault.deleted)
            return problem(410, "That vault was deleted.", "deleted");
        if (person->empty())
            return problem(400, "A name is needed.", "name");
        if (person_named(*person))
            return problem(409, "That name is taken.", "name");
        it->second.used = true;
        // Without a password the person gets a random one that isn't told to anyone, so they stay
        // signed in through their tokens alone.
        std::string const id = make_person(*person, text_of(body, "password").value_or(random_hex(16)));
        vaults.at(it->second.vault).members[id] = it->second.role;
        return json_reply(Json { { "session", new_session(id, device->first, device->second) },
            { "vault", vault_info(vault, it->second.role) } });
    }

    RemoteReply me(Session const& session) const
    {
        Person const& person = people.at(session.person);
        return json_reply(Json { { "id", person.id }, { "name", person.name }, { "color", person.colour } });
    }

    RemoteReply list(Session const& session) const
    {
        Json out = Json::array();
        // Vaults come in the order of their ids, which are random, and not in the order they were
        // made.
        for (auto const& [id, vault] : vaults)
            if (auto role = vault.role_of(session.person); role && !vault.deleted)
                out.push_back(vault_info(vault, *role));
        return json_reply(out);
    }

    // ---- Vaults ----

    // Changes since a sequence number: every node, deleted ones too, from 0.
    Json changes(Vault const& vault, int role, uint64_t since) const
    {
        Json nodes = Json::array();
        // With `since` 7, nodes stamped 8 and above are sent. The test for 0 puts the whole tree
        // in the answer, and "whole" tells the client to replace what it has instead of merging.
        for (auto const& [id, node] : vault.nodes)
            if (since == 0 || node.seq > since)
                nodes.push_back(node.json());
        return Json { { "seq", vault.seq }, { "nodes", nodes }, { "whole", since == 0 },
            { "role", ROLES[static_cast<size_t>(role)] } };
    }

    // Answers the polls a change of the vault (or its sharing) settles.
    void wake(std::string const& vault_id)
    {
        // Goes through all polls and erases while walking, so the iterator moves on by erase() or
        // by hand, not both. The replies are made with the lock held.
        for (auto it = polls.begin(); it != polls.end();) {
            if (it->second.vault != vault_id) {
                ++it;
                continue;
            }
            // The order of the cases matters: a deleted vault is reported before a lost role, and
            // a lost role before any changes, so nobody receives nodes of a vault they can't open.
            // A poll that none of them settles stays.
            Vault const& vault = vaults.at(vault_id);
            auto role = vault.role_of(it->second.person);
            if (vault.deleted)
                it->second.reply(problem(410, "This vault was deleted.", "deleted"));
            else if (!role)
                it->second.reply(problem(403, "This vault isn't shared with you.", "unshared"));
            else if (vault.seq > it->second.since)
                it->second.reply(json_reply(changes(vault, *role, it->second.since)));
            else {
                ++it;
                continue;
            }
            it = polls.erase(it);
        }
    }

    // The timer's side of a held poll, run on the server's thread, so it takes the lock itself. If
    // wake() answered first, the entry is gone and nothing happens; otherwise the client gets the
    // feed as it stands, usually without nodes, and may ask again.
    void end_poll(uint64_t id)
    {
        std::lock_guard held(lock);
        auto it = polls.find(id);
        if (it == polls.end())
            return;
        Vault const& vault = vaults.at(it->second.vault);
        auto role = vault.role_of(it->second.person);
        it->second.reply(json_reply(changes(vault, role.value_or(0), it->second.since)));
        polls.erase(it);
    }

    // Answers the change feed at once or holds it. When it returns none it has taken the reply out
    // of `later`, and the caller must not answer as well; in the other cases `later` is untouched.
    std::optional<RemoteReply> feed(
        Vault& vault, int role, Session const& session, Asked const& asked, RemoteServer::Reply* later)
    {
        // "since" is required. A missing "wait" counts as 0, an answer at once, but one that isn't
        // a number is refused.
        auto since = asked.query.contains("since") ? number(asked.query.at("since")) : std::optional<uint64_t> {};
        auto wait = asked.query.contains("wait") ? number(asked.query.at("wait")) : std::optional<uint64_t> { 0 };
        if (!since || !wait)
            return problem(400, "That isn't a change feed request.", "query");
        // A vault never written has nothing newer than 0: such a poll is held
        // like any other, or a client would ask again and again at once.
        if (vault.seq > *since || *wait == 0 || !later)
            return json_reply(changes(vault, role, *since));
        uint64_t const id = next_poll++;
        polls[id] = Poll { vault.id, session.person, *since, std::move(*later) };
        // A wait of 300 is cut to 60 seconds. The task carries the poll's number rather than a
        // pointer to it, because wake() may erase the entry long before the timer fires.
        server->after(std::chrono::seconds(std::min(*wait, LONGEST_WAIT_S)), [this, id] { end_poll(id); });
        return std::nullopt;
    }

    // A name free among the node's siblings: "name 2.ext", "name 3.ext"...
    std::string free_name(Vault const& vault, Node const& node) const
    {
        // The node itself doesn't count, so saving it again under its own name adds no number, and
        // deleted siblings give their names free.
        auto taken = [&](std::string const& name) {
            return std::ranges::any_of(vault.nodes, [&](auto const& entry) {
                Node const& other = entry.second;
                return other.id != node.id && !other.deleted && other.parent == node.parent && other.name == name;
            });
        };
        if (!taken(node.name))
            return node.name;
        // "notes.md" splits into "notes" and ".md" and becomes "notes 2.md". A folder "v1.2" has
        // no extension and becomes "v1.2 2"; so does a name whose only dot comes first, as in
        // ".env 2".
        size_t const dot = node.kind == "folder" ? std::string::npos : node.name.rfind('.');
        std::string const stem = dot == std::string::npos || dot == 0 ? node.name : node.name.substr(0, dot);
        std::string const extension = stem.size() == node.name.size() ? "" : node.name.substr(dot);
        for (int n = 2;; ++n) {
            std::string candidate = stem + " " + std::to_string(n) + extension;
            if (!taken(candidate))
                return candidate;
        }
    }

    // Stamps a node as changed: a new sequence number, the time and the person. It answers no
    // polls itself; the callers run wake() once the write is complete.
    void changed(Vault& vault, Node& node, std::string const& person)
    {
        node.seq = ++vault.seq;
        node.modified = now();
        node.changed_by = person;
    }

    // Creates a node or replaces the one under this id. The checks come first and work on what is
    // stored, so a refused write changes nothing. The client chooses the id, and the times are set
    // here whatever the body says.
    RemoteReply write_node(Vault& vault, Session const& session, std::string const& id, Json const& body)
    {
        auto name = text_of(body, "name");
        auto kind = text_of(body, "kind");
        auto size = unsigned_of(body, "size");
        if (!body.is_object() || !name || !kind || !size)
            return problem(400, "That isn't a node.", "body");
        if (*kind != "folder" && *kind != "page" && *kind != "file")
            return problem(400, "That isn't a node.", "body");
        if (name->empty() || name->find('/') != std::string::npos || *name == "." || *name == "..")
            return problem(400, "That name can't be kept.", "name");
        // No parent in the body means the top level, so a client that wants to keep a node in its
        // folder has to send the parent each time.
        std::optional<std::string> parent = text_of(body, "parent");
        if (parent) {
            auto it = vault.nodes.find(*parent);
            if (it == vault.nodes.end() || it->second.deleted || it->second.kind != "folder")
                return problem(404, "There's no such folder.", "parent");
        }
        // A deleted id can't be written to again; the client has to use a new one.
        auto existing = vault.nodes.find(id);
        if (existing != vault.nodes.end() && existing->second.deleted)
            return problem(410, "That was deleted on the server.", "deleted");
        std::optional<std::string> hash = text_of(body, "hash");
        if (*kind == "file") {
            std::string const lowered = lower(*name);
            // Both sides are in lower case, so ".exe" also refuses "Setup.EXE". It compares the
            // end of the name and knows nothing of the content.
            for (std::string const& refused : refused_extensions)
                if (lowered.size() >= refused.size() && lowered.ends_with(refused))
                    return problem(415, "This server doesn't keep files of that kind.", "kind");
            if (!hash)
                return problem(400, "A file needs its hash.", "body");
            // The bytes come first, through put_file(), then the node that names them. So no file
            // node points at content the server doesn't hold.
            if (!vault.files.contains(*hash))
                return problem(409, "The server doesn't have those bytes.", "bytes");
            // "base" is the hash the client started from. If the stored file has another one by
            // now, the write is a conflict; without "base" the new content simply replaces the
            // old.
            auto base = text_of(body, "base");
            if (base && existing != vault.nodes.end() && existing->second.hash != *base)
                return problem(409, "Someone else changed this file.", "conflict");
        }
        // Works on a copy of the existing node, so who made it and when carry over; the copy is
        // stored once the name and the stamp are settled.
        Node node = existing != vault.nodes.end() ? existing->second : Node {};
        bool const made = existing == vault.nodes.end();
        node.id = id;
        node.parent = parent;
        node.name = *name;
        node.kind = *kind;
        node.hash = *kind == "file" ? hash : std::nullopt;
        node.size = *size;
        auto width = unsigned_of(body, "width");
        auto height = unsigned_of(body, "height");
        // Cleared first, so a write without a size in pixels drops the earlier one. The two are
        // kept as a pair, and only if both fit 32 bits.
        node.width.reset();
        node.height.reset();
        if (width && height && *width <= UINT32_MAX && *height <= UINT32_MAX) {
            node.width = static_cast<uint32_t>(*width);
            node.height = static_cast<uint32_t>(*height);
        }
        // Needs the final parent, kind and wanted name, since all three decide what counts as
        // taken. The kept name may differ from the one sent, which is why the answer carries the
        // node.
        node.name = free_name(vault, node);
        if (made) {
            node.created = now();
            node.created_by = session.person;
        }
        changed(vault, node, session.person);
        vault.nodes[id] = node;
        // Gives a new page an empty document; for a page that is only renamed or moved,
        // try_emplace leaves the existing document alone.
        if (node.kind == "page")
            vault.pages.try_emplace(id);
        return json_reply(Json { { "seq", node.seq }, { "node", node.json() } });
    }

    RemoteReply post_page(Vault& vault, Session const& session, std::string const& id, std::string const& edits)
    {
        auto it = vault.nodes.find(id);
        if (it == vault.nodes.end() || it->second.kind != "page")
            return problem(404, "There's no such page.", "node");
        if (it->second.deleted)
            return problem(410, "That page was deleted on the server.", "deleted");
        Page& held = vault.pages[id];
        // Edits go into a copy first, so edits that wait for others store
        // nothing.
        auto snapshot = held.document.snapshot();
        if (!snapshot)
            return problem(500, "The page couldn't be copied.");
        auto copy = page::Page::from_bytes(*snapshot);
        if (!copy)
            return problem(500, "The page couldn't be copied.");
        // Three outcomes: an error when the bytes can't be read, false when they build on edits
        // this document lacks, and true when they were taken in completely. The stored document is
        // replaced in the last case alone.
        auto whole = copy->import(edits);
        if (!whole)
            return problem(400, "Those edits don't read: " + whole.error().message(), "edits");
        if (!*whole)
            return problem(409, "The server lacks edits these build on.", "behind");
        // Taken before the copy moves in. Edits the server already had leave the version as it
        // was, so sending them twice gives 200 without a new sequence number or version.
        std::string const before = held.document.version();
        held.document = std::move(*copy);
        Node& node = it->second;
        if (held.document.version() != before) {
            uint64_t const at = now();
            // With a gap of 60000 ms and a last edit at 100000, the same author's edit at 159999
            // continues the version, while one at 160000 or one by somebody else starts the next.
            // The window moves along with each edit.
            bool const goes_on = !held.versions.empty() && held.versions.back().author == session.person
                && at < held.versions.back().ended + static_cast<uint64_t>(quiet_gap.count());
            if (!goes_on)
                held.versions.push_back(Version { held.versions.size() + 1, at, at, session.person, {} });
            held.versions.back().ended = at;
            held.versions.back().text = held.document.text();
            changed(vault, node, session.person);
        }
        return json_reply(Json { { "seq", node.seq }, { "node", node.json() } });
    }

    RemoteReply page_since(Vault const& vault, std::string const& id, Asked const& asked) const
    {
        auto it = vault.nodes.find(id);
        if (it == vault.nodes.end() || it->second.kind != "page")
            return problem(404, "There's no such page.", "node");
        if (it->second.deleted)
            return problem(410, "That page was deleted on the server.", "deleted");
        // Without "since" the version is an empty string. The version travels as hex in the query
        // because it is binary.
        std::string const since = asked.query.contains("since") ? asked.query.at("since") : "";
        auto version = wendle_shared::hex::decode(since);
        if (!version)
            return problem(400, "That isn't a page version.", "query");
        auto held = vault.pages.find(id);
        if (held == vault.pages.end())
            return bytes_reply({});
        return bytes_reply(held->second.document.since(std::string(version->begin(), version->end())));
    }

    RemoteReply versions(Vault const& vault, std::string const& id, std::optional<std::string> const& n) const
    {
        auto it = vault.nodes.find(id);
        if (it == vault.nodes.end() || it->second.kind != "page")
            return problem(404, "There's no such page.", "node");
        auto held = vault.pages.find(id);
        // Stands in for the list of a page that has no entry, so that `list` can be a reference
        // and no texts are copied.
        std::vector<Version> const none;
        std::vector<Version> const& list = held == vault.pages.end() ? none : held->second.versions;
        if (n) {
            // Versions count from 1: with three of them, "0", "4" and "x" all get a 404.
            auto wanted = number(*n);
            if (!wanted || *wanted == 0 || *wanted > list.size())
                return problem(404, "There's no such version.", "version");
            return bytes_reply(list[*wanted - 1].text, "text/plain; charset=utf-8");
        }
        Json out = Json::array();
        for (Version const& version : list) {
            Person const& author = people.at(version.author);
            out.push_back(Json { { "n", version.n }, { "started", version.started }, { "ended", version.ended },
                { "author", Json { { "id", author.id }, { "name", author.name }, { "color", author.colour } } } });
        }
        return json_reply(out);
    }

    // Whether a node was changed since the client's `Seen` of it.
    bool changed_since(Vault const& vault, Node const& node, Json const& seen) const
    {
        // What the client says it saw: "folder" for a folder, {"file": hash or null} for a file,
        // {"page": version in hex} for a page. Anything of the wrong shape counts as changed, so a
        // deletion is refused rather than made on a guess.
        if (node.kind == "folder")
            return !(seen.is_string() && seen.get<std::string>() == "folder");
        if (node.kind == "file") {
            if (!seen.is_object() || !seen.contains("file"))
                return true;
            Json const& hash = seen["file"];
            if (hash.is_null())
                return node.hash.has_value();
            return !hash.is_string() || node.hash != hash.get<std::string>();
        }
        auto text = text_of(seen, "page");
        if (!text)
            return true;
        auto version = wendle_shared::hex::decode(*text);
        if (!version)
            return true;
        // A page counts as changed if the server's document holds edits that the client's version
        // lacks. The client being ahead is no obstacle.
        auto held = vault.pages.find(node.id);
        return held != vault.pages.end()
            && held->second.document.has_more_than(std::string(version->begin(), version->end()));
    }

    // Deletes a node and all that lies under it, or nothing. The body's "seen" must name each of
    // them with the state the client last saw.
    RemoteReply delete_node(Vault& vault, Session const& session, std::string const& id, Json const& body)
    {
        auto it = vault.nodes.find(id);
        if (it == vault.nodes.end())
            return problem(404, "There's no such node.", "node");
        if (it->second.deleted)
            return problem(410, "That was deleted on the server already.", "deleted");
        if (!body.is_object() || !body.contains("seen") || !body["seen"].is_object())
            return problem(400, "That isn't a deletion.", "body");
        Json const& seen = body["seen"];
        // The node and everything under it that isn't deleted; a parent loop
        // ends the walk.
        std::vector<std::string> going { id };
        std::set<std::string> listed { id };
        // Walks level by level while `going` grows, which is why it goes by index: push_back may
        // move the vector and invalidate iterators. `listed` lets each id in once.
        for (size_t i = 0; i < going.size(); ++i)
            for (auto const& [child, node] : vault.nodes)
                if (!node.deleted && node.parent == going[i] && listed.insert(child).second)
                    going.push_back(child);
        // A loop of its own ahead of the deleting one: if a folder holds two pages and "seen"
        // lacks the second, the answer is 409 and the first page stays as well.
        for (std::string const& each : going) {
            if (!seen.contains(each) || changed_since(vault, vault.nodes.at(each), seen[each]))
                return problem(409, "Someone changed this after you saw it.", "changed");
        }
        for (std::string const& each : going) {
            Node& node = vault.nodes.at(each);
            // The node remains as a marker with its own sequence number, so each deletion reaches
            // the change feed. Its page or file content isn't removed.
            node.deleted = true;
            changed(vault, node, session.person);
        }
        return json_reply(Json::object());
    }

    // Stores bytes under the hash the client gave, after computing it again. Sending the same
    // bytes twice changes nothing. No sequence number moves, because a file shows up in the tree
    // only when a node names its hash.
    RemoteReply put_file(Vault& vault, std::string const& hash, std::string const& bytes)
    {
        if (bytes.size() > file_cap)
            return problem(413, "That file is larger than this server keeps.", "size");
        if (wendle_remote::proto::hash(bytes) != hash)
            return problem(422, "Those bytes don't match their hash.", "hash");
        vault.files[hash] = bytes;
        return json_reply(Json::object());
    }

    // Serves the paths below "/vaults/{id}/"; service() makes sure there are at least three parts.
    // Session, vault, deletion and role are checked in this order before any route runs. It
    // returns none when feed() holds the request.
    std::optional<RemoteReply> in_vault(Asked const& asked, RemoteServer::Reply* later)
    {
        auto held = signed_in(asked);
        if (auto* refused = std::get_if<RemoteReply>(&held))
            return *refused;
        Session const& session = *std::get<Session const*>(held);
        auto found = vaults.find(asked.parts[1]);
        if (found == vaults.end())
            return problem(404, "There's no such vault.", "vault");
        Vault& vault = found->second;
        if (vault.deleted)
            return problem(410, "This vault was deleted.", "deleted");
        auto role = vault.role_of(session.person);
        if (!role)
            return problem(403, "This vault isn't shared with you.", "unshared");
        auto const& parts = asked.parts;
        std::string const& method = asked.method;
        size_t const n = parts.size();
        bool const writes = method != "GET";
        // Below 2 are reader and commenter. Whatever isn't a GET counts as a write here, before
        // the route is known, so a reader gets this refusal even for a path that doesn't exist.
        if (writes && *role < 2)
            return problem(422, "You can only read this vault.", "role");
        Json const body = asked.body && !asked.body->empty() ? Json::parse(*asked.body, nullptr, false) : Json {};
        // Bodies under "files" and "pages" are raw bytes, so failing to parse as JSON is no error
        // for them.
        bool const binary = n >= 3 && (parts[2] == "files" || parts[2] == "pages");
        if (writes && !binary && body.is_discarded())
            return problem(400, "That isn't JSON.", "body");
        // Wraps the routes that can change nodes: after a success it wakes the held feeds, after a
        // refusal it leaves them. Storing file bytes skips it, since no node changes then.
        auto settle = [&](RemoteReply reply) {
            if (writes && reply.status == 200)
                wake(vault.id);
            return reply;
        };
        if (n == 3 && parts[2] == "changes" && method == "GET")
            return feed(vault, *role, session, asked, later);
        if (n == 4 && parts[2] == "nodes" && method == "PUT")
            return settle(write_node(vault, session, parts[3], body));
        if (n == 4 && parts[2] == "nodes" && method == "DELETE")
            return settle(delete_node(vault, session, parts[3], body));
        if (n == 4 && parts[2] == "files" && method == "GET") {
            auto file = vault.files.find(parts[3]);
            if (file == vault.files.end())
                return problem(404, "There's no such file.", "file");
            return bytes_reply(file->second);
        }
        if (n == 4 && parts[2] == "files" && method == "PUT")
            return put_file(vault, parts[3], *asked.body);
        if (n == 4 && parts[2] == "pages" && method == "GET")
            return page_since(vault, parts[3], asked);
        if (n == 4 && parts[2] == "pages" && method == "POST")
            return settle(post_page(vault, session, parts[3], *asked.body));
        if (n == 5 && parts[2] == "pages" && parts[4] == "versions" && method == "GET")
            return versions(vault, parts[3], std::nullopt);
        if (n == 6 && parts[2] == "pages" && parts[4] == "versions" && method == "GET")
            return versions(vault, parts[3], parts[5]);
        return problem(404, "There's nothing here.");
    }

    // ---- The live socket ----

    void send(LiveConn const& to, Json const& message) { to.link->send_text(message.dump()); }

    // The others in a page's room.
    std::vector<LiveConn*> room(LiveConn const& from, std::string const& page)
    {
        // Matches the vault as well as the page and leaves out the sender by address, not by
        // person, so someone's second device in the room is still told. The pointers hold until
        // `links` loses an entry.
        std::vector<LiveConn*> out;
        for (auto& [link, conn] : links) {
            if (&conn != &from && conn.vault == from.vault && conn.pages.contains(page))
                out.push_back(&conn);
        }
        return out;
    }

    void refuse_live(LiveConn const& to, std::string const& page, std::string const& error)
    {
        send(to, Json { { "t", "refused" }, { "page", page }, { "error", error } });
    }

    // Decides on an upgrade of "/vaults/{id}/live" with the checks of in_vault(), except that any
    // role will do, since readers may follow along. Returning none accepts the link, and it is
    // entered in `links` first.
    std::optional<RemoteReply> live_open(RemoteRequest const& request, std::shared_ptr<LiveLink> const& link)
    {
        std::lock_guard held(lock);
        last_request = std::chrono::steady_clock::now();
        std::string_view const target = request.target;
        std::string_view const path = target.substr(0, target.find('?'));
        if (!path.starts_with(PREFIX))
            return problem(404, "There's nothing here.");
        Asked const asked = asked_of(request, path.substr(PREFIX.size()), "");
        if (asked.parts.size() != 3 || asked.parts[0] != "vaults" || asked.parts[2] != "live")
            return problem(404, "There's nothing here.");
        auto who = signed_in(asked);
        if (auto* refused = std::get_if<RemoteReply>(&who))
            return *refused;
        Session const& session = *std::get<Session const*>(who);
        auto found = vaults.find(asked.parts[1]);
        if (found == vaults.end())
            return problem(404, "There's no such vault.", "vault");
        if (found->second.deleted)
            return problem(410, "This vault was deleted.", "deleted");
        if (!found->second.role_of(session.person))
            return problem(403, "This vault isn't shared with you.", "unshared");
        // Keeps the person rather than the token, so the socket outlives the expiry of the token
        // it was opened with. It joins no pages yet.
        links[link.get()] = LiveConn { link, found->first, session.person, session.device_id, session.device_name, {} };
        return std::nullopt;
    }

    void live_closed(LiveLink* link)
    {
        std::lock_guard held(lock);
        auto it = links.find(link);
        if (it == links.end())
            return;
        // Moved out first, because erasing the entry would destroy the page list that the loop
        // needs. With the entry gone, room() can't pick the closed link as a receiver.
        LiveConn const conn = std::move(it->second);
        links.erase(it);
        for (std::string const& page : conn.pages) {
            for (LiveConn* other : room(conn, page))
                send(*other, Json { { "t", "left" }, { "page", page }, { "device", conn.device } });
        }
    }

    void live_message(LiveLink* link, bool binary, std::string const& bytes)
    {
        std::lock_guard held(lock);
        last_request = std::chrono::steady_clock::now();
        auto it = links.find(link);
        if (it == links.end())
            return;
        LiveConn& conn = it->second;
        auto vault_at = vaults.find(conn.vault);
        // Checked for each message, since the vault may have been deleted or unshared after the
        // socket opened. The socket stays open; the message is refused.
        if (vault_at == vaults.end() || vault_at->second.deleted || !vault_at->second.role_of(conn.person)) {
            refuse_live(conn, "", "This vault isn't shared with you any longer.");
            return;
        }
        Vault& vault = vault_at->second;
        if (binary) {
            live_frame(vault, conn, bytes);
            return;
        }
        Json const message = Json::parse(bytes, nullptr, false);
        auto kind = text_of(message, "t");
        auto page = text_of(message, "page");
        if (!kind || !page) {
            refuse_live(conn, "", "That isn't a live message.");
            return;
        }
        // A join adds the page to this link's rooms, tells the client the server's version and
        // then sends what the client lacks as one binary frame.
        if (*kind == "join") {
            auto node = vault.nodes.find(*page);
            if (node == vault.nodes.end() || node->second.kind != "page" || node->second.deleted) {
                refuse_live(conn, *page, "There's no such page.");
                return;
            }
            // A version that doesn't decode is taken as an empty string, so it doesn't refuse the
            // join.
            auto version = wendle_shared::hex::decode(text_of(message, "version").value_or(""));
            std::string const theirs = version ? std::string(version->begin(), version->end()) : std::string();
            conn.pages.insert(*page);
            page::Page const& held_page = vault.pages[*page].document;
            send(conn,
                Json { { "t", "joined" }, { "page", *page },
                    { "version", wendle_shared::hex::encode(held_page.version()) } });
            // Skipped when the client already has everything. The "joined" text is sent before
            // this, so the client knows the page is open when the edits come.
            if (held_page.has_more_than(theirs)) {
                auto frame = wendle_remote::proto::edit_frame(*page, held_page.since(theirs));
                if (frame)
                    conn.link->send_binary(std::move(*frame));
            }
            return;
        }
        if (*kind == "leave") {
            // The others hear of it only if the link was in the room, so a repeated "leave" is
            // silent.
            if (conn.pages.erase(*page) > 0) {
                for (LiveConn* other : room(conn, *page))
                    send(*other, Json { { "t", "left" }, { "page", *page }, { "device", conn.device } });
            }
            return;
        }
        if (*kind == "caret") {
            auto anchor = text_of(message, "anchor");
            auto head = text_of(message, "head");
            // Needs a joined page but no right to write, so a reader's caret is shown too. The
            // caret isn't stored: someone who joins later sees it when it next moves.
            if (!anchor || !head || !conn.pages.contains(*page)) {
                refuse_live(conn, *page, "That caret isn't in a page you joined.");
                return;
            }
            Person const& person = people.at(conn.person);
            for (LiveConn* other : room(conn, *page)) {
                // Built for each receiver because of "mine", which is true on another device of
                // the same person.
                send(*other,
                    Json { { "t", "caret" }, { "page", *page }, { "device", conn.device }, { "name", person.name },
                        { "color", person.colour }, { "anchor", *anchor }, { "head", *head },
                        { "device_name", conn.device_name }, { "mine", other->person == conn.person } });
            }
            return;
        }
        refuse_live(conn, "", "That isn't a live message.");
    }

    // Takes a binary frame that names a page and carries edits for it, stores them through the
    // same post_page() as HTTP does, and passes the frame on to the room. A frame that can't be
    // split is dropped without an answer.
    void live_frame(Vault& vault, LiveConn& conn, std::string const& bytes)
    {
        auto split = wendle_remote::proto::split_frame(bytes);
        if (!split)
            return;
        std::string const page(split->first);
        if (!conn.pages.contains(page)) {
            refuse_live(conn, page, "Join the page before editing it.");
            return;
        }
        // live_message() lets any role through, so the right to write is checked here, with the
        // role as it is now.
        if (vault.role_of(conn.person).value_or(0) < 2) {
            refuse_live(conn, page, "You can only read this vault.");
            return;
        }
        // post_page() wants a session for the author's id; this one is made up for the call and
        // isn't entered in `sessions`.
        Session const author { conn.person, conn.device, conn.device_name, {}, 0 };
        RemoteReply const reply = post_page(vault, author, page, std::string(split->second));
        // In post_page() a 409 has one meaning, that earlier edits are missing. The client is told
        // "behind" instead of "refused", so it can send more and isn't led to give the edit up.
        if (reply.status == 409) {
            send(conn, Json { { "t", "behind" }, { "page", page } });
            return;
        }
        if (reply.status != 200) {
            Json const body = Json::parse(reply.body, nullptr, false);
            refuse_live(conn, page, text_of(body, "error").value_or("That edit was refused."));
            return;
        }
        // The HTTP path gets these two steps from settle() and handle(); a live edit passes
        // through neither, so both are done here.
        wake(vault.id);
        save();
        for (LiveConn* other : room(conn, page))
            other->link->send_binary(bytes);
    }

    // Drops the links of one vault, or all of them when none is named. The entries stay in `links`
    // until live_closed() runs for each.
    void drop_live(std::optional<std::string> const& vault)
    {
        for (auto& [link, conn] : links) {
            if (!vault || conn.vault == *vault)
                conn.link->drop();
        }
    }

    // ---- Routing ----

    std::optional<RemoteReply> service(Asked const& asked, RemoteServer::Reply* later)
    {
        auto const& parts = asked.parts;
        std::string const& method = asked.method;
        // Parsing doesn't throw here: broken JSON gives a discarded value, and the field readers
        // find nothing in it, so the routes answer 400 themselves.
        Json const body = asked.body && !asked.body->empty() ? Json::parse(*asked.body, nullptr, false) : Json {};
        // Method and first part in one text, such as "POST session"; the number of parts is
        // compared separately, so "/session/refresh" doesn't land in sign_in().
        std::string const what = method + " " + (parts.empty() ? "" : parts[0]);
        if (parts.size() == 1 && what == "GET info")
            return info();
        if (parts.size() == 1 && what == "POST setup")
            return set_up(body);
        if (parts.size() == 1 && what == "POST session")
            return sign_in(body);
        if (parts.size() == 2 && what == "POST session" && parts[1] == "refresh")
            return refresh(body);
        if (parts.size() == 1 && what == "DELETE session")
            return sign_out(asked);
        if (parts.size() == 2 && what == "POST invite" && parts[1] == "redeem")
            return redeem(body);
        if (parts.size() == 1 && (what == "GET me" || what == "GET vaults")) {
            auto held = signed_in(asked);
            if (auto* refused = std::get_if<RemoteReply>(&held))
                return *refused;
            Session const& session = *std::get<Session const*>(held);
            return parts[0] == "me" ? me(session) : list(session);
        }
        if (parts.size() >= 3 && parts[0] == "vaults")
            return in_vault(asked, later);
        return problem(404, "There's nothing here.");
    }

    // "/_test/...": what a test outside the process changes.
    RemoteReply testing(std::string const& what, std::string const& text)
    {
        // An empty body counts as {}, for the requests that need no fields.
        Json const body = Json::parse(text.empty() ? "{}" : text, nullptr, false);
        if (!body.is_object())
            return problem(400, "That isn't JSON.");
        auto vault_named = [&](char const* key) -> Vault* {
            auto id = text_of(body, key);
            if (!id || !vaults.contains(*id))
                return nullptr;
            return &vaults.at(*id);
        };
        if (what == "fault") {
            // A bare {} makes a fault that hits the next request once and changes nothing about
            // its answer; each field narrows the match or alters the outcome.
            Fault fault;
            fault.method = text_of(body, "method").value_or("");
            fault.path = text_of(body, "path").value_or("");
            fault.count = unsigned_of(body, "count").value_or(1);
            if (auto status = unsigned_of(body, "status"))
                fault.status = static_cast<uint16_t>(*status);
            fault.body = text_of(body, "body").value_or("");
            fault.delay = std::chrono::milliseconds(unsigned_of(body, "delay_ms").value_or(0));
            if (auto cut = unsigned_of(body, "cut_after"))
                fault.cut_after = *cut;
            fault.hang_up = body.contains("hang_up") && body["hang_up"].is_boolean() && body["hang_up"].get<bool>();
            fault.hold = body.contains("hold") && body["hold"].is_boolean() && body["hold"].get<bool>();
            faults.push_back(std::move(fault));
            return json_reply(Json::object());
        }
        if (what == "release")
            return json_reply(Json { { "released", release() } });
        if (what == "held")
            return json_reply(Json { { "held", holding.size() } });
        if (what == "person") {
            auto name = text_of(body, "name");
            if (!name || person_named(*name))
                return problem(400, "A new name is needed.");
            // Without a password the person gets the hash of an empty one, so signing in with an
            // empty password works.
            std::string const id = make_person(*name, text_of(body, "password").value_or(""));
            Json out = new_session(id, "test", text_of(body, "device").value_or("test device"));
            out["id"] = id;
            return json_reply(out);
        }
        if (what == "vault") {
            auto name = text_of(body, "name");
            auto everyone = text_of(body, "everyone");
            if (!name || (everyone && !role_rank(*everyone)))
                return problem(400, "A name is needed, and a role for everyone if any.");
            std::string const id = random_hex(8);
            vaults[id] = Vault { id, *name, text_of(body, "about").value_or("") };
            if (everyone)
                vaults[id].everyone = role_rank(*everyone);
            return json_reply(Json { { "id", id } });
        }
        if (what == "role" || what == "unshare" || what == "invite") {
            Vault* vault = vault_named("vault");
            auto role = role_rank(text_of(body, "role").value_or(""));
            auto person = person_id(text_of(body, "person").value_or(""));
            // What is needed depends on the request: "role" takes a person and a role, "unshare" a
            // person alone, "invite" a role alone.
            if (!vault || (what != "unshare" && !role) || (what != "invite" && !person))
                return problem(400, "A vault, a person and a role are needed.");
            if (what == "invite") {
                std::string const code = random_hex(6);
                invites[code] = Invite { vault->id, *role };
                return json_reply(Json { { "code", code } });
            }
            if (what == "role") {
                vault->members[*person] = *role;
            } else {
                vault->members.erase(*person);
                // Goes as well, because role_of() falls back to it and the person would keep that
                // role. Others who had access only through it lose theirs too.
                vault->everyone.reset();
            }
            wake(vault->id);
            return json_reply(Json::object());
        }
        if (what == "delete_vault") {
            Vault* vault = vault_named("vault");
            if (!vault)
                return problem(400, "A vault is needed.");
            vault->deleted = true;
            wake(vault->id);
            return json_reply(Json::object());
        }
        if (what == "advance") {
            clock_offset += unsigned_of(body, "ms").value_or(0);
            return json_reply(Json::object());
        }
        if (what == "settings") {
            if (auto text = text_of(body, "name"))
                name = *text;
            if (body.contains("auth") && body["auth"].is_array()) {
                auth.clear();
                for (Json const& way : body["auth"])
                    if (way.is_string())
                        auth.push_back(way.get<std::string>());
            }
            if (body.contains("fields") && body["fields"].is_object())
                fields = body["fields"];
            // Present with a number sets the lifetime in seconds; present as anything else, such
            // as null, means that new tokens don't expire. Sessions already made keep the expiry
            // they have.
            if (body.contains("token_lifetime")) {
                auto seconds = unsigned_of(body, "token_lifetime");
                lifetime = seconds ? std::optional(std::chrono::seconds(*seconds)) : std::nullopt;
            }
            if (auto gap = unsigned_of(body, "quiet_gap_ms"))
                quiet_gap = std::chrono::milliseconds(*gap);
            if (auto cap = unsigned_of(body, "file_cap"))
                file_cap = *cap;
            // Adds to the refused endings; there is no request that takes one back.
            if (auto refused = text_of(body, "refuse_extension"))
                refused_extensions.insert(lower(*refused));
            return json_reply(Json::object());
        }
        if (what == "live_drop") {
            drop_live(text_of(body, "vault"));
            return json_reply(Json::object());
        }
        return problem(404, "There's no such test request.");
    }

    // Each kept request is answered as it would be now; a change feed among
    // them may be held on as any poll is.
    size_t release()
    {
        // Emptied before anything is answered, so each request is answered once and the count
        // covers just those held until now.
        std::vector<Held> going = std::exchange(holding, {});
        for (Held& one : going) {
            std::string_view target = one.request.target;
            size_t const mark = target.find('?');
            // The prefix was checked before the request was held. Without a query `mark` is npos,
            // and the length, though reduced, is still past the end, so substr takes the rest.
            std::string_view const path = target.substr(PREFIX.size(), mark - PREFIX.size());
            std::string_view const query = mark == std::string_view::npos ? "" : target.substr(mark + 1);
            // Goes to service() directly, past fault_for(), so another `hold` fault can't catch
            // the request again.
            if (auto now = service(asked_of(one.request, path, query), &one.reply))
                one.reply(std::move(*now));
        }
        if (!going.empty())
            save();
        return going.size();
    }

    // Finds the first planned fault that fits and uses up one of its turns: with a count of 2 it
    // hits two requests and is then removed. It returns a copy, since the entry may be erased
    // here.
    std::optional<Fault> fault_for(std::string const& method, std::string_view path)
    {
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            // An empty method fits any. The path is a prefix after "/wendle/v1", so "/vaults" also
            // fits "/vaults/{id}/changes", and an empty path fits everything.
            if ((it->method.empty() || it->method == method) && path.starts_with(it->path)) {
                Fault fault = *it;
                if (--it->count == 0)
                    faults.erase(it);
                return fault;
            }
        }
        return std::nullopt;
    }

    // The parts, query and token are copied, but the body is only pointed to, so `request` must
    // stay alive while the result is used.
    static Asked asked_of(RemoteRequest const& request, std::string_view path, std::string_view query)
    {
        Asked asked;
        asked.method = request.method;
        asked.parts = split_path(path);
        asked.query = split_query(query);
        asked.body = &request.body;
        // Other schemes, and "bearer" in lower case, count as no token at all. The 7 is the length
        // of "Bearer " with its space.
        if (auto authorization = request.header("authorization");
            authorization && authorization->starts_with("Bearer "))
            asked.token = authorization->substr(7);
        return asked;
    }

    // Every request; `later` is none for answers made in the process.
    std::optional<RemoteReply> handle(RemoteRequest const& request, RemoteServer::Reply* later)
    {
        std::lock_guard held(lock);
        last_request = std::chrono::steady_clock::now();
        std::string_view target = request.target;
        size_t const mark = target.find('?');
        std::string_view const path = target.substr(0, mark);
        std::string_view const query = mark == std::string_view::npos ? "" : target.substr(mark + 1);
        // Comes before the faults, so a planned fault can't hit the requests that steer the test.
        if (path.starts_with("/_test/")) {
            RemoteReply reply = testing(std::string(path.substr(7)), request.body);
            save();
            return reply;
        }
        // Makes sure the prefix ends at a part: "/wendle/v10/me" is refused, though it starts with
        // the same ten characters.
        if (!path.starts_with(PREFIX) || (path.size() > PREFIX.size() && path[PREFIX.size()] != '/'))
            return problem(404, "There's nothing here.");
        std::string_view const inside = path.substr(PREFIX.size());
        std::optional<Fault> fault = fault_for(request.method, inside);
        // A held request is copied, since the original belongs to the caller, and none of its work
        // is done until release(). An in-process call has no `later`, so it goes on and is
        // answered.
        if (fault && fault->hold && later) {
            holding.push_back(Held { request, std::move(*later) });
            return std::nullopt;
        }
        std::optional<RemoteReply> reply;
        // Runs before the request is served, so it can stage something happening just ahead of it.
        // The lock is held, so it must not call public methods of the service that take the lock.
        if (fault && fault->during)
            fault->during();
        // A fault with a status replaces the work: nothing is routed and no state changes.
        if (fault && fault->status) {
            reply = RemoteReply { *fault->status, fault->body };
        } else {
            reply = service(asked_of(request, inside, query), later);
            save();
        }
        // Without a status the request has been carried out and saved by now, so a hang-up or a
        // cut loses the answer but not the change. A feed that is being held has no reply yet and
        // gets none of this.
        if (fault && reply) {
            reply->delay = fault->delay;
            reply->cut_after = fault->cut_after;
            reply->hang_up = fault->hang_up;
        }
        return reply;
    }

    // ---- Keeping the state ----

    Json state_json() const
    {
        // Holds what should outlast a restart. Left out are the settings such as name, lifetime
        // and file cap, the faults, the clock's offset, held requests and live links; `refreshes`
        // is left out too, because load() rebuilds it from the sessions.
        Json out { { "setup_code", setup_code }, { "people", Json::array() }, { "sessions", Json::array() },
            { "vaults", Json::array() }, { "invites", Json::array() } };
        for (auto const& [id, person] : people)
            out["people"].push_back(Json {
                { "id", id }, { "name", person.name }, { "password", person.password }, { "colour", person.colour } });
        for (auto const& [access, session] : sessions)
            out["sessions"].push_back(Json { { "access", access }, { "person", session.person },
                { "device_id", session.device_id }, { "device_name", session.device_name },
                { "refresh", session.refresh }, { "expires", session.expires } });
        for (auto const& [code, invite] : invites)
            out["invites"].push_back(
                Json { { "code", code }, { "vault", invite.vault }, { "role", invite.role }, { "used", invite.used } });
        for (auto const& [id, vault] : vaults) {
            Json kept { { "id", id }, { "name", vault.name }, { "about", vault.about }, { "deleted", vault.deleted },
                { "seq", vault.seq }, { "members", vault.members }, { "nodes", Json::array() },
                { "pages", Json::object() }, { "files", Json::object() } };
            if (vault.everyone)
                kept["everyone"] = *vault.everyone;
            for (auto const& [node_id, node] : vault.nodes)
                kept["nodes"].push_back(node.json());
            for (auto const& [page_id, held] : vault.pages) {
                Json versions = Json::array();
                for (Version const& v : held.versions)
                    versions.push_back(Json { { "n", v.n }, { "started", v.started }, { "ended", v.ended },
                        { "author", v.author }, { "text", v.text } });
                // The document and the files are binary, which a JSON string can't carry, so they
                // are stored as hex.
                auto snapshot = held.document.snapshot();
                kept["pages"][page_id]
                    = Json { { "snapshot", wendle_shared::hex::encode(snapshot ? *snapshot : std::string()) },
                          { "versions", versions } };
            }
            for (auto const& [hash, bytes] : vault.files)
                kept["files"][hash] = wendle_shared::hex::encode(bytes);
            out["vaults"].push_back(kept);
        }
        return out;
    }

    // Writes the whole state each time, and does nothing without a state directory. The caller
    // holds the lock, so the state can't change halfway through.
    void save() const
    {
        if (!options.state)
            return;
        std::filesystem::create_directories(*options.state);
        std::filesystem::path const file = *options.state / "service.json";
        // Written beside the real file and renamed over it at the end, so a process that dies
        // while writing leaves the previous state whole.
        std::filesystem::path const fresh = *options.state / "service.json.new";
        {
            // The block closes the stream, and so flushes it, before the rename; otherwise the
            // renamed file could still lack its end.
            std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
            out << dump(state_json());
        }
        std::filesystem::rename(fresh, file);
    }

    // The reverse of the hex in state_json(). Text that doesn't decode gives an empty string and
    // no error.
    static std::string unhex(Json const& text)
    {
        auto bytes = wendle_shared::hex::decode(text.is_string() ? text.get<std::string>() : "");
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }

    // Runs from the constructor before the server exists, so it takes no lock. No directory or no
    // file means a fresh start; a file that isn't a JSON object throws and stops the service from
    // starting.
    void load()
    {
        if (!options.state)
            return;
        std::ifstream in(*options.state / "service.json", std::ios::binary);
        if (!in)
            return;
        std::stringstream text;
        text << in.rdbuf();
        Json const kept = Json::parse(text.str(), nullptr, false);
        if (!kept.is_object())
            throw std::runtime_error("the test server's state doesn't read");
        // A kept code replaces the random one the constructor has just made, so the code stays the
        // same over restarts.
        setup_code = kept.value("setup_code", setup_code);
        for (Json const& p : kept["people"])
            people[p["id"]] = Person { p["id"], p["name"], p["password"], p["colour"] };
        for (Json const& s : kept["sessions"]) {
            sessions[s["access"]]
                = Session { s["person"], s["device_id"], s["device_name"], s["refresh"], s["expires"] };
            // Rebuilds the way from refresh token to access token, which isn't stored.
            refreshes[s["refresh"]] = s["access"];
        }
        for (Json const& i : kept["invites"])
            invites[i["code"]] = Invite { i["vault"], i["role"], i["used"] };
        for (Json const& v : kept["vaults"]) {
            Vault vault { v["id"], v["name"], v["about"], v["deleted"] };
            vault.seq = v["seq"];
            if (v.contains("everyone"))
                vault.everyone = v["everyone"].get<int>();
            vault.members = v["members"].get<std::map<std::string, int>>();
            // Reads what Node::json() wrote; the optional keys are asked for first because they
            // are left out when there is no value.
            for (Json const& n : v["nodes"]) {
                Node node;
                node.id = n["id"];
                if (n.contains("parent"))
                    node.parent = n["parent"].get<std::string>();
                node.name = n["name"];
                node.kind = n["kind"];
                if (n.contains("hash"))
                    node.hash = n["hash"].get<std::string>();
                node.size = n["size"];
                node.modified = n["modified"];
                node.deleted = n["deleted"];
                if (n.contains("width"))
                    node.width = n["width"].get<uint32_t>();
                if (n.contains("height"))
                    node.height = n["height"].get<uint32_t>();
                node.seq = n["seq"];
                node.created_by = n["created_by"];
                node.created = n["created"];
                node.changed_by = n["changed_by"];
                vault.nodes[node.id] = node;
            }
            for (auto const& [page_id, p] : v["pages"].items()) {
                // A page that can't be rebuilt stops the start, rather than coming back empty and
                // passing for the page's real content.
                auto document = page::Page::from_bytes(unhex(p["snapshot"]));
                if (!document)
                    throw std::runtime_error("a kept page of the test server doesn't read");
                Page held { std::move(*document), {} };
                for (Json const& x : p["versions"])
                    held.versions.push_back(Version { x["n"], x["started"], x["ended"], x["author"], x["text"] });
                vault.pages.emplace(page_id, std::move(held));
            }
            for (auto const& [hash, bytes] : v["files"].items())
                vault.files[hash] = unhex(bytes);
            vaults.emplace(vault.id, std::move(vault));
        }
    }
};

RemoteService::RemoteService(ServiceOptions options)
    : m_inner(std::make_unique<Inner>())
{
    m_inner->options = std::move(options);
    m_inner->setup_code = random_hex(4);
    // Before the server is made, because that listens as soon as it is constructed. Any kept
    // set-up code then wins over the one made above.
    m_inner->load();
    m_inner->server = std::make_unique<RemoteServer>(nullptr, std::nullopt, m_inner->options.listen);
    // The handlers hold a plain pointer to `Inner`. That works because `Inner` owns the server and
    // the destructor stops it while `Inner` still exists.
    m_inner->server->set_handler([inner = m_inner.get()](RemoteRequest const& request, RemoteServer::Reply reply) {
        // Either handle() returns an answer and `reply` is still here to make it, or it returns
        // none and has moved `reply` into a poll or the held requests.
        if (auto now = inner->handle(request, &reply))
            reply(std::move(*now));
    });
    m_inner->server->set_live(LiveHandler {
        .open = [inner = m_inner.get()](RemoteRequest const& request,
                    std::shared_ptr<LiveLink> const& link) { return inner->live_open(request, link); },
        .message = [inner = m_inner.get()](
                       LiveLink* link, bool binary, std::string bytes) { inner->live_message(link, binary, bytes); },
        .closed = [inner = m_inner.get()](LiveLink* link) { inner->live_closed(link); },
    });
}

RemoteService::~RemoteService()
{
    // Stopped without the lock: stop() joins the server's thread, and a callback running there may
    // be waiting for the lock. After it no handler runs, and the kept replies and links can be let
    // go.
    m_inner->server->stop();
    std::lock_guard held(m_inner->lock);
    m_inner->polls.clear();
    m_inner->holding.clear();
    m_inner->links.clear();
}

size_t RemoteService::release()
{
    std::lock_guard held(m_inner->lock);
    return m_inner->release();
}

size_t RemoteService::held() const
{
    std::lock_guard held(m_inner->lock);
    return m_inner->holding.size();
}

void RemoteService::drop_live(std::optional<std::string> const& vault)
{
    std::lock_guard held(m_inner->lock);
    m_inner->drop_live(vault);
}

size_t RemoteService::live_count() const
{
    std::lock_guard held(m_inner->lock);
    return m_inner->links.size();
}

std::string RemoteService::address() const
{
    return m_inner->server->address();
}

uint16_t RemoteService::port() const
{
    return m_inner->server->port();
}

RemoteServer& RemoteService::server()
{
    return *m_inner->server;
}

std::string RemoteService::setup_code() const
{
    std::lock_guard held(m_inner->lock);
    return m_inner->setup_code;
}

// Time since the last HTTP request, in-process call, socket opening or socket message; a closing
// socket doesn't count. Before the first of them it is the time since construction.
std::chrono::steady_clock::duration RemoteService::idle() const
{
    std::lock_guard held(m_inner->lock);
    return std::chrono::steady_clock::now() - m_inner->last_request;
}

void RemoteService::set_name(std::string name)
{
    std::lock_guard held(m_inner->lock);
    m_inner->name = std::move(name);
}

void RemoteService::set_auth(std::vector<std::string> ways)
{
    std::lock_guard held(m_inner->lock);
    m_inner->auth = std::move(ways);
}

void RemoteService::set_fields(std::string json)
{
    // Parsed before the lock is taken. Text that isn't JSON throws, and the fields stay as they
    // were.
    Json fields = Json::parse(json);
    std::lock_guard held(m_inner->lock);
    m_inner->fields = std::move(fields);
}

void RemoteService::set_token_lifetime(std::optional<std::chrono::seconds> lifetime)
{
    std::lock_guard held(m_inner->lock);
    m_inner->lifetime = lifetime;
}

void RemoteService::set_file_cap(size_t bytes)
{
    std::lock_guard held(m_inner->lock);
    m_inner->file_cap = bytes;
}

void RemoteService::set_quiet_gap(std::chrono::milliseconds gap)
{
    std::lock_guard held(m_inner->lock);
    m_inner->quiet_gap = gap;
}

void RemoteService::refuse_extension(std::string extension)
{
    std::lock_guard held(m_inner->lock);
    m_inner->refused_extensions.insert(lower(std::move(extension)));
}

void RemoteService::advance(std::chrono::milliseconds by)
{
    std::lock_guard held(m_inner->lock);
    // A negative step moves the clock back: the cast wraps round, and so does the sum in now().
    m_inner->clock_offset += static_cast<uint64_t>(by.count());
}

std::string RemoteService::add_person(std::string name, std::string password)
{
    std::lock_guard held(m_inner->lock);
    std::string id = m_inner->make_person(std::move(name), std::move(password));
    m_inner->save();
    return id;
}

// Signs a person in without a password. It takes the person's id, not a name, since me() looks it
// up as an id. Each call makes a new device id, so two calls act as two computers even under one
// device name.
Tokens RemoteService::sign_in_as(std::string const& person, std::string const& device)
{
    std::lock_guard held(m_inner->lock);
    Json const session = m_inner->new_session(person, "device-" + random_hex(4), device);
    m_inner->save();
    return { session["access"], session["refresh"] };
}

std::string RemoteService::add_vault(std::string name, std::string about, std::optional<std::string> everyone)
{
    std::lock_guard held(m_inner->lock);
    std::string const id = random_hex(8);
    Vault vault { id, std::move(name), std::move(about) };
    if (everyone) {
        // An unknown role throws before the vault is stored, so a mistyped test leaves nothing
        // behind.
        vault.everyone = role_rank(*everyone);
        if (!vault.everyone)
            throw std::invalid_argument("no such role");
    }
    m_inner->vaults.emplace(id, std::move(vault));
    m_inner->save();
    return id;
}

void RemoteService::share(std::string const& vault, std::string const& person, std::string const& role)
{
    std::lock_guard held(m_inner->lock);
    // An unknown vault or role throws. The right side of the assignment is evaluated first, so a
    // wrong role doesn't leave an entry for the person.
    m_inner->vaults.at(vault).members[person] = role_rank(role).value();
    // Sharing doesn't raise the sequence number, so a held feed of someone who still has a role
    // goes on waiting and shows the new role in its next answer.
    m_inner->wake(vault);
    m_inner->save();
}

void RemoteService::unshare(std::string const& vault, std::string const& person)
{
    std::lock_guard held(m_inner->lock);
    m_inner->vaults.at(vault).members.erase(person);
    // Needed for the same reason as in the test request: the role for everyone would let the
    // person back in.
    m_inner->vaults.at(vault).everyone.reset();
    // Answers the person's held feeds with the 403 now, without waiting for their timers.
    m_inner->wake(vault);
    m_inner->save();
}

void RemoteService::delete_vault(std::string const& vault)
{
    std::lock_guard held(m_inner->lock);
    m_inner->vaults.at(vault).deleted = true;
    m_inner->wake(vault);
    m_inner->save();
}

// Deleted vaults are found too. If several share the name, the one with the lowest id is returned.
std::optional<std::string> RemoteService::vault_named(std::string const& name) const
{
    std::lock_guard held(m_inner->lock);
    for (auto const& [id, vault] : m_inner->vaults)
        if (vault.name == name)
            return id;
    return std::nullopt;
}

// Makes a code that redeem() accepts once. An unknown role throws before the invite is stored.
std::string RemoteService::invite(std::string const& vault, std::string const& role)
{
    std::lock_guard held(m_inner->lock);
    std::string code = random_hex(6);
    m_inner->invites[code] = Invite { vault, role_rank(role).value() };
    m_inner->save();
    return code;
}

void RemoteService::fault(Fault fault)
{
    std::lock_guard held(m_inner->lock);
    m_inner->faults.push_back(std::move(fault));
}

// Sends a request through handle() without the network, faults and saving included. `target` comes
// without the prefix, as in "/vaults", so the "/_test/" requests can't be reached this way.
RemoteReply RemoteService::call(std::optional<std::string> const& token, std::string const& method,
    std::string const& target, std::string const& body)
{
    RemoteRequest request;
    request.method = method;
    request.target = std::string(PREFIX) + target;
    request.body = body;
    if (token)
        request.headers["authorization"] = "Bearer " + *token;
    // With no reply to hand over, nothing can be held: a feed with a wait is answered at once, and
    // so is a request that a `hold` fault hits. So there is a value here whichever route was
    // taken.
    return m_inner->handle(request, nullptr).value();
}

} // namespace wendle_test
