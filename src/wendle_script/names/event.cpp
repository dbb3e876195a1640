#include "wendle_script/names/event.hpp"

#include "wendle_plugin/events.hpp"
#include "wendle_script/names/rules.hpp"

namespace wendle_script::names {

static_assert(EventName::COUNT == 27);
static_assert(rules::distinct(EventName::IDS));
static_assert(rules::none_ambiguous(EventName::VARIANTS));

namespace {
    // The application events come first, in the bus's own order, so an
    // event's kind number is its name's number here.
    constexpr bool event_names_match_bus()
    {
        for (std::size_t i = 0; i < wendle_plugin::events::APP_EVENTS; ++i) {
            if (EventName::IDS[i] != wendle_plugin::events::NAMES[i])
                return false;
        }
        return true;
    }
} // namespace
static_assert(event_names_match_bus());

template class NameType<EventName>;

} // namespace wendle_script::names
