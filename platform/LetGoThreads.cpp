#include "LetGoThreads.h"

#include "GuiThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vx {

namespace {

std::vector<QPointer<QThread>>& threadsLetGo() {
    static std::vector<QPointer<QThread>> threads;
    return threads;
}

// Forgets the threads that have ended, which have deleted themselves or soon will.
void forgetEnded() {
    std::erase_if(threadsLetGo(),
                  [](const QPointer<QThread>& thread) { return !thread || thread->isFinished(); });
}

} // namespace

void letGo(QThread* thread) {
    forgetEnded();
    thread->setParent(nullptr);
    // Deleting twice is harmless: deleteLater may already be connected by the owner.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    threadsLetGo().emplace_back(thread);
}

int threadsLetGoRunning() {
    forgetEnded();
    return int(threadsLetGo().size());
}

bool waitForThreadsLetGo(std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    for (forgetEnded(); !threadsLetGo().empty(); forgetEnded()) {
        QThread& thread = *threadsLetGo().front();
        if (thread.isRunning()) {
            if (!waitServingGuiCalls(thread, deadline))
                return false;
            continue;
        }
        // Not started yet: its start is on its way, or the call that frees it when no thread could
        // be made.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        QThread::msleep(1);
    }
    return true;
}

int finishThreadsLetGo(int exitCode, std::chrono::milliseconds limit) {
    if (waitForThreadsLetGo(limit))
        return exitCode;
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace vx
