// Parallel runs of the main window as a user starts them, every figure from the press of Execute
// (or Stop). Run one benchmark per process (build/bench/MainWindowRunBench
// --benchmark_filter=NAME), since the memory figures are the process's.
//
// The pause from Execute, as a user meets it on a first Execute: the longest wait of a 20 ms timer
// of the GUI thread from Execute until the run's end, each figure the first run of a fresh
// process. The reference is a bare window, alone in a fresh process too, whose GUI thread runs
// nothing but that timer while as many threads, made off the GUI thread, read the same rows
// through the same driver (bound columns, each row formatted) and keep their lines. The test
// server runs in a process of its own. For 50 pages x 200,000 rows, then 1,000 pages x 2,000 rows,
// ROUNDS rounds (7 unless given) each start the window's process, then the bare window's, and
// print both pauses, the round's ratio, each side's run time and peak memory (VmHWM) and the
// load; then the median of the rounds' ratios. On cores of its own:
//   taskset -c 4-7 build/bench/MainWindowRunBench --pause-from-execute [ROUNDS]
// One side once, as each round starts it (one line of figures on standard output):
//   build/bench/MainWindowRunBench --pause-side window|bare PAGES ROWS SERVER_PORT
// StopEndsEveryPage: pages streaming rows from a fake server in this process, which keeps every
// page's queue full, are stopped at random moments; the longest time from Stop until the run has
// ended, beside the same Stop of as many pages that mostly wait on the server.
// StopThroughTheDriver: the same Stop through the real driver, whose cancel the fake server has
// not, with the server in a process of its own: 300 pages reading 200,000 rows each, stopped at
// random moments 0.5-3 s after the last page was made; the time from Stop until the run has ended
// and the longest pause of the GUI thread after Stop, each round's and their min/median/max,
// beside the same Stop of 300 pages waiting in WAITFOR. A round whose run has not ended 120 s after
// Stop ends its server and says it timed out. The moments come from a seed it prints;
// VORNALEX_STOP_SEED=N repeats them, and VORNALEX_STOP_ROUND=N runs only the N-th of them (0: only
// the pages in WAITFOR), so that each round is the first of a fresh process, whose heap no earlier
// round grew:
//   for round in 1 2 3 4 5 0; do VORNALEX_STOP_SEED=7 VORNALEX_STOP_ROUND=$round
//       build/bench/MainWindowRunBench --benchmark_filter=StopThroughTheDriver; done
// StopDuringStartUp: Stop 15 ms after Execute of 300 or of 1,000 ticked connections (pages reading
// 200,000 rows each), once a process: the pages at the run's end, the time from Stop until the run
// has ended and the longest pause of the GUI thread after Stop.
// Both Stop benchmarks put the program on three of the cores they may use and the server on the
// others, and print the load:
//   taskset -c 0-3 build/bench/MainWindowRunBench --benchmark_filter=StopDuringStartUp/300
// Before Stop, VORNALEX_WORKERS_AT_GUI_PRIORITY=1 gives the workers the GUI thread's niceness, as
// a busy machine leaves the GUI thread no more of the cores than a worker, and
// VORNALEX_HOLD_BEFORE_STOP=MS holds the window that long, so that the pages' lines queue up.
// MemoryAfterARun: the real driver; the heap a run leaves in use beside the text of its logs.
#include "ConnectionList.h"
#include "DriverBench.h"
#include "FakeConnection.h"
#include "LetGoThreads.h"
#include "LogView.h"
#include "ProgramSandbox.h"
#include "RadioGroup.h"
#include "ScriptedPrompter.h"
#include "WidgetBenchMain.h"
#include "ufSQLLoaderResult.h"
#include "ufVornalex.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A main window of its own settings file with `pages` ticked connections to the server, set for a
// parallel run that asks nothing.
struct ParallelWindow {
    ParallelWindow(const QString& dataSource, int pages, const QString& script);
    TfVornalex* operator->() const { return window.get(); }

    const vx::test::ProgramSandbox sandbox;
    const std::unique_ptr<TfVornalex> window = std::make_unique<TfVornalex>();
};

ParallelWindow::ParallelWindow(const QString& dataSource, int pages, const QString& script) {
    window->resize(1000, 700);
    window->show();
    for (int i = 0; i < pages; ++i)
        window->Connections->append(
            {QStringLiteral("c%1").arg(i), true, {dataSource, "bench", "sa", "x", "False"}});
    window->mScript->setPlainText(script);
    window->cbParallel->setChecked(true);
    window->gbOnError->setItemIndex(emContinue);
    QCoreApplication::processEvents();
}

void waitForTheEnd(const TfVornalex& window) {
    while (!window.aExecute->isEnabled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Whether every page shows its rows: connected, header, dashes, the rows, the final line.
bool everyPageComplete(const TfVornalex& window, int pages, qint64 rows) {
    if (window.pcResult->count() != pages)
        return false;
    for (int tab = 0; tab < pages; ++tab)
        if (window.ResultPage(tab)->reResult->document().lineCount() != rows + 4)
            return false;
    return true;
}

// The page faults and the CPU time of the calling thread so far.
struct ThreadUsage {
    qint64 pageFaults = 0;
    qint64 cpuMs = 0;
};

ThreadUsage threadUsage() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto ms = [](const timeval& time) { return time.tv_sec * 1000 + time.tv_usec / 1000; };
    return {usage.ru_minflt + usage.ru_majflt, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

// The longest gap of a bare shown window while `streams` threads read the bench table.
qint64 bareWindowGap(const QString& connection, int streams) {
    QMainWindow bare;
    bare.resize(1000, 700);
    bare.show();
    QCoreApplication::processEvents();
    std::atomic<int> running = streams;
    const LongestPause pause;
    // The threads are made away from the GUI thread, which only runs the timer.
    std::thread starter([&] {
        std::vector<std::thread> readers;
        for (int i = 0; i < streams; ++i)
            readers.emplace_back([&] {
                // Each keeps its lines, as a page keeps its log.
                std::string lines;
                bareFetchLoop(connection, [&lines](const char* line, qsizetype bytes) {
                    lines.append(line, size_t(bytes));
                });
                --running;
            });
        for (std::thread& reader : readers)
            reader.join();
    });
    while (running > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    starter.join();
    return pause.milliseconds();
}

// One side's first run in this process: "window" (the main window's parallel run) or "bare".
int pauseSide(const QString& side, int pages, qint64 rows, int port) {
    QElapsedTimer run;
    qint64 pauseMs = 0;
    ThreadUsage gui;
    bool complete = true;
    if (side == QLatin1String("bare")) {
        run.start();
        pauseMs = bareWindowGap(ServerProcess::odbcConnectionStringAt(port), pages);
    } else {
        const vx::test::ScriptedPrompter prompter;
        const ParallelWindow window(ServerProcess::dataSourceAt(port), pages,
                                    QStringLiteral("SELECT * FROM big"));
        run.start();
        const ThreadUsage before = threadUsage();
        const LongestPause pause;
        window->aExecute->trigger();
        waitForTheEnd(*window.window);
        pauseMs = pause.milliseconds();
        gui = threadUsage();
        gui = {gui.pageFaults - before.pageFaults, gui.cpuMs - before.cpuMs};
        complete = everyPageComplete(*window.window, pages, rows);
    }
    const qint64 runMs = run.elapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "pause_ms %lld run_ms %lld peak_kb %ld gui_cpu_ms %lld gui_faults %lld complete %d\n",
        qlonglong(pauseMs), qlonglong(runMs), usage.ru_maxrss, qlonglong(gui.cpuMs),
        qlonglong(gui.pageFaults), int(complete));
    return complete ? 0 : 1;
}

struct SideFigures {
    double pauseMs = 0;
    double runMs = 0;
    double peakMB = 0;
    double guiCpuMs = 0;
    double guiFaults = 0;
    bool ok = false;
};

// Runs one side in a fresh process of this program and reads its figures.
SideFigures runSide(const QString& side, int pages, qint64 rows, int port) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--pause-side"), side, QString::number(pages),
                   QString::number(rows), QString::number(port)});
    if (!process.waitForFinished(600000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    SideFigures figures;
    long long pause = 0, runMs = 0, peakKb = 0, cpuMs = 0, faults = 0;
    int complete = 0;
    figures.ok = std::sscanf(process.readAllStandardOutput().constData(),
                             "pause_ms %lld run_ms %lld peak_kb %lld gui_cpu_ms %lld gui_faults "
                             "%lld complete %d",
                             &pause, &runMs, &peakKb, &cpuMs, &faults, &complete) == 6 &&
                 complete == 1 && process.exitCode() == 0;
    figures.pauseMs = double(pause);
    figures.runMs = double(runMs);
    figures.peakMB = double(peakKb) / 1024;
    figures.guiCpuMs = double(cpuMs);
    figures.guiFaults = double(faults);
    return figures;
}

double loadAverage() {
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

// Interleaved rounds of fresh processes, the window's then the bare window's, for one shape.
void pauseFromExecute(int pages, qint64 rows, int rounds) {
    const ServerProcess server(rows);
    std::printf("%d pages x %lld rows\n", pages, qlonglong(rows));
    std::vector<double> ratios, pauses, barePauses, peaks, barePeaks;
    for (int round = 1; round <= rounds; ++round) {
        const double load = loadAverage();
        const SideFigures window = runSide(QStringLiteral("window"), pages, rows, server.port());
        const SideFigures bare = runSide(QStringLiteral("bare"), pages, rows, server.port());
        if (!window.ok || !bare.ok) {
            std::printf("  round %d: a side failed (window %d, bare %d)\n", round, window.ok,
                        bare.ok);
            continue;
        }
        const double ratio = window.pauseMs / std::max(bare.pauseMs, 1.0);
        std::printf("  round %d, load %.1f: window %.0f ms (run %.0f ms, peak %.0f MB, GUI "
                    "thread %.0f ms CPU and %.0f page faults), bare %.0f ms (run %.0f ms, peak "
                    "%.0f MB): %.2fx\n",
                    round, load, window.pauseMs, window.runMs, window.peakMB, window.guiCpuMs,
                    window.guiFaults, bare.pauseMs, bare.runMs, bare.peakMB, ratio);
        std::fflush(stdout);
        ratios.push_back(ratio);
        pauses.push_back(window.pauseMs);
        barePauses.push_back(bare.pauseMs);
        peaks.push_back(window.peakMB);
        barePeaks.push_back(bare.peakMB);
    }
    if (ratios.empty())
        return;
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("  median of %zu rounds: %.2fx (%.2f-%.2f); window %.0f ms, bare %.0f ms; peak "
                "memory window %.0f MB, bare %.0f MB; load now %.1f\n",
                ratios.size(), median(ratios), *low, *high, median(pauses), median(barePauses),
                median(peaks), median(barePeaks), loadAverage());
    std::fflush(stdout);
}

// Gives every thread of this process the calling thread's niceness.
void everyThreadAtThisOnesPriority() {
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    DIR* dir = ::opendir("/proc/self/task");
    while (const dirent* task = ::readdir(dir))
        if (task->d_name[0] != '.')
            ::setpriority(PRIO_PROCESS, id_t(std::atoi(task->d_name)), nice);
    ::closedir(dir);
}

// A Stop pressed `delayMs` after Execute, or after the first `madeFirst` pages were made: the time
// until Execute is enabled again, the longest pause of the GUI thread meanwhile, the pages made by
// Stop and those of them still running.
struct StopFigures {
    double stopToEndMs = 0;
    double gapMs = 0;
    int made = 0;
    int running = 0;
};

StopFigures stopAfter(TfVornalex& window, int delayMs, int madeFirst = 0) {
    window.aExecute->trigger();
    while (window.pcResult->count() < madeFirst)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < delayMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (qEnvironmentVariableIsSet("VORNALEX_WORKERS_AT_GUI_PRIORITY"))
            everyThreadAtThisOnesPriority();
    }
    QThread::msleep(qEnvironmentVariableIntValue("VORNALEX_HOLD_BEFORE_STOP"));
    StopFigures figures;
    figures.made = window.pcResult->count();
    for (int tab = 0; tab < window.pcResult->count(); ++tab)
        figures.running += window.ResultPage(tab)->Thread != nullptr;
    const LongestPause pause;
    QElapsedTimer sinceStop;
    sinceStop.start();
    window.aStop->trigger();
    waitForTheEnd(window);
    figures.stopToEndMs = double(sinceStop.elapsed());
    figures.gapMs = double(pause.millisecondsUntilNow());
    return figures;
}

// The rows come from a fake server in this process, which sends them as fast as the workers take
// them: every page's queue is full when Stop comes, as with a fast server and a loaded window.
void StopEndsEveryPage(benchmark::State& state) {
    const int pages = int(state.range(0));
    const qint64 rows = state.range(1);
    vx::test::FakeServer fake;
    fake.respond(QStringLiteral("SELECT * FROM big"),
                 vx::test::FakeBatch().generatedResult(
                     {{QStringLiteral("line"), vx::adVarChar, 80}}, rows,
                     [](qint64 row, vx::test::FakeBatch::Row& values) {
                         values[0] = QStringLiteral("row %1 of the benchmark's result set, "
                                                    "long enough to look like real output")
                                         .arg(row);
                     }));
    // A row every 10 ms until cancelled: pages that mostly wait on the server.
    fake.respond(QStringLiteral("WAITFOR"), vx::test::FakeBatch().generatedResult(
                                                {{QStringLiteral("n"), vx::adInteger, 10}}, rows,
                                                [](qint64 row, vx::test::FakeBatch::Row& values) {
                                                    QThread::msleep(10);
                                                    values[0] = row;
                                                }));
    const vx::test::ScriptedPrompter prompter;
    std::mt19937 random(31);
    std::uniform_int_distribution<int> delay(500, 3000);
    std::vector<double> stops, waitingStops, runningAtStop, dropped;
    for (auto _ : state) {
        auto waiting = std::make_unique<ParallelWindow>(QStringLiteral("fake"), pages,
                                                        QStringLiteral("WAITFOR"));
        waitingStops.push_back(stopAfter(*waiting->window, 3000).stopToEndMs);
        waiting.reset();
        const ParallelWindow streaming(QStringLiteral("fake"), pages,
                                       QStringLiteral("SELECT * FROM big"));
        const StopFigures stop = stopAfter(*streaming.window, delay(random));
        stops.push_back(stop.stopToEndMs);
        runningAtStop.push_back(stop.running);
        int interrupted = 0;
        for (int tab = 0; tab < streaming->pcResult->count(); ++tab) {
            const TfSQLLoaderResult* page = streaming->ResultPage(tab);
            // A page ends as completed only with every row shown.
            if (page->Completed && page->reResult->document().lineCount() != rows + 4)
                state.SkipWithError("a page ended as completed without all its rows");
            interrupted += !page->Completed;
        }
        dropped.push_back(interrupted);
    }
    state.counters["stop-to-end ms"] = median(stops);
    state.counters["stop-to-end max ms"] = *std::max_element(stops.begin(), stops.end());
    state.counters["waiting pages' stop-to-end ms"] = median(waitingStops);
    state.counters["pages running at stop"] = median(runningAtStop);
    state.counters["pages interrupted"] = median(dropped);
}
BENCHMARK(StopEndsEveryPage)
    ->Args({300, 200000})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// How long a round may take from Stop until its run has ended.
constexpr std::chrono::seconds stopBound{120};

// Bounds a round from its Stop: when the run has not ended `stopBound` after Stop, it ends the
// server process, whose connections going give a GUI thread held in the driver its calls back.
// Should the run still not end, the bench ends, saying so.
class StopBound {
public:
    StopBound(const QAction& stop, const ServerProcess& server);
    ~StopBound();
    bool expired() const { return m_expired; }

private:
    void watch(qint64 serverPid);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::chrono::steady_clock::time_point> m_stopped;
    bool m_ended = false;
    std::atomic<bool> m_expired = false;
    QMetaObject::Connection m_onStop;
    std::thread m_watcher;
};

StopBound::StopBound(const QAction& stop, const ServerProcess& server)
    : m_watcher([this, pid = server.processId()] { watch(pid); }) {
    m_onStop = QObject::connect(&stop, &QAction::triggered, [this] {
        const std::lock_guard lock(m_mutex);
        m_stopped = std::chrono::steady_clock::now();
        m_changed.notify_one();
    });
}

StopBound::~StopBound() {
    QObject::disconnect(m_onStop);
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_one();
    m_watcher.join();
}

void StopBound::watch(qint64 serverPid) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ended || m_stopped; });
    if (m_ended || m_changed.wait_until(lock, *m_stopped + stopBound, [this] { return m_ended; }))
        return;
    m_expired = true;
    ::kill(pid_t(serverPid), SIGKILL);
    if (!m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_ended; })) {
        std::printf("The run has not ended 30 s after its server did: the bench ends.\n");
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

struct StopRound {
    StopFigures stop;
    bool timedOut = false;
    int pages = 0; // at the run's end
    int interrupted = 0;
    // Lines that the pages had not shown yet at Stop and dropped.
    qint64 notShown = 0;
    // Workers that their pages ended without and that still ran at the run's end.
    int workersLeft = 0;
};

// Runs `script` on `pages` pages of a fresh window and stops it `delayMs` after Execute, or after
// the last page was made when `allMadeFirst` is set. Once the window is gone it waits for the
// workers let go, so that the next round starts without them; a round that timed out leaves a new
// server.
StopRound boundedStop(std::optional<ServerProcess>& server, qint64 rows, int pages,
                      const QString& script, int delayMs, bool allMadeFirst) {
    StopRound round;
    {
        const ParallelWindow window(server->dataSource(), pages, script);
        {
            const StopBound bound(*window->aStop, *server);
            round.stop = stopAfter(*window.window, delayMs, allMadeFirst ? pages : 0);
            round.timedOut = bound.expired();
        }
        round.pages = window->pcResult->count();
        static const QRegularExpression notShown(QStringLiteral("^Lines not shown: (\\d+)"));
        for (int tab = 0; tab < round.pages; ++tab) {
            const TfSQLLoaderResult* page = window->ResultPage(tab);
            round.interrupted += !page->Completed;
            const vx::LogDocument& log = page->reResult->document();
            if (log.lineCount() >= 2)
                round.notShown +=
                    notShown.match(log.line(log.lineCount() - 2).text).captured(1).toLongLong();
        }
        round.workersLeft = vx::threadsLetGoRunning();
    }
    if (!vx::waitForThreadsLetGo(std::chrono::seconds(60)))
        std::printf("  %d workers let go still run a minute after the round\n",
                    vx::threadsLetGoRunning());
    if (round.timedOut)
        server.emplace(rows);
    return round;
}

void printRound(const QString& name, int delayMs, bool allMadeFirst, int pages,
                const StopRound& round) {
    std::printf("%s: Stop %d ms after %s, %d of %d pages made, %d running; the run ended "
                "%.0f ms after Stop%s, longest GUI pause after Stop %.0f ms; %d pages at the end, "
                "%d interrupted, %lld lines not shown, %d workers let go still running at the "
                "end\n",
                qPrintable(name), delayMs, allMadeFirst ? "the last page was made" : "Execute",
                round.stop.made, pages, round.stop.running, round.stop.stopToEndMs,
                round.timedOut ? " (TIMED OUT: the server was ended)" : "", round.stop.gapMs,
                round.pages, round.interrupted, round.notShown, round.workersLeft);
    std::fflush(stdout);
}

void printLoad(const char* when) {
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    loadavg.open(QIODevice::ReadOnly);
    std::printf("load %s: %s", when, loadavg.readLine().constData());
    std::fflush(stdout);
}

// Sets the cores of every thread of process `pid`; the threads it makes later take them too.
void pinProcess(qint64 pid, const cpu_set_t& cores) {
    const QByteArray tasks = QByteArrayLiteral("/proc/") + QByteArray::number(pid) + "/task";
    DIR* dir = ::opendir(tasks.constData());
    if (!dir)
        return;
    while (const dirent* task = ::readdir(dir))
        if (task->d_name[0] != '.')
            ::sched_setaffinity(pid_t(std::atoi(task->d_name)), sizeof cores, &cores);
    ::closedir(dir);
}

// Puts this process on the first three of the cores it may use and the server on the others, as
// a user's machine with few cores runs the program beside a server elsewhere.
void giveTheProgramThreeCores(const ServerProcess& server) {
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 4) {
        std::printf("fewer than 4 cores: the program and the server share them\n");
        return;
    }
    cpu_set_t program, serving;
    CPU_ZERO(&program);
    CPU_ZERO(&serving);
    QStringList programCores, serverCores;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (!CPU_ISSET(core, &allowed))
            continue;
        const bool forProgram = CPU_COUNT(&program) < 3;
        CPU_SET(core, forProgram ? &program : &serving);
        (forProgram ? programCores : serverCores) << QString::number(core);
    }
    pinProcess(::getpid(), program);
    pinProcess(server.processId(), serving);
    std::printf("the program on cores %s, the server on %s\n", qPrintable(programCores.join(',')),
                qPrintable(serverCores.join(',')));
}

unsigned stopSeed() {
    bool given = false;
    const unsigned seed = qgetenv("VORNALEX_STOP_SEED").toUInt(&given);
    return given ? seed : std::random_device{}();
}

// Pages reading rows through the real driver, stopped at random moments, beside pages waiting in
// WAITFOR, whose workers are inside a driver call at Stop.
void StopThroughTheDriver(benchmark::State& state) {
    const int pages = int(state.range(0));
    const qint64 rows = state.range(1);
    std::optional<ServerProcess> server(std::in_place, rows);
    giveTheProgramThreeCores(*server);
    printLoad("before");
    const vx::test::ScriptedPrompter prompter;
    const unsigned seed = stopSeed();
    std::printf("seed %u (VORNALEX_STOP_SEED=%u repeats the moments of Stop)\n", seed, seed);
    bool oneRound = false;
    const int onlyRound = qEnvironmentVariableIntValue("VORNALEX_STOP_ROUND", &oneRound);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(500, 3000);
    std::vector<double> stops, gaps;
    int timedOut = 0;
    int roundNumber = 0;
    for (auto _ : state) {
        const int delayMs = delay(random);
        if (oneRound && ++roundNumber != onlyRound)
            continue;
        const StopRound round =
            boundedStop(server, rows, pages, QStringLiteral("SELECT * FROM big"), delayMs, true);
        printRound(QStringLiteral("round %1").arg(oneRound ? onlyRound : int(stops.size()) + 1),
                   delayMs, true, pages, round);
        stops.push_back(round.stop.stopToEndMs);
        gaps.push_back(round.stop.gapMs);
        timedOut += round.timedOut;
    }
    if (!stops.empty()) {
        const auto [stopMin, stopMax] = std::minmax_element(stops.begin(), stops.end());
        const auto [gapMin, gapMax] = std::minmax_element(gaps.begin(), gaps.end());
        state.counters["stop-to-end min ms"] = *stopMin;
        state.counters["stop-to-end median ms"] = median(stops);
        state.counters["stop-to-end max ms"] = *stopMax;
        state.counters["gap after stop min ms"] = *gapMin;
        state.counters["gap after stop median ms"] = median(gaps);
        state.counters["gap after stop max ms"] = *gapMax;
    }
    if (!oneRound || onlyRound == 0) {
        constexpr int waitingDelayMs = 3000;
        const StopRound waiting = boundedStop(
            server, rows, pages, QStringLiteral("WAITFOR DELAY '00:01:00'"), waitingDelayMs, true);
        printRound(QStringLiteral("pages in WAITFOR"), waitingDelayMs, true, pages, waiting);
        state.counters["stop-to-end waiting pages ms"] = waiting.stop.stopToEndMs;
        state.counters["gap after stop waiting pages ms"] = waiting.stop.gapMs;
        timedOut += waiting.timedOut;
    }
    state.counters["rounds timed out"] = timedOut;
    printLoad("after");
}
BENCHMARK(StopThroughTheDriver)
    ->Args({300, 200000})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Stop while the pages of a parallel run are still being made: every ticked connection must still
// have its page, the pages made after Stop without a worker.
void StopDuringStartUp(benchmark::State& state) {
    const int connections = int(state.range(0));
    constexpr qint64 rows = 200000;
    std::optional<ServerProcess> server(std::in_place, rows);
    giveTheProgramThreeCores(*server);
    printLoad("before");
    const vx::test::ScriptedPrompter prompter;
    constexpr int delayMs = 15;
    for (auto _ : state) {
        const StopRound round = boundedStop(server, rows, connections,
                                            QStringLiteral("SELECT * FROM big"), delayMs, false);
        printRound(QStringLiteral("%1 connections").arg(connections), delayMs, false, connections,
                   round);
        state.counters["pages at the end"] = round.pages;
        state.counters["stop-to-end ms"] = round.stop.stopToEndMs;
        state.counters["gap after stop ms"] = round.stop.gapMs;
        state.counters["rounds timed out"] = round.timedOut;
    }
    printLoad("after");
}
BENCHMARK(StopDuringStartUp)
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The bytes the process's allocator hands out, in MB.
double heapInUseMB() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024 * 1024);
}

// The heap a finished run of `script` leaves in use, and the text its logs hold, in MB.
std::pair<double, double> heapAfterARun(const ServerProcess& server, int pages,
                                        const QString& script) {
    const ParallelWindow window(server.dataSource(), pages, script);
    const double before = heapInUseMB();
    window->aExecute->trigger();
    waitForTheEnd(*window.window);
    // The workers that have ended free what they held before their threads finish.
    QThread::msleep(500);
    QCoreApplication::processEvents();
    const double after = heapInUseMB();
    double logBytes = 0;
    for (int tab = 0; tab < window->pcResult->count(); ++tab) {
        const vx::LogDocument& log = window->ResultPage(tab)->reResult->document();
        for (qsizetype line = 0; line < log.lineCount(); ++line)
            logBytes += double(log.line(line).text.toUtf8().size() + 1);
    }
    return {after - before, logBytes / (1024 * 1024)};
}

// The heap left by a run whose pages show their rows, beside the text of the logs; the reference
// is the same run of a query without rows, which leaves the pages alone.
void MemoryAfterARun(benchmark::State& state) {
    const int pages = int(state.range(0));
    const ServerProcess server(state.range(1));
    const vx::test::ScriptedPrompter prompter;
    for (auto _ : state) {
        const auto [emptyHeap, emptyLog] =
            heapAfterARun(server, pages, QStringLiteral("SELECT * FROM big WHERE 0"));
        const auto [heap, log] = heapAfterARun(server, pages, QStringLiteral("SELECT * FROM big"));
        if (log <= emptyLog)
            state.SkipWithError("no page showed its rows");
        state.counters["heap after run MB"] = heap;
        state.counters["heap after run without rows MB"] = emptyHeap;
        state.counters["log text MB"] = log - emptyLog;
        state.counters["(heap - without rows)/log"] = (heap - emptyHeap) / (log - emptyLog);
    }
}
BENCHMARK(MemoryAfterARun)
    ->Args({500, 2000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "--pause-from-execute") {
        QCoreApplication app(argc, argv);
        const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
        pauseFromExecute(50, 200000, rounds);
        pauseFromExecute(1000, 2000, rounds);
        return 0;
    }
    if (mode == "--pause-side" && argc == 6) {
        useOffscreenUnlessNamed();
        QApplication app(argc, argv);
        return pauseSide(QString::fromLatin1(argv[2]), std::atoi(argv[3]), std::atoll(argv[4]),
                         std::atoi(argv[5]));
    }
    return runWidgetBenchmarks(argc, argv);
}
