// Cutting connections on Windows: a process cannot look through its own sockets as Linux's
// descriptors allow, so connections already open stay open; the rest of a network drop
// (http_server.cpp) happens as on Linux.
#include "connection_cut.h"

namespace demo {

void cutConnections(int, int) {}

} // namespace demo
