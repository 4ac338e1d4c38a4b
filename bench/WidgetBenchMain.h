#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

// How long the GUI thread keeps a 20 ms timer waiting at worst while it lives: the longest pause
// a user would feel.
class LongestPause {
public:
    LongestPause() {
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceTick.restart()); });
        m_timer.start(20);
        m_sinceTick.start();
    }
    qint64 milliseconds() const { return m_longest; }
    // With the pause in progress: a wait that ends with the measured work has had no tick yet.
    qint64 millisecondsUntilNow() const { return std::max(m_longest, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

// Before the application is made: widgets on the offscreen platform unless the environment names
// another.
inline void useOffscreenUnlessNamed() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The main of a benchmark that needs widgets.
inline int runWidgetBenchmarks(int argc, char** argv) {
    useOffscreenUnlessNamed();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
