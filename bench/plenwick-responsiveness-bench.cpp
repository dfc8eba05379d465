// How the program answers a person while it works: the real application (model, main window,
// launch scan) started offscreen on a home folder, measured from inside and from outside.
//
//     plenwick-responsiveness-bench HOME [--runs N] [--removal-files N]
//
// One JSON line per measurement:
//  - "responsiveness.scan": the launch scan of HOME with the window shown: the first frame's time
//    from the start, the scan's length, the event loop's delay (a queued call posted every 10 ms
//    from another thread; its largest and 99th-percentile wait), and synthetic clicks on sidebar
//    rows posted every 400 ms (the time to the route change and to the first paint after it);
//  - "responsiveness.cancel": "Cancel scan" at 10, 50 and 90 % of the scan's length: the time
//    from the request to the model leaving its scanning phase;
//  - "responsiveness.quit": SIGTERM to a copy of this program running the application at 10, 50
//    and 90 % of the scan, and during the removal of a cache of --removal-files files (default
//    100,000) in a home of its own: the time to the process's exit and its exit status.
//
// HOME is only read (the preferences and history go to a private folder beside a copy-free
// configuration); nothing of the user's own home, caches or session bus is touched.
#include "AppModel.h"
#include "BenchJson.h"
#include "LaunchOptions.h"
#include "MainWindow.h"
#include "Platform/QuitSignals.h"
#include "Platform/SingleInstance.h"
#include "PlenwickApp.h"
#include "System/Preferences.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace plenwick;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point from, Clock::time_point to = Clock::now())
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = size_t(std::min<double>(double(values.size() - 1), p * double(values.size() - 1) + 0.5));
    return values[index];
}

double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

// The environment of every run: HOME as given, everything the program writes in `scratch`, no
// session bus, offscreen.
void prepareEnvironment(const QString& home, const QString& scratch)
{
    const QByteArray config = QFile::encodeName(scratch + QStringLiteral("/config"));
    const QByteArray runtime = QFile::encodeName(scratch + QStringLiteral("/runtime"));
    QDir().mkpath(QString::fromLocal8Bit(config) + QStringLiteral("/Plenwick"));
    QDir().mkpath(QString::fromLocal8Bit(runtime));
    QFile::setPermissions(QString::fromLocal8Bit(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Onboarding done, so the launch scan runs as on every later start.
    QFile preferences(QString::fromLocal8Bit(config) + QStringLiteral("/Plenwick/preferences.json"));
    if (preferences.open(QIODevice::WriteOnly))
        preferences.write("{\"plenwick.onboarded\": true}\n");
    preferences.close();
    ::setenv("HOME", QFile::encodeName(home).constData(), 1);
    ::setenv("XDG_CONFIG_HOME", config.constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + scratch + QStringLiteral("/no-bus")).constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("PLENWICK_NO_INSTALL_PROMPT", "1", 1);
}

// Posts a queued call to the GUI thread every 10 ms and records how long each waited.
class LoopProbe {
public:
    explicit LoopProbe(QObject* context) : m_context(context)
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                const auto posted = Clock::now();
                QMetaObject::invokeMethod(
                    m_context, [this, posted] {
                        const double waited = msSince(posted);
                        const std::lock_guard lock(m_lock);
                        m_waits.push_back(waited);
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~LoopProbe() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::vector<double> waits()
    {
        const std::lock_guard lock(m_lock);
        return m_waits;
    }

private:
    QObject* m_context;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<double> m_waits;
};

// Notes the first paint of any widget of the application after a moment it is armed.
class PaintWatch : public QObject {
public:
    std::optional<Clock::time_point> firstPaint;
    std::optional<Clock::time_point> armedAt;
    std::function<void(Clock::time_point)> onPaint;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const auto now = Clock::now();
            if (!firstPaint)
                firstPaint = now;
            if (onPaint)
                onPaint(now);
        }
        return false;
    }
};

LaunchOptions benchOptions()
{
    // "--validation": no scheduler, no notification question, no samples; the launch scan runs.
    return LaunchOptions::parse({QStringLiteral("plenwick"), LaunchOptions::validationSwitch});
}

// The application as main() makes it, except that its quit road does not end the event loop: a
// QCoreApplication::exit() would make every later event loop of this process return at once.
std::unique_ptr<PlenwickApp> makeProgram()
{
    PlenwickApp::Seams seams;
    seams.steps.exit = [](int) {};
    return std::make_unique<PlenwickApp>(benchOptions(), std::move(seams));
}

QAbstractButton* sidebarRow(QWidget* root, const QString& route)
{
    return root->findChild<QAbstractButton*>(QStringLiteral("sidebarRow.") + route);
}

void postClick(QWidget* target)
{
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    const QPointF global = target->mapToGlobal(local);
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

struct ScanFigures {
    double firstFrameMs = -1;
    double scanMs = 0;
    std::vector<double> waits;
    std::vector<double> clickToRoute;
    std::vector<double> clickToPaint;
    int clicksUnanswered = 0;
};

// The launch scan with the window shown, the loop probed and the sidebar clicked.
ScanFigures measureLaunchScan(QApplication& app)
{
    ScanFigures figures;
    PaintWatch paints;
    app.installEventFilter(&paints);
    const auto started = Clock::now();
    const auto owned = makeProgram();
    PlenwickApp& program = *owned;
    LoopProbe probe(&program);
    std::optional<Clock::time_point> scanStart;
    std::optional<Clock::time_point> scanEnd;
    AppModel& model = program.model();
    QObject::connect(&model, &AppModel::phaseChanged, &program, [&] {
        if (model.phase().isScanning() && !scanStart)
            scanStart = Clock::now();
        if (!model.phase().isScanning() && scanStart && !scanEnd) {
            scanEnd = Clock::now();
            app.exit(0);
        }
    });

    // Clicks: every 400 ms, the other of two sidebar rows.
    std::optional<Clock::time_point> clickPosted;
    bool routeSeen = false;
    QObject::connect(&model, &AppModel::routeChanged, &program, [&] {
        if (clickPosted && !routeSeen) {
            routeSeen = true;
            figures.clickToRoute.push_back(msSince(*clickPosted));
        }
    });
    paints.onPaint = [&](Clock::time_point at) {
        if (clickPosted && routeSeen) {
            figures.clickToPaint.push_back(msSince(*clickPosted, at));
            clickPosted.reset();
        }
    };
    QTimer clicker;
    int clicks = 0;
    QObject::connect(&clicker, &QTimer::timeout, &program, [&] {
        if (clickPosted)
            ++figures.clicksUnanswered; // the previous click has not been painted yet
        const QString route = clicks++ % 2 == 0 ? QStringLiteral("projects") : QStringLiteral("overview");
        if (QAbstractButton* row = sidebarRow(program.mainWindow().centralWidget(), route)) {
            clickPosted = Clock::now();
            routeSeen = false;
            postClick(row);
        }
    });
    clicker.start(400);

    if (!program.start()) {
        std::fprintf(stderr, "the application did not start\n");
        std::exit(1);
    }
    QTimer::singleShot(std::chrono::minutes(30), &app, [&app] { app.exit(1); });
    app.exec();
    clicker.stop();
    probe.stop();
    figures.waits = probe.waits();
    if (paints.firstPaint)
        figures.firstFrameMs = msSince(started, *paints.firstPaint);
    if (scanStart && scanEnd)
        figures.scanMs = msSince(*scanStart, *scanEnd);
    app.removeEventFilter(&paints);
    // Leave by the quit road, as a person would.
    bool quitDone = false;
    program.quit().then(&program, [&] { quitDone = true; });
    while (!quitDone)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return figures;
}

// "Cancel scan" `fraction` of the way into a launch scan of `scanMs` with the window shown, as in
// measureLaunchScan: the time from the request to the model leaving its scanning phase (-1 when
// the scan ended first). With a negative fraction nothing is cancelled: the scan's own length.
double measureCancel(double fraction, double scanMs)
{
    std::optional<Clock::time_point> scanStarted;
    const auto owned = makeProgram();
    PlenwickApp& program = *owned;
    AppModel& model = program.model();
    std::optional<Clock::time_point> cancelledAt;
    double answer = -1;
    QEventLoop loop;
    QObject::connect(&model, &AppModel::phaseChanged, &program, [&] {
        if (model.phase().isScanning())
            return;
        if (cancelledAt)
            answer = msSince(*cancelledAt);
        else if (fraction < 0 && scanStarted)
            answer = msSince(*scanStarted);
        loop.quit(); // cancelled, or ended before the cancel was due
    });
    QObject::connect(&model, &AppModel::phaseChanged, &program, [&] {
        scanStarted = Clock::now();
        if (model.phase().isScanning() && fraction >= 0)
            QTimer::singleShot(int(fraction * scanMs), &program, [&] {
                cancelledAt = Clock::now();
                model.cancelScan();
            });
    }, Qt::SingleShotConnection);
    if (!program.start()) {
        std::fprintf(stderr, "the application did not start\n");
        return -1;
    }
    QTimer::singleShot(std::chrono::minutes(30), &loop, &QEventLoop::quit);
    loop.exec();
    bool quitDone = false;
    program.quit().then(&program, [&] { quitDone = true; });
    while (!quitDone)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return answer;
}

// The child: the application as main() runs it, saying on standard output when its scan starts
// and when a removal runs. With `clean`, every safe finding is cleaned once the scan is done.
int runChild(int argc, char** argv, bool clean)
{
    QuitSignals::install();
    QApplication app(argc, argv);
    QuitSignals quitSignals;
    QApplication::setQuitOnLastWindowClosed(false);
    const LaunchOptions options = benchOptions();
    PlenwickApp::applyLanguages(options, Preferences::shared());
    PlenwickApp program(options);
    QObject::connect(&quitSignals, &QuitSignals::received, &program, [&program] { program.quit(); });
    AppModel& model = program.model();
    bool saidScanning = false;
    bool saidScanned = false;
    QObject::connect(&model, &AppModel::phaseChanged, &program, [&] {
        if (model.phase().isScanning() && !saidScanning) {
            saidScanning = true;
            std::printf("scanning\n");
            std::fflush(stdout);
        }
        if (!model.phase().isScanning() && saidScanning && !saidScanned) {
            saidScanned = true;
            std::printf("scanned\n");
            std::fflush(stdout);
        }
        if (clean && model.phase().kind == AppModel::Phase::Kind::done && model.cleanPhase().kind == AppModel::CleanPhase::Kind::none) {
            model.selectAllSafe();
            model.requestClean();
            if (model.cleanPhase().kind == AppModel::CleanPhase::Kind::confirming)
                model.performClean();
        }
    });
    QObject::connect(&model, &AppModel::cleanPhaseChanged, &program, [&] {
        static bool said = false;
        static bool saidEnd = false;
        if (model.cleanPhase().kind == AppModel::CleanPhase::Kind::running && !said) {
            said = true;
            std::printf("removing\n");
            std::fflush(stdout);
        }
        if (model.cleanPhase().kind == AppModel::CleanPhase::Kind::finished && said && !saidEnd) {
            saidEnd = true;
            std::printf("removed\n");
            std::fflush(stdout);
        }
    });
    if (!program.start())
        return 3;
    return app.exec();
}

struct QuitFigure {
    double exitMs = -1;
    int status = -1;
    bool stillWorking = false; // the work had not ended when the signal went
};

// Starts the child, waits for `line`, waits `delayMs` more, sends SIGTERM and times the exit.
QuitFigure measureQuit(const QString& self, const QStringList& arguments, const QByteArray& line, double delayMs)
{
    QuitFigure figure;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, arguments);
    if (!child.waitForStarted(30'000))
        return figure;
    QByteArray seen;
    QElapsedTimer waiting;
    waiting.start();
    while (!seen.contains(line) && waiting.elapsed() < 30 * 60 * 1000) {
        if (!child.waitForReadyRead(1000) && child.state() == QProcess::NotRunning)
            return figure;
        seen += child.readAllStandardOutput();
    }
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(delayMs));
    seen += child.readAllStandardOutput();
    const QByteArray ended = line == "scanning" ? QByteArray("scanned") : QByteArray("removed");
    figure.stillWorking = !seen.contains(ended);
    const auto signalled = Clock::now();
    ::kill(pid_t(child.processId()), SIGTERM);
    child.waitForFinished(10 * 60 * 1000);
    figure.exitMs = msSince(signalled);
    figure.status = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return figure;
}

// A home of its own with one large npm cache to remove.
void makeRemovalHome(const QString& home, int files)
{
    const QString base = home + QStringLiteral("/.npm/_cacache/content-v2");
    const QByteArray payload(3000, 'x');
    for (int i = 0; i < files; ++i) {
        const QString folder = base + QStringLiteral("/d%1").arg(i / 200);
        if (i % 200 == 0)
            QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/f%1").arg(i % 200));
        if (file.open(QIODevice::WriteOnly))
            file.write(payload);
    }
}

QJsonArray toArray(const std::vector<double>& values)
{
    QJsonArray array;
    for (const double v : values)
        array.append(std::round(v * 10) / 10);
    return array;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // The child's own modes: the environment was prepared by the parent.
    if (arguments.size() >= 2 && (arguments[1] == QStringLiteral("--child") || arguments[1] == QStringLiteral("--child-clean")))
        return runChild(argc, argv, arguments[1] == QStringLiteral("--child-clean"));

    if (arguments.size() < 2 || arguments[1].startsWith(QStringLiteral("--"))) {
        std::fprintf(stderr, "usage: plenwick-responsiveness-bench HOME [--runs N] [--removal-files N]\n");
        return 2;
    }
    const QString home = QDir(arguments[1]).absolutePath();
    int runs = 1;
    int removalFiles = 100'000;
    QString only;
    double givenScanMs = 0;
    for (int i = 2; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--only"))
            only = arguments[i + 1];
        if (arguments[i] == QStringLiteral("--scan-ms"))
            givenScanMs = arguments[i + 1].toDouble();
        if (arguments[i] == QStringLiteral("--runs"))
            runs = std::max(1, arguments[i + 1].toInt());
        if (arguments[i] == QStringLiteral("--removal-files"))
            removalFiles = std::max(1, arguments[i + 1].toInt());
    }
    QTemporaryDir scratch;
    prepareEnvironment(home, scratch.path());
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));

    const auto wanted = [&only](const char* phase) { return only.isEmpty() || only == QLatin1String(phase); };
    double plainScanMs = givenScanMs;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        PlenwickApp::applyLanguages(benchOptions(), Preferences::shared());
        for (int run = 0; run < runs && wanted("scan"); ++run) {
            const ScanFigures f = measureLaunchScan(app);
            QJsonObject line{{"bench", "responsiveness.scan"},
                             {"home", home},
                             {"run", run + 1},
                             {"firstFrameMs", std::round(f.firstFrameMs * 10) / 10},
                             {"scanMs", std::round(f.scanMs)},
                             {"loopWaitMaxMs", std::round(percentile(f.waits, 1.0) * 10) / 10},
                             {"loopWaitP99Ms", std::round(percentile(f.waits, 0.99) * 10) / 10},
                             {"loopProbes", int(f.waits.size())},
                             {"clickToRouteMedianMs", std::round(median(f.clickToRoute) * 10) / 10},
                             {"clickToRouteMaxMs", std::round(percentile(f.clickToRoute, 1.0) * 10) / 10},
                             {"clickToPaintMedianMs", std::round(median(f.clickToPaint) * 10) / 10},
                             {"clickToPaintMaxMs", std::round(percentile(f.clickToPaint, 1.0) * 10) / 10},
                             {"clicks", int(f.clickToRoute.size())},
                             {"clicksOverlapped", f.clicksUnanswered}};
            bench::printJsonLine(line);
        }
        // Cancels and quits are timed against scans started the same way, without the probes.
        if (plainScanMs <= 0 && (wanted("cancel") || wanted("quit"))) {
            std::vector<double> lengths;
            for (int run = 0; run < runs; ++run)
                lengths.push_back(measureCancel(-1, 0));
            plainScanMs = median(lengths);
            bench::printJsonLine({{"bench", "responsiveness.plainScan"}, {"scanMs", toArray(lengths)}});
        }
        for (const double fraction : {0.1, 0.5, 0.9}) {
            if (!wanted("cancel"))
                break;
            std::vector<double> answers;
            for (int run = 0; run < runs; ++run)
                answers.push_back(measureCancel(fraction, plainScanMs));
            bench::printJsonLine({{"bench", "responsiveness.cancel"},
                                  {"fraction", fraction},
                                  {"scanMs", std::round(plainScanMs)},
                                  {"toIdleMs", toArray(answers)},
                                  {"toIdleMedianMs", std::round(median(answers) * 10) / 10}});
        }
    }
    if (!wanted("quit"))
        return 0;
    for (const double fraction : {0.1, 0.5, 0.9}) {
        std::vector<double> exits;
        QJsonArray statuses;
        QJsonArray during;
        for (int run = 0; run < runs; ++run) {
            const QuitFigure f = measureQuit(self, {QStringLiteral("--child")}, "scanning", fraction * plainScanMs);
            exits.push_back(f.exitMs);
            statuses.append(f.status);
            during.append(f.stillWorking);
        }
        bench::printJsonLine({{"bench", "responsiveness.quit"},
                              {"during", "scan"},
                              {"fraction", fraction},
                              {"scanMs", std::round(plainScanMs)},
                              {"stillScanning", during},
                              {"toExitMs", toArray(exits)},
                              {"toExitMedianMs", std::round(median(exits) * 10) / 10},
                              {"exitStatus", statuses}});
    }

    // During a removal: a home of its own, made again for every run.
    std::vector<double> exits;
    QJsonArray statuses;
    QJsonArray during;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir removalHome;
        makeRemovalHome(removalHome.path(), removalFiles);
        QTemporaryDir removalScratch;
        prepareEnvironment(removalHome.path(), removalScratch.path());
        const QuitFigure f = measureQuit(self, {QStringLiteral("--child-clean")}, "removing", 300);
        exits.push_back(f.exitMs);
        statuses.append(f.status);
        during.append(f.stillWorking);
    }
    bench::printJsonLine({{"bench", "responsiveness.quit"},
                          {"during", "removal"},
                          {"files", removalFiles},
                          {"stillRemoving", during},
                          {"toExitMs", toArray(exits)},
                          {"toExitMedianMs", std::round(median(exits) * 10) / 10},
                          {"exitStatus", statuses}});
    return 0;
}
