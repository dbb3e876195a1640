#pragma once

// What a remote vault server and this application tell each other: the
// bodies the client writes, the answers it reads, the content hash that names
// a file's bytes and the kind a vault path gets on the server.
//
// Answers are read leniently but exactly: unknown keys are skipped at every
// depth, a key given twice or a required key missing refuses the body, and
// numbers are taken as written (no sign, no fraction, in range). Bodies are
// written compactly in a fixed key order.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "wendle_shared/result.hpp"

namespace wendle_remote::proto {

/// What a node is: a folder, a page (a note kept as a replicated text) or a
/// file (bytes kept under their content hash).
enum class Kind : uint8_t { Folder, Page, File };
/// One's standing in a vault, lowest first; below Editor a vault is
/// read-only.
enum class Role : uint8_t { Reader, Commenter, Editor, Admin };
/// A way of signing in that a server offers; never sent.
enum class Auth : uint8_t { Token, Password, Invite, Browser };

std::string_view name_of(Kind kind);
std::string_view name_of(Role role);
std::optional<Kind> kind_named(std::string_view text);
std::optional<Role> role_named(std::string_view text);

/// One sign-up field rule of a server; every part optional.
struct Field {
    std::optional<std::string> label;
    std::optional<std::string> placeholder;
    /// "email" asks for an e-mail address; other kinds only shape the field.
    std::optional<std::string> kind;
    /// The fewest characters the value may have.
    std::optional<uint32_t> min;
    /// A pattern the whole value must match.
    std::optional<std::string> pattern;
    /// Said when the value doesn't match `pattern`.
    std::optional<std::string> invalid;

    friend bool operator==(Field const&, Field const&) = default;

    /// The first problem of `value` under `rule` (length, then e-mail, then
    /// pattern), named by the rule's label or else `label`, and put in the
    /// rule's `invalid` words when it has them; none without a rule. A
    /// pattern the server got wrong (it doesn't compile) checks nothing.
    static std::optional<std::string> check(
        std::optional<Field> const& rule, std::string_view value, std::string_view label);
};

/// Whether `text` has the shape of an e-mail address: something before its
/// last "@", a dotted part after it with no empty piece, and no white space
/// anywhere.
bool looks_like_email(std::string_view text);

/// The sign-up rules of the user name and the password.
struct Fields {
    std::optional<Field> user;
    std::optional<Field> password;
    friend bool operator==(Fields const&, Fields const&) = default;
};

/// The server's description, read before signing in.
struct Info {
    std::string name;
    /// Its ways of signing in as it spelled them, in its order.
    std::vector<std::string> auth;
    Fields fields;
    friend bool operator==(Info const&, Info const&) = default;

    /// The ways of `auth` this client knows, in order; others are skipped
    /// and one listed twice comes twice.
    std::vector<Auth> ways() const;
};

/// A new sign-in.
struct Session {
    std::string access;
    /// Seconds the access token lasts; none when the server gives no
    /// lifetime.
    std::optional<uint64_t> expires_in;
    std::optional<std::string> refresh;
    friend bool operator==(Session const&, Session const&) = default;
};

/// A vault the server lists for the signed-in user.
struct VaultInfo {
    std::string id;
    std::string name;
    Role role = Role::Reader;
    std::optional<uint64_t> pages;
    std::optional<std::string> about;
    friend bool operator==(VaultInfo const&, VaultInfo const&) = default;
};

/// The answer to joining by invite.
struct Redeemed {
    Session session;
    VaultInfo vault;
    friend bool operator==(Redeemed const&, Redeemed const&) = default;
};

/// The signed-in person, or the author of a page version.
struct Person {
    std::string id;
    std::string name;
    std::string color;
    friend bool operator==(Person const&, Person const&) = default;
};
using Me = Person;

/// One entry of a vault's tree as the server holds it.
struct Node {
    std::string id;
    std::optional<std::string> parent;
    std::string name;
    Kind kind = Kind::Folder;
    std::optional<std::string> hash;
    uint64_t size = 0;
    uint64_t modified = 0;
    bool deleted = false;
    std::optional<uint32_t> width;
    std::optional<uint32_t> height;
    uint64_t seq = 0;
    std::optional<std::string> created_by;
    uint64_t created = 0;
    std::optional<std::string> changed_by;
    friend bool operator==(Node const&, Node const&) = default;
};

/// The answer to a poll of a vault's change feed.
struct Changes {
    uint64_t seq = 0;
    std::vector<Node> nodes;
    /// `nodes` is the whole vault: a node not listed is gone.
    bool whole = false;
    Role role = Role::Reader;
    friend bool operator==(Changes const&, Changes const&) = default;
};

/// The answer to a node write or posted page edits.
struct Written {
    uint64_t seq = 0;
    Node node;
    friend bool operator==(Written const&, Written const&) = default;
};

/// The body of a failed answer.
struct Problem {
    std::string error;
    std::optional<std::string> code;
    friend bool operator==(Problem const&, Problem const&) = default;
};

/// One saved version of a page; `ended` is in milliseconds.
struct Version {
    uint64_t n = 0;
    uint64_t started = 0;
    uint64_t ended = 0;
    Person author;
    friend bool operator==(Version const&, Version const&) = default;
};

/// This computer as sent with sign-in requests.
struct Device {
    std::string id;
    std::string name;
    friend bool operator==(Device const&, Device const&) = default;
};

struct SignIn {
    std::string user;
    std::string password;
    Device device;
};

struct Redeem {
    std::string code;
    std::string name;
    std::optional<std::string> password;
    Device device;
};

/// The first person of a freshly installed server.
struct SetUp {
    std::string code;
    Device device;
    std::string name;
    std::string password;
};

struct Refresh {
    std::string refresh;
};

/// Makes or changes the node named in the request path.
struct NodeWrite {
    std::optional<std::string> parent;
    std::string name;
    Kind kind = Kind::Folder;
    /// A file's content hash.
    std::optional<std::string> hash;
    uint64_t size = 0;
    /// The hash of the server's copy this content replaces.
    std::optional<std::string> base;
    /// A picture's size in pixels: both or neither are written.
    std::optional<uint32_t> width;
    std::optional<uint32_t> height;
    friend bool operator==(NodeWrite const&, NodeWrite const&) = default;
};

/// What this client last saw of one node.
namespace seen {
    /// A page's version bytes.
    struct Page {
        std::string version;
        friend bool operator==(Page const&, Page const&) = default;
    };
    /// A file's content hash, none when none was ever seen.
    struct File {
        std::optional<std::string> hash;
        friend bool operator==(File const&, File const&) = default;
    };
    struct Folder {
        friend bool operator==(Folder const&, Folder const&) = default;
    };
} // namespace seen
using Seen = std::variant<seen::Page, seen::File, seen::Folder>;

/// Goes with a node's deletion: what was last seen of it and of each node
/// deleted with it, by id (written in ascending byte order).
struct Deleting {
    std::map<std::string, Seen> seen;
};

/// Request bodies as compact JSON, keys in their fixed order.
std::string write(Device const& value);
std::string write(SignIn const& value);
std::string write(Redeem const& value);
std::string write(SetUp const& value);
std::string write(Refresh const& value);
std::string write(NodeWrite const& value);
std::string write(Deleting const& value);
std::string write(Seen const& value);

/// Answer bodies; a refusal's text says what was wrong and where ("missing
/// field `role` at line 1 column 40").
template<typename T> wendle_shared::Result<T> read(std::string_view body);
template<> wendle_shared::Result<Info> read<Info>(std::string_view body);
template<> wendle_shared::Result<Session> read<Session>(std::string_view body);
template<> wendle_shared::Result<Redeemed> read<Redeemed>(std::string_view body);
template<> wendle_shared::Result<Person> read<Person>(std::string_view body);
template<> wendle_shared::Result<VaultInfo> read<VaultInfo>(std::string_view body);
template<> wendle_shared::Result<Node> read<Node>(std::string_view body);
template<> wendle_shared::Result<Changes> read<Changes>(std::string_view body);
template<> wendle_shared::Result<Written> read<Written>(std::string_view body);
template<> wendle_shared::Result<Problem> read<Problem>(std::string_view body);
template<> wendle_shared::Result<Version> read<Version>(std::string_view body);

// The live socket's messages: JSON objects tagged by "t" as text, and edit
// frames (a page's update bytes behind its id) as binary.

/// Live messages this computer sends; hex fields are version or cursor
/// bytes in lower-case hexadecimal.
namespace up {
    struct Join {
        std::string page;
        std::string version;
    };
    struct Leave {
        std::string page;
    };
    struct Caret {
        std::string page;
        std::string anchor;
        std::string head;
    };
} // namespace up
using Up = std::variant<up::Join, up::Leave, up::Caret>;

/// Live messages the service sends; cursor and version bytes already
/// decoded (bad hexadecimal gives empty bytes).
namespace down {
    struct Joined {
        std::string page;
        std::string version;
    };
    struct Caret {
        std::string page;
        std::string device;
        std::string name;
        std::string color;
        std::string anchor;
        std::string head;
        std::string device_name;
        bool mine = false;
    };
    struct Left {
        std::string page;
        std::string device;
    };
    struct Behind {
        std::string page;
    };
    struct Refused {
        /// Empty when the whole connection is refused.
        std::string page;
        std::string error;
    };
} // namespace down
using Down = std::variant<down::Joined, down::Caret, down::Left, down::Behind, down::Refused>;

/// The most bytes a hex field of a live message decodes to.
inline constexpr size_t LIVE_HEX_LIMIT = 32'768;

std::string write(Up const& value);
/// A live text message from the service; a refusal for anything that isn't
/// exactly one of the five messages.
wendle_shared::Result<Down> read_down(std::string_view text);

/// One page's update bytes as a binary live message: the id's length in one
/// byte, the id, the bytes. The id is at most 255 bytes (refused otherwise).
wendle_shared::Result<std::string> edit_frame(std::string_view page, std::string_view update);
/// A received binary message's page id and update bytes; none unless it
/// holds an id of 1 to 64 letters, digits, "_" or "-".
std::optional<std::pair<std::string_view, std::string_view>> split_frame(std::string_view frame);

/// The BLAKE3 hash of `bytes`, as 64 lower-case hexadecimal digits.
std::string hash(std::string_view bytes);

/// The kind a file at `path` gets on the server: notes are pages; pictures,
/// drawings and boards are files; nothing else is kept. Folders are not
/// decided here.
std::optional<Kind> kind_of(std::filesystem::path const& path);

} // namespace wendle_remote::proto
