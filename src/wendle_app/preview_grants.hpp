#pragma once

// What the plugins a preview loads may do without being asked.

#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/manifest.hpp"

namespace wendle_app {

/// Approves everything the manifest asks for and holds back what a look at a
/// screen must not reach: sockets to other programs always, and without
/// `trust` the network, signing in, reading the clipboard and opening links.
void preview_grants(
    wendle_plugin::manifest::Manifest const& manifest, bool trust, wendle_plugin::grants::Grants& grants);

} // namespace wendle_app
