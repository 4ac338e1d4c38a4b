#include "LoopShare.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace vx {

namespace {

// The time the program's work took in the pass under way; each pass of the event loop starts
// afresh (the dispatcher says so as it starts one, whether or not it may wait).
qint64& spentInPass() {
    static qint64 spent = 0;
    static const bool followed = [] {
        QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
        if (!loop)
            return false;
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, [] { spent = 0; });
        QObject::connect(loop, &QAbstractEventDispatcher::awake, [] { spent = 0; });
        return true;
    }();
    Q_UNUSED(followed);
    return spent;
}

} // namespace

LoopShare::LoopShare() : m_allowed(passNanoseconds - spentInPass()) {
    m_taken.start();
}

LoopShare::~LoopShare() {
    spentInPass() += m_taken.nsecsElapsed();
}

} // namespace vx
