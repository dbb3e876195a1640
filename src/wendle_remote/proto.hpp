#pragma once

// What a remote vault server and this application tell each other: the
// server's description, its sign-up rules, the vaults it lists and this
// computer as the server knows it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_remote::proto {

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

    /// The first problem of `value` under `rule`, named by the rule's label
    /// or else `label`; none without a rule. A pattern the server got wrong
    /// (it doesn't compile) checks nothing.
    static std::optional<std::string> check(
        std::optional<Field> const& rule, std::string_view value, std::string_view label);
};

/// The sign-up rules of the user name and the password.
struct Fields {
    std::optional<Field> user;
    std::optional<Field> password;
    friend bool operator==(Fields const&, Fields const&) = default;
};

/// The server's description, read before signing in.
struct Info {
    std::string name;
    /// Its ways of signing in: "password", "token", "invite", "browser".
    std::vector<std::string> auth;
    Fields fields;
    friend bool operator==(Info const&, Info const&) = default;

    bool offers(std::string_view way) const;
};

/// A vault the server lists for the signed-in user.
struct VaultInfo {
    std::string id;
    std::string name;
    /// "reader", "commenter", "editor" or "admin".
    std::string role;
    std::optional<uint64_t> pages;
    std::optional<std::string> about;
    friend bool operator==(VaultInfo const&, VaultInfo const&) = default;
};

/// This computer as sent with sign-in requests.
struct Device {
    std::string id;
    std::string name;
    friend bool operator==(Device const&, Device const&) = default;
};

} // namespace wendle_remote::proto
