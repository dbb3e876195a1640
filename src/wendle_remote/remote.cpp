#include "wendle_remote/remote.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_remote/client.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_remote::remote {

namespace fs = std::filesystem;

namespace {

    bool ascii_alnum(char32_t c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }

    // Letters beyond ASCII are kept as they are: only controls, which no
    // file name should hold, go with the marks outside the allowed set.
    bool name_char(char32_t c)
    {
        if (c >= 0x80)
            return c >= 0xA0 && c != wendle_shared::utf8::REPLACEMENT;
        return ascii_alnum(c) || std::string_view(" -_().,'&").find(static_cast<char>(c)) != std::string_view::npos;
    }

    wendle_shared::Result<std::string> text_of(nlohmann::json const& object, char const* key, bool needed)
    {
        auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            if (needed)
                return wendle_shared::fail(
                    wendle_shared::ErrorKind::InvalidData, fmt::format("this remote vault's record has no {}", key));
            return std::string();
        }
        if (!it->is_string())
            return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData,
                fmt::format("this remote vault's record has a {} that isn't text", key));
        return it->get<std::string>();
    }

} // namespace

std::string host_folder(std::string_view server)
{
    std::string out = client::host(server);
    for (char& c : out) {
        if (!ascii_alnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    }
    if (std::ranges::all_of(out, [](char c) { return c == '.'; }))
        std::ranges::fill(out, '_');
    return out.empty() ? std::string("_") : out;
}

std::string name_file(std::string_view name)
{
    std::string out;
    for (size_t at = 0; at < name.size();) {
        auto const decoded = wendle_shared::utf8::decode(name, at);
        if (name_char(decoded.code_point))
            out.append(name.substr(at, decoded.length));
        else
            out += '_';
        at += decoded.length;
    }
    std::string_view const trimmed = wendle_shared::utf8::trim(out);
    return trimmed.empty() ? std::string("Vault") : std::string(trimmed);
}

wendle_shared::Result<fs::path> Remote::place(
    fs::path const& base, std::string_view server, std::string_view id, std::string_view name)
{
    bool const plain = !id.empty() && id != "." && id != ".."
        && id.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
    if (!plain)
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput,
            "the server named this vault with an id that can't be a folder name");
    return base / host_folder(server) / fs::path(std::string(id)) / (name_file(name) + ".wremote");
}

wendle_shared::Result<Remote> Remote::read(fs::path const& path)
{
    auto bytes = wendle_fs::io::read_file(path);
    if (!bytes)
        return wendle_shared::fail(bytes.error());
    nlohmann::json const value = nlohmann::json::parse(*bytes, nullptr, false);
    if (!value.is_object())
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData, "it isn't a remote vault's record");
    Remote out;
    out.server = WENDLE_TRY(text_of(value, "server", true));
    out.vault = WENDLE_TRY(text_of(value, "vault", true));
    out.name = WENDLE_TRY(text_of(value, "name", false));
    out.user = WENDLE_TRY(text_of(value, "user", false));
    return out;
}

wendle_shared::Result<void> Remote::write(fs::path const& path) const
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error)
        return wendle_shared::fail(wendle_shared::kind_from_errno(error.value()),
            fmt::format("Couldn't make {}: {}", path.parent_path().string(), error.message()));
    nlohmann::json const value = { { "server", server }, { "vault", vault }, { "name", name }, { "user", user } };
    // Names from the server may hold bad UTF-8: replaced, never a throw.
    std::string const text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return wendle_fs::atomic::write(path, text);
}

} // namespace wendle_remote::remote
