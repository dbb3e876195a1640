// Installing the system's and the picked fonts into the toolkit, and the font
// set screens choose families from.

#include "wendle_ui/fonts.hpp"

#include <algorithm>
#include <system_error>

#include "gui/context.hpp"

namespace wendle_ui::fonts {

namespace fs = std::filesystem;
using gui::FontFamily;

SystemFiles const& SystemFiles::platform()
{
    static SystemFiles const files {
        { "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf",
            "/usr/share/fonts/opentype/inter/Inter-Regular.otf" },
        { "/usr/share/fonts/truetype/inter-vf/Inter-italic.var.ttf",
            "/usr/share/fonts/opentype/inter/Inter-Italic.otf" },
        { "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf" },
    };
    return files;
}

FontSet::Pick FontSet::family(bool want_italic, float weight) const
{
    bool const is_bold = weight >= 600.0f; // false for a NaN
    if (is_bold && !has_weight_axis) {
        if (!want_italic)
            return { bold ? *bold : regular, false };
        if (bold_italic)
            return { *bold_italic, false };
        if (bold)
            return { *bold, true };
        if (italic)
            return { *italic, false };
        return { regular, true };
    }
    if (want_italic)
        return italic ? Pick { *italic, false } : Pick { regular, true };
    return { regular, false };
}

namespace {

    void put_first(std::vector<std::string>& list, std::string const& name)
    {
        std::erase(list, name);
        list.insert(list.begin(), name);
    }

    class Builder {
    public:
        explicit Builder(gui::FontDefinitions definitions)
            : m_definitions(std::move(definitions))
        {
        }

        void add(std::string const& name, FontData data) { m_definitions.font_data[name] = std::move(data); }

        void put_first_in(FontFamily const& family, std::string const& name)
        {
            put_first(m_definitions.families[family], name);
        }

        // A named family of the font and then the proportional family as it
        // stands now.
        FontFamily named(std::string const& name, FontData data)
        {
            add(name, std::move(data));
            std::vector<std::string> list = m_definitions.families[FontFamily::proportional()];
            put_first(list, name);
            FontFamily family = FontFamily::named(name);
            m_definitions.families[family] = std::move(list);
            return family;
        }

        gui::FontDefinitions take() { return std::move(m_definitions); }

    private:
        gui::FontDefinitions m_definitions;
    };

    FontData mapped(Bytes bytes, fs::path const& path)
    {
        return FontData { std::move(bytes), 0, path.string() };
    }

    // The first candidate that maps, with the path it came from.
    std::optional<FontData> first_mapped(std::vector<fs::path> const& candidates)
    {
        for (auto const& path : candidates) {
            if (Bytes bytes = map_bytes(std::span(&path, 1)))
                return mapped(std::move(bytes), path);
        }
        return std::nullopt;
    }

    FontSet note_set(Builder& builder, Faces const& faces)
    {
        FontSet note;
        FaceAxes const regular_axes = axes(*faces[0]);
        note.has_weight_axis = regular_axes.weight;
        note.has_size_axis = regular_axes.optical_size;
        note.regular = builder.named("note", *faces[0]);
        if (faces[1])
            note.italic = builder.named("note-italic", *faces[1]);
        // A weight axis draws bold itself, in any weight the text asks for.
        if (!note.has_weight_axis) {
            if (faces[2])
                note.bold = builder.named("note-bold", *faces[2]);
            if (faces[3])
                note.bold_italic = builder.named("note-bold-italic", *faces[3]);
        }
        return note;
    }

} // namespace

// Found once: they ask fontconfig for a dozen families, which every
// installation would otherwise repeat.
gui::FontDefinitions const& toolkit_defaults()
{
    static gui::FontDefinitions const& defaults = *new gui::FontDefinitions(gui::FontDefinitions::system_default());
    return defaults;
}

Installation prepare(SystemFonts use, Picked const& picked, SystemFiles const& files)
{
    Builder builder(toolkit_defaults());
    FontSet set;
    if (use == SystemFonts::Unused)
        return { builder.take(), std::move(set) };

    if (auto body = first_mapped(files.body)) {
        FaceAxes const body_axes = axes(*body);
        set.has_weight_axis = body_axes.weight;
        set.has_size_axis = body_axes.optical_size;
        builder.add("body", std::move(*body));
        builder.put_first_in(FontFamily::proportional(), "body");
    }
    if (auto italic = first_mapped(files.italic))
        set.italic = builder.named("italic", std::move(*italic));
    if (auto mono = first_mapped(files.mono)) {
        builder.add("mono", picked.no_ligatures ? unligatured(*mono) : std::move(*mono));
        builder.put_first_in(FontFamily::monospace(), "mono");
    }
    if (!picked.code.empty()) {
        if (auto code = faces_of(picked.code)) {
            builder.add("code", picked.no_ligatures ? unligatured(*(*code)[0]) : *(*code)[0]);
            builder.put_first_in(FontFamily::monospace(), "code");
        }
    }
    // The text font keeps its ligatures whatever the switch says: it is for
    // prose, not code.
    if (!picked.text.empty()) {
        if (auto text = faces_of(picked.text))
            set.note = std::make_shared<FontSet const>(note_set(builder, *text));
    }
    return { builder.take(), std::move(set) };
}

FontSet install_picked(gui::context::Context& ctx, SystemFonts use, Picked const& picked)
{
    Installation installation = prepare(use, picked);
    ctx.set_fonts(std::move(installation.definitions));
    return std::move(installation.set);
}

TextFonts text_fonts_for(Picked const& picked, SystemFiles const& files)
{
    TextFonts fonts;
    std::optional<Faces> text;
    if (!picked.text.empty())
        text = faces_of(picked.text);
    if (text) {
        for (auto const& face : *text) {
            if (face)
                fonts.text.push_back(face->bytes);
        }
    } else {
        for (auto const* role : { &files.body, &files.italic }) {
            if (Bytes bytes = map_bytes(*role))
                fonts.text.push_back(std::move(bytes));
        }
    }
    if (!picked.code.empty()) {
        if (auto code = faces_of(picked.code))
            fonts.code = (*code)[0]->bytes;
    }
    if (!fonts.code)
        fonts.code = map_bytes(files.mono);
    return fonts;
}

std::optional<fs::path> body_font_path(SystemFiles const& files)
{
    for (auto const& path : files.body) {
        std::error_code error;
        if (fs::is_regular_file(path, error))
            return path;
    }
    return std::nullopt;
}

} // namespace wendle_ui::fonts
