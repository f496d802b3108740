// Ends the demo server's open connections at once, as a network that goes away does
// (connection_cut_<platform>.cpp).
#pragma once

namespace demo {

// Shuts down the server's accepted connections on `localPort`: those from `remotePort` when it is above 0,
// every other one than -remotePort's otherwise (0: all of them).
// the peer sees the connection end with no reply, as when a network goes away. The library keeps owning and
// closing the descriptors; shutting a socket down does not free its number, so nothing else is touched.
void cutConnections(int localPort, int remotePort);

} // namespace demo
