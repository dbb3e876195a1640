/*
 * Turns the launch options and the remembered session into a StartChoice, and supplies the names
 * and checks that go with it. In choose_start the preview's plugins are read first, then the
 * record folder is made, and then a vault is picked: a fresh sample, the one named at launch, the
 * session's, or the default. Preview::words feeds the hash that names a sample vault's folder.
 * refused_vault uses unopenable to test a named vault, and device_id reuses a stored id or makes a
 * new one. The only state kept between calls is a counter for preview names.
 */
#include "wendle_app/start.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "wendle_app/demo.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_plugin/package.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_app {

// The result also goes into the hash of preview_vault, so changing a word changes the folder names
// made for that screen.
std::string Preview::words() const
{
    auto with = [](std::string_view name, std::optional<std::string> const& argument) {
        std::string out(name);
        if (argument)
            out += " " + *argument;
        return out;
    };
    switch (kind) {
    case Preview::Kind::Empty:
        return "empty";
    case Preview::Kind::EmptyVault:
        return "empty-vault";
    case Preview::Kind::Settings:
        return with("settings", text);
    case Preview::Kind::Palette:
        return "palette";
    case Preview::Kind::Notices:
        return "notices";
    case Preview::Kind::Dashboard:
        return "dashboard";
    case Preview::Kind::Properties:
        return "properties";
    case Preview::Kind::Markdown:
        return "markdown";
    case Preview::Kind::Math:
        return "math";
    case Preview::Kind::Table:
        return "table";
    case Preview::Kind::Template:
        return "template";
    case Preview::Kind::Canvas:
        return "canvas";
    case Preview::Kind::Drawing:
        return "drawing";
    case Preview::Kind::Welcome:
        // The first slide carries no number: slide 0 gives "welcome" and slide 3 gives "welcome
        // 3".
        return slide == 0 ? "welcome" : "welcome " + std::to_string(slide);
    case Preview::Kind::ReleaseNotes:
        return "release-notes";
    case Preview::Kind::Connect:
        return flag ? "connect-vaults" : "connect";
    case Preview::Kind::Toggles:
        return "toggles";
    case Preview::Kind::Tabs:
        return "tabs";
    case Preview::Kind::History:
        // When both flags are set, now wins and compare is left out.
        return now ? "history --now" : compare ? "history --compare" : "history";
    case Preview::Kind::Panels:
        return with("panels", text);
    case Preview::Kind::PluginReview:
        return with("plugin-review", text);
    case Preview::Kind::PluginPage:
        return with("plugin-page", text);
    case Preview::Kind::View:
        return with("view", text);
    case Preview::Kind::Panel:
        return with("panel", text);
    case Preview::Kind::Plugin:
        return text.value_or("") + "/" + name;
    case Preview::Kind::Timings:
        return "timings";
    case Preview::Kind::Update:
        return flag ? "update --settings" : "update";
    }
    // Reached only by a kind that has no case above.
    return "empty";
}

} // namespace wendle_app

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    // Gives each preview_vault call a number of its own. Only the uniqueness matters and no other
    // data hangs on it, so relaxed ordering is enough.
    std::atomic<std::uint32_t> g_preview_count { 0 };

    // Resolves links and relative parts, and falls back to the path unchanged when that fails, for
    // instance because nothing exists there.
    fs::path canonical_or_given(fs::path const& path)
    {
        std::error_code error;
        fs::path canonical = fs::canonical(path, error);
        return error ? path : canonical;
    }

    bool is_hex(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    /// A --plugin folder read as `wendle plugin check` reads it, whatever the
    /// folder is called: the rule that a folder is named after its id belongs to
    /// the plugins folder, where the name is what finds the plugin, and a
    /// plugin being written lives in a folder of any name.
    wendle_plugin::installed::Installed preview_record(fs::path const& folder)
    {
        wendle_plugin::installed::Installed record = wendle_plugin::installed::record_of(folder);
        // The lenient reading is tried only when the usual one gave no manifest. The readme is
        // read again afterwards because it is looked up with the manifest, which may be a new one;
        // a null manifest means the second reading failed too.
        if (!record.manifest) {
            record.manifest = wendle_plugin::package::check_folder(folder);
            record.readme = wendle_plugin::installed::readme_of(folder, record.manifest ? &*record.manifest : nullptr);
        }
        return record;
    }

} // namespace

bool needs_sample_vault(Preview::Kind kind)
{
    switch (kind) {
    case Preview::Kind::Empty:
    case Preview::Kind::Notices:
    case Preview::Kind::Dashboard:
    case Preview::Kind::PluginReview:
    case Preview::Kind::PluginPage:
    case Preview::Kind::View:
    case Preview::Kind::Panel:
    case Preview::Kind::Plugin:
    case Preview::Kind::Update:
        return false;
    // A kind not listed above gets a sample vault, so a new screen that should run without one has
    // to be added to the list.
    default:
        return true;
    }
}

std::vector<fs::path> write_sample(Preview::Kind kind, fs::path const& folder)
{
    switch (kind) {
    case Preview::Kind::Settings:
    case Preview::Kind::Palette:
    case Preview::Kind::Properties:
    case Preview::Kind::Tabs:
        return demo::write_sample_notes(folder);
    case Preview::Kind::Markdown:
        return demo::write_markdown_sample(folder);
    case Preview::Kind::Math:
        return demo::write_math_sample(folder);
    case Preview::Kind::Table:
        return demo::write_table_sample(folder);
    case Preview::Kind::Template:
        return demo::write_template_sample(folder);
    case Preview::Kind::Canvas:
        return demo::write_canvas_sample(folder);
    case Preview::Kind::Drawing:
        return demo::write_drawing_sample(folder);
    case Preview::Kind::Toggles:
        return demo::write_toggles_sample(folder);
    case Preview::Kind::History:
        return demo::write_history_sample(folder);
    case Preview::Kind::Panels:
    case Preview::Kind::Timings:
        return demo::write_panels_sample(folder);
    // A kind can need a sample vault and still have no files to write: Welcome and EmptyVault end
    // up here and keep an empty folder.
    default:
        return {};
    }
}

wendle_shared::Result<StartChoice> choose_start(Launch const& launch, wendle_ui::config::Session const& session)
{
    StartChoice choice;
    if (launch.preview) {
        for (fs::path const& folder : launch.plugins)
            choice.preview_plugins.push_back(preview_record(folder));
        choice.preview_data = preview_data_folder();
        choice.trust = launch.trust;
    }
    if (launch.record) {
        std::error_code error;
        fs::create_directories(*launch.record, error);
        // A folder that already exists is no error for create_directories, so recording into it
        // again works. This second test turns a path that still isn't a folder, such as a plain
        // file, into a failure before the recorder is built.
        if (!error && !fs::is_directory(*launch.record, error))
            error = std::make_error_code(std::errc::not_a_directory);
        if (error)
            return wendle_shared::fail(wendle_shared::kind_from_errno(error.value()), error.message());
        choice.recorder.emplace(*launch.record);
    }
    bool const sample = launch.preview && needs_sample_vault(launch.preview->kind);
    // A sample vault or plugin folders win over a vault named at launch, which is then not looked
    // at in this branch. refused_vault repeats this condition.
    if (sample || !launch.plugins.empty()) {
        // Called once and kept, since each call gives another name. The hash stays in the parent
        // folder, so the vault itself is always called "Notes".
        fs::path folder = preview_vault(launch.preview) / "Notes";
        std::error_code error;
        fs::create_directories(folder, error);
        // Comes after the folder is made, because only an existing path can be resolved.
        folder = canonical_or_given(folder);
        // Plugin folders on a screen without a sample of its own, such as Panel, get the panels
        // sample.
        choice.samples = sample ? write_sample(launch.preview->kind, folder) : demo::write_panels_sample(folder);
        choice.vault = folder;
        choice.vault_from_launch = true;
    } else if (launch.vault && wendle_fs::vault_at(*launch.vault)) {
        choice.vault = canonical_or_given(*launch.vault);
        choice.vault_from_launch = true;
    }
    if (launch.vault && !wendle_fs::vault_at(*launch.vault)) {
        std::error_code error;
        // A regular file is kept to be opened later and sets no vault, so the session's or the
        // default one is still chosen below. A path where nothing exists sets neither.
        if (fs::is_regular_file(*launch.vault, error))
            choice.file = *launch.vault;
    }
    // The empty screen shows the window with nothing open, whatever vault
    // the session remembers.
    bool const nothing = launch.preview && launch.preview->kind == Preview::Kind::Empty && launch.plugins.empty();
    // Fills in a vault only when the launch gave none, the session's before the default.
    if (!choice.vault && !nothing) {
        if (session.vault)
            choice.vault = fs::path(*session.vault);
        else
            choice.vault = wendle_ui::config::default_vault();
    }
    return choice;
}

// Only builds the name; choose_start creates the folder. Two calls for the same screen in one
// process hash the counts 0 and 1 and so differ, and the process id keeps programs running at the
// same time apart.
fs::path preview_vault(std::optional<Preview> const& preview)
{
    std::uint32_t const count = g_preview_count.fetch_add(1, std::memory_order_relaxed);
    wendle_shared::hash::SipHash13 hash;
    if (preview)
        hash.write(preview->words());
    // This byte never occurs in UTF-8 text, so it marks where the words end and the count begins.
    std::uint8_t const separator = 0xff;
    hash.write(std::span<std::uint8_t const>(&separator, 1));
    hash.write_u32(count);
    std::error_code error;
    fs::path temp = fs::temp_directory_path(error);
    if (error)
        temp = "/tmp";
    return temp / fmt::format("wendle-preview-{}-{:x}", static_cast<std::uint32_t>(getpid()), hash.finish());
}

std::optional<std::string> unopenable(fs::path const& path)
{
    // The system calls below stop at the first NUL byte and would test a shorter path than the one
    // named.
    if (path.native().find('\0') != std::string::npos)
        return wendle_shared::Error::from_errno(EINVAL).message();
    struct stat facts { };
    // Follows links, so a link is judged by what it points to and a dangling one fails here.
    if (::stat(path.c_str(), &facts) != 0)
        return wendle_shared::Error::last_os_error().message();
    // Opened as the vault or the file would be, so a folder or file this
    // user may not read is refused here rather than opened empty.
    if (S_ISDIR(facts.st_mode)) {
        DIR* const folder = ::opendir(path.c_str());
        if (!folder)
            return wendle_shared::Error::last_os_error().message();
        ::closedir(folder);
        return std::nullopt;
    }
    // Has to come before the open: opening a named pipe for reading would wait until something
    // writes to it.
    if (!S_ISREG(facts.st_mode))
        return std::string("it's neither a folder nor a file");
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return wendle_shared::Error::last_os_error().message();
    ::close(fd);
    return std::nullopt;
}

// Must keep the same condition as choose_start has for making its own vault. If the two drift
// apart, a start could be refused over a vault it would never open.
std::optional<std::pair<fs::path, std::string>> refused_vault(Launch const& launch)
{
    // A sample vault or a plugin's own takes the place of a named one.
    bool const sample = launch.preview && needs_sample_vault(launch.preview->kind);
    if (!launch.vault || sample || !launch.plugins.empty())
        return std::nullopt;
    if (std::optional<std::string> why = unopenable(*launch.vault))
        return std::pair { *launch.vault, std::move(*why) };
    return std::nullopt;
}

// Holds no count or hash, unlike preview_vault, so every call in one process gives the same
// folder.
fs::path preview_data_folder()
{
    std::error_code error;
    fs::path temp = fs::temp_directory_path(error);
    if (error)
        temp = "/tmp";
    return temp / fmt::format("wendle-preview-{}-data", static_cast<std::uint32_t>(getpid()));
}

std::optional<std::string> read_device_id(std::string_view text)
{
    std::string_view const id = wendle_shared::utf8::trim(text);
    // The length is tested after trimming, so a file ending in a newline still counts. Upper-case
    // digits are accepted and returned as they stand, though make_device_id writes lower-case
    // ones.
    if (id.size() != 16)
        return std::nullopt;
    for (char c : id) {
        if (!is_hex(c))
            return std::nullopt;
    }
    return std::string(id);
}

std::string make_device_id(
    std::chrono::system_clock::time_point now, std::uint32_t pid, std::optional<fs::path> const& config)
{
    auto const since = now.time_since_epoch();
    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    // Only the part below a second: 12.5 s is hashed as 12 and 500000000. It stays under a
    // thousand million and so fits in 32 bits.
    auto const nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    wendle_shared::hash::SipHash13 hash;
    hash.write_u64(static_cast<std::uint64_t>(seconds.count()));
    hash.write_u32(static_cast<std::uint32_t>(nanos.count()));
    hash.write_u32(pid);
    // The marker keeps a missing folder apart from an empty path.
    hash.write_u64(config ? 1 : 0);
    if (config)
        hash.write(config->string());
    // Padding with zeros keeps the id at 16 digits when the hash is small; read_device_id would
    // reject a shorter one.
    return fmt::format("{:016x}", hash.finish());
}

std::string device_id(std::optional<fs::path> const& config, bool keep)
{
    // A missing, unreadable or malformed device file falls through to a new id, which replaces the
    // file when keep is set. Without keep nothing is stored, and the next call makes another id
    // from the new moment.
    if (config) {
        std::ifstream in(*config / "device", std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            if (auto id = read_device_id(text.str()))
                return *id;
        }
    }
    std::string id = make_device_id(std::chrono::system_clock::now(), static_cast<std::uint32_t>(getpid()), config);
    if (config && keep) {
        std::error_code error;
        fs::create_directories(*config, error);
        (void)wendle_fs::atomic::write(*config / "device", id);
    }
    return id;
}

} // namespace wendle_app::app
