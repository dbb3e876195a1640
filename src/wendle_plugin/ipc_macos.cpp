/*
 * Tells of a Unix-domain socket on macOS whether its path is itself a socket and whether root or
 * this process's effective user holds the other end.
 */
#include "wendle_plugin/ipc.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wendle_plugin::ipc {

Facts facts(std::string const& path, int connected)
{
    Facts found;
    struct stat own { };
    // lstat doesn't follow links, so a symbolic link that leads to a socket isn't counted as one.
    found.is_socket = ::lstat(path.c_str(), &own) == 0 && S_ISSOCK(own.st_mode);
    uid_t user = 0;
    gid_t group = 0;
    if (::getpeereid(connected, &user, &group) == 0) {
        found.peer_is_root = user == 0;
        found.peer_is_me = user == ::geteuid();
    }
    return found;
}

} // namespace wendle_plugin::ipc
