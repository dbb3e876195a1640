#include "wendle_script/names/key.hpp"

#include "wendle_script/names/rules.hpp"

namespace wendle_script::names {

static_assert(KeySourceName::COUNT == 7);
static_assert(rules::distinct(KeySourceName::IDS));
static_assert(rules::all_follow_rule(KeySourceName::VARIANTS, KeySourceName::IDS, '-'));
// A place kind and its name share their number, so `of` is a cast.
static_assert(KeySourceName::of(wendle_plugin::events::SourceKind::Editor).index() == KeySourceName::Editor);
static_assert(KeySourceName::of(wendle_plugin::events::SourceKind::Field).index() == KeySourceName::Field);
static_assert(KeySourceName::of(wendle_plugin::events::SourceKind::Plugin).index() == KeySourceName::Plugin);

static_assert(rules::distinct(KeyName::IDS));
static_assert(KeyName::of("arrow-down")->index() == KeyName::ArrowDown && KeyName::of("0")->index() == KeyName::Num0);
static_assert(!KeyName::of("Arrow-Down") && !KeyName::of(""));

template class NameType<KeySourceName>;
template class NameType<KeyName>;

} // namespace wendle_script::names
