#pragma once

#include <memory>

namespace vx {

class Connection;

// Asks the server to stop the batch that a connection runs now (Connection::cancel) from a thread
// of a small pool, never the caller's: a driver's cancel may read the rest of a result or wait for
// the server, and the GUI thread never waits for a server. The batch's number is read on the
// calling thread, without waiting, so a cancel served late never reaches a later batch; without
// a running batch nothing is asked. A batch already waiting or being cancelled is not queued
// again, and a connection freed meanwhile is skipped. When every thread of the pool has been busy
// for a few milliseconds (a cancel waiting for a server that does not answer), a thread of the
// pool's own makes another, so no connection's cancel waits for another's; a thread idle for a
// while ends. The pool is never freed: the process may end while one of its threads waits on a
// server. Any thread.
void cancelInBackground(const std::shared_ptr<Connection>& connection);

// Makes the pool's own thread now unless it runs; the pool's threads keep the calling thread's
// priority. A worker calls it before its batches and before it lowers its own priority, so that
// the GUI thread, whose cancels come while hundreds of workers take the process's memory-map
// lock, never makes a thread, and a stop's cancels do not wait behind the workers. Any thread.
void prepareCancelInBackground();

} // namespace vx
