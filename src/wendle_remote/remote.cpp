/*
 * Turns a remote vault's identity into a path on disk, and reads and writes the small JSON record
 * stored there. place() joins the results of host_folder() and name_file(), which replace what
 * they don't accept, with an id that is checked and refused instead. write() emits the same four
 * keys that read() looks for. No state is kept between calls, and failures come back as Result
 * values.
 */
#include "wendle_remote/remote.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_remote/client.hpp"
#include "wendle_remote/json.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_remote::remote {

namespace fs = std::filesystem;

namespace {

    bool ascii_alnum(char32_t c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }

    // Letters and numbers of any script stay; of the rest only a few marks
    // that are safe in a file name on every system.
    bool name_char(char32_t c)
    {
        // ASCII is settled by this short list, so "/", ":" and control characters are turned down,
        // NUL included, since the view stops before the literal's terminator.
        if (c < 0x80)
            return ascii_alnum(c) || std::string_view(" -_().,'&").find(static_cast<char>(c)) != std::string_view::npos;
        auto const point = static_cast<UChar32>(c);
        // The Alphabetic property is wider than the letter categories: it also takes in many
        // combining vowel signs, which names in scripts such as Devanagari need.
        if (u_hasBinaryProperty(point, UCHAR_ALPHABETIC))
            return true;
        int8_t const type = u_charType(point);
        return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
    }

    // The vault folder is the id itself: only plain ids are let through.
    bool vault_id(std::string_view id)
    {
        // Refusing an id instead of replacing characters keeps two different ids from ending in
        // the same folder. "." and ".." fail too, as a dot isn't in the set.
        return !id.empty() && id.size() <= 64 && std::ranges::all_of(id, [](char c) {
            return ascii_alnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        });
    }

    wendle_shared::Error invalid(std::string what)
    {
        return wendle_shared::Error(wendle_shared::ErrorKind::InvalidData, std::move(what));
    }

} // namespace

// Works byte by byte, so a two-byte UTF-8 letter left in the host becomes two underscores.
std::string host_folder(std::string_view server)
{
    std::string out = client::host(server);
    for (char& c : out) {
        if (!ascii_alnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    }
    // Never a name that is no folder of its own.
    if (out.empty() || out == "." || out == "..")
        return "_";
    return out;
}

std::string name_file(std::string_view name)
{
    std::string out;
    for (size_t at = 0; at < name.size();) {
        auto const decoded = wendle_shared::utf8::decode(name, at);
        bool const whole = decoded.code_point != wendle_shared::utf8::REPLACEMENT
            || name.substr(at, decoded.length) == "\xef\xbf\xbd";
        if (whole && name_char(decoded.code_point))
            out.append(name.substr(at, decoded.length));
        else
            out += '_';
        // Moves on by at least one byte, so the loop ends even for a decoded length of zero.
        at += std::max<size_t>(decoded.length, 1);
    }
    // Tabs are already "_" by now, so " Notes/2024 " becomes "Notes_2024", while a lone tab gives
    // "_" and not "Vault".
    std::string_view const trimmed = wendle_shared::utf8::trim(out);
    return trimmed.empty() ? std::string("Vault") : std::string(trimmed);
}

wendle_shared::Result<fs::path> Remote::place(
    fs::path const& base, std::string_view server, std::string_view id, std::string_view name)
{
    if (!vault_id(id))
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput, std::string(BAD_ID));
    // An absolute right-hand path would replace `base`, but none of the three parts can hold a
    // "/".
    return base / host_folder(server) / fs::path(std::string(id)) / (name_file(name) + ".wremote");
}

wendle_shared::Result<Remote> Remote::read(fs::path const& path)
{
    auto bytes = wendle_fs::io::read_file(path);
    if (!bytes)
        return wendle_shared::fail(bytes.error());
    auto tree = json::parse(*bytes);
    if (!tree)
        return wendle_shared::fail(invalid(tree.error().message()));
    if (tree->type != json::Value::Type::Object)
        return wendle_shared::fail(invalid("it isn't a remote vault's record"));
    Remote out;
    struct Key {
        std::string_view name;
        std::string* into;
        bool needed;
        bool seen = false;
    };
    Key keys[] = { { "server", &out.server, true }, { "vault", &out.vault, true }, { "name", &out.name, true },
        { "user", &out.user, false } };
    for (auto const& [name, value] : tree->members) {
        auto key = std::ranges::find(keys, name, &Key::name);
        if (key == std::end(keys))
            continue;
        // Tested before the type, so a second `name` is reported as a duplicate even when its
        // value is a number.
        if (key->seen)
            return wendle_shared::fail(
                invalid(fmt::format("duplicate field `{}` at {}", name, json::position(*bytes, value.at))));
        key->seen = true;
        if (value.type != json::Value::Type::String)
            return wendle_shared::fail(
                invalid(fmt::format("the record's `{}` isn't text at {}", name, json::position(*bytes, value.at))));
        *key->into = value.text;
    }
    for (Key const& key : keys) {
        if (key.needed && !key.seen)
            return wendle_shared::fail(invalid(fmt::format("missing field `{}`", key.name)));
    }
    return out;
}

wendle_shared::Result<void> Remote::write(fs::path const& path) const
{
    // Names from the server may hold bad UTF-8: written as U+FFFD, never a
    // throw.
    std::string text = "{\n";
    std::pair<std::string_view, std::string const*> const fields[]
        = { { "server", &server }, { "vault", &vault }, { "name", &name }, { "user", &user } };
    for (auto const& [key, value] : fields) {
        text += "  ";
        json::quote(text, key);
        text += ": ";
        json::quote(text, *value);
        // `user` ends the object without a comma, so it has to stay the last entry of `fields`.
        text += key == "user" ? "\n" : ",\n";
    }
    text += "}";
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error)
        return wendle_shared::fail(wendle_shared::kind_from_errno(error.value()),
            fmt::format("Couldn't make {}: {}", path.parent_path().string(), error.message()));
    return wendle_fs::atomic::write(path, text);
}

} // namespace wendle_remote::remote
