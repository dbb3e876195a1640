#pragma once
// One property type's editor drawn on a headless screen, in a region of its
// own under a row's id: its answers and its requests kept, for tests that
// drive it with scripted input.

#include <optional>
#include <string>
#include <vector>

#include "gui/interact_support.hpp"
#include "wendle_ui/property_types.hpp"
#include "wendle_ui/schema.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace property_test {

struct PropertyScreen {
    PropertyScreen(
        wendle_ui::property_types::Builtin which, wendle_core::markdown::properties::Value start, gui::Rect region)
        : type(which)
        , value(std::move(start))
        , area(region)
    {
    }

    kit_test::Screen screen { true };
    wendle_ui::property_types::BuiltinType type;
    wendle_core::markdown::properties::Value value;
    gui::Rect area;
    wendle_ui::schema::PropertySpec const* spec = nullptr;
    gui::Id row = gui::id::child(gui::id::make("inspector-row"), "p");
    std::vector<wendle_ui::property_types::Request> requests;
    /// The last value the editor gave.
    std::optional<wendle_core::markdown::properties::Value> answer;
    gui::FullOutput last;

    gui::FullOutput const& frame(std::vector<gui::input::Event> events = {})
    {
        last = screen.run(
            [&](gui::Ui& ui) {
                gui::ui::Ui region = ui.child(area);
                wendle_ui::property_types::EditContext context {
                    .kit = screen.kit, .id = row, .name = "p", .pattern = "", .requests = requests, .spec = spec
                };
                if (std::optional<wendle_core::markdown::properties::Value> got = type.edit(region, context, value))
                    answer = std::move(got);
            },
            std::move(events));
        return last;
    }
};

inline gui::input::Event typed(std::string text)
{
    return gui::input::TextEvent { std::move(text) };
}

} // namespace property_test
