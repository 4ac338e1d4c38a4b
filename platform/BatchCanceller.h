#pragma once

#include <memory>

namespace vx {

class Connection;

// Asks the server to stop a connection's running batch (Connection::cancel) from a thread of its
// own, never the caller's: a driver's cancel may read the rest of a result or wait for the server,
// and the GUI thread never waits for a server. One thread, made on first use, takes the requests in
// order; a connection already waiting is not queued again, and one freed meanwhile is skipped. It
// never ends: the process may end while it waits on a server. Any thread.
void cancelInBackground(const std::shared_ptr<Connection>& connection);

} // namespace vx
