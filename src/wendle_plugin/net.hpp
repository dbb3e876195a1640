#pragma once
// What the network rules of plugins need to know about hosts.

#include <string_view>

namespace wendle_plugin::net {

/// Whether `host` is this computer or on the local network: the name
/// "localhost", a name ending in ".localhost" or ".local" (compared byte for
/// byte), or an IPv4 address in 10/8, 127/8, 169.254/16, 172.16/12 or
/// 192.168/16.
bool is_local(std::string_view host);

} // namespace wendle_plugin::net
