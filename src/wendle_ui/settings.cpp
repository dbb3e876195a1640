/*
 * Loads and saves the settings and answers questions that combine them with a theme, the icon
 * packs or the system's appearance. Loading turns a file that cannot be read into defaults, so a
 * later save could replace content that was never seen; save_in therefore calls keep_unreadable
 * before the atomic write. Its steps run in order, folder, moving aside, writing, and a failure
 * ends the save.
 */
#include "wendle_ui/settings.hpp"

#include "gui/context.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_ui/config.hpp"

#include <system_error>

namespace wendle_ui::settings {

namespace {

    using wendle_shared::Error;
    using wendle_shared::ErrorKind;
    using wendle_shared::Result;

    Error error_of(std::error_code const& code)
    {
        return Error::from_errno(code.value());
    }

    /// A free name beside the settings file for one that cannot be read: the
    /// plain name first, then numbered ones, so that an earlier casualty is
    /// never overwritten either.
    std::optional<std::filesystem::path> aside_name(std::filesystem::path const& folder)
    {
        // Tries "settings.unreadable", then "settings.unreadable.2" up to
        // "settings.unreadable.100"; with all of them taken there is no name.
        for (int number = 1; number <= 100; ++number) {
            auto name = std::string(UNREADABLE_NAME);
            if (number > 1)
                name += "." + std::to_string(number);
            std::error_code error;
            // The link itself is examined, not its target, so a dangling symbolic link counts as
            // taken. A status that cannot be determined is not not_found either, so that name is
            // passed over.
            auto status = std::filesystem::symlink_status(folder / name, error);
            if (status.type() == std::filesystem::file_type::not_found)
                return folder / name;
        }
        return std::nullopt;
    }

    /// Moves a settings file that exists but cannot be read out of the way of
    /// the write that would replace it: what it holds may still be the user's
    /// settings, recoverable by hand.
    Result<void> keep_unreadable(std::filesystem::path const& folder, std::filesystem::path const& target)
    {
        auto read = wendle_fs::io::read_file(target);
        // A readable file may be replaced, and a missing one has nothing to keep; other read
        // errors lead to the move.
        if (read || read.error().kind() == ErrorKind::NotFound)
            return wendle_shared::ok();
        auto aside = aside_name(folder);
        // With no free name the original read error is returned, so the save stops with the file
        // still in place.
        if (!aside)
            return wendle_shared::fail(read.error());
        std::error_code error;
        std::filesystem::rename(target, *aside, error);
        if (error)
            return wendle_shared::fail(error_of(error));
        return wendle_shared::ok();
    }

} // namespace

Settings Settings::load()
{
    auto folder = config::config_dir();
    if (!folder)
        return {};
    auto bytes = wendle_fs::io::read_file(*folder / FILE_NAME);
    if (!bytes)
        return {};
    return parse(*bytes);
}

Result<void> Settings::save_in(std::filesystem::path const& folder) const
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return wendle_shared::fail(error_of(error));
    auto target = folder / FILE_NAME;
    WENDLE_TRY(keep_unreadable(folder, target));
    return wendle_fs::atomic::write(target, to_text());
}

float Settings::opacity_of(std::string_view surface, theme::Theme const& theme) const
{
    // Tests whether an override is present, not its value, so an opacity of 0 still wins over the
    // theme.
    if (auto own = opacity.get(surface))
        return *own;
    if (auto themed = theme.opacity.get(surface))
        return *themed;
    if (surface == "page")
        return 0.75f;
    if (surface == "sidebar" || surface == "bars" || surface == "panel" || surface == "code")
        return 0.9f;
    return 0.85f;
}

std::pair<std::vector<std::string>, std::optional<size_t>> Settings::icon_pack_choices(
    std::vector<std::pair<std::string, std::string>> const& packs) const
{
    std::vector<std::string> labels;
    std::optional<size_t> chosen;
    labels.reserve(packs.size());
    for (auto const& [name, label] : packs) {
        // The index is taken before the label is added, so it equals this pack's position; a later
        // pack of the same name does not change it.
        if (!chosen && name == icon_pack)
            chosen = labels.size();
        labels.push_back(label);
    }
    return { std::move(labels), chosen };
}

bool system_dark(gui::context::Context const& ctx)
{
    return ctx.system_theme() != gui::style::Theme::Light;
}

void Settings::put_theme(std::string_view name, bool dark)
{
    (dark ? dark_theme : light_theme) = std::string(name);
    // With the mode at Light, storing a dark theme switches it to Dark; under System only the name
    // changes.
    if (mode != Mode::System)
        mode = dark ? Mode::Dark : Mode::Light;
}

} // namespace wendle_ui::settings
