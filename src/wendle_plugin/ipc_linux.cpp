/*
 * Reads on Linux whether a path is a socket and which user holds the other end.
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
    found.is_socket = ::lstat(path.c_str(), &own) == 0 && S_ISSOCK(own.st_mode);
    struct ucred peer { };
    socklen_t size = sizeof peer;
    // If the credentials can't be read, both flags stay false and `judge` refuses the socket.
    if (::getsockopt(connected, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer) {
        found.peer_is_root = peer.uid == 0;
        found.peer_is_me = peer.uid == ::geteuid();
    }
    return found;
}

} // namespace wendle_plugin::ipc
