#include "wendle_script/names/zone.hpp"

#include "wendle_script/names/rules.hpp"

namespace wendle_script::names {

static_assert(ZoneName::COUNT == 18);
static_assert(rules::distinct(ZoneName::IDS));
static_assert(rules::distinct(ZoneName::MENUS));
static_assert(rules::none_ambiguous(ZoneName::VARIANTS));
static_assert(ZoneName::MENUS[ZoneName::BoardTray] == "tray" && ZoneName::IDS[ZoneName::BoardTray] == "board-tray");

static_assert(SideName::COUNT == 4);
static_assert(rules::distinct(SideName::IDS));
static_assert(rules::all_follow_rule(SideName::VARIANTS, SideName::IDS, '-'));

template class NameType<ZoneName>;
template class NameType<SideName>;

} // namespace wendle_script::names
