/*
 * Checks the icon tables while compiling and emits the base class instantiation that the header
 * declares extern.
 */
#include "wendle_script/names/icon.hpp"

#include "wendle_script/names/rules.hpp"

namespace wendle_script::names {

static_assert(IconName::COUNT == 109);
static_assert(rules::distinct(IconName::IDS));
static_assert(rules::all_follow_rule(IconName::VARIANTS, IconName::IDS, '-'));
// The spelling rule alone would pass `FilePDF` with "file-pdf"; this refuses such names.
static_assert(rules::none_ambiguous(IconName::VARIANTS));
static_assert(IconName::name(IconName::Plus) == "plus" && IconName::name(IconName::FileArchive) == "file-archive");

template class NameType<IconName>;

} // namespace wendle_script::names
