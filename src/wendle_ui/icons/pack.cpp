/*
 * Turns a folder of image files and an optional pack.toml into an IconPack. Loading runs in one
 * direction: the settings first, then the pictures, which become textures keyed by Icon, and last
 * the [files] table, which maps file extensions to an icon and a color. A bad setting, picture or
 * entry adds a line to the pack's problems and loading goes on with the rest. Apart from the pack,
 * the lasting effect is on the process-wide icon names, since a picture or a [files] entry can
 * create a name there.
 */
#include "wendle_ui/icons/pack.hpp"

#include "gui/context.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/files.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/icons/picture.hpp"
#include "wendle_ui/theme/color.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <tuple>

namespace wendle_ui::icons {

namespace {

    std::string curly(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

    // unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
    // fclose.
    struct CloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    // An empty file gives an empty string; nullopt means that the file couldn't be opened or that
    // reading broke off.
    std::optional<std::string> read_bytes(std::filesystem::path const& path)
    {
        std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rb"));
        if (!file)
            return std::nullopt;
        std::string bytes;
        char buffer[16384];
        // fread returns 0 both at the end of the file and on an error, so the loop can't tell them
        // apart and ferror has to be asked afterwards.
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get()))
            bytes.append(buffer, n);
        // A folder opens but fails to read.
        if (std::ferror(file.get()))
            return std::nullopt;
        return bytes;
    }

    // The last component of the folder's path, as a file manager shows it.
    std::string folder_name(std::filesystem::path const& folder)
    {
        std::vector<std::string_view> parts = wendle_fs::text::components(folder.native());
        // None of these names a folder, so the pack's name stays empty unless pack.toml gives one.
        if (parts.empty() || parts.back() == "/" || parts.back() == "..")
            return {};
        return wendle_fs::text::lossy(parts.back());
    }

    // The characters a run-time icon name may hold.
    bool is_icon_name(std::string_view text)
    {
        // Icon::named leaves checking the characters to its caller, and this is that check.
        // Capitals, spaces and non-ASCII bytes fail it: "folder-src" passes, "Star" doesn't.
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
        });
    }

    struct Settings {
        toml::table table;
        bool tint = true;
        std::optional<std::string> name;
    };

    // A pack.toml that is missing, unreadable or not UTF-8 silently gives the defaults; only a
    // syntax error is reported.
    Settings read_settings(std::filesystem::path const& folder, std::vector<std::string>& problems)
    {
        Settings settings;
        std::optional<std::string> text = read_bytes(folder / "pack.toml");
        if (!text || !wendle_shared::utf8::is_valid(*text))
            return settings;
        try {
            // When parse throws, the assignment never happens and the table stays empty, so the
            // lookups below find nothing and the defaults hold.
            settings.table = toml::parse(*text);
        } catch (toml::parse_error const& error) {
            problems.push_back("pack.toml: " + std::string(error.description()));
        }
        if (auto tint = settings.table["tint"].value<bool>())
            settings.tint = *tint;
        if (auto name = settings.table["name"].value<std::string>())
            settings.name = std::move(*name);
        return settings;
    }

    // The order puts files of one stem side by side, best first: false sorts before true, so
    // not_svg places the SVG ahead of the PNG.
    struct Picture {
        std::string stem;
        bool not_svg = false;
        std::filesystem::path path;

        bool operator<(Picture const& other) const
        {
            return std::tie(stem, not_svg, path) < std::tie(other.stem, other.not_svg, other.path);
        }
    };

    // One picture per icon: an SVG wins over a PNG of the same stem, and among
    // files of one kind the smaller path.
    std::vector<Picture> pictures_in(std::filesystem::path const& folder)
    {
        std::vector<Picture> pictures;
        for (std::filesystem::path const& path :
            wendle_shared::files::sorted(folder, wendle_shared::files::is_icon_file)) {
            std::string name = path.filename().native();
            // Only the last dot splits the name, so "a.b.png" has the stem "a.b".
            std::size_t dot = name.rfind('.');
            std::string stem = name.substr(0, dot);
            if (!wendle_shared::utf8::is_valid(stem))
                continue;
            bool svg = wendle_shared::ascii::equals_ignoring_case(std::string_view(name).substr(dot + 1), "svg");
            pictures.push_back({ std::move(stem), !svg, path });
        }
        std::sort(pictures.begin(), pictures.end());
        // unique keeps the first of each run of equal stems, which is why the sort must come
        // before it: of star.png and star.svg, star.svg stays. The choice rests on names alone,
        // before any decoding.
        pictures.erase(std::unique(pictures.begin(), pictures.end(),
                           [](Picture const& a, Picture const& b) { return a.stem == b.stem; }),
            pictures.end());
        // Pictures whose stems can't be icon names are dropped without a problem line.
        std::erase_if(pictures, [](Picture const& picture) { return !is_icon_name(picture.stem); });
        return pictures;
    }

    // On failure the pack gets a problem line and no entry for this icon.
    void load_picture(gui::context::Context& ctx, Picture const& picture, bool tint, IconPack& pack)
    {
        auto unreadable = [&] {
            pack.problems.push_back(
                curly(wendle_fs::text::lossy(picture.path.filename())) + " couldn't be read as an image");
        };
        std::optional<std::string> bytes = read_bytes(picture.path);
        if (!bytes) {
            unreadable();
            return;
        }
        std::optional<gui::ColorImage> image = picture.not_svg ? decode_png(*bytes) : rasterize_svg(*bytes);
        if (!image) {
            unreadable();
            return;
        }
        // The same flag is stored in PackIcon, so an entry's tint tells whether its pixels went
        // through mask.
        if (tint)
            mask(*image);
        // Looking up first matters: Icon::named would replace the fallback of a run-time name that
        // already exists. A stem such as "star" finds the built-in, while a new "folder-src" is
        // created with Folder as its fallback.
        std::optional<Icon> icon = Icon::find(picture.stem);
        if (!icon)
            icon = Icon::named(picture.stem, picture.stem.starts_with("folder-") ? Icon::Folder : Icon::Attachment);
        gui::texture::TextureOptions options { gui::texture::TextureFilter::Linear, gui::texture::TextureFilter::Linear,
            gui::texture::TextureWrap::ClampToEdge };
        // The texture's name joins pack and stem: pack "night" and stem "star" give
        // "icon-night-star".
        gui::TextureHandle texture = ctx.load_texture_handle("icon-" + pack.name + "-" + picture.stem, *image, options);
        pack.pictures.insert_or_assign(*icon, PackIcon { std::move(texture), tint });
    }

    // A value of [files]: an icon's name, or a table with optional text keys
    // `icon` and `color` (other keys are ignored).
    struct LookText {
        std::optional<std::string> icon;
        std::optional<std::string> color;
    };

    // nullopt means the value has the wrong shape. An empty table is accepted and leaves both
    // fields unset.
    std::optional<LookText> look_text(toml::node const& value)
    {
        if (auto name = value.value<std::string>())
            return LookText { std::move(*name), std::nullopt };
        toml::table const* table = value.as_table();
        if (!table)
            return std::nullopt;
        LookText look;
        for (auto [key, field] : { std::pair { "icon", &look.icon }, std::pair { "color", &look.color } }) {
            toml::node const* node = table->get(key);
            if (!node)
                continue;
            auto text = node->value<std::string>();
            // One key of the wrong type rejects the whole entry: { icon = "star", color = 3 }
            // loses its icon too.
            if (!node->is_string() || !text)
                return std::nullopt;
            *field = std::move(*text);
        }
        return look;
    }

    // Makes spellings of one extension equal: ".RS" and "rs" both become "rs". Inner dots stay, so
    // ".Tar.GZ" becomes "tar.gz".
    std::string without_leading_dots(std::string_view key)
    {
        while (key.starts_with('.'))
            key.remove_prefix(1);
        return wendle_shared::ascii::lower(key);
    }

    // Icon and color are judged separately, so a bad color is reported and left unset while a good
    // icon is kept.
    FileLook file_look(std::string_view key, LookText const& text, std::vector<std::string>& problems)
    {
        std::string prefix = "[files] " + curly(key) + ": ";
        FileLook look;
        if (text.icon) {
            // An icon made by one of the pack's pictures is found here and keeps its fallback;
            // only a name still unknown is created, with Attachment.
            if (auto icon = Icon::find(*text.icon))
                look.icon = icon;
            else if (is_icon_name(*text.icon))
                look.icon = Icon::named(*text.icon, Icon::Attachment);
            else
                problems.push_back(prefix + curly(*text.icon) + " isn't an icon's name");
        }
        if (text.color) {
            look.color = theme::parse_color(*text.color);
            if (!look.color)
                problems.push_back(prefix + curly(*text.color) + " isn't a color");
        }
        return look;
    }

    void read_files(toml::table const& settings, IconPack& pack)
    {
        toml::node const* files = settings.get("files");
        if (!files)
            return;
        toml::table const* table = files->as_table();
        if (!table) {
            pack.problems.push_back("[files] is a table of extensions");
            return;
        }
        // Which key as written claimed each extension, while loading only.
        std::map<std::string, std::string> seen;
        // toml++ keeps a table's keys sorted, so between two spellings the one that sorts first
        // wins, not the one written first: ".RS" beats "rs".
        for (auto const& [key, value] : *table) {
            std::string_view written = key.str();
            std::optional<LookText> text = look_text(value);
            if (!text) {
                pack.problems.push_back("[files] " + curly(written) + ": an icon's name, or { icon, color }");
                continue;
            }
            std::string extension = without_leading_dots(written);
            if (auto earlier = seen.find(extension); earlier != seen.end()) {
                pack.problems.push_back("[files] " + curly(earlier->second) + " and " + curly(written)
                    + " say the same kind of file: " + curly(earlier->second) + " is taken");
                continue;
            }
            FileLook look = file_look(written, *text, pack.problems);
            // Reached only by entries of the right shape, so a malformed one doesn't claim its
            // extension. An entry whose icon or color was refused still does.
            seen.emplace(extension, std::string(written));
            pack.files.insert_or_assign(std::move(extension), look);
        }
    }

} // namespace

IconPack IconPack::load(gui::context::Context& ctx, std::filesystem::path const& folder)
{
    IconPack pack;
    Settings settings = read_settings(folder, pack.problems);
    // Must be set before the pictures load, because their texture names contain it.
    pack.name = settings.name ? std::move(*settings.name) : folder_name(folder);
    for (Picture const& picture : pictures_in(folder))
        load_picture(ctx, picture, settings.tint, pack);
    // After the pictures, so that [files] can name the icons they created.
    read_files(settings.table, pack);
    return pack;
}

// Reads no folder and makes no textures, so it needs no Context.
IconPack IconPack::builtin()
{
    IconPack pack;
    pack.name = "wendle";
    return pack;
}

} // namespace wendle_ui::icons
