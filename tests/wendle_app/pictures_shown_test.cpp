// Pictures in the window as a user meets them: a damaged file says it
// couldn't be read, in the middle of its place, once its decoder is done
// (never "on its way" after); and the full-window view closes with one
// Escape, wherever the keyboard's focus was.

#include <gtest/gtest.h>

#include "screen.hpp"
#include "support/eventually.hpp"
#include "support/picture_cache.hpp"
#include "wendle_ui/sidebar/tree.hpp"

namespace pictures_shown_tests {

namespace fs = std::filesystem;
using wendle_test::Screen;

// Frames until the picture cache has nothing loading, then two more, which
// take in and lay out what it answered.
void until_decoded(Screen& w)
{
    EXPECT_TRUE(wendle_test::eventually([&] { return w.app->images().loading() == 0; }, [&] { w.frame(); }));
    w.frame();
    w.frame();
}

TEST(PicturesShown, ADamagedFileSaysItCouldntBeReadInTheMiddleOfItsPlace)
{
    std::string const png = wendle_test::png_file(400, 250);
    struct Case {
        std::string_view name;
        std::string file;
        std::string bytes;
        std::string_view said;
    };
    Case const cases[] = {
        { "a picture cut short", "cut.png", png.substr(0, png.size() / 2), "Couldn't read image" },
        { "a board of random bytes", "junk.canvas", std::string("\x8f\x01\xfe{random\xff bytes]"),
            "Couldn't read board" },
        { "a drawing of random bytes", "junk.excalidraw", std::string("\x8f\x01\xfe{random\xff"),
            "Couldn't read drawing" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Screen w(wendle_test::Files { { c.file, c.bytes }, { "Note.md", "# Note\n\n![[" + c.file + "]]\n" } });
        w.open("Note.md");
        w.frame();
        until_decoded(w);
        gui::FullOutput const& out = w.frame();
        EXPECT_FALSE(wendle_test::painted(out, "on its way")) << "the decoder has finished";
        std::vector<gui::shape::TextShape> const said = wendle_test::texts(out, std::string(c.said));
        ASSERT_EQ(said.size(), 1u);
        gui::Rect const text = said.front().galley->rect.translate(said.front().pos);
        // Its place: the picture's card, the smallest fill holding the text.
        std::optional<gui::Rect> place;
        for (auto const& shape : out.shapes) {
            auto const* r = std::get_if<gui::shape::RectShape>(&shape.shape.value);
            if (r && r->fill == w.app->theme().code_bg && r->rect.contains(text.min) && r->rect.contains(text.max)
                && (!place || r->rect.area() < place->area()))
                place = r->rect;
        }
        ASSERT_TRUE(place);
        EXPECT_NEAR(text.center().x, place->center().x, 1.0f) << "centred";
        EXPECT_NEAR(text.center().y, place->center().y, 1.0f);
    }
}

TEST(PicturesShown, OneEscapeClosesTheFullWindowView)
{
    Screen w(wendle_test::Files { { "pic.png", wendle_test::png_file(300, 200) }, { "Note.md", "hello\n" } });
    w.frame();
    // Opened from the sidebar, whose file tree the click gives the keys.
    ASSERT_TRUE(w.click(wendle_ui::sidebar::row_id(w.notes / "pic.png")));
    w.frame();
    ASSERT_TRUE(w.app->lightbox());
    until_decoded(w);
    w.frame({ gui::input::KeyEvent { gui::Key::Escape, true, false, {} } });
    w.frame();
    EXPECT_FALSE(w.app->lightbox()) << "one Escape";
}

} // namespace pictures_shown_tests
