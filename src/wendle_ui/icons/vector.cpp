// Icon::paint_vector: each built-in icon to the function that draws it.

#include "wendle_ui/icons/drawings.hpp"
#include "wendle_ui/icons/glyph.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace wendle_ui::icons {

namespace {

    // Each case hands the painter, the place and the colour to one drawing function. Several icons
    // share a function and differ in the last argument, so a change to such a function shows in
    // more than one icon.
    void paint_builtin(Icon::Builtin builtin, Painter& p, Rect const& r, Color32 c)
    {
        using B = Icon::Builtin;
        // There is no default: a value without a case runs off the end of the switch and paints
        // nothing, so a new built-in needs its case here.
        switch (builtin) {
        case B::Plus:
            return plus(p, r, c);
        case B::Minus:
            return minus(p, r, c);
        case B::ArrowUp:
            // True points up and false points down; both arrows are one drawing.
            return arrow_up_down(p, r, c, true);
        case B::ArrowDown:
            return arrow_up_down(p, r, c, false);
        case B::Sun:
            return sun(p, r, c);
        case B::Moon:
            return moon(p, r, c);
        case B::Grip:
            return grip(p, r, c);
        case B::Pin:
            return pin(p, r, c);
        case B::PanelRight:
            return panel_right(p, r, c);
        case B::Close:
            return close(p, r, c);
        case B::ChevronRight:
            // Chevrons get the centre of the rectangle and not the rectangle, so its width and
            // height have no effect on them. False is the right-pointing form and true the
            // downward one.
            return chevron(p, r.center(), c, false);
        case B::ChevronDown:
            return chevron(p, r.center(), c, true);
        case B::Sidebar:
            return sidebar(p, r, c);
        case B::Search:
            // Like the chevrons, this is placed by the centre alone.
            return search(p, r.center(), c);
        case B::NewNote:
            // The function is named after what is drawn and the icon after its use, so the two
            // names often differ.
            return compose(p, r, c);
        case B::Vault:
            return vault(p, r, c);
        case B::Lock:
            return lock(p, r, c);
        case B::File:
            return file(p, r, c);
        case B::Folder:
            // The flag tells open from closed; the pair shares one drawing so that a folder keeps
            // its place when it opens.
            return tree_folder(p, r, c, false);
        case B::FolderOpen:
            return tree_folder(p, r, c, true);
        case B::NewFolder:
            return new_folder(p, r, c);
        case B::Rename:
            return pencil(p, r, c);
        case B::Trash:
            return trash(p, r, c);
        case B::Copy:
            return copy(p, r, c);
        case B::Link:
            return link(p, r, c);
        case B::Image:
            return image(p, r, c);
        case B::Attachment:
            return attachment(p, r, c);
        case B::List:
            return list(p, r, c);
        case B::Tag:
            return tag(p, r, c);
        case B::Calendar:
            return calendar(p, r, c);
        case B::Number:
            return number(p, r, c);
        case B::Check:
            return check(p, r, c);
        case B::Clock:
            return clock(p, r, c);
        case B::Reveal:
            return external(p, r, c);
        case B::Settings:
            return gear(p, r, c);
        case B::Reset:
            // Reset is what uses the function called undo. The Undo icon further down goes to
            // turn_back, so editing undo changes Reset and leaves Undo alone.
            return undo(p, r, c);
        case B::General:
            return sliders(p, r, c);
        case B::Appearance:
            return palette(p, r, c);
        case B::Keyboard:
            return keyboard(p, r, c);
        case B::Text:
            return text(p, r, c);
        case B::Width:
            return width(p, r, c);
        case B::Eye:
            return eye(p, r, c);
        case B::EyeOff:
            return eye_off(p, r, c);
        case B::Caret:
            return caret(p, r, c);
        case B::Info:
            return info(p, r, c);
        case B::ArrowLeft:
            // The flag is true for right. This is a separate function from the one behind the up
            // and down arrows.
            return arrow(p, r, c, false);
        case B::ArrowRight:
            return arrow(p, r, c, true);
        case B::Minimize:
            return minimize(p, r, c);
        case B::Maximize:
            return maximize(p, r, c);
        case B::Fit:
            return fit(p, r, c);
        case B::FitOut:
            return fit_out(p, r, c);
        case B::Restore:
            return restore(p, r, c);
        case B::Alert:
            return alert(p, r, c);
        case B::Bell:
            return bell(p, r, c);
        case B::BellOff:
            return bell_off(p, r, c);
        case B::Star:
            // False for Star and true for StarOn, the two states of one drawing.
            return star(p, r, c, false);
        case B::StarOn:
            return star(p, r, c, true);
        case B::Help:
            return help(p, r, c);
        case B::Bulb:
            return bulb(p, r, c);
        case B::Quote:
            return quote(p, r, c);
        case B::Plugin:
            return plugin(p, r, c);
        case B::Canvas:
            return canvas(p, r, c);
        case B::AlignLeft:
            // The last argument is the alignment as a fraction: 0 for left, 0.5 for centre and 1
            // for right.
            return align(p, r, c, 0.0f);
        case B::AlignCenter:
            return align(p, r, c, 0.5f);
        case B::AlignRight:
            return align(p, r, c, 1.0f);
        case B::Sort:
            return sort(p, r, c);
        case B::Pointer:
            return pointer(p, r, c);
        case B::Pan:
            return pan(p, r, c);
        case B::Type:
            return type_t(p, r, c);
        case B::Group:
            return group(p, r, c);
        case B::Connector:
            return connector(p, r, c);
        case B::Replace:
            // The flag is true for the ReplaceAll form.
            return replace(p, r, c, false);
        case B::ReplaceAll:
            return replace(p, r, c, true);
        case B::Bold:
            // Bold and Heading are drawn from a letter through glyph, while Italic and
            // Strikethrough have functions of their own.
            return glyph(p, r, c, "B");
        case B::Italic:
            return italic(p, r, c);
        case B::Strikethrough:
            return strikethrough(p, r, c);
        case B::Highlight:
            return highlight(p, r, c);
        case B::Code:
            // False is the inline form and true the block form.
            return code(p, r, c, false);
        case B::CodeBlock:
            return code(p, r, c, true);
        case B::Heading:
            return glyph(p, r, c, "H");
        case B::BulletList:
            return bullet_list(p, r, c);
        case B::NumberedList:
            return numbered_list(p, r, c);
        case B::Task:
            return task(p, r, c);
        case B::Table:
            return icons::table(p, r, c);
        case B::Divider:
            return divider(p, r, c);
        case B::Undo:
            // Undo and Redo share one drawing: false turns back and true turns forward.
            return turn_back(p, r, c, false);
        case B::Redo:
            return turn_back(p, r, c, true);
        case B::Cut:
            return cut(p, r, c);
        case B::Paste:
            return paste(p, r, c);
        case B::SelectAll:
            return select_all(p, r, c);
        case B::Print:
            return print(p, r, c);
        case B::Graph:
            return graph(p, r, c);
        case B::Rectangle:
            // The three basic shapes go to functions with a shape_ prefix, apart from the shapes
            // function that draws the Shapes icon.
            return shape_rect(p, r, c);
        case B::Diamond:
            return shape_diamond(p, r, c);
        case B::Ellipse:
            return shape_ellipse(p, r, c);
        case B::Pen:
            return pen(p, r, c);
        case B::Eraser:
            return eraser(p, r, c);
        case B::Play:
            return play(p, r, c);
        case B::Pause:
            return pause(p, r, c);
        case B::Film:
            return film(p, r, c);
        case B::Music:
            return music(p, r, c);
        case B::Shapes:
            return shapes(p, r, c);
        case B::TextColor:
            return text_color(p, r, c);
        case B::Cloud:
            return cloud(p, r, c);
        case B::FileCode:
            // The number picks the mark that file_with puts on the page. The values 0 to 4 belong
            // to the five file kinds in the order of these cases, so they must be changed together
            // with file_with.
            return file_with(p, r, c, 0);
        case B::FileShell:
            return file_with(p, r, c, 1);
        case B::FileData:
            return file_with(p, r, c, 2);
        case B::FileText:
            return file_with(p, r, c, 3);
        case B::FileArchive:
            return file_with(p, r, c, 4);
        }
    }

} // namespace

// A named icon has no vector drawing of its own here: whatever picture is registered for it is not
// consulted, and its fallback is painted in the same place and colour.
void Icon::paint_vector(gui::Painter& painter, gui::math::Rect const& rect, gui::Color32 color) const
{
    if (auto named = as_named()) {
        // A fallback is always a built-in, so this recurses once at most.
        named->fallback().paint_vector(painter, rect, color);
        // Without this return a named icon would reach the dereference below, which is meant for
        // built-ins.
        return;
    }
    // An icon that isn't named is a built-in, so builtin() is expected to hold a value at this
    // point.
    paint_builtin(*builtin(), painter, rect, color);
}

} // namespace wendle_ui::icons
