/*
 * Plays the boards slide at chosen times and reads the painted shapes back. Shapes carry no names,
 * so cards, connections, arrowheads and dots are told apart by corner radius, stroke width, number
 * of points or size, and a change to the slide's look can leave a filter finding nothing. The
 * first test follows the opening, where cards settle before connections are traced. The second
 * compares the painted card with the position dragged_card gives for the same time.
 */
#include "wendle_ui/welcome/boards.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/painter.hpp"
#include "stage_fixture.hpp"
#include "wendle_ui/welcome.hpp"

namespace boards_tests {

using gui::shape::PathShape;
using gui::shape::RectShape;

using welcome_stage::STAGE;

// The cards' faces: rounded by 8 and at least as wide as the narrowest.
std::vector<RectShape> card_faces(gui::FullOutput const& out)
{
    std::vector<RectShape> found;
    for (auto const& r : kit_test::shapes_of<RectShape>(out))
        if (r.corner_radius == gui::CornerRadius::same(8.0f) && r.rect.width() >= 130.0f)
            found.push_back(r);
    return found;
}

// Arrowheads are counted as closed paths of exactly three points.
std::size_t triangles(gui::FullOutput const& out)
{
    std::size_t n = 0;
    for (auto const& p : kit_test::shapes_of<PathShape>(out))
        n += p.closed && p.points.size() == 3 ? 1 : 0;
    return n;
}

TEST(BoardsSlide, CardsSettleThenConnectionsTrace)
{
    welcome_stage::Stage stage(wendle_ui::welcome::boards);
    auto const& first = stage.at(0.2);
    std::vector<RectShape> const cards = card_faces(first);
    ASSERT_EQ(cards.size(), 1u) << "only the first card so early";
    // Ease-out a quarter of the way through: 1 - 0.75³ is about 0.578. The card is then about 4.2
    // above its resting place, at 15.8 below the stage's top instead of 20, and its opacity is the
    // same 0.578 of the full value.
    double const e = 1.0 - 0.75 * 0.75 * 0.75;
    EXPECT_NEAR(cards[0].rect.min.y, STAGE.min.y + 20.0f - 10.0f * static_cast<float>(1.0 - e), 0.01f);
    EXPECT_NEAR(cards[0].fill.a, stage.s.theme.raised.a * e, 1.0);
    for (auto const& path : kit_test::shapes_of<PathShape>(stage.at(0.49)))
        EXPECT_NE(path.stroke.width, 1.6f) << "no connection before 0.5 s";

    EXPECT_EQ(triangles(stage.at(0.9)), 0u) << "traced almost all the way, no arrowhead yet";
    EXPECT_EQ(triangles(stage.at(0.91)), 1u);
}

TEST(BoardsSlide, TheDraggedCardAndItsConnectionsMoveTogether)
{
    gui::Rect const start = wendle_ui::welcome::dragged_card(STAGE, 0.0);
    gui::Rect const half = wendle_ui::welcome::dragged_card(STAGE, 3.4);
    // The drag follows an arc. Half-way across, at 60 of 120, a straight path would have risen by
    // 2, but the card is 24 up before it comes down to 4.
    EXPECT_NEAR(half.min.x - start.min.x, 60.0f, 0.01f);
    EXPECT_NEAR(half.min.y - start.min.y, -24.0f, 0.01f);
    gui::Rect const rest = wendle_ui::welcome::dragged_card(STAGE, 7.0);
    EXPECT_NEAR(rest.min.x - start.min.x, 120.0f, 0.01f);
    EXPECT_NEAR(rest.min.y - start.min.y, -4.0f, 0.01f);

    welcome_stage::Stage stage(wendle_ui::welcome::boards);
    auto const& out = stage.at(3.4);
    // The dotted connection runs to the moved card's top edge: its last dot
    // lies within one step of it.
    std::optional<gui::Pos2> last;
    for (auto const& c : kit_test::shapes_of<gui::shape::CircleShape>(out))
        if (c.radius == 1.2f && (!last || c.center.y > last->y))
            last = c.center;
    ASSERT_TRUE(last);
    EXPECT_LT((*last - gui::Pos2 { half.center().x, half.min.y }).length(), 5.0f);
    bool lifted = false;
    for (RectShape const& r : card_faces(out))
        lifted = lifted || (r.rect == half && std::abs(r.stroke.width - 1.6f) < 0.01f);
    EXPECT_TRUE(lifted) << "held, its border is thicker";

    auto const& settled = stage.at(7.0);
    bool resting = false;
    for (RectShape const& r : card_faces(settled))
        resting = resting || (r.rect == rest && r.stroke.width == 1.0f);
    EXPECT_TRUE(resting);
    EXPECT_EQ(wendle_ui::welcome::LINK_SITE.size(), 28u);
    EXPECT_EQ(wendle_ui::welcome::LINK_TITLE.size(), 34u);
    bool title = false;
    for (auto const& t : kit_test::texts_of(settled))
        title = title || (t.galley->job.text == wendle_ui::welcome::LINK_TITLE && t.opacity_factor == 1.0f);
    EXPECT_TRUE(title);
    EXPECT_EQ(settled.shapes.size(), stage.at(6.0).shapes.size()) << "at rest from the end of the motion";
}

} // namespace boards_tests
