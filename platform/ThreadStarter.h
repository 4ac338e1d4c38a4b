#pragma once

#include <functional>

class QThread;

namespace vx {

// Starts threads from a thread of its own, in the order asked, never the caller's: making a thread
// maps its stack and guard page and writes to them, and each of those waits for the process's
// memory-map lock, which hundreds of busy threads keep taking; the GUI thread waits for none of
// it. One thread, made on first use, serves the requests; it never ends. GUI thread: asks for
// `thread` to start; the thread must not be deleted before it has started or `failed` has run.
// When no thread can be made, `failed` runs on the GUI thread with the system's error number, and
// `thread` is neither running nor finished.
void startInBackground(QThread* thread, std::function<void(int error)> failed);

// How a thread is made: starts it and returns 0, or returns the system's error number. The seam
// through which tests refuse threads; an empty one restores starting them.
using ThreadMaker = std::function<int(QThread& thread)>;
void setThreadMaker(ThreadMaker maker);

} // namespace vx
