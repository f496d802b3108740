// Cutting connections on Linux: the process's socket descriptors are looked through for the server's
// accepted connections, which are shut down in both directions.
#include "connection_cut.h"

#include <algorithm>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace demo {

void cutConnections(int localPort, int remotePort)
{
    rlimit limit{};
    const rlim_t highest = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? std::min<rlim_t>(limit.rlim_cur, 65536) : 1024;
    for (int fd = 3; fd < static_cast<int>(highest); ++fd) {
        struct stat info{};
        if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        sockaddr_in local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) != 0 || local.sin_family != AF_INET ||
            ntohs(local.sin_port) != localPort)
            continue;
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0)
            continue; // the listening socket
        const int from = ntohs(peer.sin_port);
        if (remotePort > 0 ? from == remotePort : from != -remotePort)
            shutdown(fd, SHUT_RDWR);
    }
}

} // namespace demo
