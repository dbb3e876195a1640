// The session file and the saved forms of tabs and groups it shares with the
// workspace file.

#include "wendle_core/later.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_ui/config.hpp"

#include <system_error>

namespace wendle_ui::config {

namespace {

    constexpr std::string_view VIEW_PREFIX = "view:";

    // Keeps a view's data inside one field of one line, since a TAB would split the field and a
    // line feed would end the line. The backslash is doubled as well, so that unescaped can tell a
    // written "\t" from a real TAB.
    void append_escaped(std::string& out, std::string_view data)
    {
        for (char c : data) {
            if (c == '\\')
                out += "\\\\";
            else if (c == '\t')
                out += "\\t";
            else if (c == '\n')
                out += "\\n";
            else
                out += c;
        }
    }

    // Reverses append_escaped. A backslash followed by "t" or "n" becomes the control character,
    // and before anything else it is dropped and the next character kept, which turns a doubled
    // backslash back into one.
    std::string unescaped(std::string_view data)
    {
        std::string out;
        out.reserve(data.size());
        for (size_t i = 0; i < data.size(); ++i) {
            // A backslash at the very end has nothing to escape and is kept as it is; the length
            // check also keeps the read of the next character inside the data.
            if (data[i] != '\\' || i + 1 == data.size()) {
                out += data[i];
                continue;
            }
            char next = data[++i];
            out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        }
        return out;
    }

    /// Calls `each` with every field of the text between TABs.
    template<typename Each> void for_each_field(std::string_view text, Each&& each)
    {
        while (true) {
            auto tab = text.find('\t');
            each(text.substr(0, tab));
            // This test must come before the prefix is removed: npos + 1 wraps to 0, so nothing
            // would be removed and the loop would not end. Text without a TAB, even empty text,
            // still gives one field.
            if (tab == std::string_view::npos)
                return;
            text.remove_prefix(tab + 1);
        }
    }

    /// A width or height: a finite number above zero. Zero, negative and
    /// non-finite sizes would make a window the platform refuses or one that
    /// start-up's least size cannot mend (the larger of NaN and 520 is NaN).
    std::optional<float> size_value(std::string_view text)
    {
        auto value = parse_float(text);
        if (!value || *value <= 0)
            return std::nullopt;
        return value;
    }

    // Reads the five fields window_text writes: width, height, x, y, maximized. A wrong count or a
    // bad size rejects the whole window, while a bad position only leaves the position unset.
    std::optional<WindowPlace> window_value(std::string_view value)
    {
        std::vector<std::string_view> fields;
        for_each_field(value, [&](std::string_view field) { fields.push_back(field); });
        if (fields.size() != 5)
            return std::nullopt;
        auto width = size_value(fields[0]);
        auto height = size_value(fields[1]);
        if (!width || !height)
            return std::nullopt;
        WindowPlace window;
        window.width = *width;
        window.height = *height;
        auto x = parse_float(fields[2]);
        auto y = parse_float(fields[3]);
        if (x && y)
            window.position = WindowPlace::Position { *x, *y };
        // Any text other than "true" means not maximized; it does not reject the window.
        window.maximized = fields[4] == "true";
        return window;
    }

    // Stays unset for any other text, so an unreadable flag is not taken for a stored "false".
    std::optional<bool> flag_value(std::string_view value)
    {
        if (value == "true")
            return true;
        if (value == "false")
            return false;
        return std::nullopt;
    }

    // Splits at the first TAB only, because the values of "group" and "window" hold TABs
    // themselves. Lines without a TAB and unknown keys are skipped. A repeated key adds to its
    // list or, for single values, the last line wins, even when its value can't be read and so
    // clears the earlier one.
    void read_line(Session& session, std::string_view line)
    {
        auto tab = line.find('\t');
        if (tab == std::string_view::npos)
            return;
        auto key = line.substr(0, tab);
        auto value = line.substr(tab + 1);
        if (key == "vault")
            session.vault = std::string(value);
        else if (key == "tab")
            session.tabs.emplace_back(value);
        else if (key == "group")
            session.groups.push_back(parse_group(value));
        else if (key == "layout")
            session.layout = std::string(value);
        else if (key == "focus")
            session.focus = parse_index(value);
        else if (key == "active")
            session.active = parse_index(value);
        else if (key == "sidebar_width")
            session.sidebar_width = parse_float(value);
        else if (key == "sidebar_visible")
            session.sidebar_visible = flag_value(value);
        else if (key == "panel_width")
            session.panel_width = parse_float(value);
        else if (key == "sidebar_collapsed")
            session.sidebar_collapsed.emplace_back(value);
        else if (key == "window")
            session.window = window_value(value);
        else if (key == "recent_vault")
            session.recent_vaults.emplace_back(value);
    }

    void add_line(std::string& text, std::string_view key, std::string_view value)
    {
        text += key;
        text += '\t';
        text += value;
        text += '\n';
    }

    // Writes five fields in every case, with dashes holding the places of a missing position,
    // because window_value rejects any other count.
    std::string window_text(WindowPlace const& window)
    {
        std::string text = format_float(window.width) + "\t" + format_float(window.height) + "\t";
        if (window.position)
            text += format_float(window.position->x) + "\t" + format_float(window.position->y);
        else
            text += "-\t-";
        text += window.maximized ? "\ttrue" : "\tfalse";
        return text;
    }

} // namespace

// A file is saved as its bare path, a view as prefix, kind, "=" and escaped data. A view of kind
// "k" whose data is "x", a TAB and "y" becomes view:k=x\ty.
std::string SavedTab::encode() const
{
    if (auto const* file = std::get_if<File>(&tab))
        return file->path;
    auto const& view = std::get<View>(tab);
    std::string text(VIEW_PREFIX);
    text += view.kind;
    text += '=';
    append_escaped(text, view.data);
    return text;
}

// Never rejects a field: whatever is not a full view form, such as "view:abc" with no "=", is
// taken as a file path. The first "=" ends the kind, so view:k=a=b gives kind "k" and data "a=b".
SavedTab SavedTab::parse(std::string_view text)
{
    if (text.size() > 4 && text.starts_with(VIEW_PREFIX)) {
        auto equals = text.find('=', VIEW_PREFIX.size());
        if (equals != std::string_view::npos) {
            auto kind = text.substr(VIEW_PREFIX.size(), equals - VIEW_PREFIX.size());
            return view(std::string(kind), unescaped(text.substr(equals + 1)));
        }
    }
    return file(std::string(text));
}

// Writes the key, the active index or "-", then the tabs, all parted by TABs. With the file tabs
// "a.md", "" and "b.md" and active index 2, the empty one is dropped and the line holds index 1,
// then a.md and b.md.
std::string group_line(SavedGroup const& group)
{
    // A file whose path is empty, holds a tab or line feed or ends in a
    // carriage return can't be one field of the line: written, it would read
    // back as other tabs, the active index pointing at the wrong one. Such
    // tabs are left out and the index follows its tab.
    auto writable = [](SavedTab const& tab) {
        auto const* file = std::get_if<SavedTab::File>(&tab.tab);
        return !file
            || (!file->path.empty() && file->path.find_first_of("\t\n") == std::string::npos
                && !file->path.ends_with('\r'));
    };
    std::optional<uint64_t> active;
    std::string tabs;
    uint64_t written = 0;
    for (size_t i = 0; i < group.tabs.size(); ++i) {
        if (!writable(group.tabs[i]))
            continue;
        // An unset active index equals no position, and an active tab that is left out never gets
        // here; in both cases the line carries "-".
        if (group.active == i)
            active = written;
        if (written++ > 0)
            tabs += '\t';
        tabs += group.tabs[i].encode();
    }
    std::string line = "group\t";
    line += active ? std::to_string(*active) : "-";
    line += '\t';
    line += tabs;
    line += '\n';
    return line;
}

SavedGroup parse_group(std::string_view value)
{
    SavedGroup group;
    bool first = true;
    for_each_field(value, [&](std::string_view field) {
        if (first) {
            group.active = parse_index(field);
            first = false;
        } else if (!field.empty()) {
            // A group without tabs is written with an empty last field. Skipping empty fields
            // keeps it from reading back as a file tab with an empty path.
            group.tabs.push_back(SavedTab::parse(field));
        }
    });
    // An index past the tabs names none of them; kept, it would be lost at
    // the next write, and the group would read back different.
    if (group.active && *group.active >= group.tabs.size())
        group.active.reset();
    return group;
}

// Starts from a default session and fills in what the lines give, so empty or partly unreadable
// text still yields a usable result.
Session Session::parse(std::string_view text)
{
    Session session;
    for_each_line(text, TrailingCr::One, [&](std::string_view line) { read_line(session, line); });
    return session;
}

// Unset values write no line at all and therefore read back as unset. List entries keep their
// order, which the active indexes depend on.
std::string Session::to_text() const
{
    std::string text;
    if (vault)
        add_line(text, "vault", *vault);
    for (auto const& tab : tabs)
        add_line(text, "tab", tab);
    for (auto const& group : groups)
        text += group_line(group);
    if (layout)
        add_line(text, "layout", *layout);
    if (focus)
        add_line(text, "focus", std::to_string(*focus));
    if (active)
        add_line(text, "active", std::to_string(*active));
    if (sidebar_width)
        add_line(text, "sidebar_width", format_float(*sidebar_width));
    if (sidebar_visible)
        add_line(text, "sidebar_visible", *sidebar_visible ? "true" : "false");
    if (panel_width)
        add_line(text, "panel_width", format_float(*panel_width));
    for (auto const& entry : sidebar_collapsed)
        add_line(text, "sidebar_collapsed", entry);
    if (window)
        add_line(text, "window", window_text(*window));
    for (auto const& recent : recent_vaults)
        add_line(text, "recent_vault", recent);
    return text;
}

Session load()
{
    // The wait comes before the read because save hands its write to the same queue, and the file
    // may still lag behind it.
    wendle_core::later::wait();
    auto folder = config_dir();
    if (!folder)
        return {};
    auto bytes = wendle_fs::io::read_file(*folder / "session");
    // A missing or unreadable file is treated as a first start: the caller gets an empty session
    // and no error.
    if (!bytes)
        return {};
    return Session::parse(*bytes);
}

void save(Session const& session)
{
    auto folder = config_dir();
    if (!folder)
        return;
    auto target = *folder / "session";
    // The text is built here, before the job is queued, and the job owns its copies of path and
    // text. The caller may change or destroy the session right after this call.
    wendle_core::later::put(target, wendle_core::later::Mark::Ordinary, [target, text = session.to_text()] {
        // The session is written behind the user's back: a failure keeps
        // the previous file, and nothing may reach the writer thread.
        try {
            std::error_code ignored;
            // The folder may not exist before the first save. An error here is dropped, as is the
            // result of the write that follows.
            std::filesystem::create_directories(target.parent_path(), ignored);
            (void)wendle_fs::atomic::write(target, text);
        } catch (...) {
        }
    });
}

} // namespace wendle_ui::config
