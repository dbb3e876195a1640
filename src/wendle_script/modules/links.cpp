#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include "wendle_shared/utf8.hpp"

#include <fmt/format.h>

#include <cstddef>

namespace wendle_script::host {

namespace {

    using LinkDone = rune::Result<void, std::string>;
    namespace utf8 = wendle_shared::utf8;

    constexpr std::size_t TITLE_LIMIT = 200;

    bool is_control(char32_t c)
    {
        return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
    }

    /// Whether `address` is one the system opens as a page or a mail: its
    /// scheme compared in lower case, and nothing inside it that could split
    /// it into two arguments or hide part of it.
    bool openable(std::string_view address)
    {
        std::string lower(address);
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        // Eight bytes at least, so each scheme has something after it.
        bool const scheme = lower.size() >= 8
            && ((lower.starts_with("https://") && lower.size() > 8) || lower.starts_with("http://")
                || lower.starts_with("mailto:"));
        if (!scheme)
            return false;
        for (std::size_t at = 0; at < address.size();) {
            utf8::Decoded const decoded = utf8::decode(address, at);
            if (utf8::is_white_space(decoded.code_point) || is_control(decoded.code_point))
                return false;
            at += decoded.length;
        }
        return true;
    }

    /// A supplied page title as a link shows it: its first line, trimmed,
    /// at most 200 characters; none when nothing is left.
    std::optional<std::string> link_title(std::string_view title)
    {
        std::string_view line = title.substr(0, title.find('\n'));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = utf8::trim(line);
        std::size_t end = 0;
        for (std::size_t count = 0; end < line.size() && count < TITLE_LIMIT; ++count)
            end += utf8::decode(line, end).length;
        if (end == 0)
            return std::nullopt;
        return std::string(line.substr(0, end));
    }

} // namespace

Built links_module(Permissions permissions)
{
    using rune::Arg;
    using wendle_plugin::permission::Permission;
    rune::Module module({ "wendle", "links" });
    if (permissions.contains(Permission::LinksOpen)) {
        WENDLE_REGISTER(module.function("open", Arg::Text, [](rune::NativeCall&, std::string_view given) -> LinkDone {
            if (auto refused = with([](Host& host) { return host.gate.check(Permission::LinksOpen); }))
                return fail(std::move(*refused));
            std::string_view const address = utf8::trim(given);
            if (!openable(address))
                return fail(fmt::format("\u201c{}\u201d isn't a web page or a mail address", address));
            send(from_script::OpenLink { std::string(address) });
            return {};
        }));
    }
    if (permissions.contains(Permission::Net)) {
        WENDLE_REGISTER(
            module.function("on_title", Arg::Function, [](rune::NativeCall&, rune::Value handler) -> LinkDone {
                with([&](Host& host) { host.title_handler = std::move(handler); });
                send(from_script::ProvideTitles {});
                return {};
            }));
        WENDLE_REGISTER(module.function("title", Arg::Integer, Arg::Text,
            [](rune::NativeCall&, std::int64_t id, std::string_view title) -> LinkDone {
                send(from_script::Title { link_title(title), id });
                return {};
            }));
        WENDLE_REGISTER(module.function("no_title", Arg::Integer, [](rune::NativeCall&, std::int64_t id) -> LinkDone {
            send(from_script::Title { std::nullopt, id });
            return {};
        }));
    }
    return module;
}

} // namespace wendle_script::host
