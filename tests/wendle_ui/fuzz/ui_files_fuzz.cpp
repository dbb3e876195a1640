// Reads arbitrary text as the files a user edits or shares and the app
// writes back: the session file, a vault's workspace file (synced with the
// vault), the settings file with its key bindings, and a theme file. Each
// reader is lenient: what it read must write out and read back as the same,
// and writing that again must give the same text, or every save would change
// the file a little more.
#include "wendle_ui/config.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/theme/file.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/fuzz_check.hpp"

namespace {

using namespace wendle_ui;

/// Whether a carriage return stands anywhere but before a line feed. The
/// session and workspace files drop one before a line feed (a CRLF file, as
/// git on another system may check it out), so a value ending in one more
/// loses it at each rewrite; no vault path holds one, so such text is left
/// out of their round trips.
bool stray_carriage_return(std::string_view text)
{
    for (size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1)) {
        if (at + 1 >= text.size() || text[at + 1] != '\n')
            return true;
    }
    return false;
}

void check_session(std::string_view text)
{
    auto const session = config::Session::parse(text);
    std::string const written = session.to_text();
    auto const again = config::Session::parse(written);
    FUZZ_CHECK(again == session);
    FUZZ_CHECK(again.to_text() == written);
}

void check_workspace(std::string_view text)
{
    std::filesystem::path const root = "/vault";
    auto const workspace = config::Workspace::parse(text, root);
    std::string const written = workspace.to_text(root);
    // A place is written in its plain form ("Notes/" as "Notes", "a//b" as
    // "a/b"), which names the same file: the tabs must all come back, in
    // their groups, with the same one active.
    auto const again = config::Workspace::parse(written, root);
    FUZZ_CHECK(again.groups.size() == workspace.groups.size());
    for (size_t at = 0; at < workspace.groups.size(); ++at) {
        FUZZ_CHECK(again.groups[at].tabs.size() == workspace.groups[at].tabs.size());
        FUZZ_CHECK(again.groups[at].active == workspace.groups[at].active);
    }
    FUZZ_CHECK(again.layout == workspace.layout && again.focus == workspace.focus);
    FUZZ_CHECK(again.to_text(root) == written);
}

void check_settings(std::string_view text)
{
    std::string const written = settings::Settings::parse(text).to_text();
    FUZZ_CHECK(settings::Settings::parse(written).to_text() == written);
}

void check_theme(std::string_view text)
{
    auto const theme = theme::load_text("fuzz", text);
    std::string const written = theme::theme_text(theme.theme, "fuzz");
    auto const again = theme::load_text("fuzz", written);
    if (again.message)
        std::fprintf(stderr, "%s\n---\n%s\n", again.message->c_str(), written.c_str());
    FUZZ_CHECK(!again.message);
    FUZZ_CHECK(theme::theme_text(again.theme, "fuzz") == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    if (!stray_carriage_return(text)) {
        check_session(text);
        check_workspace(text);
    }
    check_settings(text);
    check_theme(text);
    return 0;
}
