// The vault path rules on texts the input gives (split at 0xFF bytes):
// parsing, exact paths, joining, paths below a root and children of a
// folder. Whatever they accept must be a clean vault path, and the answers
// must agree with one another.
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/path.hpp"

#include "wendle_shared/utf8.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fuzz_check.hpp"

namespace {

using wendle_fs::path::VPath;

void check_clean(VPath const& path)
{
    auto again = VPath::exact(path.text());
    FUZZ_CHECK(again && *again == path);
    FUZZ_CHECK(!path.name().empty());
    if (auto parent = path.parent())
        FUZZ_CHECK(parent->text() + "/" + std::string(path.name()) == path.text());
    else
        FUZZ_CHECK(path.name() == path.text());
}

void check_parse(std::string_view text)
{
    auto parsed = VPath::parse(text);
    FUZZ_CHECK(parsed.has_value() == VPath::can_hold(text));
    // Parsing trims before it strips slashes, so "a /" gives "a " and is
    // not the same as parsing again: only cleanness is checked.
    if (parsed)
        check_clean(*parsed);
    if (auto exact = VPath::exact(text)) {
        FUZZ_CHECK(exact->text() == text);
        check_clean(*exact);
    }
}

void check_join(std::string_view base, std::string_view relative)
{
    auto const folder = VPath::parse(base);
    if (!folder)
        return;
    auto const joined = folder->join(relative);
    FUZZ_CHECK(joined.has_value() == VPath::can_hold(relative));
    if (!joined)
        return;
    check_clean(*joined);
    FUZZ_CHECK(joined->text().starts_with(folder->text() + "/"));
}

void check_below(std::string_view root, std::string_view abs)
{
    auto const inside = VPath::from_abs(std::string(root), std::string(abs));
    if (root.empty())
        FUZZ_CHECK(!inside);
    if (inside) {
        check_clean(*inside);
        FUZZ_CHECK(wendle_shared::utf8::is_valid(inside->text()));
    }
    // A path placed under a root comes back from it.
    if (auto const path = VPath::exact(abs); path && !root.empty() && wendle_shared::utf8::is_valid(abs))
        FUZZ_CHECK(VPath::from_abs(std::string(root), path->to_abs(std::string(root))) == path);
}

void check_child(std::string_view folder_text, std::string_view name)
{
    std::optional<VPath> const folder = folder_text.empty() ? std::nullopt : VPath::parse(folder_text);
    auto const child = wendle_core::vault::child_path(folder, name);
    if (!child)
        return;
    check_clean(*child);
    FUZZ_CHECK(child->parent() == folder);
    if (wendle_shared::utf8::is_valid(name))
        FUZZ_CHECK(child->name() == name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::vector<std::string_view> texts;
    std::string_view rest(reinterpret_cast<char const*>(data), size);
    for (;;) {
        size_t const cut = rest.find('\xFF');
        texts.push_back(rest.substr(0, cut));
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }
    while (texts.size() < 2)
        texts.emplace_back();
    for (auto text : texts)
        check_parse(text);
    for (size_t i = 0; i + 1 < texts.size(); ++i) {
        check_join(texts[i], texts[i + 1]);
        check_below(texts[i], texts[i + 1]);
        check_child(texts[i], texts[i + 1]);
    }
    return 0;
}
